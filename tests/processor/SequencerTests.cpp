// The step sequencer, ticked block by block against a real effect kernel.
#include "tests/processor/BlockTestSupport.h"
#include <cmath>

using namespace blocktest;

namespace
{
struct TickRecord
{
    double inTrig;
    double repeats;
    int step;
    bool running;
};

// Runs one tickSequencer call per block and records, after each, the kernel's trigger input and
// repeat count and the processor's step and running flag, so record b is the state after block b;
// the result has exactly `blocks` entries.
std::vector<TickRecord> tick (VexaAudioProcessor& p, int blocks, int blockSize, double bpm)
{
    std::vector<TickRecord> records;
    for (int b = 0; b < blocks; ++b)
    {
        p.tickSequencer (blockSize, bpm);
        records.push_back ({ kernel (p).in_trig, kernel (p).stutter_repeats, p.currentStep.load(), p.sequencerRunning.load() });
    }
    return records;
}

// Reports each block where the trigger rises above 0.5 from at or below it. `previous` starts at
// 0, so a trigger already high in block 0 counts as an edge, and a pulse held over several blocks
// counts only once.
std::vector<int> risingEdges (const std::vector<TickRecord>& records)
{
    std::vector<int> edges;
    double previous = 0.0;
    for (size_t b = 0; b < records.size(); ++b)
    {
        if (records[b].inTrig > 0.5 && previous <= 0.5)
            edges.push_back ((int) b);
        previous = records[b].inTrig;
    }
    return edges;
}

// Counts consecutive high blocks starting at `from` and stops at the end of the records, so it
// gives 0 when the block at `from` is low or lies past the end.
int pulseLength (const std::vector<TickRecord>& records, int from)
{
    int length = 0;
    while ((size_t) (from + length) < records.size() && records[(size_t) (from + length)].inTrig > 0.5)
        ++length;
    return length;
}

// The test's own table from step-length code to bars, kept apart from the processor so
// getStepLengthSamples is checked against independent numbers. Codes 0 to 7 give 1, 2, 4, 6, 8,
// 16, 32 or 64 bars, and any other code (8, -1) gives 1 bar.
int barsFor (int code)
{
    const int bars[] { 1, 2, 4, 6, 8, 16, 32, 64 };
    return code >= 0 && code < 8 ? bars[code] : 1;
}
} // namespace

