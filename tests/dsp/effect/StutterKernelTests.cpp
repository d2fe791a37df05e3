#include "dsp/effect/Divisions.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelNoise.h"
#include "tests/dsp/RunLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using P = EffectKernelParam::Index;
const double nan = std::numeric_limits<double>::quiet_NaN();

// One effect kernel fed sample by sample, with the stutter on, manual triggering and the
// other engines off. Repeats sound exactly when out3 > 0 (the reverb send is set to 1).
struct Kernel
{
    EffectKernelState* state = nullptr;
    double sampleRate;
    int64_t sample = 0;
    std::function<double (int64_t)> left = [] (int64_t) { return 0.0; };
    std::function<double (int64_t)> right = [] (int64_t) { return 0.0; };
    std::function<double (int64_t)> second = [] (int64_t) { return 0.0; };
    double out1 = 0.0, out2 = 0.0, out3 = 0.0;

    explicit Kernel (double rate = 48000.0) : sampleRate (rate)
    {
        state = EffectKernel::create (rate, 64);
        set (P::dropout_enable, 0.0);
        set (P::stutter_enable, 1.0);
        set (P::stutter_trigger_source, 1.0);
        set (P::stutter_reverse_chance, 0.0);
        set (P::stutter_reverb_send, 1.0);
    }

    ~Kernel() { EffectKernel::destroy (state); }

    void set (P index, double value) { EffectKernel::setParameter (state, index, value); }

    // Processes one sample; true when a repeat sounded.
    bool step()
    {
        double in[4] = { left (sample), right (sample), second (sample), second (sample) };
        double out[3] = {};
        double* ins[4] = { &in[0], &in[1], &in[2], &in[3] };
        double* outs[3] = { &out[0], &out[1], &out[2] };
        EXPECT_EQ (EffectKernel::perform (state, ins, 4, outs, 3, 1), ok);
        out1 = out[0];
        out2 = out[1];
        out3 = out[2];
        ++sample;
        return out3 > 0.0;
    }

    void run (int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            step();
    }

    void trigger()
    {
        set (P::in_trig, 0.0);
        step();
        set (P::in_trig, 1.0);
    }

    void writeLane (const char* name, std::vector<double> values)
    {
        double* samples = nullptr;
        int32_t frames = 0;
        EffectKernel::getDataBuffer (state, name, samples, frames);
        ASSERT_NE (samples, nullptr);
        for (size_t i = 0; i < values.size() && (int32_t) i < frames; ++i)
            samples[i] = values[i];
    }

    // Sounding (+n) and silent (-n) runs from the current sample until the stutter is over.
    std::vector<int> runsUntilIdle (int64_t limit = 10000000)
    {
        std::vector<int> runs;
        for (int64_t i = 0; i < limit; ++i)
        {
            addToRuns (runs, step());
            if (state->stutter.repeatActive == 0.0)
                break;
        }
        return runs;
    }
};

// in_trig as a list of (sample, value) changes -> the samples at which stutters start.
TEST (StutterKernel, ManualTriggersStartOnRisingEdgesOnly)
{
    struct Case { std::vector<std::pair<int, double>> changes; std::vector<int> starts; };
    const std::vector<Case> cases = {
        { { { 10, 1.0 } }, { 10 } },                                           // held high: one stutter
        { { { 10, 1.0 }, { 100, 0.0 }, { 200, 1.0 }, { 300, 0.0 } }, { 10 } },  // a rise during the stutter is lost
        { { { 10, 1.0 }, { 100, 0.0 }, { 6000, 1.0 } }, { 10, 6000 } },         // after the end a new rise starts one
        { { { 10, 1.0 }, { 7000, 1.0 } }, { 10 } },                             // no fall, no new edge
        { { { 10, 0.5 }, { 20, 0.51 } }, { 20 } },                              // 0.5 is not high
        { { { 10, 1.0 }, { 5000, 0.5 }, { 6000, 0.9 }, { 6001, 0.2 }, { 6002, 1.0 } }, { 10, 6000 } },
    };

    for (const auto& c : cases)
    {
        Kernel k;
        k.set (P::stutter_repeats, 2.0);
        k.set (P::stutter_length_ms, 10.0);
        k.set (P::stutter_repeat_interval_ms, 0.0);

        std::vector<int> starts;
        size_t next = 0;
        bool wasActive = false;
        for (int i = 0; i < 8000; ++i)
        {
            if (next < c.changes.size() && c.changes[next].first == i)
                k.set (P::in_trig, c.changes[next++].second);
            k.step();
            const bool active = k.state->stutter.repeatActive != 0.0;
            if (active && ! wasActive)
                starts.push_back (i);
            wasActive = active;
        }
        EXPECT_EQ (starts, c.starts);
    }
}

