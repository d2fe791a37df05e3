// The save dialogs used as a musician uses them: the editor in a real top-level window on the
// X server, Save clicked with the pointer, the name typed and Return or Escape pressed on the
// keyboard (XTest), and the preset files looked for in the test's own HOME.
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/support/SyntheticInput.h"
#include "tests/support/WindowPoints.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/MessageDialog.h"
#include "editor/panels/PatternPanel.h"
#include "processor/PresetNames.h"

using namespace editortest;

namespace
{
// The two ways to save under a typed name: the header's Save and the pattern panel's SAVE.
enum class Saving { preset, pattern };

const char* describe (Saving s)     { return s == Saving::preset ? "preset" : "pattern preset"; }

void saveArtefact (juce::Component& c, const juce::String& name)
{
    savePng (c.createComponentSnapshot (c.getLocalBounds()), name + ".png");
}

class DialogTyping : public ::testing::Test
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
        w.open();
        // A top-level window of its own, as the host's window holds the editor.
        w.editor->setTopLeftPosition (0, 0);
        w.editor->addToDesktop (0);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return w.editor->isShowing(); }));
        pumpMessagesUntil ([] { return false; }, 100);
    }

    void TearDown() override
    {
        w.close();
        removeAllPresets (*w.processor);
        removeAllPatternPresets (*w.processor);
    }

    PresetManager& store()      { return w.processor->getPresetManager(); }

    PatternPanel& panel()       { return w.as<PatternPanel> ("patternPanel"); }

    DialogBox* openDialog (Saving s)
    {
        return s == Saving::preset ? w.editor->getOpenDialog() : panel().getOpenDialog();
    }

    juce::File fileFor (Saving s, const juce::String& name)
    {
        const auto& folder = s == Saving::preset ? store().getPresetsFolder() : store().getPatternsFolder();
        return folder.getChildFile (name + PresetNames::fileExtension);
    }

    // A left click with the pointer at the middle of the component, as it lies on the screen.
    void clickOn (juce::Component& c)
    {
        const auto centre = c.getScreenBounds().getCentre();
        input.click (centre.x, centre.y);
    }

    juce::Component& saveButton (Saving s)
    {
        return s == Saving::preset ? w.control ("savePresetButton") : panel().getSaveButton();
    }

    // Where the keys go once a dialog is gone: back to the Save button that opened it, not to
    // whichever control of the window comes first (a Return there would press it).
    bool keysBackAtSave (Saving s)
    {
        return juce::Component::getCurrentlyFocusedComponent() == &saveButton (s);
    }

    // Clicks Save (opening the pattern panel first for its SAVE) and returns the dialog shown.
    NameEntryDialog& clickSave (Saving s)
    {
        if (s == Saving::pattern && ! panel().isVisible())
        {
            clickOn (w.control ("sequencerViewButton"));
            pumpMessagesUntil ([this] { return panel().isShowing(); });
        }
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
        EXPECT_EQ (fileFor (s, "x").getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);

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
    // A folder where the file would go: the store cannot write it.
    ASSERT_TRUE (fileFor (Saving::preset, "Blocked").createDirectory());
    for (auto key : { "Return", "Escape" })
    {
        type (clickSave (Saving::preset), "Blocked");
        press ("Return", [&] { return dynamic_cast<MessageDialog*> (w.editor->getOpenDialog()) != nullptr; });
        auto* message = dynamic_cast<MessageDialog*> (w.editor->getOpenDialog());
        ASSERT_NE (message, nullptr) << key;
        EXPECT_EQ (message->getTitle(), "Save Failed");

        press (key, closed (Saving::preset));
        EXPECT_EQ (w.editor->getOpenDialog(), nullptr) << key;
        EXPECT_TRUE (keysBackAtSave (Saving::preset)) << key;
    }
    fileFor (Saving::preset, "Blocked").deleteRecursively();
}

TEST_F (DialogTyping, TheHostTestsClickPointsLieOnTheControlsTheyName)
{
    const auto lies = [] (juce::Component& c, WindowPoints::Point p) { return c.getScreenBounds().contains (p.x, p.y); };
    ASSERT_EQ (w.editor->getScreenBounds(), juce::Rectangle<int> (0, 0, 1200, 450));
    EXPECT_TRUE (lies (w.control ("savePresetButton"), WindowPoints::savePresetButton));
    EXPECT_TRUE (lies (w.control ("sequencerViewButton"), WindowPoints::sequencerViewButton));
    clickOn (w.control ("sequencerViewButton"));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().isShowing(); }));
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
