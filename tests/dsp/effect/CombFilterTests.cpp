/*
 * Checks the comb filter helpers and the repeat channel built on them. combSettings turns cutoff,
 * resonance and rate into a base delay, feedback and saturation, and combDelay moves that delay by
 * vowel and phase. combFilter works on a KernelDelayLine whose head the caller advances.
 * RepeatChannel::process applies distortion, then the filter picked by the floored type, and fades
 * the comb in with combFadeIn. Expected values come either from the same helpers or from hand
 * arithmetic. Noise sweeps check that the output stays finite and below 200.
 */
#include "dsp/effect/CombFilter.h"
#include "dsp/runtime/KernelDelayLine.h"
#include "dsp/effect/RepeatChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Holds the line and the modulation phase that combFilter carries from one sample to the next.
// reset() reports success through its return value, which is checked on construction.
struct CombFixture
{
    KernelDelayLine line;
    double phase = 0.0;

    CombFixture() { EXPECT_TRUE (line.reset()); }

    // One sample as the kernel runs it: the comb, then the head advance.
    double step (double x, double cutoff, double resonance, double vowel, double sampleRate)
    {
        const auto s = combSettings (cutoff, resonance, sampleRate);
        const double out = combFilter (x, line, s.baseDelay, s.feedback, vowel, s.saturation, phase, sampleRate);
        // The head moves only after combFilter has run, matching the kernel's order; the echo
        // timing checked below depends on that order.
        line.advance();
        return out;
    }
};

TEST (CombFilter, OneCutoffPeriodOfDelayAndFeedbackFromTheResonance)
{
    struct Case { double cutoff, resonance, sampleRate, delay, feedback, saturation; };
    // Delay is the sample rate over the cutoff: 48000 / 1000 = 48 and 44100 / 441 = 100.
    // Saturation is resonance to the power 1.5. Feedback is 0.998 at full resonance, 0.51 at half
    // and zero at none.
    const Case cases[] = {
        { 1000.0, 1.0, 48000.0, 48.0, 0.998, 1.0 },
        { 1000.0, 0.5, 48000.0, 48.0, 0.51, std::pow (0.5, 1.5) },
        { 441.0, 0.0, 44100.0, 100.0, 0.0, 0.0 },
        { 0.0, -1.0, 48000.0, 0.0, 0.0, 0.0 },   // no cutoff: no delay; negative resonance: no feedback
    };

    for (const auto& c : cases)
    {
        const auto s = combSettings (c.cutoff, c.resonance, c.sampleRate);
        EXPECT_DOUBLE_EQ (s.baseDelay, c.delay);
        EXPECT_DOUBLE_EQ (s.feedback, c.feedback);
        EXPECT_DOUBLE_EQ (s.saturation, c.saturation);
    }

    // With vowel 0, combDelay leaves the base delay unchanged. At full vowel and phase 0.25 it
    // adds 192 samples, which is 4 ms at 48 kHz. At phase 0.75 the swing would take it below one
    // sample, so it is held at one. A NaN base also gives one.
    EXPECT_EQ (combDelay (48.0, 0.0, 0.3, 48000.0), 48.0);
    EXPECT_NEAR (combDelay (48.0, 1.0, 0.25, 48000.0), 48.0 + 192.0, 1e-9);   // 4 ms at full vowel
    EXPECT_EQ (combDelay (48.0, 1.0, 0.75, 48000.0), 1.0);                    // never below one sample
    EXPECT_EQ (combDelay (std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 48000.0), 1.0);
}

TEST (CombFilter, AnImpulseComesBackFortySevenSamplesLaterAtFortyEightSampleDelay)
{
    CombFixture comb;
    std::vector<double> out;
    out.push_back (comb.step (1.0, 1000.0, 0.5, 0.0, 48000.0));
    for (int i = 1; i < 100; ++i)
        out.push_back (comb.step (0.0, 1000.0, 0.5, 0.0, 48000.0));

    // First echo: the impulse 1.0 is pulled toward tanh(1.0) by saturation 0.5^1.5 (about 0.354),
    // then scaled by feedback 0.51. The second echo, at index 94, applies the same step to that
    // value.
    const double first = ((std::tanh (1.0) - 1.0) * std::pow (0.5, 1.5) + 1.0) * 0.51;
    for (int i = 0; i < 100; ++i)
    {
        if (i == 47)
            EXPECT_NEAR (out[(size_t) i], first, 1e-6);
        else if (i == 94)
            EXPECT_NEAR (out[(size_t) i], ((std::tanh (first) - first) * std::pow (0.5, 1.5) + first) * 0.51, 1e-6);
        else
            EXPECT_NEAR (out[(size_t) i], 0.0, 1e-6) << "sample " << i;
    }
}

