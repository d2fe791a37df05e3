// The window's layout as a function of its size and view, against worked numbers.
#include "editor/window/EditorLayout.h"
#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    // One row of an expectation table: the name a control is looked up by and the exact bounds the
    // layout must give it.
    struct Expected
    {
        const char* name;
        Rect bounds;
    };

    // Checks every entry of the table against the layout. A missing name fails the ASSERT, which
    // returns from this helper only, so the remaining entries of that table go unchecked but the
    // calling test carries on.
    void expectPlaced (const EditorLayout& layout, std::initializer_list<Expected> table)
    {
        for (auto& e : table)
        {
            const auto r = layout.find (e.name);
            ASSERT_TRUE (r.has_value()) << e.name;
            // The message prints both rectangles as text, so a failure shows the actual and
            // expected bounds side by side.
            EXPECT_EQ (*r, e.bounds) << e.name << ": " << r->toString() << " expected " << e.bounds.toString();
        }
    }

    // Returns a knob's slider rectangle. A missing knob records a failure and returns an empty
    // rectangle instead of dereferencing an empty optional, so the comparisons that follow still
    // run.
    Rect knobSlider (const EditorLayout& layout, const char* name)
    {
        const auto k = layout.findKnob (name);
        EXPECT_TRUE (k.has_value()) << name;
        return k ? k->slider : Rect();
    }

    // A default view state with only the snapshot view switched on, shared by the tests that
    // compare the two stutter views.
    EditorViewState snapshotView()
    {
        EditorViewState v;
        v.snapshotViewActive = true;
        return v;
    }
}

// At 1200 by 450 the five columns start 22 in and are 15 apart. For example, jump starts at 124 +
// 15 = 139, and output ends at 1076 + 102 = 1178, leaving 22 on the right as on the left.
TEST (EditorLayout, HeaderColumnsStatusAndGripAtFullSize)
{
    const auto layout = layoutEditor (1200, 450, {});

    expectPlaced (layout, {
        { "titleLabel", { 22, 0, 180, 23 } },        { "versionLabel", { 22, 23, 180, 16 } },
        { "viewToggleButton", { 1103, 5, 70, 29 } }, { "savePresetButton", { 1043, 5, 50, 29 } },
        { "presetsButton", { 583, 5, 60, 29 } },     { "presetComboBox", { 653, 5, 380, 29 } },
        { "statusLabel", { 0, 425, 1200, 20 } },     { "resizer", { 1184, 434, 16, 16 } },
    });

    // All five columns share the top 61 and the height 367, so each ends at 428, just below the
    // status label's top of 425.
    EXPECT_EQ (layout.dropoutBounds, Rect (22, 61, 102, 367));
    EXPECT_EQ (layout.jumpBounds, Rect (139, 61, 102, 367));
    EXPECT_EQ (layout.stutterBounds, Rect (256, 61, 688, 367));
    EXPECT_EQ (layout.tapeBounds, Rect (959, 61, 102, 367));
    EXPECT_EQ (layout.outputBounds, Rect (1076, 61, 102, 367));
}

// Icons sit on one row at y 65, 28 square and mostly 62 apart (268, 330, ... 578). The sequencer
// toggle follows at 613, only 35 on, and the sync toggle sits near the column's right end.
TEST (EditorLayout, StutterColumnInTheNormalViewAtFullSize)
{
    const auto layout = layoutEditor (1200, 450, {});

    struct Icon { const char* name; int x; };
    for (auto [name, x] : { Icon { "stutterPowerButton", 268 }, { "dualSourceButton", 330 }, { "captureModeButton", 392 },
                            { "triggerSourceButton", 454 }, { "manualTriggerButton", 516 }, { "patternModeButton", 578 },
                            { "sequencerViewButton", 613 }, { "stutterSyncButton", 904 } })
        EXPECT_EQ (*layout.find (name), Rect (x, 65, 28, 28)) << name;

    expectPlaced (layout, {
        { "pageComboBox", { 702, 67, 80, 25 } },
        { "waveformVisualizer", { 273, 207, 654, 112 } },
        { "envelopeVisualizer", { 270, 100, 69, 33 } },
        { "windowShapeSlider", { 277, 140, 55, 55 } },
        { "distortionTypeButton", { 426, 350, 48, 48 } },
        { "distortionKnobModeButton", { 461, 328, 13, 13 } },
    });
    // The waveform sits inside the display, inset 5 horizontally and 2 vertically: 268 + 5 = 273,
    // 664 - 10 = 654, 205 + 2 = 207 and 116 - 4 = 112.
    EXPECT_EQ (layout.displayBounds, Rect (268, 205, 664, 116));

    // The bias knob takes exactly the distortion knob's place.
    EXPECT_EQ (*layout.find ("biasSlider"), knobSlider (layout, "distortion"));
    // Free and synced knobs share their cells.
    EXPECT_EQ (knobSlider (layout, "stutterDensity"), knobSlider (layout, "stutterRhythmDivision"));
    EXPECT_EQ (knobSlider (layout, "stutterLengthMs"), knobSlider (layout, "stutterLengthDivision"));
    // The snapshot pads are only placed in the snapshot view.
    EXPECT_FALSE (layout.find ("snapshotPanel").has_value());
}

