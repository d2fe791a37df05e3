/*
 * Checks ReverbTanh::tanhOf against std::tanh in units in the last place, over a dense grid, over
 * a geometric sweep of magnitudes, and bit by bit around the switch between its two forms. It also
 * checks that signed zeros and tiny inputs come back bit-exact, that large inputs saturate at ±1,
 * and that NaN stays NaN. The Worst accumulator keeps the largest distance seen and the first
 * input that reached it, so a failure names where the error peaked. The last test checks that the
 * four-lane vector form gives, in every lane, exactly the bits of the scalar form.
 */
#include "dsp/reverb/ReverbTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The quad form is always inlined, never passed across a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Four doubles in one 32-byte vector, with QuadBits as the integer lanes of the same width; both
// go in as explicit template arguments to tanhOf.
typedef double Quad __attribute__ ((vector_size (32)));
typedef long long QuadBits __attribute__ ((vector_size (32)));

// Doubles in order as integers, so the distance between two is their distance in units in the
// last place (across zero too).
int64_t orderedBits (double x)
{
    int64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // Negative doubles map to negative integers that grow in magnitude with |x|, so order holds
    // across zero: -0.0 maps to 0 like +0.0, and ±denorm_min map to ∓1 and 1, two apart.
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
}

uint64_t bitsOf (double x)
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

struct Worst
{
    int64_t ulps = 0;
    double at = 0.0;

    void check (double x)
    {
        // A strictly greater test keeps the first input that reached the maximum, not the last.
        const int64_t distance = std::llabs (orderedBits (ReverbTanh::tanhOf (x)) - orderedBits (std::tanh (x)));
        if (distance > ulps)
        {
            ulps = distance;
            at = x;
        }
    }
};

constexpr int64_t allowedUlps = 3;
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST (ReverbTanh, StaysWithinThreeUlpsOfStdTanhOnADenseGridAcrossTheWholeCurve)
{
    Worst worst;
    // The step 2^-16 and every sum up to ±40 are exact in double, so this visits 80 × 65536 + 1 =
    // 5,242,881 evenly spaced inputs with no drift.
    for (double x = -40.0; x <= 40.0; x += 1.0 / 65536.0)
        worst.check (x);

    EXPECT_LE (worst.ulps, allowedUlps) << "at " << worst.at;
}

TEST (ReverbTanh, StaysWithinThreeUlpsFromTheSmallestToTheLargestMagnitudes)
{
    Worst worst;
    // Every subnormal step would be far too many; from the smallest normal value up by ratios.
    for (double x = std::numeric_limits<double>::min(); x < 1e308; x *= 1.0001)
    {
        worst.check (x);
        worst.check (-x);
    }

    // Around the switch between its two forms, bit by bit.
    double x = ReverbTanh::rationalBelow;
    for (int i = 0; i < 100000; ++i)
        x = std::nextafter (x, 0.0);
    for (int i = 0; i < 200000; ++i, x = std::nextafter (x, 1.0))
    {
        worst.check (x);
        worst.check (-x);
    }

    EXPECT_LE (worst.ulps, allowedUlps) << "at " << worst.at;
}

TEST (ReverbTanh, KeepsSignedZerosTinyValuesNaNAndSaturatesInfinities)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double smallestNormal = std::numeric_limits<double>::min();

    // Compared as bits rather than with ==, so -0.0 must come back as -0.0 and not as +0.0.
    for (double x : { 0.0, -0.0, tiny, -tiny, smallestNormal, -smallestNormal, 1e-200, -1e-200 })
        EXPECT_EQ (bitsOf (ReverbTanh::tanhOf (x)), bitsOf (x)) << x;

    EXPECT_EQ (ReverbTanh::tanhOf (infinity), 1.0);
    EXPECT_EQ (ReverbTanh::tanhOf (-infinity), -1.0);
    EXPECT_EQ (ReverbTanh::tanhOf (std::numeric_limits<double>::max()), 1.0);
    EXPECT_EQ (ReverbTanh::tanhOf (-std::numeric_limits<double>::max()), -1.0);
    // tanh(25) is 1 - 2e^-50, about 1 - 3.9e-22, far below half an ulp of 1.0 (about 1.1e-16), so
    // it must round to exactly 1.0.
    EXPECT_EQ (ReverbTanh::tanhOf (25.0), 1.0);
    EXPECT_TRUE (std::isnan (ReverbTanh::tanhOf (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (ReverbTanh::tanhOf (-std::numeric_limits<double>::quiet_NaN())));
}

TEST (ReverbTanh, GivesEachLaneOfAQuadTheBitsOfTheSingleValue)
{
    // Sixteen values make exactly four quads; the loop steps by four, so the count must stay a
    // multiple of four.
    const double values[] = { -infinity, -19.5, -3.25, -0.625, -1e-300, -0.0, 0.0, 0.1, 0.624, 0.7, 2.0, 44.5, infinity,
                              std::numeric_limits<double>::quiet_NaN(), 1e-17, 7.0 };

    for (size_t start = 0; start < std::size (values); start += 4)
    {
        const Quad in { values[start], values[start + 1], values[start + 2], values[start + 3] };
        const Quad out = ReverbTanh::tanhOf<Quad, QuadBits> (in);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ (bitsOf (out[lane]), bitsOf (ReverbTanh::tanhOf (in[lane]))) << in[lane];
    }
}
