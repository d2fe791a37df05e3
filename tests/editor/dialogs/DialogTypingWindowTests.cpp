// The save dialogs used as a musician uses them: the editor in a real top-level window on the
// X server, Save clicked with the pointer, the name typed and Return or Escape pressed on the
// keyboard (XTest), and the preset files looked for in the test's own HOME.
#include "tests/editor/dialogs/TopLevelEditor.h"
#include "tests/editor/ReadOnlyPresetFolders.h"
#include "tests/support/WindowPoints.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/MessageDialog.h"
#include "editor/window/EditorLayout.h"

using namespace editortest;

namespace
{
class DialogTyping : public TopLevelEditor
{
protected:
    void SetUp() override
    {
        TopLevelEditor::SetUp();
        if (! IsSkipped())
            openWindow();
    }

    // Where the keys go once a dialog is gone: back to the Save button that opened it, not to
    // whichever control of the window comes first (a Return there would press it).
    bool keysBackAtSave (Saving s)
    {
        return juce::Component::getCurrentlyFocusedComponent() == &saveButton (s);
    }

    static bool fieldHasFocus (NameEntryDialog& dialog)
    {
        return juce::Component::getCurrentlyFocusedComponent() == &dialog.getField();
    }
};
} // namespace

TEST_F (DialogTyping, ClickingSaveGivesTheNameFieldTheKeysAndReturnSavesUnderTheTypedName)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        auto& dialog = clickSave (s);
        EXPECT_TRUE (fieldHasFocus (dialog));
        type (dialog, "Night Drive 2");
        press ("Return", closed (s));

        EXPECT_EQ (openDialog (s), nullptr) << "Return closed the dialog";
        EXPECT_TRUE (keysBackAtSave (s));
        EXPECT_TRUE (fileFor (s, "Night Drive 2").existsAsFile());
    }
    EXPECT_EQ (w.as<juce::ComboBox> ("presetComboBox").getText(), "Night Drive 2");
    EXPECT_EQ (panel().getPatternCombo().getText(), "Night Drive 2");
}

TEST_F (DialogTyping, EscapeInTheNameFieldClosesTheDialogAndSavesNothing)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        auto& dialog = clickSave (s);
        type (dialog, "Not This One");
        press ("Escape", closed (s));

        EXPECT_EQ (openDialog (s), nullptr);
        EXPECT_TRUE (keysBackAtSave (s));
        EXPECT_FALSE (fileFor (s, "Not This One").exists());
        EXPECT_EQ (folderFor (s).getNumberOfChildFiles (juce::File::findFiles), 0);

        // Closed for real: the next click on Save opens a fresh, empty dialog.
        auto& next = clickSave (s);
        EXPECT_NE (&next, &dialog);
        EXPECT_EQ (next.getText(), "");
        press ("Escape", closed (s));
    }
}

TEST_F (DialogTyping, ARefusedNameKeepsTheKeysInTheFieldWithTheReasonUntilItIsMended)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        auto& dialog = clickSave (s);
        type (dialog, "Why?");

        // Refused by Return, and by a click on the dialog's own Save button.
        press ("Return", [&] { return dialog.getErrorText().isNotEmpty(); });
        EXPECT_EQ (openDialog (s), &dialog);
        EXPECT_EQ (dialog.getErrorText(), PresetNames::whyPresetNameRefused ("Why?"));
        EXPECT_TRUE (fieldHasFocus (dialog));
        type (dialog, "?");
        // The field reports a change asynchronously.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog.getErrorText().isEmpty(); })) << "typing clears the reason";
        clickOn (*dialog.findButton ("Save"));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog.getErrorText().isNotEmpty(); }));
        EXPECT_EQ (openDialog (s), &dialog);
        EXPECT_TRUE (fieldHasFocus (dialog)) << "a click on a button leaves the keys in the field";
        saveArtefact (*w.editor, s == Saving::preset ? "typed-name-refused" : "typed-pattern-name-refused");

        press ("BackSpace", [&] { return dialog.getText() == "Why?"; });
        press ("BackSpace", [&] { return dialog.getText() == "Why"; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dialog.getErrorText().isEmpty(); }));
        press ("Return", closed (s));
        EXPECT_EQ (openDialog (s), nullptr);
        EXPECT_TRUE (fileFor (s, "Why").existsAsFile());
        EXPECT_FALSE (fileFor (s, "Why?").exists());
    }
}

// Both dialogs hand the name on exactly as typed, to the store's one table of rules: nothing
// is trimmed, so a name with a trailing space is refused in both with that reason, and a
// leading space is kept.
TEST_F (DialogTyping, BothDialogsJudgeTheNameExactlyAsTyped)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        const auto why = [s] (const juce::String& name) {
            return s == Saving::preset ? PresetNames::whyPresetNameRefused (name) : PresetNames::whyPatternPresetNameRefused (name);
        };
        for (auto typed : { "abc ", "   " })
        {
            auto& dialog = clickSave (s);
            type (dialog, typed);
            press ("Return", [&] { return dialog.getErrorText().isNotEmpty(); });
            EXPECT_EQ (openDialog (s), &dialog) << "\"" << typed << "\" closed the dialog";
            EXPECT_EQ (dialog.getErrorText(), why ("abc ")) << "\"" << typed << "\"";
            EXPECT_TRUE (fieldHasFocus (dialog));
            press ("Escape", closed (s));
        }
        EXPECT_EQ (folderFor (s).getNumberOfChildFiles (juce::File::findFiles), 0);

        type (clickSave (s), " lead");
        press ("Return", closed (s));
        EXPECT_TRUE (fileFor (s, " lead").existsAsFile());
        EXPECT_FALSE (fileFor (s, "lead").exists());
    }
    EXPECT_EQ (w.as<juce::ComboBox> ("presetComboBox").getText(), " lead");
    EXPECT_EQ (panel().getPatternCombo().getText(), " lead");
}