TEST (StutterKernel, SyncedTriggersAt120BpmLeadTheWrapAndTheFirstRepeatSoundsAtIt)
{
    Kernel k;
    k.set (P::stutter_trigger_source, 0.0);
    k.set (P::stutter_sync_mode, 1.0);
    k.set (P::stutter_rhythm_division, 10.0);   // "1/4": 2 triggers a second at 120 bpm
    k.set (P::stutter_repeats, 1.0);
    k.set (P::stutter_length_division, 14.0);   // "1/32": 3000 samples

    std::vector<int64_t> wraps, starts, firstSounding;
    double clock = 0.0;
    bool wasActive = false, wasSounding = false;
    for (int64_t i = 0; i < 60000; ++i)
    {
        const bool sounds = k.step();
        if (k.state->stutterClock < clock)
            wraps.push_back (i);
        clock = k.state->stutterClock;
        const bool active = k.state->stutter.repeatActive != 0.0 || sounds;
        if (active && ! wasActive)
            starts.push_back (i);
        if (sounds && ! wasSounding)
            firstSounding.push_back (i);
        wasActive = k.state->stutter.repeatActive != 0.0;
        wasSounding = sounds;
    }

    ASSERT_EQ (wraps.size(), 2u);
    EXPECT_NEAR ((double) wraps[0], 23999.0, 1.0);
    EXPECT_NEAR ((double) (wraps[1] - wraps[0]), 24000.0, 1.0);
    ASSERT_EQ (starts.size(), 2u);
    ASSERT_EQ (firstSounding.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (starts[i], wraps[i] - 2400);   // 50 ms early
        EXPECT_EQ (firstSounding[i], wraps[i]);   // the 50 ms gap lands the repeat on the wrap
    }
}

// repeats x interval x length -> sounding and silent runs from the trigger sample, then the
// continuous signal fades back in over 50 ms.
TEST (StutterKernel, ScheduleOfRepeatsGapsAndTheFadeBackIn)
{
    struct Case { double repeats, intervalMs, lengthMs; std::vector<int> runs; };
    const std::vector<Case> cases = {
        { 4, 0, 10, { -2400, 1920 } },
        { 1, 100, 10, { -2400, 480 } },
        { 3, 20, 10, { -2400, 480, -960, 480, -960, 480 } },
        { 2, 0.5, 25, { -2400, 1200, -24, 1200 } },
    };

    for (const auto& c : cases)
    {
        Kernel k;
        k.set (P::stutter_repeats, c.repeats);
        k.set (P::stutter_repeat_interval_ms, c.intervalMs);
        k.set (P::stutter_length_ms, c.lengthMs);
        k.run (100);
        k.set (P::in_trig, 1.0);
        const auto runs = k.runsUntilIdle();
        SCOPED_TRACE (testing::Message() << c.repeats << " x " << c.intervalMs << " ms x " << c.lengthMs << " ms");
        EXPECT_EQ (runs, c.runs);

        // The last sounding sample already raised the level by one step; 2399 more reach 1.
        EXPECT_NEAR (k.state->output.continuousLevel, 1.0 / 2400.0, 1e-12);
        k.run (2398);
        EXPECT_LT (k.state->output.continuousLevel, 1.0);
        k.run (1);
        EXPECT_NEAR (k.state->output.continuousLevel, 1.0, 1e-9);
    }
}

// Mode 0, mix 0.5, 4 repeats: repeats 0 and 2 read the second source (-1), 1 and 3 the main
// history (+1).
TEST (StutterKernel, ModeZeroSpreadsTheSecondSourceOverTheRepeats)
{
    struct Case { double mix, repeats; std::string pattern; };
    const Case cases[] = { { 0.5, 4, "2121" }, { 0.25, 4, "2111" }, { 0.75, 4, "2122" }, { 0.0, 3, "111" }, { 1.0, 2, "22" } };

    for (const auto& c : cases)
    {
        Kernel k;
        k.left = k.right = [] (int64_t) { return 1.0; };
        k.second = [] (int64_t) { return -1.0; };
        k.set (P::second_source_enable, 1.0);
        k.set (P::stutter_source_mix, c.mix);
        k.set (P::stutter_repeats, c.repeats);
        k.set (P::stutter_length_ms, 10.0);
        k.set (P::stutter_repeat_interval_ms, 20.0);
        k.run (5000);
        k.set (P::in_trig, 1.0);

        std::string pattern;
        int sounding = 0;
        while (true)
        {
            const bool sounds = k.step();
            sounding = sounds ? sounding + 1 : 0;
            if (sounding == 240)   // the middle of a 10 ms repeat
                pattern += k.out1 < 0.0 ? '2' : '1';
            if (k.state->stutter.repeatActive == 0.0)
                break;
        }
        EXPECT_EQ (pattern, c.pattern) << "mix " << c.mix;
    }
}

