/*
 * Checks each distortion curve on its own by its closed formula: tanh saturation, hard clip, bit
 * crush with a sample hold, and a wave fold with a leaking mean tracker. It then checks
 * RepeatDistortion::process, which picks a curve by the floored type and keeps its own fold and
 * crush memories. The stateful curves take their state by reference, so each case uses a fresh
 * state, and process is compared with a separate state driven the same way.
 */
#include "dsp/effect/RepeatDistortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The fold expectations below are built with this rounded pi.
constexpr double pi = 3.1415926535898;

// Amounts at or below 0.001, negative or NaN must return the input unchanged for every type tried.
TEST (RepeatDistortion, AmountsOfOneThousandthOrLessLeaveEveryTypeUntouched)
{
    for (double type : { 0.0, 1.0, 2.0, 3.0, 5.0 })
    {
        for (double amount : { 0.0, 0.0005, 0.001, -1.0, std::numeric_limits<double>::quiet_NaN() })
        {
            // A fresh instance per amount keeps memory from earlier amounts out of the check.
            RepeatDistortion d;
            for (double x : { -0.8, 0.0, 0.3, 1.7 })
                EXPECT_EQ (d.process (x, type, amount, 0.5), x) << "type " << type << " amount " << amount;
        }
    }
}

TEST (RepeatDistortion, TanhCurveAtFullAmountIsTanhOfSixXTimesOnePointSevenFive)
{
    // At amount 1 the drive is 6 and the gain 1.75. At 0.5 the expected drive is 1 + 5 x 0.25 =
    // 2.25 and the gain 1.375.
    for (double x : { -1.0, -0.2, 0.0, 0.05, 0.5, 2.0 })
        EXPECT_DOUBLE_EQ (tanhSaturate (x, 1.0), std::tanh (6.0 * x) * 1.75);

    EXPECT_DOUBLE_EQ (tanhSaturate (0.4, 0.5), std::tanh (2.25 * 0.4) * 1.375);
}

