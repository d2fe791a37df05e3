#pragma once

#include "dsp/effect/CombFilter.h"
#include "dsp/effect/RepeatDistortion.h"
#include "dsp/effect/RepeatFilters.h"

struct KernelDelayLine;

// The tone of a sounding repeat on one sample, from the parameters or the pattern lanes.
struct RepeatTone
{
    double distortionType = 0.0;   // floored where used
    double distortionAmount = 0.0;
    double wfBias = 0.0;
    double filterType = 0.0;       // floored where used: 1 LP, 2 HP, 3 BP, 4 formant, 5 analog, 6 comb
    double cutoff = 20000.0;       // Hz
    double resonance = 0.5;
    double vowel = 0.5;
};

// What both channels of a repeat share on one sample, worked out once: the distortion's drive
// and the coefficients of the filter type in use.
struct RepeatToneShared
{
    DistortionDrive drive;
    double filterType = 0.0;   // floored
    SvfCoefficients svf;
    TwoStageTuning twoStage;
    CombSettings comb;
};

RepeatToneShared shareRepeatTone (const RepeatTone& tone, double sampleRate);

// Distortion and filter memories of one channel. The comb's delay line belongs to the kernel
// state; its heads advance every sample whether or not a repeat sounds.
struct RepeatChannel
{
    RepeatDistortion distortion;
    SvfState svf;
    TwoStageFilterState formant;   // shared by the formant and analog types
    double combPhase = 0.0;

    void reset() noexcept { *this = RepeatChannel(); }

    // Distortion, then the filter; `repeatPos` fades the comb in over 5 ms of each repeat.
    double process (double x, const RepeatTone& tone, KernelDelayLine& combLine, double repeatPos, double ms,
                    double sampleRate) noexcept;
    double process (double x, const RepeatTone& tone, const RepeatToneShared& shared, KernelDelayLine& combLine,
                    double repeatPos, double ms, double sampleRate) noexcept;
};

// Pan law: positive pan lowers the left side, negative pan the right; the other side stays.
void applyRepeatPan (double pan, double& left, double& right) noexcept;