// On a ramp input (one step per sample) the repeat's output is the history row it reads.
struct RampCase
{
    const char* name;
    double pitch;
    double reverse;
};

std::vector<double> soundingRamp (const RampCase& c, int64_t& triggerSample)
{
    Kernel k;
    k.left = k.right = [] (int64_t n) { return (double) n * 1e-4; };
    k.set (P::stutter_repeats, 1.0);
    k.set (P::stutter_length_ms, 10.0);   // 480 samples
    k.set (P::stutter_pitch_fixed, c.pitch);
    k.set (P::stutter_reverse_chance, c.reverse);
    k.set (P::window_meta_shaper, 4.0);    // the near-rectangular window
    k.run (60000);
    k.set (P::in_trig, 1.0);
    triggerSample = k.sample;

    std::vector<double> out;
    while (true)
    {
        if (k.step())
            out.push_back (k.out1 * 1e4);
        if (k.state->stutter.repeatActive == 0.0)
            break;
    }
    return out;
}

TEST (StutterKernel, PitchAndDirectionReadTheSegmentAtTheirOffsets)
{
    const double r = semitonesToRatio (12.0), h = semitonesToRatio (-12.0);
    const double length = 480.0;

    for (const RampCase& c : { RampCase { "forward", 0.0, 0.0 }, RampCase { "up an octave", 12.0, 0.0 },
                               RampCase { "down an octave", -12.0, 0.0 }, RampCase { "reverse", 0.0, 1.0 } })
    {
        int64_t trigger = 0;
        const auto out = soundingRamp (c, trigger);
        // The segment ends at the play head of the trigger sample, two rows behind the input.
        const double start = (double) trigger - 2.0 - length;
        const double rate = c.pitch > 0 ? r : c.pitch < 0 ? h : 1.0;

        std::vector<double> expected;
        for (double pos = rate; pos < length; pos += rate)
            expected.push_back (c.reverse > 0.5 ? start + length - pos : start + pos);
        expected.push_back (c.reverse > 0.5 ? start + length : start);   // last sample: the next repeat's position 0

        SCOPED_TRACE (c.name);
        ASSERT_EQ (out.size(), expected.size());
        // The window is 1 except where the position is within a row of either end.
        for (size_t i = 1; i + 2 < out.size(); ++i)
            ASSERT_NEAR (out[i], expected[i], 2e-3) << "sample " << i;

        if (c.pitch < 0)
        {
            // Twice as long, and never past the segment's end.
            EXPECT_EQ (out.size(), 960u);
            EXPECT_LE (out[out.size() - 2], start + length);
        }
        // Half as long: the octave factor 2^(12 x 0.083333333333333) sits a hair below 2, so the
        // 240th step stops just short of the end and one more sample sounds.
        if (c.pitch > 0)
            EXPECT_EQ (out.size(), 241u);
    }
}

TEST (StutterKernel, BendGlidesAlongTheReferenceCurve)
{
    struct Case { double delay, duration; };
    for (const Case c : { Case { 0.0, 1.0 }, Case { 0.5, 0.25 } })
    {
        Kernel k;
        k.set (P::stutter_repeats, 1.0);
        k.set (P::stutter_length_ms, 100.0);   // 4800 samples
        k.set (P::stutter_bend_target_st, 12.0);
        k.set (P::stutter_bend_delay_norm, c.delay);
        k.set (P::stutter_bend_duration_norm, c.duration);
        k.run (60000);   // the smoothers settle
        k.set (P::in_trig, 1.0);

        double bend = 1.0, pos = 0.0;
        int sounding = 0;
        while (true)
        {
            const double before = k.state->stutter.repeatPos;
            const bool sounds = k.step();
            if (k.state->stutter.repeatActive == 0.0)
                break;
            if (! sounds)
                continue;

            ++sounding;
            double t = (before / 4800.0 - c.delay) / std::max (c.duration, 0.001);
            t = t <= 0.0 ? 0.0 : std::min (1.0, t);
            const double target = std::pow (2.0, 12.0 * t * t * (3.0 - 2.0 * t) * 0.083333333333333);
            bend = (bend - target) * 0.995 + target;
            pos += bend;
            ASSERT_NEAR (k.state->stutter.repeatPos, pos, 1e-6 * pos) << "sounding sample " << sounding;
            if (c.delay == 0.5 && before < 2400.0)
                ASSERT_NEAR (bend, 1.0, 1e-12);
        }
        // The glide shortens the repeat below its 4800 samples.
        EXPECT_LT (sounding, 4800);
        EXPECT_GT (sounding, 2400);
    }
}

