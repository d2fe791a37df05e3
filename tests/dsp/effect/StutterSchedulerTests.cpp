/*
 * Tests the stutter scheduler by driving it sample by sample beside a RepeatVoice, pattern-lane
 * buffers and a stutter history, and comparing its state with values worked out independently. The
 * Simulator mirrors the kernel's order within a sample: trigger step, gap, lane re-read, playback
 * rate, position advance and repeat end. The scheduler and the expectations share the global noise
 * stream. A test reseeds it, lets the scheduler draw, then reseeds again and replays the same
 * draws through u() in the documented order, so any change in draw count or order shows up.
 * Schedules are compared as run-length lists of sounding and silent samples.
 */
#include "dsp/effect/Divisions.h"
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/effect/RepeatVoice.h"
#include "dsp/effect/StutterScheduler.h"
#include "tests/dsp/RunLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Fed as trigger input, lane value and parameter to check that non-finite input neither fires nor
// keeps a stutter running.
const double nan = std::numeric_limits<double>::quiet_NaN();

// The stream the scheduler under test draws from; the expectations redraw it from the same seed.
KernelNoiseStream testNoise { 2000000 };

// Replays one of the scheduler's unipolar draws, so the expectations must call it in the same
// order as the code under test.
double u() { return testNoise.nextUnipolar(); }

// Sixteen-frame lanes as the kernel holds them.
struct Lanes
{
    // One buffer per pattern lane, owned here; the constructor points the reader at these buffers,
    // so a Lanes object is used where it is built rather than copied.
    KernelDataBuffer buffers[patternLaneCount];
    PatternLaneReader reader;

    Lanes()
    {
        for (int i = 0; i < patternLaneCount; ++i)
        {
            // Sixteen frames by one channel: writes go to channel 0, and the lane-read test shows
            // that reading with reader.channel = 1 falls outside the lane.
            buffers[i].resize (16, 1);
            reader.buffers[i] = &buffers[i];
        }
    }

    // Writes values into frames 0 to n-1 of channel 0; frames past the vector's length keep
    // whatever they held before.
    void fill (KernelLane lane, std::vector<double> values)
    {
        auto& b = buffers[static_cast<int> (lane)];
        for (size_t i = 0; i < values.size(); ++i)
            b.writeFrame ((int32_t) i, 0, values[i]);
    }

    // Fills all sixteen frames, so every repeat index reads the same value whichever frame it
    // selects.
    void fillAll (KernelLane lane, double value) { fill (lane, std::vector<double> (16, value)); }
};

// The stutter's part of the kernel's sample, without audio: trigger, gap, pattern re-read,
// rate, advance and repeat end.
struct Simulator
{
    StutterSettings settings;
    StutterScheduler scheduler;
    RepeatVoice voice;
    Lanes lanes;
    // Smoothed-lane targets, written by the scheduler on start and on each re-read; step turns the
    // pitch entry into the pattern-mode pitch ratio.
    LaneTargets laneTarget {};
    // Play head 1000, second-source head 0, 1,440,000 rows. Only silent samples in step move the
    // play head, so capture and start positions below follow gap samples alone.
    StutterHistory history { 1000.0, 0.0, 1440000 };
    // While true, acceptTrigger rejects any trigger; set by the jump test.
    bool jumpPlaying = false;
    // Synced-mode clock that evaluateTrigger advances; the synced test reads a decrease in it as a
    // wrap.
    double stutterClock = 0.0;
    // Counts stutter starts plus the repeat ends that report their filter state zeroed; the
    // lost-trigger test also uses it to count starts.
    int svfZeroings = 0;

    // ms is samples per millisecond, so the 100 ms default length is 100 samples at 1 kHz and 4800
    // at 48 kHz. At 1 kHz one sample is one millisecond, which is why tests set lengths and
    // intervals straight in samples. Trigger source 1 is the manual mode checked in the first
    // test.
    Simulator (double sampleRate = 1000.0)
    {
        settings.sampleRate = sampleRate;
        settings.ms = sampleRate * 0.001;
        settings.stutterLength = settings.ms * 100.0;
        settings.triggerSource = 1.0;
        settings.reverseChance = 0.0;
    }

    // Returns whether a repeat sounded on this sample.
    bool step (double inTrig = 0.0)
    {
        settings.inTrig = inTrig;
        // True only when a trigger was accepted and start ran; the voice restarts and the start is
        // counted as a filter zeroing.
        if (scheduler.triggerStep (settings, testNoise, stutterClock, lanes.reader, history, laneTarget, jumpPlaying))
        {
            voice.startStutter();
            ++svfZeroings;
        }

        // The gap counts down here; during it nothing sounds and the play head advances one row,
        // standing in for the kernel writing input.
        const bool sounds = scheduler.updateGap();
        if (! sounds)
        {
            history.playHead += 1.0;
            return false;
        }

        RepeatModulation m;
        // Pattern mode takes pitch from the smoothed pitch-lane target, re-read on every sounding
        // sample; otherwise it uses the ratio drawn at start or at the last repeat end.
        if (settings.patternMode >= 0.5)
        {
            scheduler.rereadLanes (lanes.reader, laneTarget);
            m.pitchFactor = semitonesToRatio (laneTarget[(size_t) SmoothedLane::pitch]);
        }
        else
        {
            m.pitchFactor = scheduler.pitchRatio;
        }

        // The position moves by the voice's rate for this modulation, so a pitch change alters how
        // many samples a repeat lasts.
        scheduler.repeatPos += voice.playbackRate (m, scheduler.repeatPos, scheduler.repeatLength, settings.sampleRate);
        // endRepeat returns true when it re-drew or reset the filter values; it also starts the
        // next repeat's gap or ends the stutter.
        if (scheduler.repeatPos >= scheduler.repeatLength)
            if (scheduler.endRepeat (settings, testNoise, lanes.reader, history, laneTarget))
                ++svfZeroings;
        // A sample whose repeat ends on it still counts as sounding.
        return true;
    }

    // Run-length encoding of sounding (+n) and silent (-n) samples from a trigger until idle.
    std::vector<int> runTriggeredStutter (int limit = 1000000)
    {
        // The first sample at 0 makes the following 1 a rising edge; the input is then held at 1,
        // so no later edge can retrigger.
        std::vector<int> runs;
        step (0.0);
        // Every sample from the trigger on is recorded, including the one on which repeatActive
        // drops to 0; limit only bounds a stutter that never ends.
        for (int i = 0; i < limit; ++i)
        {
            addToRuns (runs, step (1.0));
            if (scheduler.repeatActive == 0.0)
                break;
        }
        return runs;
    }
};