TEST (StepSequencer, StepLengthFollowsCodeTempoAndRate)
{
    struct Case { int code; double bpm; double rate; double expected; };
    // Each expected value is bars × 240 / bpm × rate. For example, code 3 at 120 bpm and 48 kHz
    // gives 6 × 2 s × 48000 = 576000. The two tempo edge cases expect a bar as long as at 60 bpm
    // (0.1 bpm: 176400 = 4 s at 44.1 kHz) and at 120 bpm (0 bpm: 88200 = 2 s).
    const Case cases[] = {
        { 0, 120, 48000, 96000 }, { 3, 120, 48000, 6 * 96000 }, { 7, 120, 48000, 64 * 96000 },
        { 8, 120, 48000, 96000 }, { -1, 120, 48000, 96000 }, { 1, 0.1, 44100, 176400 },
        { 0, 0.0, 44100, 88200 }, { 2, 60, 96000, 4 * 384000 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (VexaAudioProcessor::getStepLengthSamples (c.code, c.bpm, c.rate), c.expected)
            << c.code << " " << c.bpm << " " << c.rate;
}

// Before any step length is set, the remaining time is 0. When samplesIntoStep runs past the
// length, it is clamped to 0 rather than going negative. Halfway through a 96000-sample step at 48
// kHz, 48000 samples remain, which is 1000 ms.
TEST (StepSequencer, TimeRemainingIsZeroWithoutALengthOrPastTheEnd)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    EXPECT_EQ (p.getStepTimeRemainingMs(), 0.0);
    p.stepLengthSamples = 96000.0;
    p.samplesIntoStep = 100000.0;
    EXPECT_EQ (p.getStepTimeRemainingMs(), 0.0);
    p.samplesIntoStep = 48000.0;
    EXPECT_DOUBLE_EQ (p.getStepTimeRemainingMs(), 1000.0);
}

// Timelines over (rate, block size, bpm, assigned slots): slots 0 .. assigned - 1 carry a
// preset, the next is "Empty". Triggers fall in the block in which the running sum of step
// lengths is reached (no drift), each step's repeat count arrives 20 ms ahead, the pulse lasts
// until more than 10 ms have been counted, and the run ends once the pulse after the last
// assigned step has fallen.
TEST (StepSequencer, TimelinesTriggerOnTempoWithoutDrift)
{
    struct Case { double rate; int block; double bpm; int assigned; };
    const Case cases[] = {
        { 48000, 512, 120, 3 }, { 44100, 256, 140, 2 }, { 96000, 1024, 90, 1 },
        { 48000, 64, 174, 4 }, { 44100, 441, 128, 0 }, { 48000, 240, 300, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block) + " samples, " + juce::String (c.bpm)
                      + " bpm, " + juce::String (c.assigned) + " slots");
        VexaAudioProcessor p;
        prepare (p, c.rate, c.block);
        // Steps 0 to 5 get length codes 0,1,0,2,0,0 (1,2,1,4,1,1 bars) and repeat codes 3s+1
        // (1,4,7,...). The kernel should receive each repeat code plus 2.
        const int codes[] { 0, 1, 0, 2, 0, 0 };
        for (int s = 0; s < 6; ++s)
        {
            p.setLaneValue ("trigger", 0, s, (float) codes[s]);
            p.setLaneValue ("reps", 0, s, (float) (3 * s + 1));
        }
        for (int s = 0; s < c.assigned; ++s)
            assignStep (p, s);

        p.setSequencerRunning (true);
        // Ticks 12 bars' worth of blocks. The longest run, five steps, takes 1+2+1+4+1 = 9 bars
        // plus the pulse, so every run ends well before the last record. At 120 bpm, 48 kHz and
        // 512 samples this is 12 × 2 × 48000 / 512 = 2250 blocks.
        const auto records = tick (p, (int) (12.0 * 240.0 / c.bpm * c.rate / c.block), c.block, c.bpm);

        // With no slot assigned, step 0 still runs its length and triggers once before the run
        // stops.
        const int expectedTriggers = std::max (c.assigned, 1);
        const auto edges = risingEdges (records);
        ASSERT_EQ ((int) edges.size(), expectedTriggers);

        // The pulse stays high until more than 10 ms have been counted. At 48 kHz with 512-sample
        // blocks, 480 / 512 gives floor 0, so the pulse lasts 1 block; with 64-sample blocks, 480
        // / 64 = 7.5 gives 8 blocks.
        const int expectedPulse = (int) std::floor (0.01 * c.rate / c.block) + 1;
        double stepEnd = 0.0;
        for (int k = 0; k < expectedTriggers; ++k)
        {
            const auto length = VexaAudioProcessor::getStepLengthSamples (codes[k], c.bpm, c.rate);
            EXPECT_DOUBLE_EQ (length, 240.0 / c.bpm * barsFor (codes[k]) * c.rate);
            // Step k's repeat count is due 20 ms before the step ends.
            const auto applyAt = stepEnd + length - 0.02 * c.rate;
            stepEnd += length;

            // The expected trigger block is the one whose end first reaches the running sum of
            // exact step lengths. Because the lengths are summed rather than rounded per step, the
            // error cannot drift. For example, 96000 / 512 = 187.5, which gives block 187,
            // covering samples 95744 to 96256.
            const int expectedTriggerBlock = (int) std::ceil (stepEnd / c.block) - 1;
            EXPECT_EQ (edges[(size_t) k], expectedTriggerBlock) << "trigger " << k;
            EXPECT_EQ (pulseLength (records, edges[(size_t) k]), expectedPulse) << "trigger " << k;

            const int previousTrigger = k == 0 ? -1 : edges[(size_t) k - 1];
            // The new count cannot arrive before the block after the previous trigger. The block
            // just before it must still show step k-1's count.
            const int expectedApplyBlock = std::max (previousTrigger + 1, (int) std::ceil (applyAt / c.block) - 1);
            EXPECT_EQ (records[(size_t) expectedApplyBlock].repeats, (double) (3 * k + 1 + 2)) << "step " << k;
            if (expectedApplyBlock > 0 && k > 0)
                EXPECT_EQ (records[(size_t) expectedApplyBlock - 1].repeats, (double) (3 * (k - 1) + 1 + 2)) << "step " << k;
        }

        const auto& last = records.back();
        EXPECT_FALSE (last.running);
        EXPECT_EQ (last.inTrig, 0.0);
        // The run ends on the "Empty" slot, whose index equals `assigned`. With no slots assigned
        // it ends on step 1.
        EXPECT_EQ (last.step, c.assigned == 0 ? 1 : c.assigned);
        // The parameter's repeat count is back in the kernel once the run has ended.
        EXPECT_EQ (last.repeats, 4.0);
        // The block that lowers the trigger still reports running, and the block after it does
        // not. For example, an edge at 187 with a 1-block pulse is low at 188 and stopped at 189.
        const int stopBlock = edges.back() + expectedPulse + 1;
        EXPECT_FALSE (records[(size_t) stopBlock].running);
        EXPECT_TRUE (records[(size_t) stopBlock - 1].running);
    }
}

