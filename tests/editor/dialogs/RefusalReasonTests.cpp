// The reason a save dialog gives for a refused name: for every rule of the preset store, the
// header's "Save Preset" and the pattern panel's "Save Pattern" dialogs show the reason of the
// rule the name breaks, keep the dialog open and write nothing.
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/processor/RefusedNameCases.h"
#include "editor/panels/PatternPanel.h"

using namespace editortest;

namespace
{
NameEntryDialog& openPatternSaveDialog (PatternPanel& panel)
{
    panel.getSaveButton().triggerClick();
    pumpMessagesUntil ([&] { return panel.getOpenDialog() != nullptr; }, 1000);
    auto* dialog = dynamic_cast<NameEntryDialog*> (panel.getOpenDialog());
    if (dialog == nullptr)
        throw std::runtime_error ("no pattern save dialog");
    return *dialog;
}
} // namespace

TEST (RefusalReasons, EachSaveDialogNamesTheRuleARefusedNameBreaksAndSavesNothing)
{
    Window w;
    auto& store = w.processor->getPresetManager();
    removeAllPresets (*w.processor);
    removeAllPatternPresets (*w.processor);
    w.open();
    auto& panel = w.as<PatternPanel> ("patternPanel");

    struct Dialog
    {
        const char* title;
        std::function<NameEntryDialog&()> open;
        std::function<DialogBox*()> shown;
        juce::String RefusedNames::Case::* reason;
        const char* artefact;
    };
    const Dialog dialogs[] {
        { "Save Preset", [&]() -> NameEntryDialog& { return openSaveDialog (w); },
          [&] { return w.editor->getOpenDialog(); }, &RefusedNames::Case::presetReason, "refused-name-preset.png" },
        { "Save Pattern", [&]() -> NameEntryDialog& { return openPatternSaveDialog (panel); },
          [&] { return panel.getOpenDialog(); }, &RefusedNames::Case::patternReason, "refused-name-pattern.png" },
    };

    for (const auto& d : dialogs)
    {
        auto& dialog = d.open();
        EXPECT_EQ (dialog.getTitle(), d.title);

        for (const auto& c : RefusedNames::cases())
        {
            const auto& reason = c.*d.reason;
            // An empty name only closes the dialog; any other is judged exactly as typed.
            if (reason.isEmpty() || c.name.isEmpty())
                continue;
            SCOPED_TRACE (d.title + (" " + RefusedNames::describe (c.name)));

            dialog.setText (c.name);
            dialog.pressButton (1);
            EXPECT_EQ (d.shown(), &dialog) << "the dialog stays open";
            EXPECT_EQ (dialog.getErrorText(), reason);
            if (reason == RefusedNames::Reason::device)
                savePng (w.editor->createComponentSnapshot (w.editor->getLocalBounds()), d.artefact);
        }
        dialog.pressButton (0);
        EXPECT_EQ (d.shown(), nullptr);
    }

    EXPECT_EQ (store.getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (store.getPatternsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}
