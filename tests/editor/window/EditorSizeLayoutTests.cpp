// The window on a real processor: its size and limits, the display hand-off, what it shows
// when it opens, and where every control sits at the largest and smallest size in each view.
#include "tests/editor/window/WindowTestSupport.h"
#include "editor/window/DisplayHandOff.h"
#include <optional>

using namespace editortest;

namespace
{
    using Rect = juce::Rectangle<int>;

    void expectLaidOutAsTheLayoutSays (const Window& w, const juce::String& context)
    {
        // The layout is recomputed from the editor's current width, height and view state, so this
        // check is only meaningful after a resize or view change has been applied. The context
        // string prefixes every failure so a mismatch names the size and view it came from.
        const auto layout = layoutEditor (w.editor->getWidth(), w.editor->getHeight(), w.editor->getViewState());

        // Each named component in the layout must sit exactly on its computed rectangle;
        // `w.control` looks the component up by the same name.
        for (auto& [name, bounds] : layout.components)
            EXPECT_EQ (w.control (name).getBounds(), bounds) << context << " " << name;

        // Each knob cell holds three rectangles, and all three are compared: caption to the knob's
        // label, slider to its slider, and value to its value label.
        for (auto& [name, cell] : layout.knobs)
        {
            auto& k = w.knob (name);
            EXPECT_EQ (k.label.getBounds(), cell.caption) << context << " " << name;
            EXPECT_EQ (k.slider.getBounds(), cell.slider) << context << " " << name;
            EXPECT_EQ (k.valueLabel.getBounds(), cell.value) << context << " " << name;
        }

        // The display area is not in the components map, so it is compared on its own.
        EXPECT_EQ (w.editor->getDisplayBounds(), layout.displayBounds) << context;
    }

    // `sendNotificationSync` makes the editor react before this returns, so the next line can
    // already read the changed view state and laid-out bounds.
    void setToggle (juce::Button& button, bool on)
    {
        button.setToggleState (on, juce::sendNotificationSync);
    }
}

TEST (EditorWindow, OpensAtFullSizeAndLimitsEveryResizeToEightByThree)
{
    Window w;
    w.open();
    auto& editor = *w.editor;
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 450);
    EXPECT_TRUE (editor.isResizable());

    // ASSERT rather than EXPECT, because the checks below dereference this pointer; host resizes
    // and the grip must share this one constrainer.
    auto* constrainer = editor.getConstrainer();
    ASSERT_EQ (constrainer, &editor.getBoundsConstrainer()) << "host resizes and the grip use one constrainer";
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 240);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 450);
    // 1200 / 450 is 8:3, about 2.667, the same ratio as the minimum 640x240.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 450.0);

    // Which side the framework adjusts depends on the request; the result is always 8:3 within
    // the limits, and requests at or beyond the limits land exactly on them.
    struct Request { Rect asked; std::optional<juce::Point<int>> exactSize; };
    // An exact size is given only where the outcome is fixed. 640x240 is the minimum itself,
    // 3000x2000 clamps to 1200x450, 100x50 clamps to 640x240, and 800x300 is already 8:3. For the
    // rest, the side that gets adjusted is left to the framework, so only the limits and the ratio
    // are checked.
    const Request requests[] {
        { { 0, 0, 640, 240 }, juce::Point { 640, 240 } },
        { { 0, 0, 3000, 2000 }, juce::Point { 1200, 450 } },
        { { 0, 0, 100, 50 }, juce::Point { 640, 240 } },
        { { 0, 0, 800, 300 }, juce::Point { 800, 300 } },
        { { 0, 0, 800, 800 }, {} },
        { { 0, 0, 960, 200 }, {} },
        { { 0, 0, 1000, 450 }, {} },
        { { 0, 0, 700, 700 }, {} },
        { { 0, 0, 1300, 300 }, {} },
    };

    for (auto& r : requests)
    {
        // Resetting to full size before each request keeps one result from depending on the
        // previous one.
        editor.setBounds (0, 0, 1200, 450);
        editor.setBoundsConstrained (r.asked);
        const int width = editor.getWidth(), height = editor.getHeight();
        if (r.exactSize)
            EXPECT_EQ (juce::Point (width, height), *r.exactSize) << r.asked.toString();
        EXPECT_GE (width, 640) << r.asked.toString();
        EXPECT_LE (width, 1200) << r.asked.toString();
        EXPECT_GE (height, 240) << r.asked.toString();
        EXPECT_LE (height, 450) << r.asked.toString();
        // At exactly 8:3, width*450 equals height*1200. The tolerance of 1200 is one pixel of
        // height. For example, 801x300 gives 360450 - 360000 = 450, which passes, while 800x302
        // gives 2400, which fails.
        EXPECT_LE (std::abs (width * 450 - height * 1200), 1200) << r.asked.toString() << " gave " << width << "x" << height;
    }
}

