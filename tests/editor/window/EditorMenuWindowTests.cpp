// Closing the window while a dialog or a menu is open, over and over: nothing of them is left
// to run on a deleted window (run under AddressSanitizer in CI). Menus need a display.
#include "tests/editor/window/WindowTestSupport.h"

using namespace editortest;

TEST (EditorMenuWindow, ClosingTheWindowWithADialogOrMenuOpenLeavesNothingBehind)
{
    Window w;
    removeAllPresets (*w.processor);
    savePresetWithDepth (*w.processor, "Menu", 0.2f);

    for (int i = 0; i < 5; ++i)
    {
        w.open();
        openSaveDialog (w).setText ("Half typed");
        w.close();
        pumpMessagesUntil ([] { return false; }, 20);

        w.open();
        auto& combo = w.as<PresetComboBox> ("presetComboBox");
        combo.setSelectedId (1, juce::dontSendNotification);
        const int children = w.editor->getNumChildComponents();
        combo.showDeleteMenu();
        EXPECT_GT (w.editor->getNumChildComponents(), children) << "the menu opens inside the window";
        w.close();
        pumpMessagesUntil ([] { return false; }, 20);
    }
    EXPECT_TRUE (w.processor->getPresetManager().getPresetList().contains ("Menu"));
    EXPECT_FALSE (w.processor->visualiserActive.load());
    removeAllPresets (*w.processor);
}
