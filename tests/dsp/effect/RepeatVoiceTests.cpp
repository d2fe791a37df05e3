/*
 * These tests check the per-repeat pitch and gain helpers of a stutter voice. RepeatVoice keeps a
 * vibrato phase, an FM phase and a bend ratio, and startStutter resets all three. Its vibrato, fm
 * and bend methods each return a multiplicative pitch factor. playbackRate combines those factors
 * with the pitch factor from a RepeatModulation. The free functions bendProgress, repeatOffset,
 * repeatReadPosition and repeatWindowGain are checked against worked numbers.
 */
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/effect/RepeatVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Because 12 × twelfth is 0.999999999999996, the expected octave factors land a hair below 2
// rather than on it.
constexpr double twelfth = 0.083333333333333;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST (RepeatVoice, StartingAStutterRestartsItsModulation)
{
    RepeatVoice voice;
    // The phases and ratio are public fields, so setting them to nonzero values first makes the
    // reset visible.
    voice.vibratoPhase = 0.4;
    voice.fmPhase = 0.7;
    voice.bendRatio = 1.8;
    voice.startStutter();
    EXPECT_EQ (voice.vibratoPhase, 0.0);
    EXPECT_EQ (voice.fmPhase, 0.0);
    EXPECT_EQ (voice.bendRatio, 1.0);
}

TEST (RepeatVoice, VibratoAndFmStandStillAtDepthsOfOneThousandthOrLess)
{
    // Any depth at or below 0.001 counts as off, including negatives and NaN. The factor is then
    // exactly 1 and neither phase advances, even at a nonzero rate.
    for (double depth : { 0.0, 0.001, -2.0, nan })
    {
        RepeatVoice voice;
        EXPECT_EQ (voice.vibrato (5.0, depth, 48000.0), 1.0);
        EXPECT_EQ (voice.fm (100.0, depth, 48000.0), 1.0);
        EXPECT_EQ (voice.vibratoPhase, 0.0);
        EXPECT_EQ (voice.fmPhase, 0.0);
    }
}

TEST (RepeatVoice, VibratoAndFmSwingByTheirDepthInSemitones)
{
    RepeatVoice voice;
    // A quarter period per sample: the sine's peak comes on the first sample.
    EXPECT_NEAR (voice.vibrato (12000.0, 12.0, 48000.0), std::pow (2.0, 12.0 * twelfth), 1e-9);
    // The phase advances by rate ÷ sample rate before the sine is read. 12000 ÷ 48000 = 0.25, so
    // sin(2π·0.25) = 1 and the factor is 2^(12/12).
    EXPECT_DOUBLE_EQ (voice.vibratoPhase, 0.25);
    // 36000 ÷ 48000 = 0.75 puts the sine at −1, so the factor is 2^(−24/12), a quarter.
    EXPECT_NEAR (voice.fm (36000.0, 24.0, 48000.0), std::pow (2.0, -24.0 * twelfth), 1e-9);
    EXPECT_DOUBLE_EQ (voice.fmPhase, 0.75);

    // Phases wrap into [0, 1).
    for (int i = 0; i < 10; ++i)
    {
        // Each call adds 30000 ÷ 48000 = 0.625 to the phase, so it crosses 1 at least every other
        // call and must wrap.
        voice.vibrato (30000.0, 1.0, 48000.0);
        voice.fm (30000.0, 1.0, 48000.0);
        EXPECT_GE (voice.vibratoPhase, 0.0);
        EXPECT_LT (voice.vibratoPhase, 1.0);
        EXPECT_GE (voice.fmPhase, 0.0);
        EXPECT_LT (voice.fmPhase, 1.0);
    }
}

TEST (RepeatVoice, WithoutASampleRateOrWithABadRateThePhasesDoNotMove)
{
    for (double sampleRate : { 0.0, 48000.0 })
    {
        RepeatVoice voice;
        // A rate of 5 Hz is paired with a zero sample rate, and a NaN rate with 48 kHz, so each
        // guard is exercised on its own. The depth of 6 is well above the off threshold.
        const double rate = sampleRate == 0.0 ? 5.0 : nan;
        EXPECT_DOUBLE_EQ (voice.vibrato (rate, 6.0, sampleRate), 1.0);
        EXPECT_DOUBLE_EQ (voice.fm (rate, 6.0, sampleRate), 1.0);
        EXPECT_EQ (voice.vibratoPhase, 0.0);
        EXPECT_EQ (voice.fmPhase, 0.0);
    }
}