TEST (RepeatDistortion, HardClipAtFullAmountDrivesTenClipsAtPointThreeAndGainsOnePointFive)
{
    struct Case { double x, expected; };
    // Drive 10, then a clip at ±0.3, then gain 1.5: 0.01 x 10 = 0.1 gives 0.15, while 0.03 x 10 =
    // 0.3 reaches the clip and gives 0.45.
    const Case cases[] = {
        { 0.01, 0.1 * 1.5 }, { -0.02, -0.2 * 1.5 }, { 0.03, 0.45 }, { 1.0, 0.45 }, { -1.0, -0.45 }, { 0.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (hardClip (c.x, 1.0), c.expected, 1e-12) << "x " << c.x;

    // Half amount: drive 1 + 9/4, clip at 0.65, gain 1.25.
    EXPECT_NEAR (hardClip (0.1, 0.5), 0.325 * 1.25, 1e-12);
    EXPECT_NEAR (hardClip (1.0, 0.5), 0.65 * 1.25, 1e-12);
}

TEST (RepeatDistortion, BitCrushAtHalfAmountQuantisesTo512LevelsHeldFor13Samples)
{
    BitCrushState state;
    std::vector<double> out;
    for (int i = 0; i < 60; ++i)
        out.push_back (bitCrush (0.001 * (i + 1), 0.5, state));

    // The hold counter reaches 13 on the 13th sample: silence until then.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0);

    for (int block = 0; block < 3; ++block)
    {
        // Each held level comes from the first input of its 13-sample block: sample 12 sees 0.001
        // x 13, driven by 1 + 5 x 0.5² = 2.25 through tanh, then floored to a 1/512 step.
        const int first = 12 + 13 * block;
        const double s = std::tanh ((1.0 + 5.0 * 0.25) * 0.001 * (first + 1));
        const double expected = std::floor (512.0 * s) / 512.0;

        for (int i = first; i < first + 13; ++i)
            EXPECT_EQ (out[(size_t) i], expected) << "sample " << i;

        // The held value must be a whole number of 1/512 steps.
        EXPECT_EQ (std::fmod (expected * 512.0, 1.0), 0.0);
    }
}

TEST (RepeatDistortion, BitCrushAtFullAmountHasFourLevelsHeldFor51Samples)
{
    BitCrushState state;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (bitCrush (0.3, 1.0, state), 0.0);

    // The 51st input, 0.3, gives floor(4 x tanh(1.8)) / 4 = 0.75. That level is held for the next
    // 50 samples even though the input jumps to -0.9.
    const double level = bitCrush (0.3, 1.0, state);
    EXPECT_EQ (level, std::floor (4.0 * std::tanh (6.0 * 0.3)) / 4.0);

    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (bitCrush (-0.9, 1.0, state), level);

    EXPECT_EQ (bitCrush (-0.9, 1.0, state), -1.0);   // floor keeps the DC offset of the crusher
}

TEST (RepeatDistortion, BitCrushNearZeroAmountFollowsEverySampleWithFineSteps)
{
    BitCrushState state;
    const double a = 0.002;
    // The level count is 2^(16 - 14a): 512 at a = 0.5, 4 at a = 1, and close to 65536 here, where
    // each sample yields a new value.
    const double levels = std::pow (2.0, 16.0 - 14.0 * a);
    for (double x : { 0.1, -0.3, 0.25 })
    {
        const double s = std::tanh ((1.0 + 5.0 * a * a) * x);
        EXPECT_EQ (bitCrush (x, a, state), std::floor (levels * s) / levels);
    }
}

// The first sample from a zero state: phase (1 + 6a²) x pi x x, a sine/cosine blend weighted by
// bias, a scale of 1 - min(0.85, 0.6a), and a mean tracker z that takes 0.001 of y on this step
// and is subtracted from it.
TEST (RepeatDistortion, WaveFoldFirstSampleMatchesTheFoldFormula)
{
    struct Case { double x, amount, bias; };
    const Case cases[] = { { 0.2, 1.0, 0.0 }, { 0.2, 1.0, 1.0 }, { -0.4, 0.5, 0.3 }, { 0.7, 0.1, 0.0 } };

    for (const auto& c : cases)
    {
        WaveFoldState state;
        const double w = (1.0 + 6.0 * c.amount * c.amount) * c.x * pi;
        const double u = std::sin (w) * (1.0 - c.bias) + std::cos (w) * c.bias;
        const double k = std::min (0.85, 0.6 * c.amount);
        const double y = u * (1.0 - k);
        const double z = y * (1.0 - 0.999);

        EXPECT_NEAR (waveFold (c.x, c.amount, c.bias, state), y - z, 1e-12);
        EXPECT_NEAR (state.y, y, 1e-12);
        EXPECT_NEAR (state.z, z, 1e-12);
    }
}

TEST (RepeatDistortion, WaveFoldRemovesTheSlowlyVaryingMean)
{
    WaveFoldState state;
    double last = 1.0;
    // A constant input gives a constant folded y; after 20000 samples the tracker has caught up,
    // so the output is under 1e-6 while y stays above 0.1.
    for (int i = 0; i < 20000; ++i)
        last = waveFold (0.3, 0.8, 0.0, state);

    EXPECT_GT (std::fabs (state.y), 0.1);
    EXPECT_LT (std::fabs (last), 1e-6);
}

TEST (RepeatDistortion, ProcessPicksTheCurveByTheFlooredType)
{
    RepeatDistortion d;
    // The floor of the type picks the curve: 1.7 gives hard clip, 2 fold and 3.2 crush, while 0,
    // 7, -1 and NaN all use tanh.
    EXPECT_DOUBLE_EQ (d.process (0.2, 1.7, 1.0, 0.0), hardClip (0.2, 1.0));
    EXPECT_DOUBLE_EQ (d.process (0.2, 0.0, 0.6, 0.0), tanhSaturate (0.2, 0.6));
    EXPECT_DOUBLE_EQ (d.process (0.2, 7.0, 0.6, 0.0), tanhSaturate (0.2, 0.6));
    EXPECT_DOUBLE_EQ (d.process (0.2, -1.0, 0.6, 0.0), tanhSaturate (0.2, 0.6));
    EXPECT_DOUBLE_EQ (d.process (0.2, std::numeric_limits<double>::quiet_NaN(), 0.6, 0.0), tanhSaturate (0.2, 0.6));

    // Separate fresh states give the same fold value and the same 30-step crush sequence, so
    // process keeps fold and crush memories apart.
    WaveFoldState fold;
    EXPECT_DOUBLE_EQ (d.process (0.2, 2.0, 0.6, 0.4), waveFold (0.2, 0.6, 0.4, fold));

    BitCrushState crush;
    for (int i = 0; i < 30; ++i)
        EXPECT_DOUBLE_EQ (d.process (0.01 * i, 3.2, 0.7, 0.0), bitCrush (0.01 * i, 0.7, crush));
}

TEST (RepeatDistortion, NonFiniteInputClearsTheFoldAndCrushMemories)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        RepeatDistortion d;
        for (int i = 0; i < 100; ++i)
        {
            d.process (0.5, 2.0, 0.9, 0.2);
            d.process (0.5, 3.0, 0.9, 0.0);
        }
        // Both memories are filled first, so the reset after a bad sample is visible.
        ASSERT_NE (d.fold.z, 0.0);

        EXPECT_EQ (d.process (bad, 2.0, 0.9, 0.2), 0.0);
        EXPECT_EQ (d.process (bad, 3.0, 0.9, 0.0), 0.0);
        EXPECT_EQ (d.fold.y, 0.0);
        EXPECT_EQ (d.fold.z, 0.0);
        EXPECT_EQ (d.crush.held, 0.0);

        // The next finite sample must match a fresh instance, so no trace of the bad input stays.
        RepeatDistortion fresh;
        EXPECT_EQ (d.process (0.25, 2.0, 0.9, 0.2), fresh.process (0.25, 2.0, 0.9, 0.2));
    }
}
}
