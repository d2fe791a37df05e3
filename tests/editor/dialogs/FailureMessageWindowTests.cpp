// A failure message raised by a choice in a combo box's list, as a musician meets it: the
// preset or pattern preset chosen with the mouse has gone from the disk behind the window's
// back. While the message is up it holds the keyboard: no key reaches the box behind it, and
// Return or Escape answer it.
#include "tests/editor/dialogs/TopLevelEditor.h"
#include "editor/dialogs/MessageDialog.h"

using namespace editortest;

namespace
{
class FailureMessage : public TopLevelEditor
{
protected:
    // What a load would change: dry/wet for a preset, the first step of the pan lane for a
    // pattern preset.
    float current (Saving s)
    {
        return s == Saving::preset ? plain (*w.processor, "dry_wet") : w.processor->getLaneValue ("pan", 0, 0);
    }

    void set (Saving s, float value)
    {
        if (s == Saving::preset)
            setPlain (*w.processor, "dry_wet", value);
        else
            w.processor->setLaneValue ("pan", 0, 0, value);
    }

    void saveAs (Saving s, const juce::String& name, float value)
    {
        set (s, value);
        const auto saved = s == Saving::preset ? store().savePreset (name) : store().savePatternPreset (name);
        ASSERT_TRUE (saved) << name;
    }

    juce::ComboBox& box (Saving s)
    {
        if (s == Saving::preset)
            return w.as<juce::ComboBox> ("presetComboBox");
        openPatternPanel();
        return panel().getPatternCombo();
    }

    // "A" and "B" saved, the window opened on them, then A's file removed; the value set
    // apart from both. The box is clicked open and A chosen: the message it brings up.
    DialogBox& chooseGoneA (Saving s)
    {
        saveAs (s, "A", 0.6f);
        saveAs (s, "B", 0.9f);
        set (s, 0.3f);
        openWindow();
        auto& list = box (s);
        EXPECT_TRUE (fileFor (s, "A").deleteFile());

        chooseInList (list, "A");
        if (! pumpMessagesUntil ([&] { return dynamic_cast<MessageDialog*> (openDialog (s)) != nullptr; }))
            throw std::runtime_error ("no message after choosing a gone " + std::string (describe (s)));
        // The server moves the focus about as the list's window goes; let it finish.
        settle (300);
        return *openDialog (s);
    }
};
} // namespace

TEST_F (FailureMessage, AGoneNameChosenInAListBringsUpAMessageThatHoldsTheKeysUntilReturnOrEscapeAnswersIt)
{
    for (auto s : { Saving::preset, Saving::pattern })
    {
        for (auto key : { "Escape", "Return" })
        {
            SCOPED_TRACE (juce::String (describe (s)) + ", answered with " + key);
            auto& message = chooseGoneA (s);
            auto& list = box (s);
            EXPECT_EQ (message.getTitle(), "Load Failed");
            EXPECT_TRUE (holdsTheKeys (message)) << "the keys are with " << focusedName();

            // Down would step the box behind the message on to B and load it.
            ASSERT_TRUE (input.pressKey ("Down"));
            settle (300);
            EXPECT_EQ (openDialog (s), &message) << "the message is still up";
            EXPECT_FLOAT_EQ (current (s), 0.3f) << "nothing was loaded behind the message";
            EXPECT_EQ (list.getText(), "");
            EXPECT_EQ (findMenuItem ("B"), nullptr) << "no list opened over the message";
            saveArtefact (*w.editor, juce::String ("gone-") + (s == Saving::preset ? "preset" : "pattern") + "-message");

            press (key, closed (s));
            EXPECT_EQ (findMenuItem ("B"), nullptr) << key << " opened the list";
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &list)
                << "the keys go back to the box, not to " << focusedName();
            EXPECT_FLOAT_EQ (current (s), 0.3f);

            w.close();
            removeAllPresets (*w.processor);
            removeAllPatternPresets (*w.processor);
        }
    }
}