TEST (RepeatVoice, BendProgressIsASmoothstepBetweenDelayAndDelayPlusDuration)
{
    struct Case { double f, delay, duration, s; };
    // Take f = 0.25 with delay 0 and duration 1: then t = 0.25 and 0.0625 × 2.5 = 0.15625. With
    // delay 0.5 and duration 0.25, f = 0.625 gives t = 0.5. A duration of 0 is treated as 0.001,
    // so f = 0.5011 gives t = 1.1, clamped to 1. A NaN delay yields 0.
    const Case cases[] = {
        { 0.0, 0.0, 1.0, 0.0 },   { 0.5, 0.0, 1.0, 0.5 },     { 1.0, 0.0, 1.0, 1.0 },    { 0.25, 0.0, 1.0, 0.15625 },
        { 0.4, 0.5, 0.25, 0.0 },  { 0.625, 0.5, 0.25, 0.5 },  { 0.75, 0.5, 0.25, 1.0 },  { 0.9, 0.5, 0.25, 1.0 },
        { 0.5, 0.5, 0.0, 0.0 },   { 0.5011, 0.5, 0.0, 1.0 },  { 0.5, nan, 0.5, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (bendProgress (c.f, c.delay, c.duration), c.s, 1e-12) << c.f << " " << c.delay << " " << c.duration;
}

// The smoothstep is (3 - 2t) times t squared, t squared formed first: the order of the
// products decides the last bit.
TEST (RepeatVoice, BendProgressMultipliesThreeMinusTwoTByTSquared)
{
    for (int i = 0; i <= 1000; ++i)
    {
        const double t = i / 1000.0;
        // This is exact equality, so bendProgress must evaluate the products in the same order to
        // match bit for bit.
        ASSERT_EQ (bendProgress (t, 0.0, 1.0), (3.0 - 2.0 * t) * (t * t)) << t;
    }
}

// The bend factor glides toward 2^(target s / 12) through the 0.995 one-pole.
TEST (RepeatVoice, BendFollowsTheReferenceCurve)
{
    struct Case { double target, delay, duration; };
    const Case cases[] = { { 12.0, 0.0, 1.0 }, { 12.0, 0.5, 0.25 }, { -24.0, 0.2, 0.3 }, { 7.0, 0.0, 0.0 } };
    const double length = 2000.0;

    for (const auto& c : cases)
    {
        RepeatVoice voice;
        double reference = 1.0;
        for (int i = 0; i < (int) length; ++i)
        {
            const double f = i / length;
            // The reference mirrors bend: f is the position through the repeat, and a zero
            // duration is raised to 0.001.
            double t = (f - c.delay) / std::max (c.duration, 0.001);
            t = t <= 0.0 ? 0.0 : std::min (1.0, t);
            const double s = t * t * (3.0 - 2.0 * t);
            const double target = std::pow (2.0, c.target * s / 12.0);
            // One-pole step: after each sample, 0.995 of the remaining distance to the target is
            // left.
            reference = target + (reference - target) * 0.995;

            // The tolerance is relative, since the reference ranges from 1/4 up to 2.
            ASSERT_NEAR (voice.bend (c.target, c.delay, c.duration, (double) i, length), reference, 1e-9 * reference)
                << "sample " << i;
        }
        // By the end of the repeat the glide has all but arrived.
        const double arrival = std::pow (2.0, c.target / 12.0);
        // The tolerance grows with the arrival ratio. For delay 0.5 and duration 0.25, the target
        // is fully reached only with 500 samples left, so some residual remains.
        EXPECT_NEAR (voice.bendRatio, arrival, 0.05 * std::max (1.0, arrival));
    }
}

TEST (RepeatVoice, NoBendTargetGlidesBackToOne)
{
    RepeatVoice voice;
    voice.bendRatio = 2.0;
    // Target 0 gives 2^0 = 1, so one step from 2 yields 1 + (2 − 1) × 0.995 = 1.995.
    EXPECT_DOUBLE_EQ (voice.bend (0.0, 0.0, 1.0, 10.0, 100.0), 1.0 + 0.995);
}

TEST (RepeatVoice, PlaybackRateMultipliesPitchVibratoBendAndFm)
{
    RepeatVoice voice;
    RepeatModulation m;
    m.pitchFactor = 1.5;
    // With only pitchFactor set, 1.5 passes straight through.
    EXPECT_DOUBLE_EQ (voice.playbackRate (m, 0.0, 100.0, 48000.0), 1.5);

    m.vibratoDepth = 12.0;
    m.vibratoRate = 12000.0;
    m.bendTarget = 12.0;
    m.bendDelay = 0.0;
    m.bendDuration = 1.0;
    RepeatVoice reference;
    // The expected value comes from a fresh voice stepped through vibrato and bend once, at
    // position 50 of 100. The FM depth is left at its default.
    const double expected = reference.vibrato (12000.0, 12.0, 48000.0) * reference.bend (12.0, 0.0, 1.0, 50.0, 100.0) * 1.5;
    EXPECT_DOUBLE_EQ (voice.playbackRate (m, 50.0, 100.0, 48000.0), expected);
}

TEST (RepeatVoice, ARateThatIsNotFiniteOrNotAboveZeroPlaysAtOne)
{
    for (double pitch : { 0.0, -1.0, nan, inf })
    {
        RepeatVoice voice;
        RepeatModulation m;
        m.pitchFactor = pitch;
        EXPECT_EQ (voice.playbackRate (m, 0.0, 100.0, 48000.0), 1.0) << pitch;
    }

    RepeatVoice voice;
    RepeatModulation m;
    m.bendTarget = 1e308;   // 2^huge is not finite: the bend factor counts as 0
    m.bendDelay = 0.0;
    m.bendDuration = 0.001;
    // Starting from a ratio of 1, the bend factor is treated as 0 on every call, so each call
    // leaves 0.995 of the previous ratio: 0.995, then 0.995², and so on.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (voice.playbackRate (m, 50.0, 100.0, 48000.0), std::pow (0.995, i + 1), 1e-12);
}

TEST (RepeatVoice, OffsetsRunForwardOrBackFromTheSegmentEnd)
{
    // A reverse flag of 0 returns the position unchanged, while 1 mirrors it: 10 − 3 = 7.
    EXPECT_EQ (repeatOffset (3.0, 10.0, 0.0), 3.0);
    EXPECT_EQ (repeatOffset (3.0, 10.0, 1.0), 7.0);
    EXPECT_EQ (repeatReadPosition (3.0, 10.0, 0.0, 100.0, 1000), 103.0);
    // The offset 7 is added to 995, giving 1002, which is taken modulo the 1000-row ring to give
    // 2.
    EXPECT_EQ (repeatReadPosition (3.0, 10.0, 1.0, 995.0, 1000), 2.0);   // wraps at the ring's end
    // A NaN position reads row 0.
    EXPECT_EQ (repeatReadPosition (nan, 10.0, 0.0, 100.0, 1000), 0.0);
}

TEST (RepeatVoice, WindowGainInterpolatesTheDisplayedWindowByPosition)
{
    KernelDataBuffer window;
    ASSERT_TRUE (window.resize (1024, 1));
    // This fills a linear ramp from 0 at row 0 to 1 at row 1023.
    for (int i = 0; i < 1024; ++i)
        window.writeFrame (i, 0, i / 1023.0);

    EXPECT_DOUBLE_EQ (repeatWindowGain (window, 0.0, 100.0), 0.0);
    // Position 50 of 100 maps to row 0.5 × 1023 = 511.5, which interpolates between 511/1023 and
    // 512/1023 to give 0.5.
    EXPECT_NEAR (repeatWindowGain (window, 50.0, 100.0), 0.5, 1e-12);
    // 0.99 × 1023 = 1012.77, which interpolates on the ramp to 0.99.
    EXPECT_NEAR (repeatWindowGain (window, 99.0, 100.0), 0.99, 1e-12);
    EXPECT_DOUBLE_EQ (repeatWindowGain (window, 100.0, 100.0), 1.0);
    EXPECT_DOUBLE_EQ (repeatWindowGain (window, 100.5, 100.0), 0.0);   // past the last row reads 0
    EXPECT_DOUBLE_EQ (repeatWindowGain (window, 7.0, 0.0), 0.0);       // no length: row 0

    KernelDataBuffer empty;
    // A buffer with no rows gives unity gain.
    EXPECT_EQ (repeatWindowGain (empty, 50.0, 100.0), 1.0);
}
}
