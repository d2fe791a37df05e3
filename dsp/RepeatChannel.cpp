/*
 * Shapes one channel of a repeat. Distortion comes first, then the filter selected by the integer
 * part of tone.filterType: 1 low, 2 high or 3 band of the state-variable filter, 4 formant, 5
 * analog, 6 comb. Any other type returns the distorted sample.
 */
#include "dsp/RepeatChannel.h"

#include "dsp/CombFilter.h"
#include "dsp/KernelMath.h"

#include <cmath>

double RepeatChannel::process (double x, const RepeatTone& tone, KernelDelayLine& combLine, double repeatPos, double ms,
                               double sampleRate) noexcept
{
    x = distortion.process (x, tone.distortionType, tone.distortionAmount, tone.wfBias);

    // Flooring lets fractional values select a filter, for example 2.7 selects high-pass.
    const double type = std::floor (tone.filterType);

    if (type == 1.0 || type == 2.0 || type == 3.0)
    {
        const auto out = stateVariableFilter (x, tone.cutoff, tone.resonance, sampleRate, svf);
        return type == 1.0 ? out.low : (type == 2.0 ? out.high : out.band);
    }

    if (type == 4.0)
        return formantFilter (x, normalisedCutoff (tone.cutoff), tone.resonance, tone.vowel, sampleRate, formant);

    if (type == 5.0)
        return analogFilter (x, normalisedCutoff (tone.cutoff), tone.vowel, tone.resonance, sampleRate, formant);

    if (type == 6.0)
    {
        const auto comb = combSettings (tone.cutoff, tone.resonance, sampleRate);
        const double out = combFilter (x, combLine, comb.baseDelay, comb.feedback, tone.vowel, comb.saturation,
                                       combPhase, sampleRate);
        // The comb filter has already been stepped by this point. A non-finite input still returns
        // silence.
        if (! std::isfinite (x))
            return 0.0;
        return x + (out - x) * combFadeIn (repeatPos, ms);
    }

    return x;
}

void applyRepeatPan (double pan, double& left, double& right) noexcept
{
    // Only the opposite side is attenuated. For example, pan 0.5 halves left, and pan -0.5 halves
    // right.
    left *= pan > 0.0 ? 1.0 - pan : 1.0;
    right *= pan < 0.0 ? 1.0 + pan : 1.0;
}