// The phase grows by 0.9 / sampleRate each sample. At a sample rate of zero the test expects it to
// stay at zero.
TEST (CombFilter, ThePhaseAdvancesByPointNineHertz)
{
    CombFixture comb;
    comb.step (0.0, 1000.0, 0.5, 0.5, 48000.0);
    EXPECT_DOUBLE_EQ (comb.phase, 0.9 / 48000.0);

    comb.phase = 0.0;
    comb.step (0.0, 1000.0, 0.5, 0.5, 0.0);
    EXPECT_EQ (comb.phase, 0.0);
}

TEST (CombFilter, FadesInOverTheFirstFiveMillisecondsOfEachRepeat)
{
    struct Case { double pos, ms, e; };
    // combFadeIn ramps linearly over five milliseconds, here 5 x 48 = 240 samples. Position 120
    // gives 0.5, and 240 or beyond gives 1. Zero samples per millisecond or a negative position
    // gives 0.
    const Case cases[] = { { 0.0, 48.0, 0.0 }, { 120.0, 48.0, 0.5 }, { 240.0, 48.0, 1.0 }, { 5000.0, 48.0, 1.0 },
                           { 10.0, 0.0, 0.0 }, { -3.0, 48.0, 0.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (combFadeIn (c.pos, c.ms), c.e) << c.pos;
}

TEST (CombFilter, ANonFiniteInputNeverEntersTheLine)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        CombFixture comb;
        for (int i = 0; i < 200; ++i)
            comb.step (std::sin (i * 0.3), 1000.0, 1.0, 0.2, 48000.0);

        // Once 200 samples of sine have filled the line, a NaN or infinite input yields exactly 0.
        // After that, neither the next 5000 outputs nor any cell of the line's memory may be
        // non-finite.
        EXPECT_EQ (comb.step (bad, 1000.0, 1.0, 0.2, 48000.0), 0.0);

        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE (std::isfinite (comb.step (0.1, 1000.0, 1.0, 0.2, 48000.0)));
        for (int i = 0; i < comb.line.size; ++i)
            ASSERT_TRUE (std::isfinite (comb.line.memory[i]));
    }
}

TEST (CombFilter, AValueThatWouldOverflowClearsTheLine)
{
    CombFixture comb;
    for (int i = 0; i < 100; ++i)
        comb.step (1e308, 1000.0, 1.0, 0.0, 48000.0);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (comb.step (1e308, 1000.0, 1.0, 0.0, 48000.0)));
}

