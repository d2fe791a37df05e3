// The pattern panel's lane view follows changes made behind its back (a preset, a snapshot
// recall, a restored state, the sequencer's steps) within one refresh tick, repaints only when
// what it shows changed, and allocates nothing per tick. This program replaces the global
// allocation functions to count the ticks' heap use.
#include "tests/editor/panels/PatternPanelTestSupport.h"
#include "tests/support/AllocationCounting.h"
#include "tests/support/AudioBlockThread.h"
#include "processor/SnapshotSystem.h"
#include <functional>

using namespace paneltest;

namespace
{
const juce::Colour cyan (0xff00ffff);

// The framework tells a visible component's cached image of every repaint before it passes the
// area on to a parent or a window, so this counts the panel's repaints without a window.
struct RepaintCounter : juce::CachedComponentImage
{
    int repaints = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                          { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
    void releaseResources() override {}
};

struct PatternPanelRefresh : PatternPanelFixture
{
    void SetUp() override
    {
        PatternPanelFixture::SetUp();
        countRepaints();
    }

    // Shows the panel and counts its repaints from here on.
    void countRepaints()
    {
        panel->setVisible (true);
        counter = new RepaintCounter();
        panel->setCachedComponentImage (counter);   // the panel owns it
        counter->repaints = 0;
    }

    // Repaints one refresh tick makes.
    int tick()
    {
        const auto before = counter->repaints;
        panel->timerCallback();
        return counter->repaints - before;
    }

    void setLane (const juce::String& lane, std::initializer_list<float> values)
    {
        int step = 0;
        for (auto value : values)
            proc().setLaneValue (lane, 0, step++, value);
    }

    // Whether step s's bar reaches the top of the step area, and whether there is one at all.
    bool barNearTop (const juce::Image& image, int step)
    {
        const auto area = panel->getStepArea();
        return isRoughly (image.getPixelAt (area.getX() + 20 * step + 10, area.getY() + 3), cyan);
    }

    bool barAtBottom (const juce::Image& image, int step)
    {
        const auto area = panel->getStepArea();
        return isRoughly (image.getPixelAt (area.getX() + 20 * step + 10, area.getBottom() - 2), cyan);
    }

