#pragma once
#include <cstdint>

struct EffectKernelState;
struct KernelDataBuffer;

// The pattern lanes a stutter reads in pattern mode, one value per repeat.
enum class KernelLane : int
{
    lengthMs,        // pattern_length_ms
    intervalMs,      // pattern_interval_ms
    source,          // pattern_source
    direction,       // pattern_direction
    distType,        // pattern_dist_type
    distort,         // pattern_distort
    wfBias,          // pattern_wf_bias
    filtType,        // pattern_filt_type
    filtCutoff,      // pattern_filt_cutoff
    filtReso,        // pattern_filt_reso
    filtVowelShape,  // pattern_filt_vowel_shape
    pitchSt,         // pattern_pitch_st
    pan,             // pattern_pan
    vibRate,         // pattern_vib_rate
    vibDepth,        // pattern_vib_depth
    bendTarget,      // pattern_bend_target
    bendDuration,    // pattern_bend_duration
    bendDelay,       // pattern_bend_delay
    fmRate,          // pattern_fm_rate
    fmDepth,         // pattern_fm_depth
    reverbSend,      // pattern_reverb_send
    count
};

inline constexpr int patternLaneCount = static_cast<int> (KernelLane::count);

// Lane values are used as they stand, in the units of the parameter each lane stands in for
// (a filter type of 7 leaves a repeat unfiltered, a length of 0 ends each repeat at once).
// Only a non-finite value is replaced: it takes that parameter's reset value.
struct PatternLaneSource
{
    const char* bufferName;
    const char* parameterName;
    double defaultValue;
};

PatternLaneSource patternLaneSource (KernelLane lane) noexcept;

// The lane buffers of one kernel and the channel they are read at.
struct PatternLaneReader
{
    const KernelDataBuffer* buffers[patternLaneCount] {};
    double channel = 0.0;   // pattern_channel, floored

    // The lane buffers of a kernel state and its pattern_channel.
    void bind (const EffectKernelState& state) noexcept;

    // Value of `lane` for repeat number `repeatIndex`: the frame is held to the lane's frames,
    // a channel outside the lane reads 0, and a non-finite value becomes the parameter's default.
    double read (KernelLane lane, double repeatIndex) const noexcept;
};
