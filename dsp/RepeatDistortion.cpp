/*
 * Four per-sample distortion curves and a dispatcher that picks one by the floored type. The
 * wave-fold and bit-crush curves keep per-channel memory in the RepeatDistortion struct, and reset
 * clears it. A non-finite input sample clears that memory and yields 0.
 */
#include "dsp/RepeatDistortion.h"

#include "dsp/EffectKernelConstants.h"
#include "dsp/KernelMath.h"

#include <cmath>

namespace
{
double squared (double a) { return safePow (a, 2.0); }
}

double tanhSaturate (double x, double amount)
{
    // The drive rises with amount squared and the ceiling rises linearly. At amount 1 the drive is
    // 6 and the ceiling is 1.75.
    return std::tanh ((1.0 + 5.0 * squared (amount)) * x) * (1.0 + 0.75 * amount);
}

double hardClip (double x, double amount)
{
    double y = (1.0 + 9.0 * squared (amount)) * x;
    const double t = 1.0 - 0.7 * amount;
    // Amount 0.5 gives a gain of 3.25 and clips at ±0.65, which the 1.25 makeup gain raises to
    // ±0.8125.
    y = y <= -t ? -t : std::fmin (t, y);
    const double g = amount <= 0.0 ? 0.0 : std::fmin (1.0, amount);
    return y * (1.0 + 0.5 * g);
}

double waveFold (double x, double amount, double bias, WaveFoldState& state)
{
    if (! std::isfinite (x))
    {
        // A bad sample must not stay in the smoother and the follower for ever.
        state = {};
        return 0.0;
    }

    const double w = (1.0 + 6.0 * squared (amount)) * x * effectKernelPi;
    const double s = std::sin (w);
    // Bias blends the sine toward the cosine of the same phase.
    const double u = s + (std::cos (w) - s) * bias;
    // The one-pole smoothing is held to 0..0.85, so amount 1 gives 0.6.
    const double k = 0.6 * amount <= 0.0 ? 0.0 : std::fmin (0.85, 0.6 * amount);
    const double y = u + (state.y - u) * k;
    // With a 0.999 coefficient z follows y slowly, so y - z removes its running offset.
    const double z = y + (state.z - y) * 0.999;

    if (! std::isfinite (y) || ! std::isfinite (z))
    {
        state = {};
        return 0.0;
    }

    state.y = y;
    state.z = z;
    return y - z;
}

double bitCrush (double x, double amount, BitCrushState& state)
{
    if (! std::isfinite (x))
    {
        state = {};
        return 0.0;
    }

    const double c2 = squared (amount);
    const double s = std::tanh ((1.0 + 5.0 * c2) * x);
    // Amount 0.5 gives 2^9 = 512 steps.
    const double levels = std::pow (2.0, 16.0 - 14.0 * amount);
    const double q = (std::isfinite (levels) && levels != 0.0) ? std::floor (levels * s) / levels : 0.0;
    // Amount 0.5 gives a hold of floor(12.5)+1 = 13, so a new value is taken every 13 samples.
    // Amount 0 gives 1, so a new value is taken every sample.
    const double hold = std::floor (50.0 * c2) + 1.0;

    state.counter += 1.0;

    if (state.counter >= hold || ! std::isfinite (state.counter))
    {
        state.held = fixNonFinite (q);
        state.counter = 0.0;
    }

    return state.held;
}

void RepeatDistortion::reset()
{
    fold = {};
    crush = {};
}

double RepeatDistortion::process (double x, double type, double amount, double bias)
{
    if (! (amount > 0.001))
        return x;

    type = std::floor (type);

    if (type == 1.0)
        return hardClip (x, amount);

    if (type == 2.0)
        return waveFold (x, amount, bias, fold);

    if (type == 3.0)
        return bitCrush (x, amount, crush);

    return tanhSaturate (x, amount);
}