TEST (StepSequencer, SixteenAssignedStepsWrapAndStayOnTempo)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    for (int s = 0; s < 16; ++s)
        assignStep (p, s);
    p.setSequencerRunning (true);
    // 17.5 bars of 96000 samples in 512-sample blocks. With all 16 slots assigned there is no
    // "Empty" slot, so the run wraps. The 17th trigger ends step 0 a second time and leaves step
    // 1.
    const auto records = tick (p, (int) (17.5 * 96000 / 512), 512, 120.0);
    const auto edges = risingEdges (records);
    ASSERT_EQ (edges.size(), 17u);
    for (size_t k = 0; k < edges.size(); ++k)
    {
        // Each trigger block ends at or just past the boundary (k+1) × 96000, by less than one
        // block. This stays true after 17 steps, which shows the error does not accumulate.
        const auto blockEnd = (double) (edges[k] + 1) * 512.0;
        const auto boundary = (double) (k + 1) * 96000.0;
        EXPECT_GE (blockEnd, boundary) << k;
        EXPECT_LT (blockEnd - boundary, 512.0) << k;
    }
    EXPECT_TRUE (records.back().running);
    EXPECT_EQ (records.back().step, 1);
}

TEST (StepSequencer, RepeatCodesMapToTwoMoreRepeats)
{
    struct Case { float code; double repeats; };
    // The repeat code plus 2 reaches the kernel. A fractional code of 7.4 gives 9, as 7 would.
    for (const auto& c : { Case { 14.0f, 16.0 }, Case { 0.0f, 2.0 }, Case { 7.4f, 9.0 } })
    {
        VexaAudioProcessor p;
        prepare (p, 48000, 512);
        assignStep (p, 0);
        assignStep (p, 1);
        p.setLaneValue ("reps", 0, 0, c.code);
        p.setSequencerRunning (true);
        // 190 blocks = 97280 samples, past step 0's end at 96000, so the record holds step 0's
        // count.
        const auto records = tick (p, 190, 512, 120.0);
        EXPECT_EQ (records.back().repeats, c.repeats) << c.code;
    }
}

