/*
 * Computes the coefficients and the per-sample steps of the repeat filters. One is a
 * state-variable filter with low, high, band and notch outputs. The other is two resonant stages
 * in series, whose centre frequencies come from a formant model or an analog vowel model.
 * Coefficient functions are pure and the tuning structs carry the tangents, so a caller can
 * compute them once per sample and run each channel's step against its own state. Both filter
 * steps clear their state and return zero when the input or a result is non-finite.
 */
#include "dsp/effect/RepeatFilters.h"

#include "dsp/effect/EffectKernelConstants.h"
#include "dsp/runtime/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace
{
double tangentOf (double frequency, double sampleRate)
{
    // Without a positive sample rate g is 0, so the filter states never move.
    return sampleRate > 0.0 ? std::tan (effectKernelPi * frequency / sampleRate) : std::tan (0.0);
}

double resonatorFrequency (double f, double sampleRate)
{
    f = fixNonFinite (f);
    // Centre frequencies are held between 50 Hz and 0.45 of the sample rate: 30 Hz becomes 50 Hz,
    // and 25 kHz at a 48 kHz rate becomes 21.6 kHz.
    return f <= 50.0 ? 50.0 : std::min (0.45 * sampleRate, f);
}

bool allFinite (const TwoStageFilterState& s)
{
    return std::isfinite (s.band1) && std::isfinite (s.low1) && std::isfinite (s.band2) && std::isfinite (s.low2);
}

// One resonant stage: returns low + (band - low) * mix and moves the two states.
double resonatorStage (double x, double g, double k, double mix, double& band, double& low)
{
    // Uses the same steps as stateVariableFilter but weights the band feedback by k + g. A mix of
    // 0 returns the low-pass and a mix of 1 the band-pass.
    const double denominator = k * g + 1.0 + g * g;
    const double hp = denominator != 0.0 ? (x - (k + g) * band - low) / denominator : 0.0;
    const double bp = g * hp + band;
    const double lp = g * bp + low;
    band = bp;
    low = lp;
    return lp + (bp - lp) * mix;
}
}

SvfCoefficients svfCoefficients (double cutoffHz, double resonance, double sampleRate)
{
    const double nyquistGuard = sampleRate > 0.0 ? 0.49 * sampleRate : 0.0;
    const double f = limitFinite (cutoffHz, 0.0, nyquistGuard);
    const double r = limitFinite (resonance, 0.0, 0.99);

    SvfCoefficients c;
    c.g = tangentOf (f, sampleRate);
    // Resonance 0 gives k = 2 and 0.5 gives k = 1. The 0.99 limit keeps k at 0.02 or more.
    c.k = std::max (0.01, 2.0 * (1.0 - r));
    return c;
}

SvfOutputs stateVariableFilter (double x, double cutoffHz, double resonance, double sampleRate, SvfState& state)
{
    if (! std::isfinite (x))
    {
        state = {};
        return {};
    }

    return stateVariableFilter (x, svfCoefficients (cutoffHz, resonance, sampleRate), state);
}

SvfOutputs stateVariableFilter (double x, const SvfCoefficients& c, SvfState& state)
{
    if (! std::isfinite (x))
    {
        state = {};
        return {};
    }

    // Example: 1 kHz at 48 kHz gives g of about 0.0655, and with k = 1 the denominator is about
    // 1.070.
    const double denominator = c.k * c.g + 1.0 + c.g * c.g;
    const double hp = denominator != 0.0 ? (x - state.s2 - c.k * state.s1) / denominator : 0.0;
    const double bp = c.g * hp + state.s1;
    const double lp = c.g * bp + state.s2;

    if (! std::isfinite (hp) || ! std::isfinite (bp) || ! std::isfinite (lp))
    {
        state = {};
        return {};
    }

    state.s1 = bp;
    state.s2 = lp;
    return { lp, hp, bp, lp + hp };
}

double normalisedCutoff (double cutoffHz)
{
    static const double logLow = std::log (20.0);
    static const double logSpan = std::log (20000.0) - std::log (20.0);
    // Example: 2 kHz maps to ln 100 / ln 1000 = 2/3.
    return limitFinite ((std::log (cutoffHz) - logLow) / logSpan, 0.0, 1.0);
}

