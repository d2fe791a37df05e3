#pragma once
#include "EffectKernelState.h"
#include "FrameSmoothers.h"

// The lane buffer that feeds each smoothed lane, in SmoothedLane order.
inline KernelDataBuffer EffectKernelState::* const smoothedLaneBuffers[smoothedLaneCount] = {
    &EffectKernelState::pattern_pitch_st,
    &EffectKernelState::pattern_distort,
    &EffectKernelState::pattern_pan,
    &EffectKernelState::pattern_vib_rate,
    &EffectKernelState::pattern_vib_depth,
    &EffectKernelState::pattern_bend_target,
    &EffectKernelState::pattern_bend_duration,
    &EffectKernelState::pattern_bend_delay,
    &EffectKernelState::pattern_fm_rate,
    &EffectKernelState::pattern_fm_depth,
    &EffectKernelState::pattern_filt_cutoff,
    &EffectKernelState::pattern_filt_vowel_shape,
    &EffectKernelState::pattern_filt_reso,
    &EffectKernelState::pattern_reverb_send,
    &EffectKernelState::pattern_wf_bias,
};