// The random choices at a stutter's start, replayed from a reseeded generator.
TEST (StutterKernel, StartDrawsReplayFromAReseededGenerator)
{
    for (uint64_t seed : { 11u, 12u, 13u })
    {
        Kernel k;
        k.set (P::stutter_pitch_random_range, 7.0);
        k.set (P::stutter_pitch_fixed, 1.0);
        k.set (P::stutter_reverse_chance, 0.5);
        k.set (P::stutter_filter_random, 0.5);
        k.run (100);

        k.state->noise = KernelNoiseStream (seed);
        k.set (P::in_trig, 1.0);
        k.step();

        KernelNoiseStream noise (seed);
        const double pitch = semitonesToRatio (noise.next() * 7.0 + 1.0);
        const double reverse = 0.5 > noise.nextUnipolar() ? 1.0 : 0.0;
        const double type = std::floor (5.0 * (noise.nextUnipolar()));
        const double cutoff = std::pow (noise.nextUnipolar(), 3.0) * 9800.0 + 200.0;

        EXPECT_DOUBLE_EQ (k.state->stutter.pitchRatio, pitch);
        EXPECT_EQ (k.state->stutter.repeatReverse, reverse);
        EXPECT_DOUBLE_EQ (k.state->stutter.repeatFilterType, 0.0 + (type - 0.0) * 0.5);
        EXPECT_DOUBLE_EQ (k.state->stutter.repeatCutoff, 6000.0 + (cutoff - 6000.0) * 0.5);
    }
}

