/*
 * These are headless stress tests of the effect kernel. Rig creates a kernel at a given sample
 * rate with 256-sample blocks, enables the stutter with a manual trigger, and feeds four channels
 * of seeded uniform noise. It asserts that every sample on all three outputs is finite and below
 * 100 in magnitude. The tests sweep sample rates, filter and distortion models, trigger sources
 * and redraw modes on a single rig per rate, so kernel state carries from one combination to the
 * next. Pattern lanes are first filled with extreme values, each passed through
 * laneValueWithinItsMeaning.
 */
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/PatternLaneReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using P = EffectKernelParam::Index;

// Runs the kernel over blocks of noise with a stutter triggered every `period` samples;
// every output sample must be finite and bounded.
struct Rig
{
    // Created in the constructor and freed in the destructor.
    EffectKernelState* state;
    double sampleRate;
    // The fixed seed makes the noise, and therefore any failure, reproducible.
    std::mt19937_64 rng { 42 };
    // Four input channels and three outputs, each one block long, matching the 256 passed to
    // create.
    std::vector<double> in[4], out[3];
    double peak = 0.0;
    int64_t processed = 0;

    explicit Rig (double rate) : state (EffectKernel::create (rate, 256)), sampleRate (rate)
    {
        for (auto& v : in) v.resize (256);
        for (auto& v : out) v.resize (256);
        // Stutter on, manual trigger, three 10 ms repeats spaced 5 ms apart.
        set (P::stutter_enable, 1.0);
        set (P::stutter_trigger_source, 1.0);
        set (P::stutter_length_ms, 10.0);
        set (P::stutter_repeats, 3.0);
        set (P::stutter_repeat_interval_ms, 5.0);
    }

    ~Rig() { EffectKernel::destroy (state); }

    void set (P index, double value) { EffectKernel::setParameter (state, index, value); }

    // Processes about `ms` milliseconds with one manual trigger at the start.
    void play (double ms)
    {
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        // The sample count is truncated and then processed in whole blocks, so up to 255 extra
        // samples may run. For example, 80 ms at 44.1 kHz is 3528 samples, which becomes 14
        // blocks, or 3584 samples.
        const int64_t total = (int64_t) (ms * sampleRate * 0.001);
        for (int64_t done = 0; done < total; done += 256)
        {
            // in_trig is high only in the first block. Since the previous play ended low, every
            // play produces one fresh rising edge.
            set (P::in_trig, done == 0 ? 1.0 : 0.0);
            for (int c = 0; c < 4; ++c)
                for (auto& x : in[c])
                    x = noise (rng);
            double* ins[4] = { in[0].data(), in[1].data(), in[2].data(), in[3].data() };
            double* outs[3] = { out[0].data(), out[1].data(), out[2].data() };
            // perform must report ok for every block, not just produce finite output.
            ASSERT_EQ (EffectKernel::perform (state, ins, 4, outs, 3, 256), ok);
            for (int c = 0; c < 3; ++c)
                for (double y : out[c])
                {
                    ASSERT_TRUE (std::isfinite (y));
                    // 100 is a loose ceiling meant to catch blow-ups, not a level check.
                    ASSERT_LT (std::fabs (y), 100.0);
                    peak = std::max (peak, std::fabs (y));
                }
            processed += 256;
        }
    }
};

// Type lanes are used as they stand (an unknown type plays unfiltered or with the tanh curve);
// every other lane is held to its parameter's range, or to 0 from below for lengths and rates.
double laneValueWithinItsMeaning (const char* bufferName, double value)
{
    // Finds the lane whose buffer name matches; the lane index then selects the clamping rule.
    for (int i = 0; i < patternLaneCount; ++i)
    {
        const auto source = patternLaneSource ((KernelLane) i);
        if (std::strcmp (source.bufferName, bufferName) != 0)
            continue;
        if (i == (int) KernelLane::filtType || i == (int) KernelLane::distType)
            return value;
        // Looks up the parameter row named by the lane's source, skipping rows without a name.
        for (const auto& row : effectKernelParamRows)
            if (row.name != nullptr && std::strcmp (row.name, source.parameterName) == 0)
            {
                // Length, vibrato-rate and FM-rate lanes may reach 0 even when the parameter's
                // minimum is higher. For example, −1e9 in pattern_length_ms becomes 0 if the
                // minimum is positive, while 1e9 becomes the parameter's maximum.
                const bool zeroAllowed = i == (int) KernelLane::lengthMs || i == (int) KernelLane::vibRate
                                      || i == (int) KernelLane::fmRate;
                const double low = zeroAllowed ? std::min (0.0, row.minValue) : row.minValue;
                return std::clamp (value, low, row.maxValue);
            }
    }
    // Names that match no lane, or no parameter row, are returned unchanged.
    return value;
}

const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

