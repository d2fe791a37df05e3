/*
 * Feedback comb for one channel. combSettings derives the delay, feedback and saturation from
 * cutoff and resonance. combFilter runs each sample through the caller's delay line and advances
 * the caller's phase. combFadeIn weights the result by repeat position.
 */
#include "dsp/effect/CombFilter.h"

#include "dsp/effect/EffectKernelConstants.h"
#include "dsp/runtime/KernelDelayLine.h"
#include "dsp/runtime/KernelMath.h"

#include <algorithm>
#include <cmath>

CombSettings combSettings (double cutoffHz, double resonance, double sampleRate)
{
    CombSettings s;
    // At 44100 Hz with a 441 Hz cutoff, the delay is 100 samples.
    s.baseDelay = safeDiv (sampleRate, cutoffHz);
    s.feedback = limitFinite (1.02 * resonance, 0.0, 0.998);
    s.saturation = safePow (resonance, 1.5);
    return s;
}

double combDelay (double baseDelay, double vowel, double phase, double sampleRate)
{
    // At 48 kHz with vowel 1, the delay swings by ±192 samples.
    const double modulation = std::sin (effectKernelTwoPi * phase) * (sampleRate * 0.001 * 4.0 * vowel);
    return std::max (1.0, fixNonFinite (modulation + baseDelay));
}

double combFilter (double x, KernelDelayLine& line, double baseDelay, double feedback, double vowel,
                   double saturation, double& phase, double sampleRate)
{
    // The phase advances even without line memory, so the modulation stays in step.
    phase = wrapRange (phase + fixNonFinite (safeDiv (0.9, sampleRate)), 0.0, 1.0);

    if (line.memory == nullptr)
        return x;

    const bool inputIsFinite = std::isfinite (x);
    if (! inputIsFinite)
        x = 0.0;

    // readCubic applies the 1-or-2 sample minimum and maxDelay.
    const double y = line.readCubic (combDelay (baseDelay, vowel, phase, sampleRate));
    double out = ((std::tanh (y) - y) * fixNonFinite (saturation) + y) * fixNonFinite (feedback);

    double written = x + out;
    if (! std::isfinite (written))
    {
        std::fill (line.memory, line.memory + line.size, 0.0);
        out = 0.0;
        written = 0.0;
    }

    line.write (written);
    return inputIsFinite ? out : 0.0;
}

double combFadeIn (double repeatPos, double ms)
{
    // With ms = 48 samples the fade spans 240 samples, so a repeatPos of 120 gives 0.5.
    return limitFinite (safeDiv (repeatPos, ms * 5.0), 0.0, 1.0);
}