// Worked trace: fires at index 1 (rise), 4 (rise after 0), 6 (0.6 after 0.5, because 0.5 itself
// counts as low), 8 (0.51 after 0.4); the held 0.51 at 9 and the 1 after the NaN do not fire.
TEST (StutterTrigger, ManualModeFiresOnRisingEdgesAboveOneHalf)
{
    const std::vector<double> inTrig = { 0, 1, 1, 0, 1, 0.5, 0.6, 0.4, 0.51, 0.51, 0, nan, 1 };

    StutterScheduler s;
    StutterSettings settings;
    settings.triggerSource = 1.0;
    std::vector<int> fired;
    for (size_t i = 0; i < inTrig.size(); ++i)
    {
        settings.inTrig = inTrig[i];
        // A fresh clock each sample is enough because manual mode does not advance it.
        double clock = 0.0;
        if (s.evaluateTrigger (settings, testNoise, clock))
            fired.push_back ((int) i);
    }
    EXPECT_EQ (fired, std::vector<int> ({ 1, 4, 6, 8 }));   // after a NaN the next rise is not an edge
}

// Each rejecting case flips one condition of the accepted first case. In every case, accepted or
// not, prevStutterTrigger ends equal to the current trigger, so a held trigger that was rejected
// cannot fire on a later sample.
TEST (StutterTrigger, AcceptanceNeedsAFreshTriggerNoStutterAndNoJump)
{
    struct Case { bool t, previous, active, jump, accepted; };
    const Case cases[] = {
        { true, false, false, false, true },  { false, false, false, false, false }, { true, true, false, false, false },
        { true, false, true, false, false },  { true, false, false, true, false },
    };
    for (const auto& c : cases)
    {
        StutterScheduler s;
        s.prevStutterTrigger = c.previous ? 1.0 : 0.0;
        s.repeatActive = c.active ? 1.0 : 0.0;
        EXPECT_EQ (s.acceptTrigger (c.t, c.jump), c.accepted);
        EXPECT_EQ (s.prevStutterTrigger, c.t ? 1.0 : 0.0);
    }
}

// One draw per sample whether or not it fires, so 3000 calls stay in lockstep with 3000 u() calls
// from the same seed.
TEST (StutterTrigger, FreeModeDrawsOnceEverySampleAndFiresBelowTheDensityChance)
{
    StutterSettings settings;
    settings.sampleRate = 100.0;
    settings.densityPerMin = 60.0;   // 1 per second: a chance of 0.01 per sample

    testNoise = KernelNoiseStream (77);
    StutterScheduler s;
    double clock = 0.0;
    std::vector<bool> got;
    for (int i = 0; i < 3000; ++i)
        got.push_back (s.evaluateTrigger (settings, testNoise, clock));

    testNoise = KernelNoiseStream (77);
    int fired = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // The chance is 60 x 0.016666666666667 / 100, about 0.01 per sample; a sample fires when
        // it exceeds the draw.
        const bool expected = 60.0 * 0.016666666666667 / 100.0 > u();
        ASSERT_EQ (got[(size_t) i], expected) << i;
        fired += expected;
    }
    // About 30 fires are expected over 3000 samples, so a zero count means the free mode never
    // fires and the comparison above proves nothing.
    EXPECT_GT (fired, 0);

    // Without a sample rate nothing fires, but the draw is still made.
    settings.sampleRate = 0.0;
    testNoise = KernelNoiseStream (5);
    EXPECT_FALSE (s.evaluateTrigger (settings, testNoise, clock));
    EXPECT_EQ (clock, 0.0);   // the free mode leaves the synced clock alone
    // Taking the value after one call and matching it to the second draw of a fresh seed-5 stream
    // proves the zero-rate call consumed exactly one draw.
    const double next = testNoise.next();
    testNoise = KernelNoiseStream (5);
    testNoise.next();
    EXPECT_EQ (testNoise.next(), next);
}

// 120 bpm, "1/4": 2 triggers a second. The early test fires 50 ms before each wrap and the
// 50 ms gap puts the first repeat on the wrap itself.
TEST (StutterTrigger, SyncedTriggerLeadsTheWrapByFiftyMillisecondsAndTheFirstRepeatSoundsAtIt)
{
    // Both settings of latency compensation run the same clock; only the placement of the trigger
    // relative to the wrap differs. At 48 kHz 50 ms is 2400 samples and a half-second period is
    // 24000 samples.
    for (double latencyComp : { 1.0, 0.0 })
    {
        Simulator sim (48000.0);
        sim.settings.triggerSource = 0.0;
        sim.settings.syncMode = 1.0;
        sim.settings.latencyComp = latencyComp;
        // The product must equal 2 triggers a second at 120 bpm; the assertion below checks that
        // before any timing is tested.
        sim.settings.stutterRate = rateDivision (10) * 120.0 * 0.016666666666667;
        sim.settings.repeats = 1.0;
        // 480 samples, 10 ms at 48 kHz: short enough that each stutter ends well inside its
        // 24000-sample period.
        sim.settings.stutterLength = 480.0;
        ASSERT_NEAR (sim.settings.stutterRate, 2.0, 1e-12);

        std::vector<int> triggers, firstSounding, wraps;
        double previousClock = 0.0;
        bool wasActive = false;
        for (int i = 0; i < 60000; ++i)
        {
            const bool sounds = sim.step();
            // The synced clock wraps by falling, so a drop from the previous sample marks a wrap.
            if (sim.stutterClock < previousClock)
                wraps.push_back (i);
            previousClock = sim.stutterClock;
            // A trigger is recorded when repeatActive turns on after a sample that was not active.
            if (sim.scheduler.repeatActive != 0.0 && ! wasActive)
                triggers.push_back (i);
            // The first sounding sample of repeat 0 has advanced at most one position; the
            // 1000-sample spacing keeps one entry per stutter.
            if (sounds && sim.scheduler.repeatIndex == 0.0 && sim.scheduler.repeatPos <= 1.0 && (firstSounding.empty() || i - firstSounding.back() > 1000))
                firstSounding.push_back (i);
            // The sample on which a stutter ends sounds while repeatActive is already 0; it still
            // counts as active.
            wasActive = sim.scheduler.repeatActive != 0.0 || (sounds && sim.scheduler.repeatActive == 0.0);
        }

        SCOPED_TRACE (latencyComp);
        // 60000 samples at 24000 per period give exactly two wraps, the first at about sample
        // 23999.
        ASSERT_EQ (wraps.size(), 2u);
        EXPECT_NEAR (wraps[0], 23999, 1);
        EXPECT_NEAR (wraps[1] - wraps[0], 24000, 1);
        ASSERT_GE (triggers.size(), 2u);

        if (latencyComp > 0.5)
        {
            // With compensation the trigger leads each wrap by 2400 samples and the 2400-sample
            // gap lands the first sound on the wrap itself.
            EXPECT_EQ (triggers[0], wraps[0] - 2400);
            EXPECT_EQ (triggers[1], wraps[1] - 2400);
            EXPECT_EQ (firstSounding[0], wraps[0]);
            EXPECT_EQ (firstSounding[1], wraps[1]);
        }
        else
        {
            // Without compensation the trigger sits on the wrap and the first sound follows 2400
            // samples later.
            EXPECT_EQ (triggers[0], wraps[0]);
            EXPECT_EQ (firstSounding[0], wraps[0] + 2400);
        }
    }
}