TEST (StutterHeadless, EveryFilterAndDistortionStaysFiniteAndBoundedAtEveryRate)
{
    for (double rate : rates)
    {
        Rig rig (rate);
        // Full distortion and resonance push the filters and shapers hardest.
        rig.set (P::stutter_distortion, 1.0);
        rig.set (P::stutter_filter_resonance, 1.0);
        // 7 filters × 4 distortions × 2 cutoffs gives 56 combinations per rate, each played for 80
        // ms.
        for (int filter = 0; filter <= 6; ++filter)
            for (int distortion = 0; distortion <= 3; ++distortion)
                for (double cutoff : { 20.0, 20000.0 })
                {
                    rig.set (P::stutter_filter_type, filter);
                    rig.set (P::distortion_type, distortion);
                    rig.set (P::stutter_filter_cutoff_hz, cutoff);
                    // Vowel shape and bias step through 0, 1/3, 2/3 and 1 along with the
                    // distortion index.
                    rig.set (P::stutter_filter_vowel_shape, distortion / 3.0);
                    rig.set (P::wf_bias, distortion / 3.0);
                    SCOPED_TRACE (testing::Message() << "rate " << rate << " filter " << filter << " distortion " << distortion
                                                     << " cutoff " << cutoff);
                    rig.play (80.0);
                    // An ASSERT failure inside play only returns from play, so the test stops here
                    // at the first fatal failure.
                    if (HasFatalFailure())
                        return;
                }
    }
}

TEST (StutterHeadless, EveryTriggerRedrawAndModulationModeStaysFiniteAndBoundedAtEveryRate)
{
    for (double rate : rates)
    {
        Rig rig (rate);
        // Every modulation source is driven hard, including FM at 48 semitones and 5 kHz, so the
        // lanes below combine with extreme parameters.
        rig.set (P::second_source_enable, 1.0);
        rig.set (P::stutter_source_mix, 0.5);
        rig.set (P::stutter_filter_random, 1.0);
        rig.set (P::stutter_pitch_random_range, 12.0);
        rig.set (P::stutter_vibrato_depth_st, 12.0);
        rig.set (P::stutter_vibrato_rate_hz, 20.0);
        rig.set (P::stutter_fm_depth_st, 48.0);
        rig.set (P::stutter_fm_rate_hz, 5000.0);
        rig.set (P::stutter_bend_target_st, -24.0);
        rig.set (P::stutter_distortion, 0.8);
        rig.set (P::stutter_reverse_chance, 0.5);
        rig.set (P::jump_enable, 1.0);
        rig.set (P::jump_density, 20.0);
        rig.set (P::tape_enable, 1.0);
        rig.set (P::tape_lfo_on, 1.0);

        // Lanes across their parameters' ranges, with the values lanes may hold beyond them:
        // type numbers outside the models, a length of 0 and rates at 0 Hz.
        const char* names[] = { "pattern_length_ms", "pattern_interval_ms", "pattern_pitch_st", "pattern_filt_type",
                                "pattern_filt_cutoff", "pattern_filt_reso", "pattern_dist_type", "pattern_distort",
                                "pattern_fm_rate", "pattern_fm_depth", "pattern_vib_rate", "pattern_vib_depth",
                                "pattern_bend_target", "pattern_pan", "pattern_source", "pattern_direction" };
        // A running counter cycles these eight values over every frame of every lane, so
        // neighbouring frames and lanes receive different values.
        const double values[] = { 0.0, 1.0, -1e9, 1e9, 7.0, 3.5, -2.0, 20000.0 };
        int v = 0;
        for (const char* name : names)
        {
            double* samples = nullptr;
            int32_t frames = 0;
            // Returns the lane's sample pointer and frame count through the reference arguments.
            EffectKernel::getDataBuffer (rig.state, name, samples, frames);
            ASSERT_NE (samples, nullptr);
            for (int32_t i = 0; i < frames; ++i)
                samples[i] = laneValueWithinItsMeaning (name, values[(v++) % 8]);
        }

        int combination = 0;
        // 2 × 3 × 2 × 3 gives 36 combinations per rate.
        for (double pattern : { 0.0, 1.0 })
            for (double rerand : { 0.0, 1.0, 2.0 })
                for (double capture : { 0.0, 1.0 })
                    for (double shaper : { 0.0, 4.5, 8.0 })
                    {
                        // The trigger source cycles manual, synced, free independently of the
                        // nested loop values, giving each source 12 of the 36 combinations.
                        const int trigger = combination++ % 3;   // manual, synced, free
                        rig.set (P::stutter_trigger_source, trigger == 0 ? 1.0 : 0.0);
                        rig.set (P::stutter_sync_mode, trigger == 1 ? 1.0 : 0.0);
                        rig.set (P::stutter_density_per_min, 60.0);
                        rig.set (P::stutter_rhythm_division, 19.0);
                        rig.set (P::stutter_pattern_mode, pattern);
                        rig.set (P::stutter_rerand_on_repeat, rerand);
                        rig.set (P::stutter_capture_mode, capture);
                        rig.set (P::window_meta_shaper, shaper);
                        // The shaper values 0, 4.5 and 8 map to jump targets of −0.5, 0.0625 and
                        // 0.5.
                        rig.set (P::stutter_jump_target, shaper / 8.0 - 0.5);
                        // The loop values are reused for further mode parameters, so those modes
                        // change along with the outer sweep.
                        rig.set (P::pitch_rand_mode, rerand);
                        rig.set (P::tape_mode, capture);
                        rig.set (P::reverse, pattern);
                        SCOPED_TRACE (testing::Message() << "rate " << rate << " pattern " << pattern << " rerand " << rerand
                                                         << " capture " << capture << " shaper " << shaper);
                        rig.play (60.0);
                        if (HasFatalFailure())
                            return;
                    }
    }
}
}