// Non-finite lane values take the parameters' reset values (huge finite ones are used as they
// stand, and the processor holds its lanes to the panel's ranges).
TEST (StutterKernel, NonFiniteLaneValuesStillEndTheStutter)
{
    const char* lanes[] = { "pattern_length_ms", "pattern_interval_ms", "pattern_pitch_st", "pattern_vib_rate",
                            "pattern_vib_depth", "pattern_fm_rate", "pattern_fm_depth", "pattern_bend_target",
                            "pattern_bend_duration", "pattern_filt_cutoff", "pattern_filt_type", "pattern_distort" };
    const double values[] = { nan, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    for (const char* lane : lanes)
        for (double value : values)
        {
            Kernel k (22050.0);
            k.left = [] (int64_t n) { return std::sin (n * 0.01); };
            k.set (P::stutter_pattern_mode, 1.0);
            k.set (P::stutter_repeats, 4.0);
            k.writeLane ("pattern_length_ms", std::vector<double> (16, 20.0));
            k.writeLane ("pattern_interval_ms", std::vector<double> (16, 5.0));
            k.writeLane (lane, std::vector<double> (16, value));
            k.run (10);
            k.set (P::in_trig, 1.0);

            // 4 repeats of at most 3 s at the slowest rate (an octave down), 1 s apart.
            const auto runs = k.runsUntilIdle (4 * (6 + 1) * 22050 + 10000);
            EXPECT_EQ (k.state->stutter.repeatActive, 0.0) << lane << " = " << value;
            EXPECT_TRUE (std::isfinite (k.out1)) << lane << " = " << value;
        }
}

// One pattern-mode stutter of 4 repeats over a sine, with the given lanes on top of a plain
// pattern (20 ms repeats 5 ms apart); both outputs of every sample until the stutter is over.
std::vector<double> renderPatternStutter (const std::vector<std::pair<const char*, double>>& laneValues)
{
    Kernel k;
    k.left = [] (int64_t n) { return 0.8 * std::sin (n * 0.031); };
    k.right = [] (int64_t n) { return 0.8 * std::sin (n * 0.017); };
    k.set (P::stutter_pattern_mode, 1.0);
    k.set (P::stutter_repeats, 4.0);
    k.writeLane ("pattern_length_ms", std::vector<double> (16, 20.0));
    k.writeLane ("pattern_interval_ms", std::vector<double> (16, 5.0));
    k.writeLane ("pattern_filt_cutoff", std::vector<double> (16, 700.0));
    k.writeLane ("pattern_filt_reso", std::vector<double> (16, 0.7));
    for (const auto& [lane, value] : laneValues)
        k.writeLane (lane, std::vector<double> (16, value));
    k.run (3000);
    k.set (P::in_trig, 1.0);

    std::vector<double> rendered;
    for (int i = 0; i < 20000 && (i == 0 || k.state->stutter.repeatActive != 0.0); ++i)
    {
        k.step();
        rendered.push_back (k.out1);
        rendered.push_back (k.out2);
    }
    return rendered;
}

TEST (StutterKernel, LaneFilterTypeSevenLeavesTheRepeatUnfiltered)
{
    const auto unfiltered = renderPatternStutter ({ { "pattern_filt_type", 0.0 } });
    EXPECT_EQ (renderPatternStutter ({ { "pattern_filt_type", 7.0 } }), unfiltered);
    EXPECT_EQ (renderPatternStutter ({ { "pattern_filt_type", 7.9 } }), unfiltered);

    // The lane's filter does reach the repeats: every model changes them.
    for (double type : { 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 })
        EXPECT_NE (renderPatternStutter ({ { "pattern_filt_type", type } }), unfiltered) << type;
}

TEST (StutterKernel, LaneDistortionTypesOutsideOneToThreeUseTheTanhCurve)
{
    const auto tanhCurve = renderPatternStutter ({ { "pattern_distort", 0.8 }, { "pattern_dist_type", 0.0 } });
    EXPECT_NE (tanhCurve, renderPatternStutter ({ { "pattern_distort", 0.0 } }));

    for (double type : { 4.0, -1.0, 0.5, 17.0 })
        EXPECT_EQ (renderPatternStutter ({ { "pattern_distort", 0.8 }, { "pattern_dist_type", type } }), tanhCurve) << type;

    for (double type : { 1.0, 2.0, 3.0 })
        EXPECT_NE (renderPatternStutter ({ { "pattern_distort", 0.8 }, { "pattern_dist_type", type } }), tanhCurve) << type;
}

TEST (StutterKernel, LaneLengthZeroEndsEachRepeatOnItsFirstSoundingSample)
{
    Kernel k;
    k.set (P::stutter_pattern_mode, 1.0);
    k.set (P::stutter_repeats, 4.0);
    k.writeLane ("pattern_length_ms", std::vector<double> (16, 0.0));
    k.writeLane ("pattern_interval_ms", std::vector<double> (16, 1.0));   // 48 samples
    k.run (100);
    k.set (P::in_trig, 1.0);

    // The trigger sample opens the 50 ms gap; then each repeat sounds one sample and the
    // next waits its 48-sample interval.
    std::vector<int64_t> repeatStarts;
    double index = -1.0;
    int64_t samples = 0;
    for (; samples < 10000; ++samples)
    {
        k.step();
        if (k.state->stutter.repeatActive == 0.0)
            break;
        if (k.state->stutter.repeatIndex != index)
        {
            index = k.state->stutter.repeatIndex;
            repeatStarts.push_back (samples);
        }
        EXPECT_EQ (k.state->stutter.repeatLength, 0.0);
    }

    ASSERT_EQ (repeatStarts.size(), 4u);
    EXPECT_EQ (repeatStarts[0], 0);
    EXPECT_EQ (repeatStarts[1], 2400);
    EXPECT_EQ (repeatStarts[2], 2400 + 49);
    EXPECT_EQ (repeatStarts[3], 2400 + 2 * 49);
    EXPECT_EQ (samples, 2400 + 3 * 49);
}

// A NaN in a lane takes the reset value of the lane's parameter.
TEST (StutterKernel, NaNLanesRenderLikeTheParametersResetValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (renderPatternStutter ({ { "pattern_filt_type", nan }, { "pattern_dist_type", nan }, { "pattern_pitch_st", nan } }),
               renderPatternStutter ({ { "pattern_filt_type", 0.0 }, { "pattern_dist_type", 0.0 }, { "pattern_pitch_st", 0.0 } }));
    EXPECT_EQ (renderPatternStutter ({ { "pattern_length_ms", nan } }), renderPatternStutter ({ { "pattern_length_ms", 100.0 } }));
}

TEST (StutterKernel, SwitchingTheStutterOffLetsARunningStutterFinish)
{
    Kernel k;
    k.set (P::stutter_repeats, 2.0);
    k.set (P::stutter_length_ms, 10.0);
    k.set (P::stutter_repeat_interval_ms, 0.0);
    k.set (P::in_trig, 1.0);
    k.step();
    k.set (P::stutter_enable, 0.0);
    const auto runs = k.runsUntilIdle();
    EXPECT_EQ (runs, std::vector<int> ({ -2399, 960 }));

    // No new trigger is evaluated while the engine is off.
    k.set (P::in_trig, 0.0);
    k.step();
    k.set (P::in_trig, 1.0);
    k.run (100);
    EXPECT_EQ (k.state->stutter.repeatActive, 0.0);
}
}