TEST (EditorWindow, ShowsExactlyOneResizeGripInTheBottomRightCorner)
{
    Window w;
    w.open();
    // Only visible corner resizers are counted, so a hidden extra grip does not break the count of
    // one.
    int visibleGrips = 0;
    for (auto* child : w.editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr && child->isVisible())
            ++visibleGrips;

    EXPECT_EQ (visibleGrips, 1);
    // A 16x16 grip flush with the corner: 1200 - 16 = 1184 and 450 - 16 = 434.
    EXPECT_EQ (w.control ("resizer").getBounds(), Rect (1184, 434, 16, 16));
}

TEST (EditorWindow, DraggingTheGripKeepsEightByThreeWithinTheLimits)
{
    Window w;
    w.open();
    auto& editor = *w.editor;

    // The offsets cover shrinking, shrinking past the minimum (-1000, -1000), growing past the
    // maximum (300, 0), and mixed directions.
    for (auto offset : { juce::Point<float> (-500, -100), { -100, -300 }, { -1000, -1000 }, { 300, 0 }, { -200, 50 } })
    {
        // 1000x375 is exactly 8:3 and lies strictly inside the limits, so every drag has room to
        // change the size.
        editor.setBounds (0, 0, 1000, 375);
        drag (w.control ("resizer"), { 8, 8 }, offset);
        const int width = editor.getWidth(), height = editor.getHeight();
        EXPECT_GE (width, 640) << offset.toString();
        EXPECT_LE (width, 1200) << offset.toString();
        EXPECT_GE (height, 240) << offset.toString();
        EXPECT_LE (height, 450) << offset.toString();
        EXPECT_LE (std::abs (width * 450 - height * 1200), 1200) << offset.toString() << " gave " << width << "x" << height;
        // Every offset must move the width. Even +300 lands on a new width, since it clamps to
        // 1200.
        EXPECT_NE (width, 1000) << offset.toString() << ": the drag must resize";
        // The grip must follow the new bottom-right corner after every drag.
        EXPECT_EQ (w.control ("resizer").getBounds(), Rect (width - 16, height - 16, 16, 16));
    }
}

TEST (EditorWindow, TheDisplayHandOffIsOnExactlyWhileAWindowIsOpen)
{
    Window w;
    // No window has been opened yet, so the processor must not be publishing to a display.
    EXPECT_FALSE (w.processor->visualiserActive.load());

    // Five rounds of opening and closing show that the process-wide count of hand-offs does not
    // drift.
    for (int i = 0; i < 5; ++i)
    {
        w.open();
        EXPECT_TRUE (w.processor->visualiserActive.load()) << i;
        EXPECT_EQ (displayHandOffsOn(), 1) << i;
        {
            // A second instance's window raises the count to 2, and leaving this scope destroys
            // it, bringing the count back to 1.
            Window second;
            second.open();
            EXPECT_EQ (displayHandOffsOn(), 2) << i;
        }
        EXPECT_EQ (displayHandOffsOn(), 1) << i;
        w.close();
        EXPECT_FALSE (w.processor->visualiserActive.load()) << i;
        EXPECT_EQ (displayHandOffsOn(), 0) << i;
    }
}

TEST (EditorWindow, ClosingTheWindowWithdrawsThePublishedHistory)
{
    Window w;
    w.processor->setRateAndBufferSizeDetails (48000.0, 512);
    w.processor->prepareToPlay (48000.0, 512);
    w.open();

    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    // A single silent block while the window is open is enough for the processor to publish a
    // non-null stutter history.
    w.processor->processBlock (audio, midi);
    {
        // The pointer is read under `windowDisplayLock`, the same lock this test uses again after
        // closing.
        const juce::ScopedLock lock (w.processor->windowDisplayLock);
        EXPECT_NE (w.processor->stutterBuffer, nullptr);
    }

    // Closing must clear both the pointer and the size, so nothing can read a stale length.
    w.close();
    const juce::ScopedLock lock (w.processor->windowDisplayLock);
    EXPECT_EQ (w.processor->stutterBuffer, nullptr);
    EXPECT_EQ (w.processor->stutterBufferSize, 0);
}

