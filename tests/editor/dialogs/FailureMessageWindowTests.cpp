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

    // "A" and "B" saved, the window opened on them; the value set apart from both. The box is
    // clicked open, A's file removed while its list is up, and A chosen: the message it brings
    // up. (A list reads the folder as it opens, so A must go after that.)
    DialogBox& chooseGoneA (Saving s)
    {
        saveAs (s, "A", 0.6f);
        saveAs (s, "B", 0.9f);
        set (s, 0.3f);
        openWindow();
        auto& list = box (s);

        clickOn (list);
        if (! waitForMenu())
            throw std::runtime_error ("no list opened");
        EXPECT_TRUE (fileFor (s, "A").deleteFile());
        chooseInMenu ("A");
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
            EXPECT_FALSE (menuIsOpen()) << "no list opened over the message";
            saveArtefact (*w.editor, juce::String ("gone-") + (s == Saving::preset ? "preset" : "pattern") + "-message");

            press (key, closed (s));
            EXPECT_FALSE (menuIsOpen()) << key << " opened the list";
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &list)
                << "the keys go back to the box, not to " << focusedName();
            EXPECT_FLOAT_EQ (current (s), 0.3f);

            w.close();
            removeAllPresets (*w.processor);
            removeAllPatternPresets (*w.processor);
        }
    }
}

// The same holds for a message raised by a choice in a menu (the step menu's "Assign Failed",
// the pattern preset removed while the menu was open) and by a key (the header's box, holding
// the keys, stepped down onto a preset whose file is gone).
TEST_F (FailureMessage, AMessageRaisedByAMenuChoiceOrByAKeyHoldsTheKeysToo)
{
    {
        SCOPED_TRACE ("step menu");
        saveAs (Saving::pattern, "A", 0.6f);
        saveAs (Saving::pattern, "B", 0.9f);
        openWindow();
        openPatternPanel();
        for (auto& button : panel().getLaneButtons())
            if (button->getButtonText() == "Preset")
                button->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().getCurrentLaneId() == "preset"; }));

        const auto area = panel().getStepArea();
        const auto step4 = panel().localPointToGlobal (juce::Point<int> (area.getX() + area.getWidth() * 7 / 32, area.getCentreY()));
        input.rightClick (step4.x, step4.y);
        ASSERT_TRUE (waitForMenu()) << "no step menu";
        EXPECT_TRUE (fileFor (Saving::pattern, "A").deleteFile());
        chooseInMenu ("A");
        ASSERT_TRUE (pumpMessagesUntil ([this] { return panel().getOpenDialog() != nullptr; }));
        auto& message = *panel().getOpenDialog();
        EXPECT_EQ (message.getTitle(), "Assign Failed");
        settle (300);
        EXPECT_TRUE (holdsTheKeys (message)) << "the keys are with " << focusedName();

        ASSERT_TRUE (input.pressKey ("Down"));
        settle (300);
        EXPECT_EQ (panel().getOpenDialog(), &message);
        press ("Escape", closed (Saving::pattern));
        EXPECT_EQ (StepSlots::getPresetName (w.processor->stepSlots, w.processor->stepSlotLock, 3), PresetNames::emptyStepName);
        w.close();
        removeAllPatternPresets (*w.processor);
    }
    {
        SCOPED_TRACE ("arrow key");
        saveAs (Saving::preset, "A", 0.6f);
        saveAs (Saving::preset, "B", 0.9f);
        set (Saving::preset, 0.3f);
        openWindow();
        auto& list = box (Saving::preset);

        // Clicked open and shut again with Escape: the box holds the keys, nothing shown. A's
        // file goes after the list read the folder; stepping uses the names as last read.
        clickOn (list);
        ASSERT_TRUE (waitForMenu());
        press ("Escape", [] { return ! menuIsOpen(); });
        settle (100);
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &list) << focusedName();
        EXPECT_TRUE (fileFor (Saving::preset, "A").deleteFile());

        press ("Down", [this] { return w.editor->getOpenDialog() != nullptr; });
        ASSERT_NE (w.editor->getOpenDialog(), nullptr);
        auto& message = *w.editor->getOpenDialog();
        EXPECT_EQ (message.getTitle(), "Load Failed");
        settle (300);
        EXPECT_TRUE (holdsTheKeys (message)) << "the keys are with " << focusedName();

        ASSERT_TRUE (input.pressKey ("Down"));
        settle (300);
        EXPECT_EQ (w.editor->getOpenDialog(), &message);
        EXPECT_FLOAT_EQ (current (Saving::preset), 0.3f) << "B was loaded behind the message";
        press ("Return", closed (Saving::preset));
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &list) << focusedName();
        EXPECT_FLOAT_EQ (current (Saving::preset), 0.3f);
    }
}
