#pragma once
#include <algorithm>
#include <cmath>

// One-pole smoother with separate rise and fall times (in samples).
struct Smoother
{
    double y = 0.0;

    // Fraction of the distance to the target covered per sample for a time in samples.
    static double coefficient (double timeInSamples) noexcept
    {
        const double d = 1.0 / std::max (1.0, timeInSamples);
        return std::clamp (d, 0.00001, 1.0);
    }

    double slide (double x, double upTime, double downTime) noexcept
    {
        return slideBy (x, coefficient (upTime), coefficient (downTime));
    }

    // The same step with the coefficients already worked out (many smoothers share them).
    double slideBy (double x, double upCoefficient, double downCoefficient) noexcept
    {
        // A memory poisoned by a non-finite input would never come back on its own.
        if (! std::isfinite (y))
        {
            y = x;
            return y;
        }

        if (x > y)
        {
            const double d = upCoefficient;
            y = (1.0 - d) * y + d * x;
        }
        else if (x < y)
        {
            const double d = downCoefficient;
            y = (1.0 - d) * y + d * x;
        }
        else
        {
            y = x;
        }
        return y;
    }

    double value() const noexcept { return y; }
};
