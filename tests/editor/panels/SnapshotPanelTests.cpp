// The snapshot pads over a real processor: clicks, Shift-clicks and the clear menu through
// synthetic mouse events, with the processor's audio running on a second thread.
#include "tests/editor/panels/SnapshotPanelTestSupport.h"
#include "tests/support/AudioBlockThread.h"

using namespace SnapshotPanelTest;

TEST (SnapshotPanel, LaysOutTwoRowsOfEightPadsWithFourPixelMarginsAndGaps)
{
    PanelOnProcessor p;
    EXPECT_EQ (p.pad (0).getBounds(), juce::Rectangle<int> (4, 4, 80, 44));
    // Column 7 starts at 4 + 7 × (80 + 4) = 592 and ends at 672, which leaves the 4 px margin to
    // the width of 676.
    EXPECT_EQ (p.pad (7).getBounds(), juce::Rectangle<int> (592, 4, 80, 44));
    // The second row starts at 4 + 44 + 4 = 52 and ends at 96, which leaves 4 px to the height of
    // 100.
    EXPECT_EQ (p.pad (8).getBounds(), juce::Rectangle<int> (4, 52, 80, 44));
    EXPECT_EQ (p.pad (15).getBounds(), juce::Rectangle<int> (592, 52, 80, 44));
    for (int i = 0; i < 16; ++i)
    {
        // Slot i maps to engine i / 4 and pad i % 4. For example, slot 9 is engine 2, pad 1, the
        // pair later passed to hasSnapshot. Each row of eight pads holds two engines.
        EXPECT_EQ (p.pad (i).getEngine(), i / 4);
        EXPECT_EQ (p.pad (i).getPadIndex(), i % 4);
        EXPECT_TRUE (p.pad (i).isVisible());
        EXPECT_EQ (p.pad (i).getParentComponent(), p.panel.get());
        EXPECT_EQ (p.pad (i).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
}

TEST (SnapshotPanel, EachEngineHasItsColourLabelAndTooltipWords)
{
    struct Row { int engine; juce::uint32 colour; const char* prefix; const char* word; };
    PanelOnProcessor p;
    for (const auto& row : { Row { 0, 0xff00f0ff, "DRP-", "DROPOUT" }, Row { 1, 0xffff4b4b, "JMP-", "JUMP" },
                             Row { 2, 0xffffa200, "TAP-", "TAPE" }, Row { 3, 0xff00ff66, "STU-", "STUTTER" } })
    {
        EXPECT_EQ (SnapshotPad::lookOf (row.engine).colour, juce::Colour (row.colour));
        for (int pad = 0; pad < 4; ++pad)
        {
            auto& component = p.pad (row.engine * 4 + pad);
            // Labels count from 1, so pad index 0 shows "1".
            const juce::String n (pad + 1);
            EXPECT_EQ (component.getLabelText(), row.prefix + n);
            EXPECT_EQ (component.getTooltip(), "EMPTY SLOT: Click to capture current " + juce::String (row.word)
                                                   + " settings into Slot " + n + ".");
            // Marking the pad occupied switches its tooltip from capture wording to recall
            // wording.
            component.setOccupied (true);
            EXPECT_EQ (component.getTooltip(), "RECALL SNAPSHOT: Click to load " + juce::String (row.word) + " Slot " + n
                                                   + ". Shift-Click to overwrite. Right-Click to clear.");
        }
    }
    EXPECT_EQ (p.pad (15).getTooltip(), "RECALL SNAPSHOT: Click to load STUTTER Slot 4. Shift-Click to overwrite. Right-Click to clear.");
    // Engines outside 0 to 3 get an empty prefix and word, so a pad built for engine 7 shows only
    // its number.
    EXPECT_EQ (juce::String (SnapshotPad::lookOf (4).labelPrefix), "");
    EXPECT_EQ (juce::String (SnapshotPad::lookOf (-1).tooltipWord), "");
    SnapshotPad stray (7, 0, juce::Colours::white);
    EXPECT_EQ (stray.getLabelText(), "1");
}

TEST (SnapshotPanel, AnEmptyPadCapturesAnOccupiedOneRecallsAndShiftCapturesAgain)
{
    PanelOnProcessor p;
    p.processor.prepareToPlay (48000.0, 256);
    // Audio blocks run on a second thread throughout, and prepareToPlay precedes them.
    AudioBlockThread audio (p.processor, 256, [] (juce::AudioBuffer<float>& audio, juce::MidiBuffer&, int64_t) {
        audio.setSample (0, 0, 0.5f);
    });

    p.setPlain ("dropout_depth", 0.25f);
    EditorTest::click (p.pad (1));
    EXPECT_TRUE (p.store.hasSnapshot (0, 1));
    EXPECT_TRUE (p.pad (1).isOccupied());
    EXPECT_TRUE (p.pad (1).getTooltip().startsWith ("RECALL SNAPSHOT:"));
    // A click on an empty pad captures the current settings but leaves active_snapshot at -1.
    EXPECT_EQ (p.plain ("active_snapshot"), -1.0f) << "a capture selects nothing";

    p.setPlain ("dropout_depth", 0.75f);
    // A click on an occupied pad recalls 0.25, sets active_snapshot and the store's activeSnapshot
    // to slot 1, and queues no second recall.
    EditorTest::click (p.pad (1));
    EXPECT_NEAR (p.plain ("dropout_depth"), 0.25f, 1e-4f) << "recalled";
    EXPECT_EQ (p.plain ("active_snapshot"), 1.0f);
    EXPECT_EQ (p.store.activeSnapshot.load(), 1);
    EXPECT_EQ (p.store.pendingRecall.load(), -1) << "the parameter write queues no second recall";

    p.setPlain ("dropout_depth", 0.5f);
    // With Shift held, the click overwrites the snapshot with 0.5 instead of recalling; the next
    // plain click proves it.
    EditorTest::click (p.pad (1), shiftClick);
    EXPECT_NEAR (p.plain ("dropout_depth"), 0.5f, 1e-4f) << "Shift captures instead of recalling";
    p.setPlain ("dropout_depth", 0.1f);
    EditorTest::click (p.pad (1));
    EXPECT_NEAR (p.plain ("dropout_depth"), 0.5f, 1e-4f) << "the Shift capture replaced the snapshot";
}

TEST (SnapshotPanel, ARecallSetsActiveSnapshotWithinOneGesture)
{
    PanelOnProcessor p;
    auto* parameter = p.state.getParameter ("active_snapshot");
    HostCalls host (parameter->getParameterIndex());
    p.processor.addListener (&host);

    // A capture sends no host calls. A recall wraps its active_snapshot write in one begin/end
    // gesture, and the value 6 is the slot.
    EditorTest::click (p.pad (6));   // capture
    EXPECT_TRUE (host.calls.isEmpty());
    EditorTest::click (p.pad (6));   // recall
    EXPECT_EQ (host.calls.joinIntoString (","), "begin,set,end");
    EXPECT_EQ (p.plain ("active_snapshot"), 6.0f);
    p.processor.removeListener (&host);
}

TEST (SnapshotPanel, PressingTheActiveStutterPadAgainFiresItsTriggerPulseAgain)
{
    PanelOnProcessor p;
    p.processor.prepareToPlay (48000.0, 256);
    // A 50 ms pulse at 48 kHz: 48000 × 0.05 = 2400 samples.
    const auto pulseSamples = juce::roundToInt (48000.0 * 0.05);

    EditorTest::click (p.pad (13));   // capture
    EditorTest::click (p.pad (13));   // recall: "active_snapshot" changes to 13
    EXPECT_EQ (p.processor.snapshotTriggerCountdown.load(), pulseSamples);
    EXPECT_TRUE (p.store.triggerOnRequested.load());

    for (int again = 0; again < 2; ++again)
    {
        // Clears the countdown and the flag before each re-press, so each press must set them
        // again even though active_snapshot does not change.
        p.processor.snapshotTriggerCountdown = 0;
        p.store.triggerOnRequested = false;
        EditorTest::click (p.pad (13));   // unchanged "active_snapshot": no listener runs
        EXPECT_EQ (p.plain ("active_snapshot"), 13.0f);
        EXPECT_EQ (p.processor.snapshotTriggerCountdown.load(), pulseSamples) << again;
        EXPECT_TRUE (p.store.triggerOnRequested.load()) << again;
    }

    // Other engines' pads fire no pulse, re-pressed or not.
    EditorTest::click (p.pad (2));
    // Pad 2 is engine 0. After its capture and recall, further presses leave the countdown and the
    // flag untouched.
    p.processor.snapshotTriggerCountdown = 0;
    p.store.triggerOnRequested = false;
    EditorTest::click (p.pad (2));
    EditorTest::click (p.pad (2));
    EXPECT_EQ (p.processor.snapshotTriggerCountdown.load(), 0);
    EXPECT_FALSE (p.store.triggerOnRequested.load());
}

TEST (SnapshotPanel, ClearSnapshotEmptiesTheSlotAndDismissingDoesNothing)
{
    PanelOnProcessor p;
    EditorTest::click (p.pad (9));
    ASSERT_TRUE (p.pad (9).isOccupied());

    // The menu holds exactly one item: ID 1, "Clear Snapshot", enabled and unticked.
    const auto menu = SnapshotPad::createPadMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1);
    EXPECT_EQ (items.getItem().text, "Clear Snapshot");
    EXPECT_TRUE (items.getItem().isEnabled);
    EXPECT_FALSE (items.getItem().isTicked);
    EXPECT_FALSE (items.next());

    // Choice 0 (dismissed) keeps slot (2, 1). Choice 1 clears it and returns pad 9 to its empty
    // tooltip.
    p.pad (9).padMenuChosen (0);
    EXPECT_TRUE (p.store.hasSnapshot (2, 1));
    p.pad (9).padMenuChosen (1);
    EXPECT_FALSE (p.store.hasSnapshot (2, 1));
    EXPECT_FALSE (p.pad (9).isOccupied());
    EXPECT_TRUE (p.pad (9).getTooltip().startsWith ("EMPTY SLOT:"));
}

TEST (SnapshotPanel, ARightClickOnAnEmptyPadOpensNoMenuAndCapturesNothing)
{
    PanelOnProcessor p;
    EditorTest::click (p.pad (4), rightClick);
    // With no snapshot in the slot, a right click opens no menu and, unlike a left click, captures
    // nothing.
    EXPECT_FALSE (menuOpenIn (*p.panel));
    EXPECT_FALSE (p.store.hasSnapshot (1, 0));
}

TEST (SnapshotPanel, AMenuCompletionCalledAfterThePadIsGoneDoesNothing)
{
    PanelOnProcessor p;
    EditorTest::click (p.pad (14));
    // The completion outlives the panel, and calling it afterwards leaves slot (3, 2) intact.
    auto lateCompletion = p.pad (14).createMenuCompletion();
    p.panel.reset();
    lateCompletion (1);
    EXPECT_TRUE (p.store.hasSnapshot (3, 2));
}

TEST (SnapshotPanel, RefreshShowsChangesMadeElsewhereAndHandlersIgnoreSlotsOutOfRange)
{
    PanelOnProcessor p;
    // A capture made directly in the store reaches pad 11 only after refreshPads.
    p.store.captureSnapshot (2, 3);
    EXPECT_FALSE (p.pad (11).isOccupied());
    p.panel->refreshPads();
    EXPECT_TRUE (p.pad (11).isOccupied());

    // Engine 4 and pad 4 lie outside 0 to 3. None of these calls changes any slot, so only slot
    // 11, (2, 3), stays occupied.
    p.panel->padClicked (4, 0, false);
    p.panel->padClicked (0, 4, true);
    p.panel->padClearRequested (4, 0);
    p.panel->padClearRequested (3, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p.store.hasSnapshot (i / 4, i % 4), i == 11) << i;

    p.store.clearSnapshot (2, 3);
    p.panel->refreshPads();
    EXPECT_FALSE (p.pad (11).isOccupied());
}

TEST (SnapshotPanel, PadsShowTheirLabelsAndOccupiedPadsTheirColour)
{
    PanelOnProcessor p;
    EditorTest::click (p.pad (0));
    EditorTest::click (p.pad (15));
    const auto image = EditorTest::render (*p.panel, juce::Colour (0xff101010));
    EditorTest::writePng (image, "snapshot-panel.png");

    // A centred 40 by 12 box over each pad's label.
    const auto labelArea = [&] (int slot) { return p.pad (slot).getBounds().withSizeKeepingCentre (40, 12); };
    const auto white = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    EXPECT_GT (EditorTest::countPixels (image, labelArea (0), white), 8) << "white label on an occupied pad";
    EXPECT_GT (EditorTest::countPixels (image, labelArea (15), white), 8);

    // An empty jump pad: label in the engine colour at alpha 0x66, no white.
    const auto reddish = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 30 && c.getRed() > 60; };
    // Pad 5 is an empty engine 1 pad: its label shows only reddish pixels, never white.
    EXPECT_GT (EditorTest::countPixels (image, labelArea (5), reddish), 8);
    EXPECT_EQ (EditorTest::countPixels (image, labelArea (5), white), 0);

    // Away from the labels: the occupied stutter pad glows green, an empty one barely shows.
    const auto occupiedInside = image.getPixelAt (p.pad (15).getX() + 8, p.pad (15).getY() + 8);
    const auto emptyInside = image.getPixelAt (p.pad (14).getX() + 8, p.pad (14).getY() + 8);
    EXPECT_GT (occupiedInside.getGreen(), 100);
    EXPECT_LT (emptyInside.getGreen(), 40);
}
