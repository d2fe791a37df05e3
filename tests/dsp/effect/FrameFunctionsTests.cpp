/*
 * Checks the per-frame helpers directly with fixed inputs and hand-worked expectations:
 * tempo-division lookups and their edge cases, the one-pole Smoother and its coefficient limits,
 * FrameSmoothers lanes against plain Smoother references, and the window-shape table. Most checks
 * use exact equality, so a change in rounding anywhere shows up as a failure. The tests share no
 * state; the lane test alone runs a reference array in lock step with the object under test for
 * many steps.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dsp/effect/Divisions.h"
#include "dsp/effect/FrameSmoothers.h"
#include "dsp/effect/Smoother.h"
#include "dsp/effect/WindowShapes.h"

namespace
{
    // One expected table row: the index to look up, the display name the table must hold there,
    // and the number the lookup must return.
    struct DivisionCase
    {
        int index;
        const char* name;
        double value;
    };

    // Rate divisions in events per beat, with a bar of four beats: 1 Bar gives 0.25 and 1/16 gives
    // 4. Dotted entries are two thirds and triplet entries three halves of the plain value, e.g.
    // 1/8 D = 2 x 2/3 ≈ 1.3333 and 1/8 T = 2 x 1.5 = 3.
    const DivisionCase rateCases[] = {
        { 0, "32 Bars", 0.0078125 },       { 1, "16 Bars", 0.015625 },       { 2, "8 Bars", 0.03125 },
        { 3, "4 Bars", 0.0625 },           { 4, "2 Bars", 0.125 },           { 5, "1 Bar", 0.25 },
        { 6, "1/2 D", 0.33333333333333 },  { 7, "1/2", 0.5 },                { 8, "1/2 T", 0.75 },
        { 9, "1/4 D", 0.66666666666667 },  { 10, "1/4", 1.0 },               { 11, "1/4 T", 1.5 },
        { 12, "1/8 D", 1.33333333333334 }, { 13, "1/8", 2.0 },               { 14, "1/8 T", 3.0 },
        { 15, "1/16 D", 2.66666666666668 },{ 16, "1/16", 4.0 },              { 17, "1/16 T", 6.0 },
        { 18, "1/32 D", 5.33333333333336 },{ 19, "1/32", 8.0 },              { 20, "1/32 T", 12.0 },
        { 21, "1/64 D", 10.66666666666672 },{ 22, "1/64", 16.0 },            { 23, "1/64 T", 24.0 },
    };

    // Length divisions in beats: 1 Bar is 4 beats, dotted is 1.5 times and triplet two thirds of
    // the plain length, e.g. 1/8 D = 0.5 x 1.5 = 0.75 and 1/8 T ≈ 0.3333.
    const DivisionCase lengthCases[] = {
        { 0, "1 Bar", 4.0 },                 { 1, "1/2 D", 3.0 },            { 2, "1/2", 2.0 },
        { 3, "1/2 T", 1.33333333333332 },    { 4, "1/4 D", 1.5 },            { 5, "1/4", 1.0 },
        { 6, "1/4 T", 0.66666666666666 },    { 7, "1/8 D", 0.75 },           { 8, "1/8", 0.5 },
        { 9, "1/8 T", 0.33333333333333 },    { 10, "1/16 D", 0.375 },        { 11, "1/16", 0.25 },
        { 12, "1/16 T", 0.166666666666665 }, { 13, "1/32 D", 0.1875 },       { 14, "1/32", 0.125 },
        { 15, "1/32 T", 0.0833333333333325 },{ 16, "1/64 D", 0.09375 },      { 17, "1/64", 0.0625 },
    };
}

TEST (Divisions, EveryRateIndexGivesItsEventsPerBeat)
{
    // The count is asserted first, so a resized table stops the test before any index goes
    // unchecked or reads past the table.
    ASSERT_EQ (rateDivisionCount, 24);
    for (const auto& c : rateCases)
    {
        SCOPED_TRACE (c.name);
        // The long decimals are compared exactly, so they must parse to the very doubles the
        // lookup returns; checking the name too means two swapped rows fail.
        EXPECT_EQ (rateDivision (c.index), c.value);
        EXPECT_EQ (std::string (rateDivisionTable[c.index].name), c.name);
    }
}

TEST (Divisions, EveryLengthIndexGivesItsBeats)
{
    ASSERT_EQ (lengthDivisionCount, 18);
    for (const auto& c : lengthCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lengthDivision (c.index), c.value);
        EXPECT_EQ (std::string (lengthDivisionTable[c.index].name), c.name);
    }
}

// Fractional indices floor to a row (10.9 reads row 10, giving 1.0), while anything outside the
// table or NaN gives a neutral factor of 1 rather than a clamped row.
TEST (Divisions, FractionalIndicesTakeTheFloorAndOutsideIndicesGiveOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (rateDivision (10.9), 1.0);
    EXPECT_EQ (rateDivision (13.2), 2.0);
    EXPECT_EQ (lengthDivision (8.99), 0.5);

    // -0.5 counts as outside because its floor is -1, not 0; 24 is the first index past the 24
    // rows.
    for (double outside : { -0.5, -1.0, 24.0, 100.0, nan })
        EXPECT_EQ (rateDivision (outside), 1.0) << outside;
    // -0.01 floors to -1, and 18 is one past the last of the 18 length rows.
    for (double outside : { -0.01, 18.0, 40.0, nan })
        EXPECT_EQ (lengthDivision (outside), 1.0) << outside;
}

// These variants clamp instead of falling back to 1: -3 reads row 0 (32 Bars, 0.0078125; 1 Bar, 4
// beats) and 99 reads the last row (1/64 T, 24; 1/64, 0.0625).
TEST (Divisions, LimitedLookupsClampTheIndexToTheTableFirst)
{
    EXPECT_EQ (limitedRateDivision (-3.0), 0.0078125);
    EXPECT_EQ (limitedRateDivision (99.0), 24.0);
    EXPECT_EQ (limitedLengthDivision (-3.0), 4.0);
    EXPECT_EQ (limitedLengthDivision (99.0), 0.0625);
}

TEST (Divisions, SyncBlendMovesStraightFromFreeToTempoValue)
{
    struct Case { double free, tempo, sync, expected; };
    // A straight linear mix, free + (tempo - free) x sync: 4800 + 19200 x 0.25 = 9600.
    const Case cases[] = {
        { 4800.0, 24000.0, 0.0, 4800.0 },
        { 4800.0, 24000.0, 1.0, 24000.0 },
        { 4800.0, 24000.0, 0.5, 14400.0 },
        { 4800.0, 24000.0, 0.25, 9600.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (syncBlend (c.free, c.tempo, c.sync), c.expected) << c.sync;
}

// The cases fit 2^(semitones / 12): 12 gives 2, -12 gives 0.5, 7 about 1.4983. 1e6 semitones
// overflow to infinity and NaN stays NaN, and both come back as 0.
TEST (Divisions, SemitonesTurnIntoRateFactorsAndNonFiniteResultsIntoZero)
{
    EXPECT_EQ (semitonesToRatio (0.0), 1.0);
    EXPECT_NEAR (semitonesToRatio (12.0), 2.0, 1e-13);
    EXPECT_NEAR (semitonesToRatio (-12.0), 0.5, 1e-13);
    EXPECT_NEAR (semitonesToRatio (7.0), 1.4983070768766815, 1e-12);
    EXPECT_EQ (semitonesToRatio (1e6), 0.0);
    EXPECT_EQ (semitonesToRatio (std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST (Smoother, StepResponseFollowsTheOnePoleCurveAtCommonRates)
{
    struct Case { double sampleRate; double timeMs; };
    const Case cases[] = { { 44100.0, 10.0 }, { 48000.0, 10.0 }, { 96000.0, 10.0 },
                           { 44100.0, 20.0 }, { 48000.0, 20.0 }, { 96000.0, 20.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.timeMs << " ms");
        // time is the time constant in samples: 48000 Hz x 0.001 x 10 ms = 480 samples, so d =
        // 1/480 of the gap per step.
        const double time = c.sampleRate * 0.001 * c.timeMs;
        const double d = 1.0 / time;
        const int samples = (int) std::lround (time);

        Smoother rising;
        // From 0 towards 1 the first step moves by exactly d.
        EXPECT_DOUBLE_EQ (rising.slide (1.0, time, time), d);
        for (int i = 1; i < samples; ++i)
            rising.slide (1.0, time, time);
        // One time constant covers 1 - (1 - d)^T, close to 1 - 1/e.
        EXPECT_NEAR (rising.value(), 1.0 - std::pow (1.0 - d, samples), 1e-12);
        // With several hundred samples per time constant the discrete curve stays within 1e-3 of
        // the continuous 1 - 1/e.
        EXPECT_NEAR (rising.value(), 1.0 - std::exp (-1.0), 1e-3);

        Smoother falling;
        // Writing y sets the memory to 1 directly, without sliding there.
        falling.y = 1.0;
        for (int i = 0; i < 5 * samples; ++i)
            falling.slide (0.0, time, time);
        // Five time constants leave (1 - d)^(5T), about e^-5 ≈ 0.0067.
        EXPECT_NEAR (falling.value(), std::pow (1.0 - d, 5 * samples), 1e-12);
        EXPECT_NEAR (falling.value(), std::exp (-5.0), 1e-3);
    }
}

TEST (Smoother, UsesTheRiseTimeUpwardsAndTheFallTimeDownwards)
{
    Smoother s;
    // Rising uses the first time (4 samples: a quarter of the gap, 0.25); falling uses the second
    // (100 samples: 1% of the gap, so 1 - 0.01 = 0.99).
    EXPECT_DOUBLE_EQ (s.slide (1.0, 4.0, 100.0), 0.25);
    s.y = 1.0;
    EXPECT_DOUBLE_EQ (s.slide (0.0, 4.0, 100.0), 0.99);
}

// The per-sample share is held between 0.00001 and 1: zero, negative, sub-sample and NaN times
// jump in one step, and 1e9 samples sit at the floor.
TEST (Smoother, CoefficientStaysWithinItsLimits)
{
    EXPECT_EQ (Smoother::coefficient (0.0), 1.0);
    EXPECT_EQ (Smoother::coefficient (-50.0), 1.0);
    EXPECT_EQ (Smoother::coefficient (0.5), 1.0);
    EXPECT_EQ (Smoother::coefficient (1e9), 0.00001);
    EXPECT_EQ (Smoother::coefficient (std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// An equal input must return exactly that value, not one a rounding step away.
TEST (Smoother, ReachesAnEqualInputExactly)
{
    Smoother s;
    s.y = 0.3;
    EXPECT_EQ (s.slide (0.3, 480.0, 480.0), 0.3);
}

TEST (Smoother, RecoversFromANonFiniteMemoryAtTheNextFiniteInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    Smoother s;
    s.slide (nan, 480.0, 480.0);
    EXPECT_TRUE (std::isnan (s.value()));
    EXPECT_EQ (s.slide (0.7, 480.0, 480.0), 0.7);
    EXPECT_DOUBLE_EQ (s.slide (1.7, 480.0, 480.0), 0.7 + 1.0 / 480.0);

    s.slide (inf, 480.0, 480.0);
    EXPECT_FALSE (std::isfinite (s.value()));
    EXPECT_EQ (s.slide (0.25, 480.0, 480.0), 0.25);
}

TEST (FrameSmoothers, LaneSmoothersStepToTheBitLikeSingleSmoothersAndSkipOnlyWhenSettled)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double ms = 48.0;
    // The reference coefficient is taken for 20 times ms, so the bit-for-bit check holds only if
    // the Pass built from ms derives the same coefficient.
    const double coefficient = Smoother::coefficient (ms * 20.0);

    // Memories and targets with every special case side by side: equal values, +0 against -0,
    // NaN and infinite memories or targets, values far apart and a step too small to move.
    const double memories[] = { 0.0, -0.0, 0.5, nan, inf, -inf, 1e300, 3.0, 7.0, 0.25, -2.0, 1.0, 20000.0, 0.1, 5e-324 };
    // Each target pairs with the memory at the same index; both arrays are read up to
    // smoothedLaneCount, so that count must not exceed their 15 entries.
    const double targets[] = { -0.0, 0.0, 0.5, 1.0, 2.0, nan, -1e300, 3.0 + 1e-15, -inf, 0.75, -2.5, 1.0, 19999.0, 0.1, 0.0 };

    FrameSmoothers smoothers;
    std::array<Smoother, smoothedLaneCount> expected {};
    for (int i = 0; i < smoothedLaneCount; ++i)
    {
        smoothers.lane[i].y = expected[i].y = memories[i];
        smoothers.laneTarget[i] = targets[i];
    }

    // Bit patterns are compared so that +0 against -0 counts as a difference and NaN against the
    // same NaN counts as a match, where == would do the reverse.
    const auto sameBits = [] (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; };
    FrameSmoothers::Pass pass (ms);

    for (int step = 0; step < 120000; ++step)
    {
        // By step 30000 every lane has long settled; moving lane 3's target one above its value
        // checks that a settled lane resumes sliding.
        if (step == 30000)
            smoothers.laneTarget[3] = expected[3].y + 1.0;   // a new target wakes a settled lane

        // The references step with the same target array first, so both sides see a changed target
        // on the same step.
        for (int i = 0; i < smoothedLaneCount; ++i)
            expected[i].slideBy (smoothers.laneTarget[i], coefficient, coefficient);
        smoothers.step (FrameSmoothers::Inputs(), pass);

        for (int i = 0; i < smoothedLaneCount; ++i)
            ASSERT_TRUE (sameBits (smoothers.lane[i].y, expected[i].y)) << "lane " << i << ", step " << step << ": "
                                                                         << smoothers.lane[i].y << " against " << expected[i].y;
    }

    // After 90000 steps without a change both flags must report settled, so the later steps ran
    // through the settled path and still matched bit for bit.
    EXPECT_TRUE (pass.lanesSettled);
    EXPECT_TRUE (pass.knobsSettled);
}

TEST (WindowShapes, SequenceVisitsTheShapesInItsFixedOrder)
{
    // Column 0 appears twice in the expected order and column 8 not at all.
    const double expected[] = { 5, 7, 0, 2, 1, 3, 0, 4, 6 };
    for (int i = 0; i < WindowShapes::sequenceLength; ++i)
        EXPECT_EQ (WindowShapes::shapeSequence[i], expected[i]) << i;
}

TEST (WindowShapes, EachShapeHasItsCharacteristicValues)
{
    struct Case { int column; double x; double expected; };
    // Half-value points pin each curve's shape, e.g. column 1 reaches 0.5 just 0.0005 from either
    // edge, column 2 reaches it at 1/6 and column 4 at 0.425 and 0.925. Columns 9 and -1 give 0
    // rather than reading outside the table.
    const Case cases[] = {
        { 0, 0.0, 0.0 },   { 0, 0.5, 1.0 },   { 0, 0.25, 0.5 },
        { 1, 0.0, 0.0 },   { 1, 0.0005, 0.5 },{ 1, 0.5, 1.0 },   { 1, 0.9995, 0.5 },
        { 2, 0.0, 0.0 },   { 2, 0.5, 1.0 },   { 2, 1.0 / 6.0, 0.5 },
        { 3, 0.0, 0.0 },   { 3, 0.075, 0.5 }, { 3, 0.5, 1.0 },   { 3, 0.925, 0.5 }, { 3, 1.0, 0.0 },
        { 4, 0.0, 0.0 },   { 4, 0.425, 0.5 }, { 4, 0.925, 0.5 }, { 4, 1.0, 0.0 },
        { 5, 0.0, 1.0 },   { 5, 0.25, 0.75 }, { 5, 1.0, 0.0 },
        { 6, 0.0, 0.0 },   { 6, 0.25, 0.25 }, { 6, 1.0, 1.0 },
        { 7, 0.0, 0.0 },   { 7, 0.075, 0.5 }, { 7, 0.15, 1.0 },  { 7, 0.575, 0.5 }, { 7, 1.0, 0.0 },
        { 8, 0.0, 0.0 },   { 8, 0.5, 0.5 },   { 8, 1.0, 1.0 },
        { 9, 0.5, 0.0 },   { -1, 0.5, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (WindowShapes::value (c.column, c.x), c.expected, 1e-9)
            << "column " << c.column << " at " << c.x;
}

TEST (WindowShapes, ShapesWithLimitsNeverLeaveTheUnitRange)
{
    for (int column = 0; column < WindowShapes::shapeCount; ++column)
        for (int row = 0; row < WindowShapes::rows; ++row)
        {
            // Every shape is sampled at each grid row (row x rowStep), with 1e-12 of rounding
            // allowed outside [0, 1].
            const double v = WindowShapes::value (column, row * WindowShapes::rowStep);
            EXPECT_GE (v, -1e-12) << column << " " << row;
            EXPECT_LE (v, 1.0 + 1e-12) << column << " " << row;
        }
}