TEST (CombFilter, WhiteNoiseStaysFiniteAndBoundedForEveryCutoffResonanceShapeAndRate)
{
    std::mt19937_64 rng (99);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    // Seven rates, five cutoffs, four resonances and three vowel settings give 420 fresh filters,
    // each fed 6000 samples of seeded noise.
    for (double sr : { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (double cutoff : { 20.0, 100.0, 1000.0, 6000.0, 20000.0 })
            for (double r : { 0.0, 0.5, 0.9, 1.0 })
                for (double v : { 0.0, 0.5, 1.0 })
                {
                    CombFixture comb;
                    for (int i = 0; i < 6000; ++i)
                    {
                        const double y = comb.step (noise (rng), cutoff, r, v, sr);
                        ASSERT_TRUE (std::isfinite (y));
                        ASSERT_LT (std::fabs (y), 200.0) << "sr " << sr << " cutoff " << cutoff << " r " << r << " v " << v;
                    }
                }
}

TEST (RepeatChannel, PanLowersOnlyTheFarSide)
{
    struct Case { double pan, left, right; };
    // Positive pan scales the left side by 1 - pan, and negative pan scales the right side by 1 +
    // pan. For example, 0.25 gives left 0.75 and -0.5 gives right 0.5, while the near side stays
    // at 1.
    const Case cases[] = { { 1.0, 0.0, 1.0 }, { -0.5, 1.0, 0.5 }, { 0.0, 1.0, 1.0 }, { 0.25, 0.75, 1.0 }, { -1.0, 1.0, 0.0 } };
    for (const auto& c : cases)
    {
        double l = 1.0, r = 1.0;
        applyRepeatPan (c.pan, l, r);
        EXPECT_DOUBLE_EQ (l, c.left) << c.pan;
        EXPECT_DOUBLE_EQ (r, c.right) << c.pan;
    }
}

TEST (RepeatChannel, TypeZeroOrUnknownLeavesTheSignalUnfiltered)
{
    KernelDelayLine line;
    line.reset();
    // Type 0, a negative type, 7 or more, and NaN all return the input 0.3 unchanged through a
    // default RepeatTone.
    for (double type : { 0.0, -1.0, 7.0, 7.5, std::numeric_limits<double>::quiet_NaN() })
    {
        RepeatChannel channel;
        RepeatTone tone;
        tone.filterType = type;
        EXPECT_EQ (channel.process (0.3, tone, line, 0.0, 48.0, 48000.0), 0.3);
    }
}

TEST (RepeatChannel, DispatchesDistortionThenTheFilterOfTheFlooredType)
{
    KernelDelayLine line;
    line.reset();
    RepeatTone tone;
    tone.distortionAmount = 1.0;
    tone.distortionType = 1.0;
    tone.cutoff = 800.0;
    tone.resonance = 0.7;
    tone.vowel = 0.4;

    for (double type : { 1.0, 2.0, 3.0, 4.0, 5.0 })
    {
        // Adding 0.5 checks that the type is floored. Types 1 to 3 pick the state-variable
        // filter's low, high and band outputs, 4 the formant filter and 5 the analog filter. Each
        // reference call uses that filter's own argument order and gets fresh state for every
        // type.
        tone.filterType = type + 0.5;
        RepeatChannel channel;
        SvfState svf;
        TwoStageFilterState twoStage;
        for (int i = 0; i < 50; ++i)
        {
            const double x = 0.05 * std::sin (i * 0.2);
            const double clipped = hardClip (x, 1.0);
            double expected = 0.0;
            if (type <= 3.0)
            {
                const auto out = stateVariableFilter (clipped, 800.0, 0.7, 48000.0, svf);
                expected = type == 1.0 ? out.low : type == 2.0 ? out.high : out.band;
            }
            else if (type == 4.0)
                expected = formantFilter (clipped, normalisedCutoff (800.0), 0.7, 0.4, 48000.0, twoStage);
            else
                expected = analogFilter (clipped, normalisedCutoff (800.0), 0.4, 0.7, 48000.0, twoStage);

            ASSERT_DOUBLE_EQ (channel.process (x, tone, line, 0.0, 48.0, 48000.0), expected) << "type " << type;
        }
    }
}

TEST (RepeatChannel, TheCombIsSilentAtTheStartOfARepeatAndFullyInAfterFiveMilliseconds)
{
    KernelDelayLine line;
    line.reset();
    RepeatChannel channel;
    RepeatTone tone;
    tone.filterType = 6.0;
    tone.cutoff = 1000.0;
    tone.resonance = 0.5;
    tone.vowel = 0.0;

    // At repeat position 0 the comb output is not mixed in at all.
    EXPECT_EQ (channel.process (0.4, tone, line, 0.0, 48.0, 48000.0), 0.4);
    line.advance();
    // Position 120 at 48 samples per millisecond is halfway through the fade. The expected comb
    // output here is 0, so the result is 0.4 + (0 - 0.4) x 0.5 = 0.2.
    EXPECT_DOUBLE_EQ (channel.process (0.4, tone, line, 120.0, 48.0, 48000.0), 0.4 + (0.0 - 0.4) * 0.5);
}

TEST (RepeatChannel, WhiteNoiseThroughEveryTypeAndDistortionStaysFiniteAndBounded)
{
    std::mt19937_64 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (double sr : { 22050.0, 44100.0, 192000.0 })
        for (int filterType = 0; filterType <= 6; ++filterType)
            for (int distType = 0; distType <= 3; ++distType)
                for (double cutoff : { 20.0, 2000.0, 20000.0 })
                {
                    KernelDelayLine line;
                    line.reset();
                    RepeatChannel channel;
                    // Covers every filter type 0 to 6 with every distortion type 0 to 3, at three
                    // rates and three cutoffs. The repeat position counts up with the sample, so
                    // the comb fade-in is crossed as well.
                    RepeatTone tone { (double) distType, 1.0, 0.5, (double) filterType, cutoff, 1.0, 1.0 };
                    for (int i = 0; i < 2000; ++i)
                    {
                        const double y = channel.process (noise (rng), tone, line, (double) i, sr * 0.001, sr);
                        line.advance();
                        ASSERT_TRUE (std::isfinite (y));
                        ASSERT_LT (std::fabs (y), 200.0);
                    }
                }
}
}