TEST (StepSequencer, StopDuringThePulseLowersTheTriggerAtTheNextBlock)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 256);
    assignStep (p, 0);
    assignStep (p, 1);
    p.setSequencerRunning (true);
    auto records = tick (p, 375, 256, 120.0);   // 96000 / 256 = 375: the trigger block is the last
    ASSERT_EQ (records.back().inTrig, 1.0);
    ASSERT_TRUE (records.back().running);

    // The stop is seen at the next block, which lowers the trigger at once even though the 10 ms
    // pulse has not run out. After that no further edge appears.
    p.setSequencerRunning (false);
    records = tick (p, 1, 256, 120.0);
    EXPECT_EQ (records.back().inTrig, 0.0);
    EXPECT_FALSE (records.back().running);
    records = tick (p, 400, 256, 120.0);
    EXPECT_TRUE (risingEdges (records).empty());
}

TEST (StepSequencer, RunWhileRunningRestartsFromStepZero)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    for (int s = 0; s < 4; ++s)
        assignStep (p, s);
    p.setSequencerRunning (true);
    // 300 blocks = 153600 samples, past the first trigger at 96000, so step 1 is current.
    tick (p, 300, 512, 120.0);
    ASSERT_EQ (p.currentStep.load(), 1);

    // A second start while running restarts at step 0 with the trigger low. The restart block's
    // own 512 samples are already counted toward step 0's 96000.
    p.setSequencerRunning (true);
    auto records = tick (p, 1, 512, 120.0);
    EXPECT_EQ (records.back().step, 0);
    EXPECT_EQ (records.back().inTrig, 0.0);
    EXPECT_DOUBLE_EQ (p.samplesIntoStep.load(), 512.0);
    EXPECT_DOUBLE_EQ (p.stepLengthSamples.load(), 96000.0);

    records = tick (p, 200, 512, 120.0);
    const auto edges = risingEdges (records);
    ASSERT_EQ (edges.size(), 1u);
    // The records start one block after the restart block, so the trigger that falls 187 blocks
    // after the restart (96000 / 512 = 187.5) shows at index 186, and 186 + 2 = 188.
    EXPECT_EQ (edges[0] + 2, (int) std::ceil (96000.0 / 512.0));   // counted from the restart block
}

TEST (StepSequencer, StopHandsTheParameterRepeatCountBackToTheKernel)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    // The parameter's repeat count is 7, which the kernel must get back when the run stops.
    setParameter (p, "stutter_repeats", 7.0f);
    assignStep (p, 0);
    assignStep (p, 1);
    assignStep (p, 2);
    p.setLaneValue ("reps", 0, 0, 14.0f);
    p.setSequencerRunning (true);
    p.applyPendingKernelWrites();
    // 188 blocks = 96256 samples, just past step 0's end, so the kernel holds the lane's 14 + 2 =
    // 16.
    tick (p, 188, 512, 120.0);
    ASSERT_EQ (kernel (p).stutter_repeats, 16.0);

    p.setSequencerRunning (false);
    tick (p, 1, 512, 120.0);
    EXPECT_EQ (kernel (p).stutter_repeats, 7.0);
    // The stop restores the kernel value from the parameter without changing the parameter itself.
    EXPECT_EQ (parameterValue (p, "stutter_repeats"), 7.0f);
}

TEST (StepSequencer, RequestsAreCarriedOutWithoutAKernelButNothingIsCounted)
{
    // The processor is not prepared, so there is no kernel. The start and stop requests still set
    // the running flag, but no samples are counted.
    VexaAudioProcessor p;
    p.setSequencerRunning (true);
    p.tickSequencer (512, 120.0);
    EXPECT_TRUE (p.sequencerRunning.load());
    EXPECT_EQ (p.samplesIntoStep.load(), 0.0);
    p.setSequencerRunning (false);
    p.tickSequencer (512, 120.0);
    EXPECT_FALSE (p.sequencerRunning.load());
}