// In the snapshot view the display moves up to 190 and the pads' panel starts where it ends (190 +
// 119 = 309), at the same height.
TEST (EditorLayout, StutterColumnInTheSnapshotViewAtFullSize)
{
    const auto layout = layoutEditor (1200, 450, snapshotView());

    EXPECT_EQ (layout.displayBounds, Rect (268, 190, 664, 119));
    expectPlaced (layout, {
        { "snapshotPanel", { 268, 309, 664, 119 } },
        { "envelopeVisualizer", { 296, 100, 75, 28 } },
        { "triggerSourceButton", { 555, 65, 28, 28 } },
        { "manualTriggerButton", { 617, 65, 28, 28 } },
        { "stutterPowerButton", { 278, 65, 28, 28 } },
        { "stutterSyncButton", { 894, 65, 28, 28 } },
        { "waveformVisualizer", { 273, 192, 654, 115 } },
    });

    // Controls hidden in this view are parked at (-100, -100) with zero size, which differs from
    // being left out of the layout entirely.
    for (auto* hidden : { "dualSourceButton", "captureModeButton", "patternModeButton", "sequencerViewButton", "pageComboBox" })
        EXPECT_EQ (*layout.find (hidden), Rect (-100, -100, 0, 0)) << hidden;

    // Not placed in this view: they keep whatever bounds they had.
    for (auto* absent : { "distortionTypeButton", "filterTypeButton", "rerandButton", "biasSlider" })
        EXPECT_FALSE (layout.find (absent).has_value()) << absent;
    // None of these knobs is placed in the snapshot view, so findKnob finds no entry for them.
    for (auto* absent : { "pan", "sourceMix", "jumpTarget", "pitchFixed", "cutoff" })
        EXPECT_FALSE (layout.findKnob (absent).has_value()) << absent;
}

