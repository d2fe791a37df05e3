#pragma once
// The fixed scenarios the benchmarks measure (and the golden render and soak tests reuse):
// (a) every parameter at its default, (b) everything working at once. Plain C++, so the kernel
// benchmarks build without the framework.
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VexaScenario
{
    struct NamedValue
    {
        const char* name;   // effect-kernel parameter name (also the plug-in id, see pluginId)
        double value;
    };

    // Case (b): the stutter fires continuously (manual trigger pressed again as soon as a stutter
    // can start) with pitch, bend, vibrato, FM, reverse, distortion and the comb filter, pattern
    // mode with every lane set, jumps, dropouts and the tape ramping up and down.
    inline constexpr NamedValue everythingAtOnce[] = {
        { "stutter_enable", 1.0 },
        { "stutter_trigger_source", 1.0 },
        { "stutter_pattern_mode", 1.0 },
        { "stutter_repeats", 16.0 },
        { "stutter_repeat_interval_ms", 0.0 },
        { "stutter_length_ms", 120.0 },
        { "stutter_pitch_fixed", 5.0 },
        { "stutter_pitch_random_range", 7.0 },
        { "stutter_bend_target_st", 12.0 },
        { "stutter_bend_duration_norm", 0.6 },
        { "stutter_bend_delay_norm", 0.2 },
        { "stutter_vibrato_depth_st", 1.5 },
        { "stutter_vibrato_rate_hz", 7.0 },
        { "stutter_fm_depth_st", 6.0 },
        { "stutter_fm_rate_hz", 220.0 },
        { "stutter_reverse_chance", 0.5 },
        { "reverse", 1.0 },
        { "stutter_distortion", 0.7 },
        { "distortion_type", 2.0 },
        { "wf_bias", 0.3 },
        { "stutter_filter_type", 6.0 },
        { "stutter_filter_cutoff_hz", 900.0 },
        { "stutter_filter_resonance", 0.8 },
        { "stutter_filter_vowel_shape", 0.6 },
        { "stutter_filter_random", 0.5 },
        { "stutter_pan", 0.3 },
        { "stutter_rerand_on_repeat", 2.0 },
        { "second_source_enable", 1.0 },
        { "stutter_source_mix", 0.5 },
        { "jump_enable", 1.0 },
        { "jump_density", 8.0 },
        { "jump_range", 0.7 },
        { "jump_duration_ms", 40.0 },
        { "dropout_enable", 1.0 },
        { "dropout_density", 4.0 },
        { "dropout_depth", 0.8 },
        { "tape_enable", 1.0 },
        { "tape_lfo_on", 1.0 },
        { "tape_lfo_rate_mode", 1.0 },
        { "ramp_up_ms", 400.0 },
        { "ramp_down_ms", 400.0 },
        { "dry_wet", 0.8 },
        { "decay_time_s", 8.0 },
        { "size_factor", 2.0 },
        { "damping", 0.3 },
    };

    // The plug-in id of a kernel parameter name (they differ only for the wave-fold bias).
    inline const char* pluginId (const char* kernelName) noexcept
    {
        const char* a = kernelName;
        const char* b = "wf_bias";
        while (*a != 0 && *a == *b) { ++a; ++b; }
        return (*a == 0 && *b == 0) ? "dist_bias" : kernelName;
    }

    // Row 0 of every lane that feeds the kernel: 16 steps in the lane's own units.
    struct LaneSetting
    {
        const char* laneId;
        const char* kernelBuffer;
        std::array<float, 16> steps;
    };

    inline const std::array<LaneSetting, 21> everythingLanes { {
        { "size",      "pattern_length_ms",        { 80, 120, 60, 150, 90, 110, 70, 160, 100, 130, 65, 140, 85, 115, 75, 170 } },
        { "interval",  "pattern_interval_ms",      { 0, 0, 5, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 0, 10, 0 } },
        { "pitch",     "pattern_pitch_st",         { -7, 0, 5, 12, -12, 3, 7, -5, 2, -3, 9, -9, 4, -2, 11, 0 } },
        { "bend",      "pattern_bend_target",      { 12, -12, 7, 0, -5, 5, 24, -24, 3, -3, 9, -9, 0, 12, -7, 7 } },
        { "duration",  "pattern_bend_duration",    { 0.3f, 0.5f, 0.8f, 0.4f, 0.6f, 0.7f, 0.2f, 0.9f, 0.5f, 0.3f, 0.6f, 0.4f, 0.8f, 0.5f, 0.7f, 0.2f } },
        { "start",     "pattern_bend_delay",       { 0.1f, 0.2f, 0.5f, 0.3f, 0.0f, 0.4f, 0.2f, 0.1f, 0.3f, 0.5f, 0.2f, 0.4f, 0.1f, 0.3f, 0.0f, 0.2f } },
        { "v_rate",    "pattern_vib_rate",         { 4, 6, 9, 5, 7, 8, 3, 10, 6, 4, 7, 5, 9, 6, 8, 5 } },
        { "v_depth",   "pattern_vib_depth",        { 0.5f, 1, 2, 0.8f, 1.5f, 0.3f, 2.5f, 1, 0.7f, 1.2f, 2, 0.4f, 1.8f, 0.9f, 1.4f, 0.6f } },
        { "source",    "pattern_source",           { 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 } },
        { "direction", "pattern_direction",        { 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1 } },
        { "pan",       "pattern_pan",              { -0.8f, 0.8f, -0.4f, 0.4f, 0, -0.6f, 0.6f, -0.2f, 0.2f, -1, 1, 0, -0.5f, 0.5f, -0.3f, 0.3f } },
        { "dist_type", "pattern_dist_type",        { 0, 1, 2, 3, 2, 1, 0, 3, 2, 2, 1, 0, 3, 2, 1, 0 } },
        { "dist_mix",  "pattern_distort",          { 0.3f, 0.6f, 0.9f, 0.5f, 0.7f, 0.4f, 0.8f, 0.6f, 0.3f, 0.9f, 0.5f, 0.7f, 0.4f, 0.8f, 0.6f, 0.5f } },
        { "bias",      "pattern_wf_bias",          { 0.1f, 0.3f, 0.6f, 0.2f, 0.5f, 0.4f, 0.1f, 0.6f, 0.3f, 0.2f, 0.5f, 0.4f, 0.6f, 0.1f, 0.3f, 0.2f } },
        { "filter",    "pattern_filt_type",        { 6, 1, 6, 2, 6, 3, 6, 4, 6, 5, 6, 1, 6, 2, 6, 3 } },
        { "cutoff",    "pattern_filt_cutoff",      { 300, 2000, 800, 5000, 450, 8000, 1200, 3000, 600, 1500, 700, 4000, 900, 2500, 350, 6000 } },
        { "q",         "pattern_filt_reso",        { 0.3f, 0.6f, 0.9f, 0.5f, 0.8f, 0.4f, 0.7f, 0.6f, 0.9f, 0.3f, 0.5f, 0.8f, 0.4f, 0.7f, 0.6f, 0.5f } },
        { "vowel",     "pattern_filt_vowel_shape", { 0, 0.2f, 0.5f, 0.8f, 1, 0.3f, 0.6f, 0.9f, 0.1f, 0.4f, 0.7f, 0.2f, 0.5f, 0.8f, 0.3f, 0.6f } },
        { "fm",        "pattern_fm_rate",          { 50, 220, 800, 110, 440, 60, 330, 700, 90, 150, 500, 75, 260, 600, 180, 400 } },
        { "depth",     "pattern_fm_depth",         { 2, 6, 12, 4, 8, 3, 10, 5, 7, 2, 9, 6, 11, 4, 8, 3 } },
        { "reverb",    "pattern_reverb_send",      { 0.2f, 0.5f, 0.8f, 0.4f, 0.6f, 0.3f, 0.7f, 0.5f, 0.2f, 0.8f, 0.4f, 0.6f, 0.3f, 0.7f, 0.5f, 0.4f } },
    } };

    // What the scenario changes while it plays, as a function of the samples played so far (so
    // it is the same for every block size): the manual trigger is pressed every other 2048
    // samples, and the tape alternates between ramping down and up every second.
    inline double manualTrigger (int64_t samplesPlayed) noexcept
    {
        return ((samplesPlayed / 2048) & 1) == 0 ? 1.0 : 0.0;
    }

    inline double tapeMode (int64_t samplesPlayed, double sampleRate) noexcept
    {
        return (static_cast<int64_t> (static_cast<double> (samplesPlayed) / sampleRate) & 1) == 0 ? 0.0 : 1.0;
    }

    // The effect kernel's index of a parameter name, or -1 if it has none.
    inline int effectIndex (const char* name) noexcept
    {
        for (int i = 0; i < EffectKernelParam::count; ++i)
            if (std::strcmp (effectKernelParamRows[i].name, name) == 0)
                return i;
        return -1;
    }

    // Sets what case (b) moves while it plays, before the block that starts after samplesPlayed.
    inline void advanceEverythingScenario (EffectKernelState* kernel, int64_t samplesPlayed, double rate)
    {
        EffectKernel::setParameter (kernel, EffectKernelParam::in_trig, manualTrigger (samplesPlayed));
        EffectKernel::setParameter (kernel, EffectKernelParam::tape_mode, tapeMode (samplesPlayed, rate));
    }

    // One second (at 48 kHz) of a fixed test signal looped: two tones and a little noise.
    inline std::vector<double> makeInputLoop (int channel)
    {
        constexpr int length = 48000;
        constexpr double twoPi = 6.283185307179586;
        std::vector<double> loop ((size_t) length);
        uint32_t seed = 12345u + 977u * (uint32_t) channel;

        for (int i = 0; i < length; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double) (seed >> 8) / 16777216.0 * 2.0 - 1.0;
            loop[(size_t) i] = 0.4 * std::sin (twoPi * 220.0 * i / length + channel)
                             + 0.2 * std::sin (twoPi * 331.0 * i / length)
                             + 0.05 * noise;
        }

        return loop;
    }

    // Writes the scenario's lanes straight into an effect kernel's lane buffers.
    inline void writeEverythingLanes (EffectKernelState* kernel)
    {
        for (const auto& lane : everythingLanes)
        {
            double* samples = nullptr;
            int32_t frames = 0;
            EffectKernel::getDataBuffer (kernel, lane.kernelBuffer, samples, frames);
            for (int32_t i = 0; samples != nullptr && i < frames && i < 16; ++i)
                samples[i] = lane.steps[(size_t) i];
        }
    }
}
