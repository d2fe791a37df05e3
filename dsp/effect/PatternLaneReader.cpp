/*
 * Maps each pattern lane to its data buffer and to the number parameter that backs it, and reads
 * one lane value per repeat. bind caches the lane buffers' addresses and the pattern channel from
 * one state, and read then uses those cached values. read clamps the repeat index to the lane's
 * frames. Only a non-finite value falls back to the parameter's default. patternLaneSource returns
 * the names of a lane's pair together with the parameter's default.
 */
#include "dsp/effect/PatternLaneReader.h"

#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"

#include <cmath>

namespace
{
// Both indices select rows of effectKernelParamRows, so one table supplies the member pointer, the
// names and the default.
struct LaneSource
{
    EffectKernelParam::Index buffer;
    EffectKernelParam::Index parameter;   // whose reset value a non-finite lane value takes
};

// In KernelLane order. The source and direction lanes are switches like the second-source
// and reverse parameters.
constexpr LaneSource laneSources[patternLaneCount] = {
    { EffectKernelParam::pattern_length_ms, EffectKernelParam::stutter_length_ms },
    { EffectKernelParam::pattern_interval_ms, EffectKernelParam::stutter_repeat_interval_ms },
    { EffectKernelParam::pattern_source, EffectKernelParam::second_source_enable },
    { EffectKernelParam::pattern_direction, EffectKernelParam::reverse },
    { EffectKernelParam::pattern_dist_type, EffectKernelParam::distortion_type },
    { EffectKernelParam::pattern_distort, EffectKernelParam::stutter_distortion },
    { EffectKernelParam::pattern_wf_bias, EffectKernelParam::wf_bias },
    { EffectKernelParam::pattern_filt_type, EffectKernelParam::stutter_filter_type },
    { EffectKernelParam::pattern_filt_cutoff, EffectKernelParam::stutter_filter_cutoff_hz },
    { EffectKernelParam::pattern_filt_reso, EffectKernelParam::stutter_filter_resonance },
    { EffectKernelParam::pattern_filt_vowel_shape, EffectKernelParam::stutter_filter_vowel_shape },
    { EffectKernelParam::pattern_pitch_st, EffectKernelParam::stutter_pitch_fixed },
    { EffectKernelParam::pattern_pan, EffectKernelParam::stutter_pan },
    { EffectKernelParam::pattern_vib_rate, EffectKernelParam::stutter_vibrato_rate_hz },
    { EffectKernelParam::pattern_vib_depth, EffectKernelParam::stutter_vibrato_depth_st },
    { EffectKernelParam::pattern_bend_target, EffectKernelParam::stutter_bend_target_st },
    { EffectKernelParam::pattern_bend_duration, EffectKernelParam::stutter_bend_duration_norm },
    { EffectKernelParam::pattern_bend_delay, EffectKernelParam::stutter_bend_delay_norm },
    { EffectKernelParam::pattern_fm_rate, EffectKernelParam::stutter_fm_rate_hz },
    { EffectKernelParam::pattern_fm_depth, EffectKernelParam::stutter_fm_depth_st },
    { EffectKernelParam::pattern_reverb_send, EffectKernelParam::stutter_reverb_send },
};
}

PatternLaneSource patternLaneSource (KernelLane lane) noexcept
{
    // The lane value indexes laneSources directly, so it must lie below patternLaneCount.
    const auto& source = laneSources[static_cast<int> (lane)];
    return { effectKernelParamRows[source.buffer].name, effectKernelParamRows[source.parameter].name,
             effectKernelParamRows[source.parameter].defaultValue };
}

void PatternLaneReader::bind (const EffectKernelState& state) noexcept
{
    // These pointers refer into the given state object, so the reader may only read while that
    // object lives.
    for (int i = 0; i < patternLaneCount; ++i)
        buffers[i] = &(state.*(effectKernelParamRows[laneSources[i].buffer].buffer));

    // The channel is copied here, so a later change of pattern_channel reaches read only after
    // another bind.
    channel = state.pattern_channel;
}

double PatternLaneReader::read (KernelLane lane, double repeatIndex) const noexcept
{
    const auto& source = laneSources[static_cast<int> (lane)];
    const auto& parameter = effectKernelParamRows[source.parameter];
    const KernelDataBuffer* buffer = buffers[static_cast<int> (lane)];

    double value = 0.0;

    if (buffer != nullptr && buffer->frames > 0)
    {
        // Frames are held to the lane (a short lane repeats its last frame); the channel is not.
        const double lastFrame = (double) (buffer->frames - 1);
        // For example, with 4 frames a repeat index of 6.7 gives frame 3, and -1.2 gives frame 0.
        double frame = std::floor (repeatIndex);
        frame = frame >= 0.0 ? (frame <= lastFrame ? frame : lastFrame) : 0.0;

        // The channel is floored but not clamped, so a negative or too-large channel leaves value
        // at 0.
        const double c = std::floor (channel);
        if (c >= 0.0 && c < (double) buffer->channels)
            value = buffer->readFrame ((int32_t) frame, (int32_t) c);
    }

    // Only NaN or infinity takes the parameter's reset value. An empty or unbound lane, or an
    // out-of-range channel, returns 0.
    return std::isfinite (value) ? value : parameter.defaultValue;
}