// Dropout and jump cells are their columns inset by 5 (22 + 5 = 27, 102 - 10 = 92). The rows start
// at 108, 211 and 314. Each holds a 15-high caption, then the knob, then a 15-high value: row 1
// runs 108, 123, 196 and row 3 runs 314, 329, 403.
TEST (EditorLayout, EngineTapeAndOutputColumnsAtFullSize)
{
    const auto layout = layoutEditor (1200, 450, {});

    // Dropout and jump: cells 92 wide, rows 103, 103 and 104 (caption 15, knob, value 15).
    for (auto [x, prefix] : { std::pair { 27, "dropout" }, std::pair { 144, "jump" } })
    {
        const juce::String p (prefix);
        // The first row's knob has its own name in each column. The other two rows are built from
        // the column's prefix.
        const auto row1 = *layout.findKnob (p == "dropout" ? "dropoutDepth" : "jumpRange");
        const auto row2 = *layout.findKnob (p + "Density");
        const auto row3 = *layout.findKnob (p + "DurationMs");
        EXPECT_EQ (row1.caption, Rect (x, 108, 92, 15)) << prefix;
        EXPECT_EQ (row1.slider, Rect (x, 123, 92, 73)) << prefix;
        EXPECT_EQ (row1.value, Rect (x, 196, 92, 15)) << prefix;
        EXPECT_EQ (row2.slider, Rect (x, 226, 92, 73)) << prefix;
        EXPECT_EQ (row3.slider, Rect (x, 329, 92, 74)) << prefix;
        EXPECT_EQ (row3.value, Rect (x, 403, 92, 15)) << prefix;
        // The synced rate and duration knobs take the same slider cells as the free ones.
        EXPECT_EQ (layout.findKnob (p + "RhythmDivision")->slider, row2.slider);
        EXPECT_EQ (layout.findKnob (p + "DurationDivision")->slider, row3.slider);
    }
    expectPlaced (layout, {
        { "dropoutPowerButton", { 29, 65, 28, 28 } }, { "dropoutSyncButton", { 88, 65, 28, 28 } },
        { "tapeModeButton", { 978, 133, 64, 52 } },   { "lfoPowerButton", { 989, 138, 42, 42 } },
        { "lfoSettingsButton", { 991, 65, 38, 28 } }, { "reverbSettingsButton", { 1150, 78, 21, 21 } },
        { "reverseButton", { 1106, 137, 42, 42 } },
    });
    // In the tape column the ramp knobs share their cells with the LFO knobs.
    EXPECT_EQ (knobSlider (layout, "rampUpMs"), knobSlider (layout, "lfoRateHz"));
    EXPECT_EQ (knobSlider (layout, "rampDownDivision"), knobSlider (layout, "lfoRateMode"));
}

// Opening the reverb panel puts its knobs in the output column's cells and drops the knobs and
// reverse toggle it covers.
TEST (EditorLayout, TheReverbPanelTakesTheOutputRowsAndLeavesReverseGainAndMixAlone)
{
    EditorViewState open;
    open.reverbPanelOpen = true;
    const auto closed = layoutEditor (1200, 450, {});
    const auto opened = layoutEditor (1200, 450, open);

    // Damping takes the output gain's slider cell and size takes the mix's, as measured in the
    // closed layout.
    EXPECT_EQ (knobSlider (opened, "reverbDamping"), knobSlider (closed, "outputGain"));
    EXPECT_EQ (knobSlider (opened, "reverbSize"), knobSlider (closed, "dryWet"));
    EXPECT_EQ (opened.findKnob ("reverbDecay")->caption, Rect (1081, 106, 92, 15));
    EXPECT_FALSE (opened.find ("reverseButton").has_value());
    EXPECT_FALSE (opened.findKnob ("outputGain").has_value());
    EXPECT_FALSE (closed.findKnob ("reverbDecay").has_value());
}

TEST (EditorLayout, EachPagePlacesOnlyItsOwnControlsInThePageColumns)
{
    struct PageCase { int page; std::vector<const char*> placed; };
    const std::vector<const char*> all { "pitchFixed", "pitchSpread", "bendTarget", "bendDuration", "bendDelay",
                                         "vibratoRate", "vibratoDepth", "fmRate", "fmDepth" };
    // Pages -1 and 4 lie outside 0 to 3 and place none of these knobs.
    const PageCase cases[] {
        { 0, { "pitchFixed", "pitchSpread" } },
        { 1, { "bendTarget", "bendDuration", "bendDelay" } },
        { 2, { "vibratoRate", "vibratoDepth" } },
        { 3, { "fmRate", "fmDepth" } },
        { -1, {} },
        { 4, {} },
    };
    // Column A (page column 5), B (6) and C (7) of the nine top cells, inset 2.
    const Rect cellA { 268 + 5 * 73 + 2, 100, 69, 103 }, cellB { 268 + 6 * 73 + 2, 100, 69, 103 }, cellC { 268 + 7 * 73 + 2, 100, 69, 103 };

    // The stutter column's top row is split into cells 73 wide from x 268. Cell A, for example,
    // starts at 268 + 5 * 73 + 2 = 635 and is 69 wide after a 2-pixel inset on each side.
    for (auto& c : cases)
    {
        EditorViewState view;
        view.currentPage = c.page;
        const auto layout = layoutEditor (1200, 450, view);

        for (auto* name : all)
        {
            // Names are compared as juce::String because comparing two const char* would compare
            // pointers, not text.
            const bool expected = std::any_of (c.placed.begin(), c.placed.end(), [&] (const char* p) { return juce::String (p) == name; });
            EXPECT_EQ (layout.findKnob (name).has_value(), expected) << "page " << c.page << " " << name;
        }
        // The pitch direction toggle appears only on page 0.
        EXPECT_EQ (layout.find ("pitchDirectionButton").has_value(), c.page == 0) << c.page;

        // placed[0] is only read for pages 0 to 3, where the list is not empty.
        if (c.page >= 0 && c.page <= 3)
            EXPECT_EQ (layout.findKnob (c.placed[0])->caption, cellA.withHeight (15)) << c.page;
        if (c.page == 1)
            EXPECT_EQ (layout.findKnob ("bendDelay")->caption, cellC.withHeight (15));
        if (c.page == 0)
        {
            // On page 0 the direction toggle takes cell B, centred as a 41-pixel square.
            EXPECT_EQ (*layout.find ("pitchDirectionButton"), cellB.withSizeKeepingCentre (41, 41));
            EXPECT_EQ (layout.findKnob ("pitchSpread")->caption, cellC.withHeight (15));
        }
    }
}