// At 24 triggers a second a period is 2000 samples at 48 kHz, shorter than the 2400-sample lead,
// and the assertion holds for a full second of samples.
TEST (StutterTrigger, TheEarlyTestNeverFiresAtTwentyTriggersASecondOrMore)
{
    StutterScheduler s;
    StutterSettings settings;
    settings.sampleRate = 48000.0;
    settings.syncMode = 1.0;
    settings.stutterRate = 24.0;
    double clock = 0.0;
    for (int i = 0; i < 48000; ++i)
        ASSERT_FALSE (s.evaluateTrigger (settings, testNoise, clock));
}

// Cases cover the three pitch modes, re-draw modes 0, 1 and 2, both source settings, and no,
// partial and full filter randomness. The fractional filter and distortion types are expected to
// start at their floors, 2.0.
TEST (StutterStart, StartOutsidePatternModeTakesItsDrawsInOrder)
{
    struct Case { double pitchMode, rerand, secondSource, filterRandom; };
    const Case cases[] = { { 0, 1, 1, 0.5 }, { 1, 0, 1, 0.0 }, { 2, 2, 0, 1.0 }, { 0, 0, 0, 0.25 } };

    for (const auto& c : cases)
    {
        Simulator sim (48000.0);
        auto& s = sim.settings;
        s.pitchRandMode = c.pitchMode;
        s.pitchRandomRange = 7.0;
        s.pitchFixed = 2.0;
        s.rerandOnRepeat = c.rerand;
        s.secondSourceEnable = c.secondSource;
        s.sourceMix = 0.4;
        s.reverseChance = 0.5;
        s.filterRandom = c.filterRandom;
        s.filterType = 2.7;
        s.filterCutoffHz = 3000.0;
        s.filterResonance = 0.2;
        s.filterVowelShape = 0.9;
        s.distortionType = 2.9;
        s.wfBias = 0.3;
        // Play head 5000 and second-source head 9000, so the segment end tells which source start
        // chose.
        sim.history = { 5000.0, 9000.0, 1440000 };

        testNoise = KernelNoiseStream (1234);
        sim.scheduler.start (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
        const auto& got = sim.scheduler;

        testNoise = KernelNoiseStream (1234);
        double source = 0.0;
        if (c.secondSource > 0.5)
            source = c.rerand == 0 ? 1.0 : (0.4 > u() ? 1.0 : 0.0);
        // Mode 1 draws a positive offset up to the range, mode 2 a negative one, and any other
        // mode uses the stream's next() value scaled by the range.
        double r = c.pitchMode == 1 ? u() * 7.0 : c.pitchMode == 2 ? -u() * 7.0 : testNoise.next() * 7.0;
        const double reverse = 0.5 > u() ? 1.0 : 0.0;
        double type = 2.0, cutoff = 3000.0, reso = 0.2, vowel = 0.9;
        if (c.filterRandom > 0.0)
        {
            // Drawn filter values: type floor(5u) in 0 to 4, cutoff u cubed mapped onto 200 to
            // 10000 Hz, resonance 0.4 to 0.9, vowel u. Each is blended from the setting toward its
            // draw by filterRandom, so 0.5 lands halfway and 1.0 takes the draw.
            const double dt = std::floor (5.0 * u());
            const double dc = std::pow (u(), 3.0) * 9800.0 + 200.0;
            const double dr = 0.5 * u() + 0.4;
            const double dv = u();
            type += (dt - type) * c.filterRandom;
            cutoff += (dc - cutoff) * c.filterRandom;
            reso += (dr - reso) * c.filterRandom;
            vowel += (dv - vowel) * c.filterRandom;
        }
        // The first value start must not have consumed; replayed at the end to prove start made
        // exactly the draws listed above.
        const double after = testNoise.next();

        SCOPED_TRACE (testing::Message() << "pitch mode " << c.pitchMode << " rerand " << c.rerand);
        EXPECT_EQ (got.repeatUsesSecondSource, source);
        // The fixed pitch of 2 semitones adds to the drawn offset before conversion to a ratio.
        EXPECT_DOUBLE_EQ (got.pitchRatio, semitonesToRatio (r + 2.0));
        EXPECT_EQ (got.repeatReverse, reverse);
        EXPECT_DOUBLE_EQ (got.repeatFilterType, type);
        EXPECT_DOUBLE_EQ (got.repeatCutoff, cutoff);
        EXPECT_DOUBLE_EQ (got.repeatResonance, reso);
        EXPECT_DOUBLE_EQ (got.repeatVowel, vowel);
        EXPECT_EQ (got.repeatDistType, 2.0);
        EXPECT_EQ (got.repeatWfBias, 0.3);
        EXPECT_EQ (got.repeatActive, 1.0);
        // A 2400-sample gap is 50 ms at 48 kHz and 4800 samples is the 100 ms default length.
        EXPECT_EQ (got.repeatsLeft, 4.0);
        EXPECT_DOUBLE_EQ (got.repeatGap, 2400.0);
        EXPECT_DOUBLE_EQ (got.repeatLength, 4800.0);
        const double end = source > 0.5 ? 9000.0 : 5000.0;
        // The segment ends at the chosen source's head and reaches back one length: 5000 - 4800 =
        // 200, or 9000 - 4800 = 4200.
        EXPECT_DOUBLE_EQ (got.repeatStart, end - 4800.0);

        // Exactly those draws were made.
        testNoise = KernelNoiseStream (1234);
        sim.scheduler.start (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
        EXPECT_EQ (testNoise.next(), after);
    }
}

TEST (StutterStart, TheSegmentWrapsIntoTheHistory)
{
    Simulator sim (48000.0);
    sim.history = { 100.0, 0.0, 1440000 };
    sim.scheduler.start (sim.settings, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
    // 100 - 4800 is negative, so the start wraps by the row count: 1440000 + 100 - 4800 = 1435300.
    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, 1440000.0 + 100.0 - 4800.0);
}

// repeats x interval x length -> the runs of sounding (+) and silent (-) samples from the
// trigger sample on (1 kHz, so one sample is one millisecond). The 50 ms gap counts the
// trigger sample itself.
TEST (StutterSchedule, RepeatsSoundForTheirLengthWithTheIntervalBetween)
{
    struct Case { double repeats, intervalMs, lengthMs; std::vector<int> runs; };
    // Four repeats with no interval join into one 40-sample run. Half a millisecond still leaves
    // one silent sample between repeats.
    const std::vector<Case> cases = {
        { 4, 0, 10, { -50, 40 } },
        { 1, 100, 10, { -50, 10 } },
        { 3, 20, 5, { -50, 5, -20, 5, -20, 5 } },
        { 2, 0.5, 7, { -50, 7, -1, 7 } },
        { 16, 1000, 3000, {} },
    };

    for (const auto& c : cases)
    {
        Simulator sim;
        sim.settings.repeats = c.repeats;
        sim.settings.repeatIntervalMs = c.intervalMs;
        sim.settings.stutterLength = c.lengthMs;
        const auto runs = sim.runTriggeredStutter();

        SCOPED_TRACE (testing::Message() << c.repeats << " x " << c.intervalMs << " ms x " << c.lengthMs << " ms");
        if (! c.runs.empty())
        {
            EXPECT_EQ (runs, c.runs);
        }
        else
        {
            // That run list is too long to write out, so totals are checked: 16 x 3000 sounding,
            // and 50 + 15 x 1000 silent, since intervals fall only between repeats.
            int sounding = 0, silent = 0;
            for (int r : runs)
                (r > 0 ? sounding : silent) += std::abs (r);
            EXPECT_EQ (sounding, 16 * 3000);
            EXPECT_EQ (silent, 50 + 15 * 1000);
        }
    }
}

TEST (StutterSchedule, ATriggerDuringAStutterIsLostAndTheStutterCannotBeRestarted)
{
    Simulator sim;
    sim.settings.repeats = 2;
    sim.settings.stutterLength = 10;
    sim.settings.repeatIntervalMs = 5;
    // A single rising edge starts the stutter; the loop then offers a new rising edge on every
    // other sample.
    sim.step (0.0);
    sim.step (1.0);
    int starts = sim.svfZeroings;
    for (int i = 0; i < 60; ++i)
    {
        sim.step (i % 2 == 0 ? 0.0 : 1.0);
        ASSERT_EQ (sim.svfZeroings, starts);
    }
    // The trigger sample took one off the 50-sample gap, so 49 more silent and 10 sounding samples
    // end repeat 0 inside the 60 samples and leave one repeat.
    EXPECT_EQ (sim.scheduler.repeatsLeft, 1.0);

    // A trigger while a jump plays is lost too.
    Simulator jumping;
    jumping.jumpPlaying = true;
    jumping.step (0.0);
    // Rejected while the jump plays, yet prevStutterTrigger still becomes 1.
    jumping.step (1.0);
    EXPECT_EQ (jumping.scheduler.repeatActive, 0.0);
    jumping.jumpPlaying = false;
    // The held 1 is no longer a fresh edge, so clearing the jump does not start the stutter late.
    jumping.step (1.0);
    EXPECT_EQ (jumping.scheduler.repeatActive, 0.0);
}

// Mode 0 spreads floor (n x mix) second-source repeats evenly; repeat 0 comes from the start
// rule floor (16 mix) > 0.
TEST (StutterRedraw, ModeZeroSpreadsTheSecondSourceEvenly)
{
    struct Case { double mix, repeats; std::string pattern; };
    // Worked cases: mix 0.5 of 4 gives floor(2) second-source repeats as "2121", and mix 0.6 of 5
    // gives floor(3) as "21212". At 0.05, floor(16 x 0.05) = 0 leaves repeat 0 on the first
    // source; at 0.1, floor(1.6) = 1 puts it on the second.
    const Case cases[] = {
        { 0.5, 4, "2121" },      { 0.25, 4, "2111" },      { 0.75, 4, "2122" },   { 0.0, 4, "1111" },
        { 1.0, 4, "2222" },      { 0.5, 8, "21212121" },   { 0.34, 3, "211" },    { 0.1, 4, "2111" },
        { 0.05, 4, "1111" },     { 0.5, 1, "2" },          { 0.6, 5, "21212" },
    };

    for (const auto& c : cases)
    {
        Simulator sim;
        sim.settings.secondSourceEnable = 1.0;
        sim.settings.sourceMix = c.mix;
        sim.settings.repeats = c.repeats;
        sim.settings.stutterLength = 3;
        sim.settings.repeatIntervalMs = 0;
        sim.step (0.0);
        sim.step (1.0);

        std::string pattern;
        // -1 matches no repeat index, so repeat 0 is recorded on the first pass.
        double index = -1.0;
        while (sim.scheduler.repeatActive != 0.0)
        {
            if (sim.scheduler.repeatIndex != index)
            {
                index = sim.scheduler.repeatIndex;
                pattern += sim.scheduler.repeatUsesSecondSource > 0.5 ? '2' : '1';
            }
            sim.step (1.0);
        }
        EXPECT_EQ (pattern, c.pattern) << "mix " << c.mix << " repeats " << c.repeats;
    }

    // Repeat 2 of 4 at mix 0.5 takes the second source and repeat 3 does not; a NaN repeat count
    // takes the first.
    EXPECT_TRUE (spreadUsesSecondSource (2, 4, 0.5));
    EXPECT_FALSE (spreadUsesSecondSource (3, 4, 0.5));
    EXPECT_FALSE (spreadUsesSecondSource (1, nan, 0.5));
}

// Replays every re-draw mode's draws from a reseeded generator.
TEST (StutterRedraw, EveryModeDrawsInItsDocumentedOrder)
{
    // 640 runs: four re-draw modes by filter randomness by source setting by 40 seeds. The pitch
    // mode cycles with the seed.
    for (double mode : { 0.0, 1.0, 2.0, 3.0 })
        for (double filterRandom : { 0.0, 0.6 })
            for (double secondSource : { 0.0, 1.0 })
                for (uint64_t seed = 1; seed <= 40; ++seed)
                {
                    Simulator sim (48000.0);
                    auto& s = sim.settings;
                    s.rerandOnRepeat = mode;
                    s.filterRandom = filterRandom;
                    s.secondSourceEnable = secondSource;
                    s.sourceMix = 0.5;
                    s.repeats = 8;
                    s.pitchRandMode = (double) (seed % 3);
                    s.pitchRandomRange = 5.0;
                    s.pitchFixed = -3.0;
                    s.reverseChance = 0.5;
                    s.stutterLength = 4800.0;
                    s.distortionType = 1.0;
                    s.wfBias = 0.25;
                    s.filterType = 3.0;
                    s.filterCutoffHz = 1000.0;
                    s.filterResonance = 0.7;
                    s.filterVowelShape = 0.2;
                    s.repeatIntervalMs = 10.0;

                    auto& st = sim.scheduler;
                    // start draws from whatever the global stream holds; only the state it leaves
                    // matters, because every group is overwritten next.
                    st.start (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
                    // A recognisable "current value" for every group.
                    st.repeatUsesSecondSource = 1.0;
                    st.pitchRatio = 0.77;
                    st.repeatReverse = 1.0;
                    st.repeatLength = 1234.0;
                    st.repeatFilterType = 5.0;
                    st.repeatCutoff = 555.0;
                    st.repeatResonance = 0.11;
                    st.repeatVowel = 0.66;
                    st.repeatDistType = 3.0;
                    st.repeatWfBias = 0.9;
                    st.repeatPos = st.repeatLength;
                    // Copied after the overwrites, so any field below that is not assigned is
                    // expected to keep its recognisable value through endRepeat.
                    StutterScheduler expected = st;

                    testNoise = KernelNoiseStream (seed);
                    // zeroed must be true exactly when the filter values were drawn or reset.
                    const bool zeroed = st.endRepeat (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
                    const double nextAfterRun = testNoise.next();

                    testNoise = KernelNoiseStream (seed);
                    bool expectZeroed = false;
                    auto pitch = [&]
                    {
                        const double r = s.pitchRandMode == 1 ? u() * 5.0 : s.pitchRandMode == 2 ? -u() * 5.0 : testNoise.next() * 5.0;
                        return semitonesToRatio (r - 3.0);
                    };
                    auto filterDraws = [&] (double type, double cutoff, double reso, double vowel)
                    {
                        const double dt = std::floor (5.0 * u());
                        const double dc = std::pow (u(), 3.0) * 9800.0 + 200.0;
                        const double dr = 0.5 * u() + 0.4;
                        const double dv = u();
                        expected.repeatFilterType = type + (dt - type) * filterRandom;
                        expected.repeatCutoff = cutoff + (dc - cutoff) * filterRandom;
                        expected.repeatResonance = reso + (dr - reso) * filterRandom;
                        expected.repeatVowel = vowel + (dv - vowel) * filterRandom;
                        expectZeroed = true;
                    };

                    expected.repeatPos = 0.0;
                    expected.repeatsLeft -= 1.0;
                    expected.repeatIndex = 1.0;
                    // 480 samples is the 10 ms interval at 48 samples per millisecond; repeat
                    // index 1 is next.
                    expected.repeatGap = 480.0;

                    // Mode 0: length back to the setting, pitch drawn, distortion from the
                    // setting, filter from the settings or blended draws, then reverse drawn, with
                    // the source taken from the spread rule without a draw.
                    if (mode == 0.0)
                    {
                        expected.repeatLength = 4800.0;
                        expected.pitchRatio = pitch();
                        expected.repeatDistType = 1.0;
                        if (filterRandom > 0.0)
                            filterDraws (3.0, 1000.0, 0.7, 0.2);
                        else
                        {
                            expected.repeatFilterType = 3.0;
                            expected.repeatCutoff = 1000.0;
                            expected.repeatResonance = 0.7;
                            expected.repeatVowel = 0.2;
                        }
                        expected.repeatReverse = 0.5 > u() ? 1.0 : 0.0;
                        expected.repeatUsesSecondSource = 0.0;   // repeat 1 of 8 at mix 0.5
                    }
                    else if (mode == 1.0)
                    {
                        expected.repeatUsesSecondSource = secondSource > 0.5 ? (0.5 > u() ? 1.0 : 0.0) : 0.0;
                        expected.pitchRatio = pitch();
                        expected.repeatReverse = 0.5 > u() ? 1.0 : 0.0;
                        // A drawn length is at least 5 ms, 48 x 5 = 240 samples.
                        expected.repeatLength = std::max (u() * 4800.0, 48.0 * 5.0);
                        if (filterRandom > 0.0)
                            filterDraws (0.0, 20000.0, 0.5, 0.2);
                        expected.repeatDistType = std::floor (4.0 * u());
                        expected.repeatWfBias = u();
                    }
                    else if (mode == 2.0)
                    {
                        if (secondSource > 0.5)
                        {
                            if (u() < 0.333)
                                expected.repeatUsesSecondSource = 0.5 > u() ? 1.0 : 0.0;
                        }
                        else
                            expected.repeatUsesSecondSource = 0.0;

                        double c = u();
                        if (c < 0.333) expected.pitchRatio = pitch();
                        else if (c < 0.666) expected.pitchRatio = semitonesToRatio (-3.0);
                        c = u();
                        if (c < 0.333) expected.repeatReverse = 0.5 > u() ? 1.0 : 0.0;
                        else if (c < 0.666) expected.repeatReverse = 0.0;
                        c = u();
                        if (c < 0.333) expected.repeatLength = std::max (u() * 4800.0, 240.0);
                        else if (c < 0.666) expected.repeatLength = 4800.0;
                        if (filterRandom > 0.0)
                        {
                            c = u();
                            if (c < 0.333)
                                filterDraws (0.0, 20000.0, 0.5, 0.2);
                            else if (c < 0.666)
                            {
                                expected.repeatFilterType = 0.0;
                                expected.repeatCutoff = 20000.0;
                                expected.repeatResonance = 0.5;
                                expected.repeatVowel = 0.2;
                                expectZeroed = true;
                            }
                        }
                        c = u();
                        if (c < 0.333) expected.repeatDistType = std::floor (4.0 * u());
                        else if (c < 0.666) expected.repeatDistType = 1.0;
                        c = u();
                        if (c < 0.333) expected.repeatWfBias = u();
                        else if (c < 0.666) expected.repeatWfBias = 0.25;
                    }
                    // Other modes re-draw nothing.

                    SCOPED_TRACE (testing::Message() << "mode " << mode << " filter random " << filterRandom
                                                     << " second source " << secondSource << " seed " << seed);
                    // The same next value after both runs proves endRepeat made exactly the
                    // replayed draws; mode 3 must make none.
                    ASSERT_EQ (testNoise.next(), nextAfterRun);
                    ASSERT_EQ (zeroed, expectZeroed);
                    ASSERT_EQ (st.repeatUsesSecondSource, expected.repeatUsesSecondSource);
                    ASSERT_DOUBLE_EQ (st.pitchRatio, expected.pitchRatio);
                    ASSERT_EQ (st.repeatReverse, expected.repeatReverse);
                    ASSERT_DOUBLE_EQ (st.repeatLength, expected.repeatLength);
                    ASSERT_DOUBLE_EQ (st.repeatFilterType, expected.repeatFilterType);
                    ASSERT_DOUBLE_EQ (st.repeatCutoff, expected.repeatCutoff);
                    ASSERT_DOUBLE_EQ (st.repeatResonance, expected.repeatResonance);
                    ASSERT_DOUBLE_EQ (st.repeatVowel, expected.repeatVowel);
                    ASSERT_EQ (st.repeatDistType, expected.repeatDistType);
                    ASSERT_DOUBLE_EQ (st.repeatWfBias, expected.repeatWfBias);
                    ASSERT_EQ (st.repeatGap, expected.repeatGap);
                    ASSERT_EQ (st.repeatIndex, 1.0);
                }
}

// Each share should be near 2000 of 6000. Its standard deviation is about 37, so the 1700 to 2300
// bounds are about eight deviations wide.
TEST (StutterRedraw, ModeTwoCoinsSplitIntoThirds)
{
    // Statistically: over many repeat ends the pitch group keeps, fixes and draws about a third
    // of the time each. Bounds are many standard deviations wide.
    Simulator sim (48000.0);
    auto& s = sim.settings;
    s.rerandOnRepeat = 2.0;
    s.pitchFixed = 5.0;
    s.pitchRandomRange = 12.0;
    s.repeats = 16.0;
    testNoise = KernelNoiseStream (2024);

    int kept = 0, fixed = 0, drawn = 0;
    for (int i = 0; i < 6000; ++i)
    {
        sim.scheduler.start (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
        // A value no draw or reset yields, so an unchanged 0.5 means the group kept it.
        sim.scheduler.pitchRatio = 0.5;
        sim.scheduler.endRepeat (s, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
        const double p = sim.scheduler.pitchRatio;
        if (p == 0.5) ++kept;
        else if (p == semitonesToRatio (5.0)) ++fixed;
        else ++drawn;
    }
    for (int n : { kept, fixed, drawn })
    {
        EXPECT_GT (n, 1700);
        EXPECT_LT (n, 2300);
    }
}

TEST (StutterRepeatEnd, AJumpTargetMovesTheSegmentOnceAtTheFirstRepeatEndAfterItChanges)
{
    Simulator sim;
    sim.settings.repeats = 3;
    sim.settings.stutterLength = 10;
    sim.settings.repeatIntervalMs = 0;
    sim.settings.jumpTarget = 1.0;
    sim.history = { 5000.0, 0.0, 100000 };

    // The silent sample moves the play head to 5001, so the trigger takes 5001 - 10 = 4991 as the
    // start.
    sim.step (0.0);
    sim.step (1.0);
    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, 4991.0);

    std::vector<double> starts;
    double index = 0.0;
    while (sim.scheduler.repeatActive != 0.0)
    {
        sim.step (1.0);
        if (sim.scheduler.repeatIndex != index)
        {
            index = sim.scheduler.repeatIndex;
            starts.push_back (sim.scheduler.repeatStart);
        }
    }
    // The changed target moves repeats 1 and 2 to the end of the 100000-row history, 99990, and is
    // recorded as the previous target.
    EXPECT_EQ (starts, std::vector<double> ({ 100000.0 - 10.0, 100000.0 - 10.0 }));
    EXPECT_EQ (sim.scheduler.prevJumpTarget, 1.0);

    // The next stutter keeps its own segment: the target has not changed.
    sim.step (0.0);
    sim.step (1.0);
    const double start = sim.scheduler.repeatStart;
    while (sim.scheduler.repeatActive != 0.0)
        sim.step (1.0);
    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, start);

    // A negative target moves toward row 0.
    sim.settings.jumpTarget = -0.5;
    sim.step (0.0);
    sim.step (1.0);
    const double before = sim.scheduler.repeatStart;
    // Runs until repeat 0 ends, when the negative target halves the start.
    while (sim.scheduler.repeatIndex == 0.0)
        sim.step (1.0);
    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, before * 0.5);
}

// The 20-sample intervals move the play head between repeats, so a captured start differs from the
// first start.
TEST (StutterRepeatEnd, CaptureModeRetakesTheSegmentBeforeTheCurrentPlayHead)
{
    for (double capture : { 0.0, 1.0 })
    {
        Simulator sim;
        sim.settings.repeats = 3;
        sim.settings.stutterLength = 10;
        sim.settings.repeatIntervalMs = 20;
        sim.settings.captureMode = capture;
        sim.history = { 5000.0, 0.0, 100000 };
        sim.step (0.0);
        sim.step (1.0);
        const double first = sim.scheduler.repeatStart;

        double index = 0.0;
        while (sim.scheduler.repeatActive != 0.0)
        {
            sim.step (1.0);
            if (sim.scheduler.repeatIndex != index)
            {
                index = sim.scheduler.repeatIndex;
                if (capture > 0.5)
                    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, sim.history.playHead - 10.0);
                else
                    EXPECT_DOUBLE_EQ (sim.scheduler.repeatStart, first);
            }
        }
    }
}

TEST (StutterPattern, EachRepeatTakesItsFrameOfTheLanes)
{
    Simulator sim;
    sim.settings.patternMode = 1.0;
    sim.settings.secondSourceEnable = 1.0;
    sim.settings.repeats = 4;
    // Frame n of each lane belongs to repeat n; the first gap is the 50 ms trigger gap, so frame
    // 0's interval is not used.
    sim.lanes.fill (KernelLane::lengthMs, { 10, 20, 30, 40 });
    sim.lanes.fill (KernelLane::intervalMs, { 0, 5, 0, 7 });
    sim.lanes.fill (KernelLane::source, { 0, 1, 0, 1 });
    sim.lanes.fill (KernelLane::direction, { 1, 0, 0.6, 0.5 });
    sim.lanes.fill (KernelLane::distType, { 2.9, 1, 0, 3 });
    sim.lanes.fill (KernelLane::filtType, { 5.5, 1, 2, 6 });
    sim.lanes.fill (KernelLane::wfBias, { 0.1, 0.2, 0.3, 0.4 });
    sim.lanes.fill (KernelLane::pan, { -1, 0.5, 1, 0 });

    testNoise = KernelNoiseStream (3);
    const std::vector<int> runs = sim.runTriggeredStutter();
    // Each repeat's interval is the one of the repeat that follows: 0 joins repeats 1 and 2.
    EXPECT_EQ (runs, std::vector<int> ({ -50, 10, -5, 20 + 30, -7, 40 }));

    // No draws in pattern mode.
    const double next = testNoise.next();
    // The replayed value equals the first of a fresh seed-3 stream, which proves the whole stutter
    // drew nothing.
    testNoise = KernelNoiseStream (3);
    EXPECT_EQ (testNoise.next(), next);
}

TEST (StutterPattern, RepeatValuesAndTargetsFollowTheLaneFrames)
{
    Simulator sim;
    sim.settings.patternMode = 1.0;
    sim.settings.secondSourceEnable = 1.0;
    sim.settings.repeats = 4;
    sim.history = { 5000.0, 8000.0, 1440000 };
    sim.lanes.fill (KernelLane::lengthMs, { 10, 20, 30, 40 });
    sim.lanes.fill (KernelLane::intervalMs, { 0, 5, 0, 7 });
    sim.lanes.fill (KernelLane::source, { 0, 1, 0, 1 });
    sim.lanes.fill (KernelLane::direction, { 1, 0, 0.6, 0.5 });
    sim.lanes.fill (KernelLane::distType, { 2.9, 1, 0, 3 });
    sim.lanes.fill (KernelLane::filtType, { 5.5, 1, 2, 6 });
    sim.lanes.fill (KernelLane::wfBias, { 0.1, 0.2, 0.3, 0.4 });
    sim.lanes.fill (KernelLane::pan, { -1, 0.5, 1, 0 });

    struct Expected { double length, source, reverse, dist, filter, wf, pan, gap; };
    // Worked values: distortion 2.9 becomes 2, and filter types pass as they stand. Direction 1
    // and 0.6 reverse while 0 and 0.5 do not, so a repeat reverses only above one half.
    const Expected expected[] = {
        { 10, 0, 1, 2, 5.5, 0.1, -1, 50 }, { 20, 1, 0, 1, 1, 0.2, 0.5, 5 },
        { 30, 0, 1, 0, 2, 0.3, 1, 0 },     { 40, 1, 0, 3, 6, 0.4, 0, 7 },
    };

    sim.step (0.0);
    sim.step (1.0);
    double index = -1.0, soundingIndex = -1.0;
    while (sim.scheduler.repeatActive != 0.0)
    {
        const auto& st = sim.scheduler;
        if (st.repeatIndex != index)
        {
            index = st.repeatIndex;
            const auto& e = expected[(int) index];
            SCOPED_TRACE (index);
            EXPECT_EQ (st.repeatLength, e.length);
            EXPECT_EQ (st.repeatUsesSecondSource, e.source);
            EXPECT_EQ (st.repeatReverse, e.reverse);
            EXPECT_EQ (st.repeatDistType, e.dist);
            EXPECT_EQ (st.repeatFilterType, e.filter);
            EXPECT_EQ (sim.laneTarget[(size_t) SmoothedLane::wfBias], e.wf);
            // Repeat 0 is first seen after its trigger sample, which already took one off the
            // 50-sample gap.
            EXPECT_EQ (st.repeatGap, index == 0 ? e.gap - 1.0 : e.gap);
            // One silent sample moved the play head to 5001 before the trigger; capture is off, so
            // later repeats keep this start.
            EXPECT_EQ (st.repeatStart, 5001.0 - 10.0);   // taken at the trigger only
        }

        const double current = st.repeatIndex;
        const bool sounds = sim.step (1.0);
        // Pan is checked once per repeat, on its first sounding sample, against that repeat's own
        // frame.
        if (sounds && current != soundingIndex)
        {
            // The smoothed lanes are read again on every sounding sample.
            soundingIndex = current;
            EXPECT_EQ (sim.laneTarget[(size_t) SmoothedLane::pan], expected[(int) current].pan) << current;
        }
    }
}

TEST (StutterPattern, LaneReadsAreUsedAsTheyStandAndNonFiniteValuesTakeTheDefault)
{
    Lanes lanes;
    lanes.fill (KernelLane::lengthMs, { 5, 100, 1e308, nan, -std::numeric_limits<double>::infinity(), 3000.5, 0 });
    // NaN and -infinity take the default of 100, while 1e308, 3000.5 and 0 are used as they stand.
    const std::vector<double> expected = { 5, 100, 1e308, 100, 100, 3000.5, 0 };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (lanes.reader.read (KernelLane::lengthMs, (double) i), expected[i]) << i;

    lanes.fill (KernelLane::pitchSt, { -1e308, 1e308, 7 });
    EXPECT_EQ (lanes.reader.read (KernelLane::pitchSt, 0), -1e308);
    EXPECT_EQ (lanes.reader.read (KernelLane::pitchSt, 1), 1e308);
    EXPECT_EQ (lanes.reader.read (KernelLane::pitchSt, 2), 7.0);

    lanes.fill (KernelLane::filtType, { 7, -1, 6.5 });
    EXPECT_EQ (lanes.reader.read (KernelLane::filtType, 0), 7.0);
    EXPECT_EQ (lanes.reader.read (KernelLane::filtType, 1), -1.0);
    EXPECT_EQ (lanes.reader.read (KernelLane::filtType, 2), 6.5);

    // Frames are held to the lane; a channel outside it reads 0.
    lanes.fill (KernelLane::filtCutoff, std::vector<double> (16, 1000.0));
    lanes.buffers[(int) KernelLane::filtCutoff].writeFrame (15, 0, 4321.0);
    // Frame 40 reads frame 15, and both -3 and NaN read frame 0.
    EXPECT_EQ (lanes.reader.read (KernelLane::filtCutoff, 40.0), 4321.0);
    EXPECT_EQ (lanes.reader.read (KernelLane::filtCutoff, -3.0), 1000.0);
    EXPECT_EQ (lanes.reader.read (KernelLane::filtCutoff, nan), 1000.0);
    lanes.reader.channel = 1.0;
    // With channel 1, pan also reads 0 rather than its default.
    EXPECT_EQ (lanes.reader.read (KernelLane::filtCutoff, 2.0), 0.0);
    EXPECT_EQ (lanes.reader.read (KernelLane::pan, 2.0), 0.0);

    // Every lane takes the reset value of its own parameter.
    lanes.reader.channel = 0.0;
    EXPECT_EQ (patternLaneSource (KernelLane::lengthMs).defaultValue, 100.0);
    for (int i = 0; i < patternLaneCount; ++i)
    {
        const auto source = patternLaneSource ((KernelLane) i);
        lanes.fill ((KernelLane) i, { nan });
        // A NaN in each lane reads back that lane's own default.
        EXPECT_EQ (lanes.reader.read ((KernelLane) i, 0.0), source.defaultValue) << source.bufferName;
    }
}

// The panel writes 0 Hz into a rate lane for "no modulation".
TEST (StutterPattern, RateLanesAtZeroHertzStayAtZero)
{
    Lanes lanes;
    for (auto lane : { KernelLane::vibRate, KernelLane::fmRate })
    {
        lanes.fill (lane, std::vector<double> (16, 0.0));
        // Zero is finite, so it stays 0 rather than taking the lane's default.
        EXPECT_EQ (lanes.reader.read (lane, 3.0), 0.0);
    }
}

// A non-finite value in any lane takes the reset value, so every stutter still ends. (Huge
// finite values are used as they stand: a pitch of 1e308 semitones stops the play head.)
TEST (StutterPattern, NonFiniteLaneValuesStillEndTheStutter)
{
    const double values[] = { nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.0 };

    for (int lane = 0; lane < patternLaneCount; ++lane)
        for (double value : values)
        {
            Simulator sim;
            sim.settings.patternMode = 1.0;
            sim.settings.repeats = 16;
            // Finite length and interval for every lane but the one under test; when the lane
            // under test is length or interval, the bad value replaces them.
            sim.lanes.fillAll (KernelLane::lengthMs, 10.0);
            sim.lanes.fillAll (KernelLane::intervalMs, 1.0);
            sim.lanes.fillAll ((KernelLane) lane, value);

            int samples = 0;
            sim.step (0.0);
            sim.step (1.0);
            // The 2,000,000-sample cap only stops a stutter that never ends, so the test can fail
            // without hanging.
            while (sim.scheduler.repeatActive != 0.0 && samples < 2000000)
            {
                sim.step (1.0);
                ++samples;
            }
            EXPECT_EQ (sim.scheduler.repeatActive, 0.0) << patternLaneSource ((KernelLane) lane).bufferName << " = " << value;
            // 16 repeats of at most 3 s each, with intervals of at most 1 s, at 1 kHz.
            EXPECT_LE (samples, 16 * 4000 + 100);
        }
}

// A lane length addresses the history like the stutter length does, so it is held to the
// history's rows less the interpolation taps.
TEST (StutterPattern, PatternLengthsAreHeldToTheHistoryLikeTheStutterLength)
{
    // At 768 kHz a 3 s lane is longer than the 1,440,000-row history.
    Simulator sim (768000.0);
    sim.settings.patternMode = 1.0;
    sim.settings.repeats = 3;
    sim.settings.captureMode = 1.0;
    sim.lanes.fillAll (KernelLane::lengthMs, 3000.0);
    sim.lanes.fillAll (KernelLane::intervalMs, 0.0);
    // 3000 ms at 768 samples per millisecond is 2,304,000 rows, so the length is held to the row
    // count less four.
    const double longest = 1440000.0 - 4.0;

    sim.step (0.0);
    const double headAtTrigger = sim.history.playHead;
    sim.step (1.0);
    ASSERT_EQ (sim.scheduler.repeatActive, 1.0);
    EXPECT_EQ (sim.scheduler.repeatLength, longest);
    // The start wraps by the row count because the play head is smaller than the held length.
    EXPECT_EQ (sim.scheduler.repeatStart, headAtTrigger - longest + 1440000.0);

    // Called directly, without sounding through the repeat; capture retakes the segment at the
    // current play head.
    sim.scheduler.endRepeat (sim.settings, testNoise, sim.lanes.reader, sim.history, sim.laneTarget);
    ASSERT_EQ (sim.scheduler.repeatActive, 1.0);
    EXPECT_EQ (sim.scheduler.repeatLength, longest);
    EXPECT_EQ (sim.scheduler.repeatStart, sim.history.playHead - longest + 1440000.0);
}

TEST (StutterSchedule, NonFiniteParametersStillEndTheStutter)
{
    // Each case makes one parameter NaN in turn; each one must still let the stutter end within
    // 100000 samples.
    for (int which = 0; which < 4; ++which)
    {
        Simulator sim;
        sim.settings.repeats = 4;
        if (which == 0) sim.settings.repeats = nan;
        if (which == 1) sim.settings.stutterLength = nan;
        if (which == 2) sim.settings.repeatIntervalMs = nan;
        if (which == 3) sim.settings.pitchFixed = nan;

        int samples = 0;
        sim.step (0.0);
        sim.step (1.0);
        while (sim.scheduler.repeatActive != 0.0 && samples < 100000)
        {
            sim.step (1.0);
            ++samples;
        }
        EXPECT_EQ (sim.scheduler.repeatActive, 0.0) << which;
    }
}
}
