#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Numeric guards shared by both kernels. Everything is double precision; none of these may
// produce an undefined conversion, whatever the input (NaN, infinity, huge magnitudes).

// Same bit pattern (so -0 differs from +0, and a NaN can equal itself).
inline bool sameBits (double a, double b) noexcept
{
    uint64_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// 0 for NaN and +-infinity, anything else unchanged (-0 stays -0).
inline double fixNonFinite (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

// x limited to [lo, hi]. Non-finite values count as 0 first, so NaN never slips through the min.
inline double limitFinite (double x, double lo, double hi) noexcept
{
    x = fixNonFinite (x);
    return x <= lo ? lo : std::min (hi, x);
}

// v limited to [0, 1]; NaN gives 1 (it fails the lower test and std::min keeps the 1).
inline double clamp01 (double v) noexcept
{
    return v <= 0.0 ? 0.0 : std::min (1.0, v);
}

// a / b, or 0 when b is zero of either sign. A NaN divisor divides normally.
inline double safeDiv (double a, double b) noexcept
{
    return b == 0.0 ? 0.0 : a / b;
}

// Remainder with the sign of a; 0 for a divisor within 2^-52 of zero or NaN, and 0 for a
// non-finite dividend (whose remainder would be NaN).
inline double safeFmod (double a, double b) noexcept
{
    constexpr double tiny = 0x1.0p-52;

    if (! (b > tiny || b < -tiny))
        return 0.0;

    b = std::fabs (b);

    if (-b < a && a < b)
        return a;
    if (b <= a && a < 2.0 * b)
        return a - b;
    if (-2.0 * b < a && a <= -b)
        return a + b;

    if (! std::isfinite (a))
        return 0.0;

    // Truncating in double equals the int32 truncation wherever that is defined, and stays
    // defined for quotients of 2^31 and more.
    const double q = a / b;
    return (q - std::trunc (q)) * b;
}

// pow (a, b), with a NaN or infinite result replaced by 0.
inline double safePow (double a, double b) noexcept
{
    return fixNonFinite (std::pow (a, b));
}

// x wrapped into the half-open range between a and b (either order). A non-finite x gives the
// lower bound.
inline double wrapRange (double x, double a, double b) noexcept
{
    if (a == b)
        return a;

    const double lo = a < b ? a : b;
    const double hi = a < b ? b : a;

    if (lo <= x && x < hi)
        return x;

    const double span = hi - lo;

    if (! std::isfinite (span))
        return fixNonFinite (lo);
    if (span <= 1e-9 || ! std::isfinite (x))
        return lo;

    const double q = (x - lo) / span;

    if (std::fabs (q) < 2147483647.0)
    {
        // Whole spans counted as a 32-bit integer would count them, but without the conversion.
        double n = std::trunc (q);
        if (x < lo)
            n -= 1.0;

        x -= n * span;
        if (x >= hi)
            x -= span;
        return x;
    }

    // So far away that the span count no longer fits 32 bits: reduce with fmod instead.
    double r = std::fmod (x - lo, span);
    if (r < 0.0)
        r += span;

    const double wrapped = lo + r;
    return (lo <= wrapped && wrapped < hi) ? wrapped : lo;
}

// Four-point Lagrange interpolation through the points -1, 0, 1, 2 evaluated at t
// (0 <= t < 1 lies between y0 and y1). k is the rounded constant the kernels were tuned with.
inline double cubicInterpolate (double t, double yMinus1, double y0, double y1, double y2) noexcept
{
    constexpr double k = -0.1666667;

    return (t + 1.0) * t * 0.5 * (2.0 - t) * y1
         + ((2.0 - t) * (1.0 - t) * 0.5 * (t + 1.0) * y0 + (2.0 - t) * (1.0 - t) * k * t * yMinus1)
         + (t + 1.0) * t * k * (1.0 - t) * y2;
}

// The data-buffer access rule: the frame addressed by a position computed in doubles is
// floor (position) with non-finite values counting as 0. Returns -1 when that frame lies
// outside [0, frames); the range test runs in double, so no position can overflow an int32.
inline int32_t bufferFrameIndex (double position, int32_t frames) noexcept
{
    const double frame = fixNonFinite (std::floor (position));

    if (frame >= 0.0 && frame < static_cast<double> (frames))
        return static_cast<int32_t> (frame);

    return -1;
}