TEST (StepSequencer, IsActiveWhileCountingOrWhileAStartWaitsForItsBlock)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    assignStep (p, 0);
    EXPECT_FALSE (p.isSequencerActive());

    p.setSequencerRunning (true);
    // A start counts as active as soon as it is requested, before the audio thread's next tick.
    EXPECT_TRUE (p.isSequencerActive());       // before the audio thread has seen it
    tick (p, 1, 512, 120.0);
    EXPECT_TRUE (p.isSequencerActive());

    p.setSequencerRunning (false);
    EXPECT_FALSE (p.isSequencerActive());      // a stop counts at once
    tick (p, 1, 512, 120.0);
    EXPECT_FALSE (p.isSequencerActive());

    // Stopping by itself at an "Empty" step: slot 1 is empty, so one step and the pulse.
    p.setSequencerRunning (true);
    // 200 blocks = 102400 samples, past step 0's 96000 and its pulse, so the run has already
    // stopped at the "Empty" slot.
    const auto records = tick (p, 200, 512, 120.0);
    EXPECT_FALSE (records.back().running);
    EXPECT_FALSE (p.isSequencerActive());
}

TEST (StepSequencer, PrepareAtANewRateKeepsTheStepsPlaceInTime)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    assignStep (p, 0);
    assignStep (p, 1);
    p.setSequencerRunning (true);
    tick (p, 100, 512, 120.0);   // 51200 of 96000 samples
    const auto remainingBefore = p.getStepTimeRemainingMs();

    // Re-preparing at double the rate doubles both the step length (192000) and the samples
    // already counted (102400), so the time left in milliseconds stays the same. A zero-sample
    // tick applies the new rate without counting anything.
    prepare (p, 96000, 1024);
    p.tickSequencer (0, 120.0);
    EXPECT_DOUBLE_EQ (p.stepLengthSamples.load(), 192000.0);
    EXPECT_DOUBLE_EQ (p.samplesIntoStep.load(), 102400.0);
    EXPECT_NEAR (p.getStepTimeRemainingMs(), remainingBefore, 1e-9);

    // 89600 samples left: the trigger falls in the 88th block of 1024.
    const auto records = tick (p, 100, 1024, 120.0);
    const auto edges = risingEdges (records);
    ASSERT_FALSE (edges.empty());
    EXPECT_EQ (edges[0], 87);
}

TEST (StepSequencer, StepSlotLanesAreLoadedIntoTheLanesAheadOfTheTrigger)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    StepSlotLaneValues values;
    values["pitch"].fill (5.0f);
    assignStep (p, 0, "Up", values);
    assignStep (p, 1);
    p.setSequencerRunning (true);
    // 96000 - 960 is 20 ms before the end at 48 kHz. By this point the slot's lane values must
    // already be in the pattern lanes and the lane marked dirty.
    tick (p, 186, 512, 120.0);   // 95232 samples: past 96000 - 960, before the step's end
    EXPECT_EQ (p.getLaneValue ("pitch", 0, 9), 5.0f);
    EXPECT_TRUE (findPatternLane (p.patternLanes, "pitch")->dirty.load());
}

TEST (StepSequencer, DrivesTheKernelThroughBlockProcessingAtTheHostTempo)
{
    VexaAudioProcessor p;
    FakePlayHead head;
    head.bpm = 300.0;
    p.setPlayHead (&head);
    prepare (p, 48000, 512);
    assignStep (p, 0);
    p.setSequencerRunning (true);

    // Drives the sequencer only through processBlock, so the tempo comes from the fake play head
    // and not from an argument.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<int> high;
    for (int b = 0; b < 80; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        if (kernel (p).in_trig > 0.5)
            high.push_back (b);
    }
    // One bar at 300 bpm is 38400 samples: the 75th block.
    EXPECT_EQ (high, std::vector<int> { 74 });
    EXPECT_FALSE (p.sequencerRunning.load());
    p.setPlayHead (nullptr);
}
