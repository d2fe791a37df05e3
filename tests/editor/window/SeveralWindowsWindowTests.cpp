// Two instances' windows open at once in one process, as a musician keeps them on several
// tracks: both editors in top-level windows of their own on the X server, used through the
// pointer and the keyboard. They share the framework's statics (modal manager, focus, mouse
// sources) and the preset folders; what one window does must reach only that window, except
// the files it writes.
#include "tests/editor/dialogs/TopLevelEditor.h"

using namespace editortest;

namespace
{
constexpr auto idleHelp = "SYSTEM READY";
constexpr auto stutterPowerHelp = ">> ENABLE/DISABLE THE MAIN STUTTER ENGINE. <<";

class SeveralWindows : public TopLevelEditor
{
protected:
    Window other;   // the second instance's window, B; `w` is A

    void TearDown() override
    {
        other.close();
        TopLevelEditor::TearDown();
    }

    void openBoth (juce::Point<int> whereBIs)
    {
        openWindow();
        openWindow (other, whereBIs);
    }

    static float stutterOn (Window& window)     { return plain (*window.processor, "stutter_enable"); }

    // Clicks the window's stutter power toggle and says whether its parameter followed.
    bool clickTogglesStutter (Window& window)
    {
        const auto before = stutterOn (window);
        clickOn (window.control ("stutterPowerButton"));
        return pumpMessagesUntil ([&] { return stutterOn (window) != before; }, 1000);
    }

    static juce::String helpLine (Window& window)    { return window.as<juce::Label> ("statusLabel").getText(); }

    // Moves the pointer onto the middle of a control and lets both help lines catch up.
    void pointAt (juce::Component& control)
    {
        const auto centre = control.getScreenBounds().getCentre();
        input.moveTo (centre.x - 1, centre.y);
        input.moveTo (centre.x, centre.y);
        settle (300);
    }

    juce::ComboBox& presetBox (Window& window)   { return window.as<juce::ComboBox> ("presetComboBox"); }

    // Saves under the name through A's own dialog, typed and confirmed with Return.
    void saveThroughDialog (Saving s, const juce::String& name)
    {
        auto& dialog = clickSave (s);
        type (dialog, name);
        press ("Return", [&] { return fileFor (s, name).existsAsFile() && openDialog (s) == nullptr; });
    }
};
} // namespace

// A dialog up in A blocks A's own controls only: B's answer clicks, and keys typed in B never
// reach A's dialog. Once it closes both windows work.
TEST_F (SeveralWindows, ADialogInOneWindowHoldsThatWindowOnlyAndTheOtherGoesOnWorking)
{
    openBoth ({ 0, 500 });
    auto& dialog = clickSave (Saving::preset);
    type (dialog, "Ab");

    EXPECT_TRUE (clickTogglesStutter (other)) << "a click on B's toggle did nothing while A's dialog was up";

    ASSERT_TRUE (input.type ("xy"));
    settle (300);
    EXPECT_EQ (dialog.getText(), "Ab") << "keys typed in B reached A's dialog";
    EXPECT_FALSE (holdsTheKeys (dialog)) << "A's dialog took the keys from B";

    // A click in B where no control takes the keys (the help line), then keys: still not A's.
    clickOn (other.control ("statusLabel"));
    ASSERT_TRUE (input.type ("z"));
    settle (300);
    EXPECT_EQ (dialog.getText(), "Ab");

    const auto aBefore = stutterOn (w);
    clickOn (w.control ("stutterPowerButton"));
    settle (300);
    EXPECT_EQ (stutterOn (w), aBefore) << "A's toggle behind its dialog answered a click";
    ASSERT_EQ (w.editor->getOpenDialog(), &dialog);
    EXPECT_TRUE (holdsTheKeys (dialog)) << "a click in A gives the keys back to its dialog, not to " << focusedName();

    type (dialog, "c");
    press ("Escape", closed (Saving::preset));
    EXPECT_FALSE (fileFor (Saving::preset, "Abc").exists());

    EXPECT_TRUE (clickTogglesStutter (w)) << "A after its dialog closed";
    EXPECT_TRUE (clickTogglesStutter (other)) << "B after A's dialog closed";
}

// The help line of a window follows the pointer only while the pointer is over that window.
// A is opened over B at the same place, so the pointer over A's toggle lies over the same spot
// of B's.
TEST_F (SeveralWindows, OnlyTheWindowUnderThePointerShowsTheHelpOfWhatItPointsAt)
{
    openWindow (other, { 0, 0 });
    openWindow (w, { 0, 0 });

    pointAt (w.control ("stutterPowerButton"));
    EXPECT_EQ (helpLine (w), stutterPowerHelp);
    EXPECT_EQ (helpLine (other), idleHelp) << "B's help line followed a pointer over A";

    // A moved off B (a window manager's restacking is not there to ask for).
    w.editor->setTopLeftPosition (0, 500);
    settle (300);
    pointAt (other.control ("stutterPowerButton"));
    EXPECT_EQ (helpLine (other), stutterPowerHelp);
    EXPECT_EQ (helpLine (w), idleHelp) << "A's help line followed a pointer over B";
}

// Whatever one window saves, the other's lists offer when they are opened, and choosing it
// loads it there.
TEST_F (SeveralWindows, APresetOrPatternPresetSavedInOneWindowIsOfferedAndLoadedInTheOther)
{
    setPlain (*w.processor, "dry_wet", 0.25f);
    setPlain (*other.processor, "dry_wet", 0.8f);
    w.processor->setLaneValue ("pan", 0, 0, 0.7f);
    other.processor->setLaneValue ("pan", 0, 0, 0.2f);
    openBoth ({ 0, 500 });

    saveThroughDialog (Saving::preset, "From A");
    chooseInList (presetBox (other), "From A");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (plain (*other.processor, "dry_wet") - 0.25f) < 0.005f; }))
        << "B's dry/wet is " << plain (*other.processor, "dry_wet");
    EXPECT_EQ (presetBox (other).getText(), "From A");

    saveThroughDialog (Saving::pattern, "Groove A");
    clickOn (other.control ("sequencerViewButton"));
    auto& otherPanel = other.as<PatternPanel> ("patternPanel");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return otherPanel.isVisible(); }));
    chooseInList (otherPanel.getPatternCombo(), "Groove A");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (other.processor->getLaneValue ("pan", 0, 0) - 0.7f) < 1e-6f; }))
        << "B's pan lane holds " << other.processor->getLaneValue ("pan", 0, 0);
}