// At 640 by 240 both views give the same columns, icons, grip and status line. Margins shrink to
// 12 and gaps to 8 (66 + 8 = 74), and 574 + 54 = 628 leaves 12 on the right.
TEST (EditorLayout, ColumnsDisplayAndIconsAtTheMinimumSize)
{
    for (auto view : { EditorViewState {}, snapshotView() })
    {
        const auto layout = layoutEditor (640, 240, view);
        EXPECT_EQ (layout.dropoutBounds, Rect (12, 33, 54, 195));
        EXPECT_EQ (layout.jumpBounds, Rect (74, 33, 54, 195));
        EXPECT_EQ (layout.stutterBounds, Rect (136, 33, 368, 195));
        EXPECT_EQ (layout.tapeBounds, Rect (512, 33, 54, 195));
        EXPECT_EQ (layout.outputBounds, Rect (574, 33, 54, 195));
        EXPECT_EQ (layout.find ("dropoutPowerButton")->getWidth(), 15);
        EXPECT_EQ (layout.find ("jumpSyncButton")->getHeight(), 15);
        EXPECT_EQ (*layout.find ("resizer"), Rect (624, 224, 16, 16));
        EXPECT_EQ (*layout.find ("statusLabel"), Rect (0, 215, 640, 20));
    }

    // Only the normal view's display is checked here, since the snapshot view places it
    // differently.
    EXPECT_EQ (layoutEditor (640, 240, {}).displayBounds, Rect (148, 110, 344, 61));
}

