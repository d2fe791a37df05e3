/*
 * Runs one channel of a sounding repeat through its distortion and then its filter, and pans the
 * channel pair. shareRepeatTone works out the drive and the filter coefficients once per sample
 * from a RepeatTone. The left and right RepeatChannel objects then each call process with the same
 * RepeatToneShared while keeping their own memories. The comb's delay line is passed in by the
 * caller.
 */
#include "dsp/effect/RepeatChannel.h"

#include "dsp/effect/CombFilter.h"
#include "dsp/runtime/KernelMath.h"

#include <cmath>

RepeatToneShared shareRepeatTone (const RepeatTone& tone, double sampleRate)
{
    RepeatToneShared shared;
    // Below this threshold the drive keeps its default amount of 0, which makes the distortion
    // stage pass the sample through.
    if (tone.distortionAmount > 0.001)
        shared.drive = distortionDrive (tone.distortionType, tone.distortionAmount);

    const double type = std::floor (tone.filterType);
    shared.filterType = type;

    // Only the coefficients of the floored type are filled. For any other type (0, 7 or NaN) the
    // filter fields keep their defaults and process returns the distorted sample.
    if (type == 1.0 || type == 2.0 || type == 3.0)
        shared.svf = svfCoefficients (tone.cutoff, tone.resonance, sampleRate);
    else if (type == 4.0)
        shared.twoStage = twoStageTuning (formantCoefficients (normalisedCutoff (tone.cutoff), tone.resonance, tone.vowel,
                                                               sampleRate),
                                          sampleRate);
    else if (type == 5.0)
        shared.twoStage = twoStageTuning (analogCoefficients (normalisedCutoff (tone.cutoff), tone.vowel, tone.resonance,
                                                              sampleRate),
                                          sampleRate);
    else if (type == 6.0)
        shared.comb = combSettings (tone.cutoff, tone.resonance, sampleRate);

    return shared;
}

// This form rebuilds the shared terms on every call; the other overload lets both channels reuse
// one RepeatToneShared.
double RepeatChannel::process (double x, const RepeatTone& tone, KernelDelayLine& combLine, double repeatPos, double ms,
                               double sampleRate) noexcept
{
    return process (x, tone, shareRepeatTone (tone, sampleRate), combLine, repeatPos, ms, sampleRate);
}

double RepeatChannel::process (double x, const RepeatTone& tone, const RepeatToneShared& shared, KernelDelayLine& combLine,
                               double repeatPos, double ms, double sampleRate) noexcept
{
    x = distortion.process (x, shared.drive, tone.wfBias);

    const double type = shared.filterType;

    if (type == 1.0 || type == 2.0 || type == 3.0)
    {
        const auto out = stateVariableFilter (x, shared.svf, svf);
        return type == 1.0 ? out.low : (type == 2.0 ? out.high : out.band);
    }

    if (type == 4.0 || type == 5.0)
        return twoStageFilter (x, shared.twoStage, formant);

    if (type == 6.0)
    {
        const double out = combFilter (x, combLine, shared.comb.baseDelay, shared.comb.feedback, tone.vowel,
                                       shared.comb.saturation, combPhase, sampleRate);
        // A non-finite input yields 0 here, after the comb has already taken its step with it.
        if (! std::isfinite (x))
            return 0.0;
        // Crossfades from the distorted input to the comb output by the weight combFadeIn gives at
        // this point of the repeat.
        return x + (out - x) * combFadeIn (repeatPos, ms);
    }

    return x;
}

// Example: pan 0.3 scales left by 0.7 and leaves right alone; pan -0.4 scales right by 0.6. Centre
// keeps both sides at full level, and neither side is ever boosted.
void applyRepeatPan (double pan, double& left, double& right) noexcept
{
    left *= pan > 0.0 ? 1.0 - pan : 1.0;
    right *= pan < 0.0 ? 1.0 + pan : 1.0;
}
