/*
 * Implements four per-sample distortion curves and the stage that picks one of them.
 * distortionDrive precomputes the terms that depend only on type and amount, so both channels can
 * share them. The amount-only overloads rebuild a drive of fixed type on each call.
 * RepeatDistortion keeps the fold and crush memories that make two of the curves stateful.
 */
#include "dsp/effect/RepeatDistortion.h"

#include "dsp/effect/EffectKernelConstants.h"
#include "dsp/runtime/KernelMath.h"

#include <cmath>

namespace
{
double squared (double a) { return safePow (a, 2.0); }
}

DistortionDrive distortionDrive (double type, double amount)
{
    DistortionDrive d;
    d.type = std::floor (type);
    d.amount = amount;
    d.squared = squared (amount);
    // Example: amount 0.5 gives 2^9 = 512 levels, and amount 1 gives 4.
    if (d.type == 3.0)
        d.crushLevels = std::pow (2.0, 16.0 - 14.0 * amount);
    return d;
}

double tanhSaturate (double x, double amount) { return tanhSaturate (x, distortionDrive (0.0, amount)); }
double hardClip (double x, double amount) { return hardClip (x, distortionDrive (1.0, amount)); }

double waveFold (double x, double amount, double bias, WaveFoldState& state)
{
    return waveFold (x, distortionDrive (2.0, amount), bias, state);
}

double bitCrush (double x, double amount, BitCrushState& state)
{
    return bitCrush (x, distortionDrive (3.0, amount), state);
}

double tanhSaturate (double x, const DistortionDrive& drive)
{
    // Pre-gain grows from 1 to 6 with the amount squared, and output gain from 1 to 1.75; amount 1
    // gives tanh (6 x) * 1.75.
    return std::tanh ((1.0 + 5.0 * drive.squared) * x) * (1.0 + 0.75 * drive.amount);
}

double hardClip (double x, const DistortionDrive& drive)
{
    const double amount = drive.amount;
    double y = (1.0 + 9.0 * drive.squared) * x;
    const double t = 1.0 - 0.7 * amount;
    // Example at amount 0.5: gain 3.25, clip level t = 0.65 and output scale 1.25, so the peak is
    // 0.8125. A NaN y falls through to fmin, which returns t.
    y = y <= -t ? -t : std::fmin (t, y);
    const double g = amount <= 0.0 ? 0.0 : std::fmin (1.0, amount);
    return y * (1.0 + 0.5 * g);
}

double waveFold (double x, const DistortionDrive& drive, double bias, WaveFoldState& state)
{
    const double amount = drive.amount;

    if (! std::isfinite (x))
    {
        // A bad sample must not stay in the smoother and the follower for ever.
        state = {};
        return 0.0;
    }

    const double w = (1.0 + 6.0 * drive.squared) * x * effectKernelPi;
    const double s = std::sin (w);
    // Bias 0 folds with the sine, 1 with the cosine, and values in between blend the two linearly.
    const double u = s + (std::cos (w) - s) * bias;
    // Smooths the fold by up to 0.85 of the previous value (0.3 at amount 0.5). z follows y very
    // slowly, and subtracting it removes the slow mean.
    const double k = 0.6 * amount <= 0.0 ? 0.0 : std::fmin (0.85, 0.6 * amount);
    const double y = u + (state.y - u) * k;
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

double bitCrush (double x, const DistortionDrive& drive, BitCrushState& state)
{
    if (! std::isfinite (x))
    {
        state = {};
        return 0.0;
    }

    const double c2 = drive.squared;
    const double s = std::tanh ((1.0 + 5.0 * c2) * x);
    const double levels = drive.crushLevels;
    // A zero or non-finite level count quantises to 0 instead of dividing by it.
    const double q = (std::isfinite (levels) && levels != 0.0) ? std::floor (levels * s) / levels : 0.0;
    // Holds each quantised value for floor (50 amount^2) + 1 samples: 13 at amount 0.5 and 51 at
    // amount 1. From a reset state the first value is taken on the hold-th call.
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
    // A NaN amount also passes through, because the comparison fails.
    if (! (amount > 0.001))
        return x;

    return process (x, distortionDrive (type, amount), bias);
}

double RepeatDistortion::process (double x, const DistortionDrive& drive, double bias)
{
    if (! (drive.amount > 0.001))
        return x;

    if (drive.type == 1.0)
        return hardClip (x, drive);

    if (drive.type == 2.0)
        return waveFold (x, drive, bias, fold);

    if (drive.type == 3.0)
        return bitCrush (x, drive, crush);

    return tanhSaturate (x, drive);
}