TEST (EditorLayout, AtTheMinimumSizeCrowdedControlsShrinkToTheRoomTheyHave)
{
    const auto layout = layoutEditor (640, 240, {});
    // helpTop is the status label's top, 215 at this size. The bottom rows below are measured
    // against it.
    const int helpTop = layout.find ("statusLabel")->getY();

    expectPlaced (layout, {
        // The page box stops at the sync toggle, the LFO button between the tape toggles.
        { "pageComboBox", { 413, 36, 64, 14 } },         { "stutterSyncButton", { 477, 35, 15, 15 } },
        { "tapePowerButton", { 513, 35, 15, 15 } },      { "lfoSettingsButton", { 528, 35, 21, 15 } },
        { "tapeSyncButton", { 549, 35, 15, 15 } },
        // The knob-mode toggles stay below the display box (its bottom is 171).
        { "distortionKnobModeButton", { 243, 171, 13, 13 } }, { "vowelKnobModeButton", { 319, 171, 13, 13 } },
        // Unchanged: they never reached the help line.
        { "distortionTypeButton", { 230, 186, 26, 26 } }, { "filterRandomButton", { 420, 187, 26, 26 } },
    });
    // The display's bottom, 171, is the line the knob-mode toggles start on.
    EXPECT_EQ (layout.displayBounds.getBottom(), 171);

    // Bottom rows end at the help line, the stutter's on its empty top border row.
    for (auto* name : { "dropoutDurationMs", "jumpDurationDivision", "rampDownMs", "lfoRateMode", "dryWet" })
        EXPECT_EQ (layout.findKnob (name)->value, Rect (layout.findKnob (name)->value.getX(), helpTop - 15, 44, 15)) << name;
    // Stutter bottom-row knobs start their caption at 173 and keep a 13-high slider. Their value
    // ends one pixel past helpTop, at 216.
    for (auto* name : { "pan", "reverseChance", "distortion", "cutoff", "resonance", "vowelShape" })
    {
        const auto k = *layout.findKnob (name);
        EXPECT_EQ (k.caption.getY(), 173) << name;
        EXPECT_EQ (k.slider.getHeight(), 13) << name;
        EXPECT_EQ (k.value.getBottom(), helpTop + 1) << name;
    }
    // At this size the bias slider still matches the distortion knob's slider exactly.
    EXPECT_EQ (*layout.find ("biasSlider"), knobSlider (layout, "distortion"));

    EditorViewState reverb;
    reverb.reverbPanelOpen = true;
    // With the reverb panel open, its bottom knob's value ends exactly at helpTop, unlike the
    // stutter row's.
    EXPECT_EQ (layoutEditor (640, 240, reverb).findKnob ("reverbSize")->value.getBottom(), helpTop);
    // The pads' panel reaches 3 pixels into the help line, as at full size; its pads start 4 in.
    EXPECT_EQ (*layoutEditor (640, 240, snapshotView()).find ("snapshotPanel"), Rect (148, 165, 344, 53));
}

// Both overlays are switched on together and checked at full, minimum and an in-between size.
TEST (EditorLayout, OverlaysCoverTheStutterColumnOrKeepFiftyPixelMargins)
{
    EditorViewState view;
    view.patternPanelVisible = true;
    view.presetBrowserVisible = true;

    for (auto [w, h] : { std::pair { 1200, 450 }, std::pair { 640, 240 }, std::pair { 800, 300 } })
    {
        const auto layout = layoutEditor (w, h, view);
        EXPECT_EQ (*layout.find ("patternPanel"), layout.stutterBounds);
        // The preset browser keeps 50 pixels on every side. At 640 by 240 it is 540 by 140.
        EXPECT_EQ (*layout.find ("presetBrowser"), Rect (50, 50, w - 100, h - 100));
    }

    const auto hidden = layoutEditor (1200, 450, {});
    EXPECT_FALSE (hidden.find ("patternPanel").has_value());
    EXPECT_FALSE (hidden.find ("presetBrowser").has_value());
}

TEST (EditorLayout, EveryAllowedSizeKeepsControlsInsideTheWindowAndColumnsInOrder)
{
    for (int w = 640; w <= 1200; w += 8)
    {
        // The height keeps the 1200:450 ratio. For example, w 800 gives h 300, and w 648 gives
        // 243.
        const int h = juce::roundToInt (w * 450.0 / 1200.0);
        for (auto view : { EditorViewState {}, snapshotView() })
        {
            const auto layout = layoutEditor (w, h, view);
            const Rect window { 0, 0, w, h };
            // The strict comparisons mean neighbouring columns never touch at any width.
            EXPECT_LT (layout.dropoutBounds.getRight(), layout.jumpBounds.getX()) << w;
            EXPECT_LT (layout.jumpBounds.getRight(), layout.stutterBounds.getX()) << w;
            EXPECT_LT (layout.stutterBounds.getRight(), layout.tapeBounds.getX()) << w;
            EXPECT_LT (layout.tapeBounds.getRight(), layout.outputBounds.getX()) << w;
            EXPECT_LE (layout.outputBounds.getRight(), w) << w;

            // Parked controls are skipped, because their (-100, -100) position lies outside the
            // window.
            for (auto& [name, r] : layout.components)
                if (r != Rect (-100, -100, 0, 0))
                    EXPECT_TRUE (window.contains (r)) << w << " " << name << " " << r.toString();
            // For knobs, the span from caption to value must fit inside the window.
            for (auto& [name, k] : layout.knobs)
                EXPECT_TRUE (window.contains (k.caption.getUnion (k.value))) << w << " " << name;
        }
    }
}