TEST (EditorWindow, OpensWithTheControlsOfTheDefaultViewVisible)
{
    Window w;
    w.open();

    const char* shown[] {
        "titleLabel", "versionLabel", "presetComboBox", "savePresetButton", "viewToggleButton", "presetsButton",
        "statusLabel", "envelopeVisualizer", "waveformVisualizer", "resizer",
        "dropoutPowerButton", "dropoutSyncButton", "jumpPowerButton", "jumpSyncButton",
        "tapePowerButton", "tapeSyncButton", "tapeModeButton", "lfoSettingsButton",
        "stutterPowerButton", "dualSourceButton", "captureModeButton", "patternModeButton", "sequencerViewButton",
        "triggerSourceButton", "filterRandomButton", "stutterSyncButton", "manualTriggerButton", "pageComboBox",
        "rerandButton", "windowShapeSlider", "pitchDirectionButton", "distortionTypeButton", "distortionKnobModeButton",
        "filterTypeButton", "vowelKnobModeButton", "reverseButton", "reverbSettingsButton",
    };
    // These belong to other views or panels and start hidden.
    const char* hidden[] { "lfoPowerButton", "biasSlider", "patternPanel", "presetBrowser", "snapshotPanel" };
    const char* shownKnobs[] {
        "dropoutDepth", "dropoutDensity", "dropoutDurationMs", "jumpRange", "jumpDensity", "jumpDurationMs",
        "rampUpMs", "rampDownMs", "stutterDensity", "stutterLengthMs", "stutterRepeats", "pitchFixed", "pitchSpread",
        "reverseChance", "sourceMix", "jumpTarget", "pan", "distortion", "cutoff", "resonance", "outputGain", "dryWet",
    };
    const char* hiddenKnobs[] {
        "dropoutRhythmDivision", "dropoutDurationDivision", "jumpRhythmDivision", "jumpDurationDivision",
        "rampUpDivision", "rampDownDivision", "lfoRateHz", "lfoRateDivision", "lfoRateMode",
        "stutterRhythmDivision", "stutterLengthDivision", "bendTarget", "bendDuration", "bendDelay",
        "vibratoRate", "vibratoDepth", "fmRate", "fmDepth", "vowelShape", "reverbDecay", "reverbDamping", "reverbSize",
    };

    for (auto* name : shown)
        EXPECT_TRUE (w.control (name).isVisible()) << name;
    for (auto* name : hidden)
        EXPECT_FALSE (w.control (name).isVisible()) << name;
    // For shown knobs, the slider and its caption label must be visible.
    for (auto* name : shownKnobs)
        for (juce::Component* c : { (juce::Component*) &w.knob (name).slider, (juce::Component*) &w.knob (name).label })
            EXPECT_TRUE (c->isVisible()) << name;
    // For hidden knobs, the slider and its value label are checked.
    for (auto* name : hiddenKnobs)
        for (juce::Component* c : { (juce::Component*) &w.knob (name).slider, (juce::Component*) &w.knob (name).valueLabel })
            EXPECT_FALSE (c->isVisible()) << name;

    EXPECT_EQ (w.knob ("distortion").label.getText(), "Distort");
    // The first page is selected at open, and the help line rests on its idle text at 0.6 alpha.
    EXPECT_EQ (w.as<juce::ComboBox> ("pageComboBox").getSelectedId(), 1);
    EXPECT_EQ (w.as<juce::Label> ("statusLabel").getText(), "SYSTEM READY");
    EXPECT_FLOAT_EQ (w.control ("statusLabel").getAlpha(), 0.6f);
}

TEST (EditorWindow, OpensWithTheSavedSyncModesAndMultiStateValues)
{
    Window w;
    // These parameters are set before opening, so the window has to pick them up when it is built
    // rather than by reacting to a change.
    setPlain (*w.processor, "dropout_sync_mode", 1.0f);
    setPlain (*w.processor, "tape_sync_mode", 1.0f);
    setPlain (*w.processor, "stutter_rerand_on_repeat", 2.0f);
    setPlain (*w.processor, "stutter_filter_type", 5.0f);
    w.open();

    EXPECT_TRUE (w.as<juce::Button> ("dropoutSyncButton").getToggleState());
    // With dropout in sync mode, its division knobs replace the density and millisecond-duration
    // knobs. Jump's sync mode was left alone, so its division knob stays hidden.
    EXPECT_TRUE (w.knob ("dropoutRhythmDivision").slider.isVisible());
    EXPECT_TRUE (w.knob ("dropoutDurationDivision").slider.isVisible());
    EXPECT_FALSE (w.knob ("dropoutDensity").slider.isVisible());
    EXPECT_FALSE (w.knob ("dropoutDurationMs").slider.isVisible());
    // The ramp knobs switch to divisions along with the tape sync mode set above.
    EXPECT_TRUE (w.knob ("rampUpDivision").slider.isVisible());
    EXPECT_FALSE (w.knob ("rampUpMs").slider.isVisible());
    EXPECT_FALSE (w.knob ("jumpRhythmDivision").slider.isVisible());

    // Multi-state buttons take the plain parameter value as their state index. The distortion type
    // was never set, so it stays at index 0.
    EXPECT_EQ (w.as<MultiStateImageButton> ("rerandButton").getStateIndex(), 2);
    EXPECT_EQ (w.as<MultiStateImageButton> ("filterTypeButton").getStateIndex(), 5);
    EXPECT_EQ (w.as<MultiStateImageButton> ("distortionTypeButton").getStateIndex(), 0);
}

