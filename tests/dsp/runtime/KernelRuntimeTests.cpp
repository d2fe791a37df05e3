/*
 * Pins the guarded runtime math helpers to exact expected values, including NaN, infinities,
 * signed zero, zero divisors and magnitudes beyond the int32 range. Most checks use exact
 * equality, so even a reordering of the floating-point steps inside a helper can show up here. The
 * remaining checks are range or tolerance bounds.
 */
#include "dsp/runtime/KernelMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (FixNonFinite, ZeroesNaNAndInfinitiesAndKeepsEverythingElse)
{
    EXPECT_EQ (fixNonFinite (nan), 0.0);
    EXPECT_EQ (fixNonFinite (inf), 0.0);
    EXPECT_EQ (fixNonFinite (-inf), 0.0);
    EXPECT_EQ (fixNonFinite (1.5), 1.5);
    // Denormals pass through unchanged, so only non-finite values are replaced.
    EXPECT_EQ (fixNonFinite (std::numeric_limits<double>::denorm_min()), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ (fixNonFinite (-std::numeric_limits<double>::max()), -std::numeric_limits<double>::max());
}

TEST (FixNonFinite, KeepsTheSignOfNegativeZero)
{
    // EXPECT_EQ cannot see this, since -0.0 == 0.0; only the sign bit tells.
    EXPECT_TRUE (std::signbit (fixNonFinite (-0.0)));
}

TEST (SafeDiv, GivesZeroForAZeroDivisorOfEitherSign)
{
    EXPECT_EQ (safeDiv (1.0, 0.0), 0.0);
    EXPECT_EQ (safeDiv (1.0, -0.0), 0.0);
    EXPECT_EQ (safeDiv (6.0, 3.0), 2.0);
    // Only zero divisors are caught: a NaN divisor still yields NaN.
    EXPECT_TRUE (std::isnan (safeDiv (1.0, nan)));
}

TEST (SafePow, ReplacesNonFiniteResultsByZero)
{
    // An infinite result, a NaN result from a negative base and an overflow each come back as 0.
    EXPECT_EQ (safePow (0.0, -1.0), 0.0);
    EXPECT_EQ (safePow (-1.0, 0.5), 0.0);
    EXPECT_EQ (safePow (10.0, 400.0), 0.0);
    EXPECT_EQ (safePow (2.0, 10.0), 1024.0);
}

struct ThreeArgCase
{
    double a, b, expected;
};

TEST (SafeFmod, MatchesTheWorkedExamplesExactly)
{
    // 7 mod 3 is pinned at 1.0000000000000004 rather than 1, fixing the helper's rounding. The
    // result keeps the dividend's sign (-5 gives -2, and 2.5 with divisor -1 gives 0.5). A NaN or
    // zero divisor gives 0.
    const ThreeArgCase cases[] = {
        { 7.0, 3.0, 1.0000000000000004 },
        { -5.0, 3.0, -2.0 },
        { 1.0, 1e-17, 0.0 },
        { 2.5, -1.0, 0.5 },
        { 0.75, 0.5, 0.25 },    // b <= a < 2b
        { 1.0, 0.5, 0.0 },      // a = 2b leaves the fast paths
        { -1.5, 1.0, -0.5 },    // -2b < a <= -b
        { 0.25, 1.0, 0.25 },
        { 1025.0, 1024.0, 1.0 },
        { 1.0, nan, 0.0 },
        { 1.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (safeFmod (c.a, c.b), c.expected) << "safeFmod (" << c.a << ", " << c.b << ")";
}

TEST (SafeFmod, StaysDefinedForNonFiniteAndHugeDividends)
{
    EXPECT_EQ (safeFmod (nan, 3.0), 0.0);
    EXPECT_EQ (safeFmod (inf, 3.0), 0.0);
    EXPECT_EQ (safeFmod (-inf, 3.0), 0.0);

    // Quotients beyond the int32 range: 3e10 = 7 * 4285714285 + 5.
    EXPECT_NEAR (safeFmod (3e10, 7.0), 5.0, 1e-4);
    // Negative dividends mirror the positive case.
    EXPECT_NEAR (safeFmod (-3e10, 7.0), -5.0, 1e-4);

    // Only boundedness is checked here, because no exact remainder is expected at 1e300.
    const double far = safeFmod (1e300, 3.0);
    EXPECT_TRUE (std::isfinite (far));
    EXPECT_LT (std::fabs (far), 3.0);
}

struct WrapCase
{
    double x, a, b, expected;
};

TEST (WrapRange, MatchesTheWorkedExamplesExactly)
{
    // Results fall in [lower, upper): 5 wraps to 1, -1 to 3, and 4 itself to 0. With equal bounds
    // (2, 2) the result is that bound. Reversed bounds (4, 0) leave 3 at 3.
    const WrapCase cases[] = {
        { 5.0, 0.0, 4.0, 1.0 },
        { -1.0, 0.0, 4.0, 3.0 },
        { 4.0, 0.0, 4.0, 0.0 },
        { -9.5, 0.0, 4.0, 2.5 },
        { 3.0, 4.0, 0.0, 3.0 },
        { 0.5, 0.0, 1e-10, 0.0 },
        { 7.0, 2.0, 2.0, 2.0 },
        { -4.0, 0.0, 4.0, 0.0 },
        { 1.25, 0.0, 1.0, 0.25 },
        { 1440001.0, 0.0, 1440000.0, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wrapRange (c.x, c.a, c.b), c.expected) << "wrapRange (" << c.x << ", " << c.a << ", " << c.b << ")";
}

TEST (WrapRange, GivesTheLowerBoundForNonFiniteInput)
{
    // Non-finite input gives the smaller bound, even when it is passed second: (4, -1) gives -1.
    const WrapCase cases[] = {
        { nan, 0.0, 4.0, 0.0 },
        { inf, 0.0, 4.0, 0.0 },
        { -inf, 0.0, 4.0, 0.0 },
        { nan, 4.0, -1.0, -1.0 },
        { inf, 1.0, 3.0, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wrapRange (c.x, c.a, c.b), c.expected) << "wrapRange (" << c.x << ", " << c.a << ", " << c.b << ")";
}

TEST (WrapRange, WrapsMagnitudesBeyondTheInt32RangeIntoTheRange)
{
    // 2^31 spans and more: reduced without an integer conversion.
    EXPECT_EQ (wrapRange (8589934593.5, 0.0, 4.0), 1.5);
    EXPECT_EQ (wrapRange (1e12 + 1.0, 0.0, 4.0), 1.0);
    EXPECT_EQ (wrapRange (-3e10 - 0.5, 0.0, 1.0), 0.5);
    EXPECT_EQ (wrapRange (4.0 * 2147483640.0 + 1.5, 0.0, 4.0), 1.5);

    // Near the double limit only membership of [-2, 3) is checked.
    for (const double x : { 1e300, -1e300, 1.7e308, -1.7e308 })
    {
        const double wrapped = wrapRange (x, -2.0, 3.0);
        EXPECT_GE (wrapped, -2.0) << x;
        EXPECT_LT (wrapped, 3.0) << x;
    }
}

TEST (CubicInterpolate, MatchesTheWorkedExampleExactly)
{
    // The four points lie on a line, yet the pinned result sits just below 2.25; the exact literal
    // fixes the helper's arithmetic.
    EXPECT_EQ (cubicInterpolate (0.25, 1.0, 2.0, 3.0, 4.0), 2.2499999578125003);
}

TEST (CubicInterpolate, PassesThroughTheMiddlePointsAtWholeSteps)
{
    EXPECT_EQ (cubicInterpolate (0.0, 7.0, -3.0, 11.0, 5.0), -3.0);
    // At t = 1 only closeness is required, whereas t = 0 must give the second point exactly.
    EXPECT_NEAR (cubicInterpolate (1.0, 7.0, -3.0, 11.0, 5.0), 11.0, 1e-12);
}

struct FrameCase
{
    double position;
    int32_t frames;
    int32_t expected;
};

TEST (BufferFrameIndex, FollowsTheAccessRuleForEveryKindOfPosition)
{
    // In-range positions floor to a frame, while negatives, positions at or past the end and a
    // zero-length buffer give -1. Non-finite positions count as 0. Positions beyond the int32
    // range such as 3e9 give -1, while 2147483646.5 in the largest buffer gives 2147483646.
    const FrameCase cases[] = {
        { 0.0, 16, 0 },
        { 15.999, 16, 15 },
        { 16.0, 16, -1 },
        { -0.5, 16, -1 },
        { -1e-300, 16, -1 },
        { nan, 16, 0 },      // non-finite positions count as 0
        { inf, 16, 0 },
        { -inf, 16, 0 },
        { nan, 0, -1 },
        { 5.0, 0, -1 },
        { 1e10, 16, -1 },
        { -1e10, 16, -1 },
        { 3e9, 2147483647, -1 },
        { 2147483646.5, 2147483647, 2147483646 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bufferFrameIndex (c.position, c.frames), c.expected) << c.position << " in " << c.frames;
}
} // namespace