TwoStageCoefficients formantCoefficients (double cn, double resonance, double vowel, double sampleRate)
{
    const double cc = limitFinite (cn, 0.0, 1.0);
    const double rr = limitFinite (resonance, 0.0, 1.0);

    const double fa1 = 280.0 + 40.0 * cc;
    const double fa2 = 2350.0 - 1450.0 * cc;
    const double fb1 = 700.0 - 100.0 * cc;
    const double fb2 = 1750.0 - 800.0 * cc;
    // cn moves each formant set along its range, and resonance crossfades from set a to set b. At
    // cn 0 and resonance 0 the formants are 280 Hz and 2350 Hz.
    const double formant1 = fa1 + (fb1 - fa1) * rr;
    const double formant2 = fa2 + (fb2 - fa2) * rr;

    const double damping = 0.75 + 0.24 * rr;

    const double vv = limitFinite (vowel, 0.0, 1.0);
    // The vowel scales the first formant by scale1 / scale2 and the second by their product. At
    // vowel 0.5 these are 1.1 and 1.0, so 280 Hz and 2350 Hz become 308 Hz and 2585 Hz.
    const double scale1 = 0.6 + (1.6 - 0.6) * vv;
    const double scale2 = 0.8 + (1.2 - 0.8) * vv;

    TwoStageCoefficients c;
    c.k = 2.0 * (1.0 - damping);
    // The mix squares the resonance before it is limited and only then holds the result to [0, 1].
    c.mix = limitFinite (0.8 * safePow (resonance, 2.0), 0.0, 1.0);
    c.f1 = resonatorFrequency (safeDiv (scale1 * formant1, scale2), sampleRate);
    c.f2 = resonatorFrequency (scale1 * formant2 * scale2, sampleRate);
    return c;
}

// Takes vowel before resonance, the reverse order of formantCoefficients.
TwoStageCoefficients analogCoefficients (double cn, double vowel, double resonance, double sampleRate)
{
    const double o = limitFinite (safePow (vowel, 1.5), 0.0, 1.0);
    const double formant1 = 800.0 + 150.0 * o;
    const double formant2 = 1770.0 + 3130.0 * o;

    const double rr = limitFinite (resonance, 0.0, 1.0);
    const double damping = 0.75 + 0.24 * rr;
    // cn scales both formants by 0.6 to 1.8. At vowel 0 and cn 0.5 they are 960 Hz and 2124 Hz.
    const double scale = 0.6 + (1.8 - 0.6) * limitFinite (cn, 0.0, 1.0);

    TwoStageCoefficients c;
    c.k = 2.0 * (1.0 - damping);
    c.mix = 0.75 * rr;
    c.f1 = resonatorFrequency (scale * formant1, sampleRate);
    c.f2 = resonatorFrequency (scale * formant2, sampleRate);
    return c;
}

TwoStageTuning twoStageTuning (const TwoStageCoefficients& c, double sampleRate)
{
    TwoStageTuning t;
    t.c = c;
    t.g1 = tangentOf (c.f1, sampleRate);
    t.g2 = tangentOf (c.f2, sampleRate);
    return t;
}

double twoStageFilter (double x, const TwoStageCoefficients& c, double sampleRate, TwoStageFilterState& state)
{
    return twoStageFilter (x, twoStageTuning (c, sampleRate), state);
}

double twoStageFilter (double x, const TwoStageTuning& tuning, TwoStageFilterState& state)
{
    if (! std::isfinite (x))
    {
        state = {};
        return 0.0;
    }

    const TwoStageCoefficients& c = tuning.c;
    // The tanh bounds what the resonators' feedback receives.
    const double xin = std::tanh (1.5 * x);
    const double y1 = resonatorStage (xin, tuning.g1, c.k, c.mix, state.band1, state.low1);
    const double y2 = resonatorStage (y1, tuning.g2, c.k, c.mix, state.band2, state.low2);

    if (! std::isfinite (y2) || ! allFinite (state))
    {
        state = {};
        return 0.0;
    }

    return 2.0 * y2;
}

double formantFilter (double x, double cn, double resonance, double vowel, double sampleRate, TwoStageFilterState& state)
{
    return twoStageFilter (x, formantCoefficients (cn, resonance, vowel, sampleRate), sampleRate, state);
}

double analogFilter (double x, double cn, double vowel, double resonance, double sampleRate, TwoStageFilterState& state)
{
    return twoStageFilter (x, analogCoefficients (cn, vowel, resonance, sampleRate), sampleRate, state);
}