TEST (EditorWindow, EveryControlSitsWhereTheLayoutPutsItAtBothEndSizesInEveryView)
{
    Window w;
    w.open();
    auto& editor = *w.editor;

    // The loop goes full size, then minimum, then full again, to confirm that growing back
    // restores the full-size layout.
    for (auto [width, height] : { std::pair { 1200, 450 }, std::pair { 640, 240 }, std::pair { 1200, 450 } })
    {
        editor.setSize (width, height);
        const juce::String size = juce::String (width) + "x" + juce::String (height);
        expectLaidOutAsTheLayoutSays (w, size + " normal");

        // Pages 2, 3 and 4 are visited and the loop ends on page 1, so the checks that follow run
        // in the default page.
        for (int page : { 2, 3, 4, 1 })
        {
            w.as<juce::ComboBox> ("pageComboBox").setSelectedId (page, juce::sendNotificationSync);
            expectLaidOutAsTheLayoutSays (w, size + " page " + juce::String (page));
        }

        // The reverb panel and the snapshot view are each turned on, checked, and turned off
        // again. This leaves the normal view for the next size.
        setToggle (w.as<juce::Button> ("reverbSettingsButton"), true);
        EXPECT_TRUE (editor.getViewState().reverbPanelOpen);
        expectLaidOutAsTheLayoutSays (w, size + " reverb");
        setToggle (w.as<juce::Button> ("reverbSettingsButton"), false);
        EXPECT_FALSE (editor.getViewState().reverbPanelOpen);

        setToggle (w.as<juce::Button> ("viewToggleButton"), true);
        EXPECT_TRUE (editor.getViewState().snapshotViewActive);
        expectLaidOutAsTheLayoutSays (w, size + " snapshot");
        setToggle (w.as<juce::Button> ("viewToggleButton"), false);
        expectLaidOutAsTheLayoutSays (w, size + " normal again");
    }

    // Spot checks of the worked numbers on the live components at full size.
    EXPECT_EQ (w.control ("presetComboBox").getBounds(), Rect (653, 5, 380, 29));
    EXPECT_EQ (w.control ("distortionTypeButton").getBounds(), Rect (426, 350, 48, 48));
    EXPECT_EQ (w.knob ("dropoutDepth").slider.getBounds(), Rect (27, 123, 92, 73));
    EXPECT_EQ (w.control ("reverseButton").getBounds(), Rect (1106, 137, 42, 42));
}

TEST (EditorWindow, OpeningTheReverbPanelLeavesReverseGainAndMixWhereTheyWere)
{
    Window w;
    w.open();
    auto& reverbButton = w.as<juce::Button> ("reverbSettingsButton");
    const auto reverseBounds = w.control ("reverseButton").getBounds();
    const auto gainBounds = w.knob ("outputGain").slider.getBounds();

    setToggle (reverbButton, true);
    // The window is resized while the reverb panel covers the reverse button and output gain.
    // Their bounds stay at the full-size values because they are hidden, and only the reverb knobs
    // are shown.
    w.editor->setSize (800, 300);
    EXPECT_EQ (w.control ("reverseButton").getBounds(), reverseBounds);
    EXPECT_EQ (w.knob ("outputGain").slider.getBounds(), gainBounds);
    EXPECT_FALSE (w.control ("reverseButton").isVisible());
    EXPECT_TRUE (w.knob ("reverbDecay").slider.isVisible());

    // Closing the panel lays them out again at 800x300, so their bounds now differ from the
    // full-size ones and the button shows again.
    setToggle (reverbButton, false);
    EXPECT_NE (w.control ("reverseButton").getBounds(), reverseBounds);
    EXPECT_TRUE (w.control ("reverseButton").isVisible());
    EXPECT_FALSE (w.knob ("reverbDecay").slider.isVisible());
}