    RepaintCounter* counter = nullptr;
};
} // namespace

//==============================================================================
TEST_F (PatternPanelRefresh, APresetLoadRepaintsTheLanesAtTheNextTick)
{
    selectLane ("cutoff");
    setLane ("cutoff", { 20000.0f, 20.0f, 20000.0f });
    ASSERT_TRUE (proc().getPresetManager().savePreset ("Bright"));
    setLane ("cutoff", { 20.0f, 20000.0f, 20.0f });
    tick();
    ASSERT_EQ (tick(), 0);

    ASSERT_TRUE (proc().getPresetManager().loadPreset ("Bright"));
    EXPECT_EQ (tick(), 1);
    const auto image = saveArtefact (*panel, "pattern-after-preset-load");
    EXPECT_TRUE (barNearTop (image, 0));
    EXPECT_FALSE (barAtBottom (image, 1));
    EXPECT_TRUE (barNearTop (image, 2));
    EXPECT_EQ (tick(), 0);
}

// A stutter pad holds the sync switch: recalling it redraws the size lane on the other scale.
TEST_F (PatternPanelRefresh, ASnapshotRecallRepaintsTheSizeLaneAtTheNextTick)
{
    blocktest::setParameter (proc(), "host_tempo", 120.0f);
    auto& snapshots = proc().getSnapshotSystem();
    blocktest::setParameter (proc(), "stutter_sync_mode", 1.0f);
    snapshots.captureSnapshot (stutterEngine, 0);
    blocktest::setParameter (proc(), "stutter_sync_mode", 0.0f);

    proc().setLaneValue ("size", 0, 0, 500.0f);   // a quarter note at 120 bpm
    tick();
    ASSERT_EQ (tick(), 0);
    EXPECT_FALSE (barNearTop (snapshot (*panel), 0));   // 500 of 2000 ms

    snapshots.recallSnapshot (stutterEngine, 0);
    ASSERT_TRUE (panel->isSizeSynced());
    EXPECT_EQ (tick(), 1);
    const auto image = saveArtefact (*panel, "pattern-after-snapshot-recall");
    EXPECT_TRUE (barNearTop (image, 0));   // "1/4", the top of the synced scale
    EXPECT_EQ (tick(), 0);
}

TEST_F (PatternPanelRefresh, ARestoredStateRepaintsTheLanesAtTheNextTick)
{
    selectLane ("reverb");
    setLane ("reverb", { 1.0f, 0.0f, 1.0f });
    juce::MemoryBlock state;
    proc().getStateInformation (state);
    setLane ("reverb", { 0.0f, 1.0f, 0.0f });
    tick();
    ASSERT_EQ (tick(), 0);

    proc().setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (tick(), 1);
    const auto image = saveArtefact (*panel, "pattern-after-state-restore");
    EXPECT_TRUE (barNearTop (image, 0));
    EXPECT_FALSE (barAtBottom (image, 1));
    EXPECT_EQ (tick(), 0);
}

TEST_F (PatternPanelRefresh, AStepTheSequencerAppliesRepaintsTheLanesAtTheNextTick)
{
    selectLane ("q");
    StepSlotLaneValues values;
    values["q"].fill (1.0f);
    blocktest::assignStep (proc(), 3, "Open", values);
    blocktest::prepare (proc(), 48000.0, 512);
    runBlock (proc());   // the block takes its own copy of the slots
    tick();
    ASSERT_EQ (tick(), 0);

    proc().applyStepSlot (3);   // what the sequencer does 20 ms before the step ends
    EXPECT_EQ (tick(), 1);
    EXPECT_TRUE (barNearTop (saveArtefact (*panel, "pattern-after-step-applied"), 7));
    EXPECT_EQ (tick(), 0);
}

// RUN with step 0 assigned: the sequencer plays it, applies its lanes and stops at the empty
// step 1; the next tick shows the lanes as the step left them.
TEST_F (PatternPanelRefresh, AfterTheSequencerStopsItselfTheLanesShowWhatItsStepsWrote)
{
    blocktest::prepare (proc(), 48000.0, 512);
    blocktest::setParameter (proc(), "host_tempo", 120.0f);
    selectLane ("dist_mix");
    StepSlotLaneValues values;
    values["dist_mix"].fill (1.0f);
    blocktest::assignStep (proc(), 0, "Loud", values);

    click (panel->getRunButton());
    for (int block = 0; block < 400 && proc().isSequencerActive(); ++block)
        runBlock (proc());
    ASSERT_FALSE (proc().isSequencerActive());

    EXPECT_GE (tick(), 1);
    EXPECT_FALSE (panel->isShowingRunning());
    EXPECT_TRUE (barNearTop (saveArtefact (*panel, "pattern-after-sequencer-stopped"), 0));
    EXPECT_EQ (tick(), 0);
}

//==============================================================================
// Each change behind the panel's back, and whether the lane view shows it.
TEST_F (PatternPanelRefresh, OnlyChangesToWhatTheLaneViewShowsRepaintIt)
{
    struct Case
    {
        const char* description;
        const char* lane;
        bool synced;
        std::function<void (VexaAudioProcessor&)> change;
        int repaints;
    };
    auto rename = [] (int step, const char* name) {
        return [=] (VexaAudioProcessor& p) { StepSlots::setPresetName (p.stepSlots, p.stepSlotLock, step, name); };
    };
    auto tempo = [] (float bpm) { return [=] (VexaAudioProcessor& p) { blocktest::setParameter (p, "host_tempo", bpm); }; };
    auto sync = [] (bool on) { return [=] (VexaAudioProcessor& p) { blocktest::setParameter (p, "stutter_sync_mode", on ? 1.0f : 0.0f); }; };
    auto lane = [] (const char* id, int row, int step, float value) {
        return [=] (VexaAudioProcessor& p) { p.setLaneValue (id, row, step, value); };
    };

    const Case cases[] {
        { "nothing at all",                      "cutoff", false, [] (VexaAudioProcessor&) {},        0 },
        { "a shown step",                        "cutoff", false, lane ("cutoff", 0, 4, 900.0f),      1 },
        { "a shown step set to what it holds",   "cutoff", false, lane ("cutoff", 0, 4, 0.0f),        0 },
        { "a row the panel does not show",       "cutoff", false, lane ("cutoff", 1, 4, 900.0f),      0 },
        { "another lane",                        "cutoff", false, lane ("reverb", 0, 4, 0.5f),        0 },
        { "a step slot's name",                  "cutoff", false, rename (2, "Verse"),                0 },
        { "the tempo",                           "cutoff", false, tempo (90.0f),                      0 },
        { "the sync switch",                     "cutoff", false, sync (true),                        0 },
        { "the tempo, size not synced",          "size",   false, tempo (90.0f),                      0 },
        { "the sync switch, size shown",         "size",   false, sync (true),                        1 },
        { "the tempo, size synced",              "size",   true,  tempo (90.0f),                      1 },
        { "a synced size step",                  "size",   true,  lane ("size", 0, 0, 250.0f),        1 },
        { "a step slot's name, presets shown",   "preset", false, rename (2, "Verse"),                1 },
        { "an empty slot named \"Empty\"",       "preset", false, rename (2, "Empty"),                0 },
        { "a slot replaced under the same name", "preset", false, [] (VexaAudioProcessor& p) { blocktest::assignStep (p, 2, "Empty"); }, 0 },
        { "the preset lane's own values",        "preset", false, lane ("preset", 0, 2, 3.0f),        0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        makePanel();
        countRepaints();
        blocktest::setParameter (proc(), "host_tempo", 120.0f);
        blocktest::setParameter (proc(), "stutter_sync_mode", c.synced ? 1.0f : 0.0f);
        selectLane (c.lane);
        tick();
        ASSERT_EQ (tick(), 0);

        c.change (proc());
        EXPECT_EQ (tick(), c.repaints);
        EXPECT_EQ (tick(), 0);
    }
}

//==============================================================================
TEST_F (PatternPanelRefresh, TheLaneWatchRunsAtTheWindowsRateWhileTheLanesAreVisible)
{
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_EQ (panel->getTimerInterval(), 40);

    panel->setVisible (false);
    EXPECT_FALSE (panel->isTimerRunning());

    click (panel->getRunButton());   // the running display keeps its own rate, hidden or not
    EXPECT_EQ (panel->getTimerInterval(), 16);
    panel->setVisible (true);
    EXPECT_EQ (panel->getTimerInterval(), 16);
    click (panel->getRunButton());
    EXPECT_EQ (panel->getTimerInterval(), 40);

    // The real timer: a change made elsewhere shows without any call into the panel.
    counter->repaints = 0;
    proc().setLaneValue ("size", 0, 9, 1500.0f);
    EXPECT_TRUE (EditorTest::pumpMessagesUntil ([&] { return counter->repaints > 0; }, 2000));
}

// The audio thread plays the sequencer, applying step slots to the lanes, while the message
// thread's ticks read the shown lane and the slots' names and rename slots.
TEST_F (PatternPanelRefresh, TicksWhileTheSequencerPlaysOnAnotherThreadAreSafe)
{
    blocktest::FakePlayHead head;
    head.bpm = 300.0;
    proc().setPlayHead (&head);
    blocktest::prepare (proc(), 48000.0, 64);
    for (int s = 0; s < 16; ++s)
    {
        StepSlotLaneValues values;
        values["q"].fill ((float) s / 15.0f);
        blocktest::assignStep (proc(), s, "Step " + juce::String (s), values);
    }
    proc().setSequencerRunning (true);

    AudioBlockThread audio (proc(), 64);

    for (int round = 0; round < 3000; ++round)
    {
        if (round % 500 == 0)
            selectLane (round % 1000 == 0 ? "q" : "preset");
        if (round % 97 == 0)
            StepSlots::setPresetName (proc().stepSlots, proc().stepSlotLock, round % 16, "Renamed " + juce::String (round));
        panel->timerCallback();
        if (round % 300 == 0)
            snapshot (*panel);
    }
    audio.stop();
    proc().setPlayHead (nullptr);

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_GT (counter->repaints, 0);
}

//==============================================================================
TEST_F (PatternPanelRefresh, ARefreshTickAllocatesNothing)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    blocktest::setParameter (proc(), "stutter_sync_mode", 1.0f);
    const juce::String laneIds[] { "size", "cutoff", "preset", "pan" };
    for (int s = 0; s < 16; s += 3)
        blocktest::assignStep (proc(), s, "Step " + juce::String (s));

    long heapUse = 0;
    int repaints = 0;
    for (const auto& laneId : laneIds)
    {
        selectLane (laneId);
        for (int round = 0; round < 40; ++round)
        {
            // Half the ticks find a change: a lane value, a renamed slot, the tempo.
            if (round % 2 == 1)
            {
                proc().setLaneValue (laneId, 0, round % 16, (float) round);
                if (round % 6 == 1)
                    StepSlots::setPresetName (proc().stepSlots, proc().stepSlotLock, round % 16, laneId + " " + juce::String (round));
                if (round % 10 == 3)
                    blocktest::setParameter (proc(), "host_tempo", 100.0f + (float) round);
            }

            const auto before = counter->repaints;
            {
                AllocationCounting::ScopedCount count;
                panel->timerCallback();
                heapUse += AllocationCounting::allocations.load() + AllocationCounting::releases.load();
            }
            repaints += counter->repaints - before;
        }
    }

    EXPECT_EQ (heapUse, 0);
    // Each changed tick did repaint: every shown value change on the three value lanes, and
    // the seven renames on the preset lane.
    EXPECT_EQ (repaints, 3 * 20 + 7);
}
