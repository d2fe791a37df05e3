// The window as a musician meets it: the editor in a real top-level window on the X server,
// clicked with the pointer and typed at through the keyboard (XTest), with the preset files in
// the test's own HOME. Shared by the window tests of the dialogs.
#pragma once
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/support/SyntheticInput.h"
#include "editor/dialogs/NameEntryDialog.h"
#include "editor/panels/PatternPanel.h"
#include "processor/PresetNames.h"
#include <functional>
#include <stdexcept>

namespace editortest
{
// The two ways to save under a typed name: the header's Save and the pattern panel's SAVE.
enum class Saving { preset, pattern };

inline const char* describe (Saving s)     { return s == Saving::preset ? "preset" : "pattern preset"; }

inline void saveArtefact (juce::Component& c, const juce::String& name)
{
    savePng (c.createComponentSnapshot (c.getLocalBounds()), name + ".png");
}

class TopLevelEditor : public ::testing::Test
{
protected:
    Window w;
    SyntheticInput input;

    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "needs an X display with XTest (run under xvfb-run)";
        SyntheticInput::ignoreXErrors();
        removeAllPresets (*w.processor);
        removeAllPatternPresets (*w.processor);
    }

    void TearDown() override
    {
        w.close();
        removeAllPresets (*w.processor);
        removeAllPatternPresets (*w.processor);
    }

    // Opens the editor in a top-level window of its own, as the host's window holds it.
    void openWindow()
    {
        openWindow (w, { 0, 0 });
    }

    static void openWindow (Window& window, juce::Point<int> topLeft)
    {
        window.open();
        window.editor->setTopLeftPosition (topLeft);
        window.editor->addToDesktop (0);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return window.editor->isShowing(); }));
        settle();
    }

    // Lets the window handle what the server has sent it.
    static void settle (int milliseconds = 100)
    {
        pumpMessagesUntil ([] { return false; }, milliseconds);
    }

    PresetManager& store()      { return w.processor->getPresetManager(); }
    PatternPanel& panel()       { return w.as<PatternPanel> ("patternPanel"); }

    DialogBox* openDialog (Saving s)
    {
        return s == Saving::preset ? w.editor->getOpenDialog() : panel().getOpenDialog();
    }

    const juce::File& folderFor (Saving s)
    {
        return s == Saving::preset ? store().getPresetsFolder() : store().getPatternsFolder();
    }

    juce::File fileFor (Saving s, const juce::String& name)
    {
        return folderFor (s).getChildFile (name + PresetNames::fileExtension);
    }

    // A left click with the pointer at the middle of the component, as it lies on the screen.
    void clickOn (juce::Component& c)
    {
        const auto centre = c.getScreenBounds().getCentre();
        input.click (centre.x, centre.y);
    }

    void openPatternPanel()
    {
        if (panel().isVisible())
            return;
        clickOn (w.control ("sequencerViewButton"));
        // isVisible, not isShowing: see menuItems.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().isVisible(); }));
    }

    // Every visible item of an open pop-up menu or combo box list, wherever the menu lies
    // (inside the plug-in window or on the desktop), top to bottom. Visibility is read from the
    // components alone: isShowing asks the X server about a top-level window, and a round trip
    // made while waiting can leave the server's events unread in the client's queue.
    static juce::Array<juce::Component*> menuItems()
    {
        juce::Array<juce::Component*> items;
        std::function<void (juce::Component&)> search = [&] (juce::Component& c)
        {
            if (! c.isVisible())
                return;
            if (juce::String (typeid (c).name()).contains ("PopupMenu13HelperClasses13ItemComponent"))
                items.add (&c);
            for (auto* child : c.getChildren())
                search (*child);
        };
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            search (*desktop.getComponent (i));
        return items;
    }

    static bool menuIsOpen()    { return ! menuItems().isEmpty(); }

    // Waits for a menu to open and settle: it ignores a release that comes within 250 ms of
    // its opening.
    static bool waitForMenu()
    {
        if (! pumpMessagesUntil (menuIsOpen))
            return false;
        settle (300);
        return menuIsOpen();
    }

    // The item of the open menu showing this text (its accessibility title), or null.
    static juce::Component* findMenuItem (const juce::String& text)
    {
        for (auto* item : menuItems())
            if (auto* handler = item->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return item;
        return nullptr;
    }

    // Clicks the item with this text in the menu that has just been opened, as a hand does.
    void chooseInMenu (const juce::String& text)
    {
        ASSERT_TRUE (waitForMenu()) << "no menu opened";
        auto* item = findMenuItem (text);
        ASSERT_NE (item, nullptr) << "no item \"" << text << "\" in the menu";
        EXPECT_NE (item->findParentComponentOfClass<juce::AudioProcessorEditor>(), nullptr)
            << "the menu opens inside the plug-in window";
        clickOn (*item);
    }

    // Clicks the box open, then the item with this text in its list.
    void chooseInList (juce::ComboBox& box, const juce::String& text)
    {
        clickOn (box);
        chooseInMenu (text);
    }

    juce::Component& saveButton (Saving s)
    {
        return s == Saving::preset ? w.control ("savePresetButton") : panel().getSaveButton();
    }

    // Clicks Save (opening the pattern panel first for its SAVE) and returns the dialog shown.
    NameEntryDialog& clickSave (Saving s)
    {
        if (s == Saving::pattern)
            openPatternPanel();
        clickOn (saveButton (s));
        pumpMessagesUntil ([this, s] { return openDialog (s) != nullptr; });
        auto* dialog = dynamic_cast<NameEntryDialog*> (openDialog (s));
        if (dialog == nullptr)
            throw std::runtime_error (std::string ("no dialog after clicking SAVE for a ") + describe (s));
        return *dialog;
    }

    void type (NameEntryDialog& dialog, const juce::String& text)
    {
        const auto expected = dialog.getText() + text;
        ASSERT_TRUE (input.type (text.toStdString())) << text;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog.getText() == expected; }))
            << "typed \"" << text << "\", the field holds \"" << dialog.getText() << "\"";
    }

    // Presses a key and runs the window until it shows what the key should have done.
    template <typename Condition>
    void press (const char* keyName, Condition handled)
    {
        ASSERT_TRUE (input.pressKey (keyName)) << keyName;
        EXPECT_TRUE (pumpMessagesUntil (handled)) << keyName << " had no effect";
    }

    auto closed (Saving s)      { return [this, s] { return openDialog (s) == nullptr; }; }

    static bool holdsTheKeys (juce::Component& dialog)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == &dialog || dialog.isParentOf (focused);
    }

    static juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return "nothing";
        return focused->getName().isNotEmpty() ? focused->getName() : juce::String (typeid (*focused).name());
    }
};
} // namespace editortest