// A folder where the file would go is no preset to replace: the name is refused at once with
// its own reason, and no Replace question comes up.
TEST_F (DialogTyping, ANameWhoseFileIsAFolderIsRefusedAtOnceWithoutAReplaceQuestion)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        const auto folder = fileFor (s, "Blocked");
        ASSERT_TRUE (folder.createDirectory());

        auto& dialog = clickSave (s);
        type (dialog, "Blocked");
        press ("Return", [&] { return dialog.getErrorText().isNotEmpty(); });
        EXPECT_EQ (openDialog (s), &dialog) << "a question or a message replaced the name dialog";
        EXPECT_EQ (dialog.getErrorText(), SaveNameFlow::whyInTheWay ("Blocked", describe (s)));
        EXPECT_TRUE (fieldHasFocus (dialog));
        saveArtefact (*w.editor, s == Saving::preset ? "name-in-the-way-preset" : "name-in-the-way-pattern");

        press ("Escape", closed (s));
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_TRUE (folder.deleteRecursively());
    }
}

TEST_F (DialogTyping, TheReplaceQuestionConfirmsOnReturnAndCancelsOnEscape)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        const auto file = fileFor (s, "Keep");
        ASSERT_TRUE (file.replaceWithText ("<old/>"));

        for (auto key : { "Escape", "Return" })
        {
            type (clickSave (s), "Keep");
            press ("Return", [&] { return dynamic_cast<ConfirmationDialog*> (openDialog (s)) != nullptr; });
            auto* question = dynamic_cast<ConfirmationDialog*> (openDialog (s));
            ASSERT_NE (question, nullptr) << key;
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), question) << key;

            press (key, closed (s));
            EXPECT_EQ (openDialog (s), nullptr) << key;
            EXPECT_TRUE (keysBackAtSave (s)) << key;
            EXPECT_EQ (file.loadFileAsString() == "<old/>", juce::String (key) == "Escape") << key;
        }
    }
}

TEST_F (DialogTyping, AFailureMessageClosesOnReturnAndOnEscape)
{
    for (auto key : { "Return", "Escape" })
    {
        auto& dialog = clickSave (Saving::preset);
        type (dialog, "Unwritable");
        {
            // A folder that takes no file: the store fails to write it.
            const EditorTest::ScopedReadOnlyPresetFolders readOnly (store());
            if (! readOnly.bites())
                GTEST_SKIP() << "folder permissions cannot be made to bite here";
            press ("Return", [&] { return dynamic_cast<MessageDialog*> (w.editor->getOpenDialog()) != nullptr; });
        }
        auto* message = dynamic_cast<MessageDialog*> (w.editor->getOpenDialog());
        ASSERT_NE (message, nullptr) << key;
        EXPECT_EQ (message->getTitle(), "Save Failed");
        EXPECT_TRUE (holdsTheKeys (*message));

        press (key, closed (Saving::preset));
        EXPECT_EQ (w.editor->getOpenDialog(), nullptr) << key;
        EXPECT_TRUE (keysBackAtSave (Saving::preset)) << key;
    }
    EXPECT_FALSE (fileFor (Saving::preset, "Unwritable").exists());
}

TEST_F (DialogTyping, TheHostTestsClickPointsLieOnTheControlsTheyName)
{
    const auto lies = [] (juce::Component& c, WindowPoints::Point p) { return c.getScreenBounds().contains (p.x, p.y); };
    ASSERT_EQ (w.editor->getScreenBounds(), juce::Rectangle<int> (0, 0, 1200, 450));
    EXPECT_TRUE (lies (w.control ("savePresetButton"), WindowPoints::savePresetButton));
    EXPECT_TRUE (lies (w.control ("sequencerViewButton"), WindowPoints::sequencerViewButton));
    EXPECT_TRUE (lies (w.control ("stutterPowerButton"), WindowPoints::stutterPowerButton));
    const auto smallest = layoutEditor (640, 240, {}).find ("stutterPowerButton");
    const auto scaled = WindowPoints::atWidth (WindowPoints::stutterPowerButton, 640);
    ASSERT_TRUE (smallest.has_value());
    EXPECT_TRUE (smallest->contains (scaled.x, scaled.y)) << smallest->toString();
    clickOn (w.control ("sequencerViewButton"));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().isVisible(); }));
    EXPECT_TRUE (lies (panel().getSaveButton(), WindowPoints::patternSaveButton));
}

// Tab moves among the dialog's own field and buttons, never on to the window's controls
// behind the backdrop (a Return there would press one of them); Escape still cancels.
TEST_F (DialogTyping, TabKeepsTheKeysInsideTheDialogAndEscapeStillCancels)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        SCOPED_TRACE (describe (s));
        auto& dialog = clickSave (s);
        type (dialog, "Tabbed");
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (input.pressKey ("Tab"));
            pumpMessagesUntil ([] { return false; }, 50);
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE (focused == &dialog || dialog.isParentOf (focused))
                << "Tab " << i + 1 << " gave the keys to " << (focused != nullptr ? focused->getName() : juce::String ("nothing"));
        }
        press ("Escape", closed (s));
        EXPECT_EQ (openDialog (s), nullptr);
        EXPECT_FALSE (fileFor (s, "Tabbed").exists());
    }
}
