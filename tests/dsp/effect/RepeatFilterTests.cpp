/*
 * Checks the repeat filters against their z-domain transfer functions: a state-variable filter
 * with low, high, band and notch outputs, and the formant and analog two-stage resonators. Sine
 * inputs are fed through, settledAmplitude fits the probe frequency to the second half of each
 * signal, and the output-to-input ratio is compared in decibels with the magnitude of the analytic
 * response. Other tests pin the coefficient formulas, the limits on cutoff and resonance, and the
 * reset on non-finite input. A white-noise sweep over rates, cutoffs, resonances and shapes bounds
 * the output.
 */
#include "dsp/effect/RepeatFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
using Complex = std::complex<double>;

// Amplitude of the frequency-f component of the second half of y (the settled part): a
// least-squares fit of a sine and a cosine.
double settledAmplitude (const std::vector<double>& y, double f, double sampleRate)
{
    // These are the normal equations of the two-term fit; only the second half is summed, so the
    // start-up transient stays out.
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t i = y.size() / 2; i < y.size(); ++i)
    {
        const double phase = 2.0 * pi * f * (double) i / sampleRate;
        const double s = std::sin (phase), c = std::cos (phase);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    // Cramer's rule on the 2x2 system; over half a second or more of samples, sine and cosine are
    // far from collinear, so det stays well away from 0.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    // The length of (a, b) is independent of phase, so the filters' phase shift does not affect
    // the measured gain.
    return std::hypot (a, b);
}

// In dB a tolerance of 0.05 is about 0.6% of gain at any level.
double dB (double gain) { return 20.0 * std::log10 (gain); }

std::vector<double> sine (double f, double sampleRate, double amplitude, size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin (2.0 * pi * f * (double) i / sampleRate);
    return x;
}

// The state-variable recursion in z: hp = a^2 / den, bp = g a / den, lp = g^2 / den with
// a = 1 - z^-1 and den = D a^2 + k g z^-1 a + g^2 z^-1 (no doubling of the states).
struct SvfResponse { Complex low, high, band; };

// The response at z = e^(j 2π f / sr), with d = 1 + k g + g² as D. At f = 0, a = 0, so low = g² /
// g² = 1 and high and band are 0.
SvfResponse svfResponse (double g, double k, double f, double sampleRate)
{
    const Complex zInv = std::exp (Complex (0.0, -2.0 * pi * f / sampleRate));
    const Complex a = 1.0 - zInv;
    const double d = k * g + 1.0 + g * g;
    const Complex den = d * a * a + k * g * zInv * a + g * g * zInv;
    return { g * g / den, a * a / den, g * a / den };
}

// One resonator stage of the two-stage filters at a small signal.
Complex stageResponse (double g, double k, double mix, double f, double sampleRate)
{
    const Complex zInv = std::exp (Complex (0.0, -2.0 * pi * f / sampleRate));
    const Complex a = 1.0 - zInv;
    const double d = k * g + 1.0 + g * g;
    // Unlike svfResponse, the damping term here is (k + g) g rather than k g.
    const Complex hp = a * a / (d * a * a + (k + g) * g * zInv * a + g * g * zInv);
    const Complex bp = g * hp / a;
    const Complex lp = g * bp / a;
    // mix blends low pass into band pass: 0 gives pure low and 1 pure band.
    return lp + (bp - lp) * mix;
}

TEST (RepeatFilters, StateVariableCoefficientsFollowCutoffAndResonance)
{
    // g = tan(π fc / sr), here tan(π / 48). k runs from 2 at resonance 0 through 1 at 0.5 to 0.02
    // at 1; negative or NaN resonance keeps 2, and a zero rate gives g = 0.
    const auto c = svfCoefficients (1000.0, 0.5, 48000.0);
    EXPECT_DOUBLE_EQ (c.g, std::tan (3.1415926535898 * 1000.0 / 48000.0));
    EXPECT_DOUBLE_EQ (c.k, 1.0);

    EXPECT_NEAR (svfCoefficients (1000.0, 1.0, 48000.0).k, 0.02, 1e-15);
    EXPECT_EQ (svfCoefficients (1000.0, 0.0, 48000.0).k, 2.0);
    EXPECT_EQ (svfCoefficients (1000.0, -3.0, 48000.0).k, 2.0);
    EXPECT_EQ (svfCoefficients (1000.0, std::numeric_limits<double>::quiet_NaN(), 48000.0).k, 2.0);
    EXPECT_EQ (svfCoefficients (1000.0, 0.5, 0.0).g, 0.0);
}

TEST (RepeatFilters, StateVariableCutoffIsHeldBelowNyquist)
{
    // The cutoff is held at 0.49 of the rate. 20000 Hz at 22050 Hz is 0.907 of the rate, where
    // tan(0.907π) would be negative.
    const double guarded = std::tan (3.1415926535898 * 0.49);

    // 20 kHz reaches past 0.49 of the rate at 22.05 and 32 kHz: held there, g stays positive.
    EXPECT_NEAR (svfCoefficients (20000.0, 0.5, 22050.0).g, guarded, guarded * 1e-12);
    EXPECT_NEAR (svfCoefficients (20000.0, 0.5, 32000.0).g, guarded, guarded * 1e-12);
    EXPECT_GT (svfCoefficients (20000.0, 0.5, 22050.0).g, 0.0);

    // Unchanged from 44.1 kHz up for the whole cutoff range.
    EXPECT_DOUBLE_EQ (svfCoefficients (20000.0, 0.5, 44100.0).g, std::tan (3.1415926535898 * 20000.0 / 44100.0));
    // Negative and infinite cutoffs give g = 0 instead of a held value.
    EXPECT_EQ (svfCoefficients (-5.0, 0.5, 44100.0).g, 0.0);
    EXPECT_EQ (svfCoefficients (std::numeric_limits<double>::infinity(), 0.5, 44100.0).g, 0.0);
}

TEST (RepeatFilters, StateVariableSineResponsesMatchTheAnalyticGain)
{
    struct Case { double cutoff, resonance, probe, sampleRate; };
    const Case cases[] = {
        { 1000.0, 0.5, 250.0, 48000.0 },   { 1000.0, 0.5, 1000.0, 48000.0 }, { 1000.0, 0.5, 4000.0, 48000.0 },
        { 1000.0, 0.9, 900.0, 48000.0 },   { 6000.0, 0.0, 3000.0, 44100.0 }, { 200.0, 0.99, 190.0, 96000.0 },
        { 15000.0, 0.7, 9000.0, 22050.0 }, { 20000.0, 0.3, 6000.0, 32000.0 }, { 50.0, 0.5, 1000.0, 192000.0 },
    };

    for (const auto& c : cases)
    {
        const auto coefficients = svfCoefficients (c.cutoff, c.resonance, c.sampleRate);
        // The expected response uses the coefficients the filter reports, so held cutoffs (15 kHz
        // at 22.05 kHz, 20 kHz at 32 kHz) are checked with the held g.
        const auto expected = svfResponse (coefficients.g, coefficients.k, c.probe, c.sampleRate);
        // One second at amplitude 0.5 per case, covering passband, cutoff, stopband and
        // near-cutoff high resonance at rates from 22.05 to 192 kHz.
        const auto x = sine (c.probe, c.sampleRate, 0.5, (size_t) c.sampleRate);

        std::vector<double> low, high, band;
        SvfState state;
        for (double v : x)
        {
            const auto out = stateVariableFilter (v, c.cutoff, c.resonance, c.sampleRate, state);
            low.push_back (out.low);
            high.push_back (out.high);
            band.push_back (out.band);
        }

        const double in = settledAmplitude (x, c.probe, c.sampleRate);
        SCOPED_TRACE (testing::Message() << "cutoff " << c.cutoff << " r " << c.resonance << " probe " << c.probe << " sr " << c.sampleRate);
        EXPECT_NEAR (dB (settledAmplitude (low, c.probe, c.sampleRate) / in), dB (std::abs (expected.low)), 0.05);
        EXPECT_NEAR (dB (settledAmplitude (high, c.probe, c.sampleRate) / in), dB (std::abs (expected.high)), 0.05);
        EXPECT_NEAR (dB (settledAmplitude (band, c.probe, c.sampleRate) / in), dB (std::abs (expected.band)), 0.05);
    }
}

TEST (RepeatFilters, StateVariableLowPassPassesLowsAndHighPassPassesHighs)
{
    // At resonance 0 (k = 2) with a 1 kHz cutoff, 50 Hz must pass the low output within 1% and 15
    // kHz the high output above 0.9, with under 1% leaking through the other output.
    const auto low = svfResponse (svfCoefficients (1000.0, 0.0, 48000.0).g, 2.0, 50.0, 48000.0);
    const auto high = svfResponse (svfCoefficients (1000.0, 0.0, 48000.0).g, 2.0, 15000.0, 48000.0);
    EXPECT_NEAR (std::abs (low.low), 1.0, 0.01);
    EXPECT_LT (std::abs (low.high), 0.01);
    EXPECT_GT (std::abs (high.high), 0.9);
    EXPECT_LT (std::abs (high.low), 0.01);
}

TEST (RepeatFilters, NotchIsLowPlusHigh)
{
    SvfState state;
    for (int i = 0; i < 100; ++i)
    {
        const auto out = stateVariableFilter (std::sin (0.1 * i), 3000.0, 0.6, 48000.0, state);
        // The equality is exact, so notch must be formed as low + high in the same order.
        EXPECT_DOUBLE_EQ (out.notch, out.low + out.high);
    }
}

TEST (RepeatFilters, NormalisedCutoffMapsTwentyHertzToZeroAndTwentyKilohertzToOne)
{
    // The mapping is logarithmic between 20 Hz and 20 kHz, so the geometric mean √(20 x 20000) ≈
    // 632 Hz lands on 0.5. Values below or above clamp to 0 or 1, and zero, negative and NaN give
    // 0.
    EXPECT_EQ (normalisedCutoff (20.0), 0.0);
    EXPECT_DOUBLE_EQ (normalisedCutoff (20000.0), 1.0);
    EXPECT_NEAR (normalisedCutoff (std::sqrt (20.0 * 20000.0)), 0.5, 1e-12);
    EXPECT_EQ (normalisedCutoff (10.0), 0.0);
    EXPECT_EQ (normalisedCutoff (40000.0), 1.0);
    EXPECT_EQ (normalisedCutoff (0.0), 0.0);
    EXPECT_EQ (normalisedCutoff (-1.0), 0.0);
    EXPECT_EQ (normalisedCutoff (std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST (RepeatFilters, FormantCentresAtTheOpenShapeAre210And1128Hertz)
{
    // With every control at 0, mix 0 makes each stage a pure low pass.
    const auto c = formantCoefficients (0.0, 0.0, 0.0, 48000.0);
    EXPECT_NEAR (c.f1, 210.0, 1e-9);
    EXPECT_NEAR (c.f2, 1128.0, 1e-9);
    EXPECT_EQ (c.mix, 0.0);
    EXPECT_DOUBLE_EQ (c.k, 0.5);
}

TEST (RepeatFilters, FormantCoefficientTable)
{
    struct Case { double cn, r, v, sampleRate, f1, f2, k, mix; };
    const Case cases[] = {
        // fully closed: F1 = 600, F2 = 950; scale1 1.6, scale2 1.2
        { 1.0, 1.0, 1.0, 48000.0, 1.6 * 600.0 / 1.2, 1.6 * 950.0 * 1.2, 0.02, 0.8 },
        // half way: F1 = 300 + 350 / 2, F2 = 1625 - 275 / 2; scale1 1.1, scale2 1
        { 0.5, 0.5, 0.5, 48000.0, 1.1 * 475.0, 1.1 * 1487.5, 0.26, 0.2 },
        // the rate limits the upper centre to 0.45 of it
        { 0.0, 0.0, 1.0, 8000.0, 1.6 * 280.0 / 1.2, 3600.0, 0.5, 0.0 },
        // out-of-range inputs are limited first
        { -2.0, 5.0, 9.0, 48000.0, 1.6 * 700.0 / 1.2, 1.6 * 1750.0 * 1.2, 0.02, 1.0 },
    };

    for (const auto& c : cases)
    {
        // The third case holds the upper centre at 0.45 x 8000 = 3600 Hz while the lower centre
        // keeps its formula.
        const auto got = formantCoefficients (c.cn, c.r, c.v, c.sampleRate);
        SCOPED_TRACE (testing::Message() << "cn " << c.cn << " r " << c.r << " v " << c.v);
        EXPECT_NEAR (got.f1, c.f1, 1e-9);
        EXPECT_NEAR (got.f2, c.f2, 1e-9);
        EXPECT_NEAR (got.k, c.k, 1e-12);
        EXPECT_NEAR (got.mix, c.mix, 1e-12);
    }

    // Centres never drop below 50 Hz.
    EXPECT_EQ (formantCoefficients (0.0, 0.0, 0.0, 100.0).f1, 45.0);   // 0.45 of the rate wins over 50
    // The analog model is held to the same floor.
    EXPECT_GE (analogCoefficients (0.0, 0.0, 0.0, 48000.0).f1, 50.0);
}

TEST (RepeatFilters, AnalogCoefficientTable)
{
    struct Case { double cn, v, r, f1, f2, k, mix; };
    // The analog arguments come as cn, v, r, not formant's cn, r, v. Across both tables k steps
    // 0.5, 0.26, 0.02 for r = 0, 0.5, 1, and a negative shape gives the open-shape centres.
    const Case cases[] = {
        { 0.0, 0.0, 0.0, 0.6 * 800.0, 0.6 * 1770.0, 0.5, 0.0 },
        { 1.0, 1.0, 1.0, 1.8 * 950.0, std::min (1.8 * 4900.0, 0.45 * 48000.0), 0.02, 0.75 },
        { 0.5, 0.25, 0.5, 1.2 * (800.0 + 150.0 * 0.125), 1.2 * (1770.0 + 3130.0 * 0.125), 0.26, 0.375 },
        { 0.5, -1.0, 0.5, 1.2 * 800.0, 1.2 * 1770.0, 0.26, 0.375 },
    };

    for (const auto& c : cases)
    {
        const auto got = analogCoefficients (c.cn, c.v, c.r, 48000.0);
        SCOPED_TRACE (testing::Message() << "cn " << c.cn << " v " << c.v << " r " << c.r);
        EXPECT_NEAR (got.f1, c.f1, 1e-9);
        EXPECT_NEAR (got.f2, c.f2, 1e-9);
        EXPECT_NEAR (got.k, c.k, 1e-12);
        EXPECT_NEAR (got.mix, c.mix, 1e-12);
    }
}

TEST (RepeatFilters, TwoStageSineResponsesMatchTheAnalyticGainAtSmallLevels)
{
    struct Case { bool formant; double cn, r, v, probe, sampleRate; };
    const Case cases[] = {
        { true, 0.0, 0.0, 0.0, 210.0, 48000.0 },  { true, 0.0, 0.0, 0.0, 3000.0, 48000.0 },
        { true, 0.5, 0.8, 0.3, 700.0, 44100.0 },  { false, 0.2, 0.6, 0.5, 1000.0, 96000.0 },
        { false, 1.0, 1.0, 1.0, 4000.0, 22050.0 },
    };

    for (const auto& c : cases)
    {
        const auto coefficients = c.formant ? formantCoefficients (c.cn, c.r, c.v, c.sampleRate)
                                            : analogCoefficients (c.cn, c.v, c.r, c.sampleRate);
        const double g1 = std::tan (3.1415926535898 * coefficients.f1 / c.sampleRate);
        const double g2 = std::tan (3.1415926535898 * coefficients.f2 / c.sampleRate);
        // The expected gain is two stages in series with an overall factor of 3, each stage built
        // from g for the centre frequency the coefficient function reports.
        const Complex h = 3.0 * stageResponse (g1, coefficients.k, coefficients.mix, c.probe, c.sampleRate)
                              * stageResponse (g2, coefficients.k, coefficients.mix, c.probe, c.sampleRate);

        // A tiny level keeps tanh (1.5 x) linear.
        const auto x = sine (c.probe, c.sampleRate, 1e-4, (size_t) c.sampleRate);
        std::vector<double> y;
        TwoStageFilterState state;
        for (double v : x)
            y.push_back (c.formant ? formantFilter (v, c.cn, c.r, c.v, c.sampleRate, state)
                                   : analogFilter (v, c.cn, c.v, c.r, c.sampleRate, state));

        SCOPED_TRACE (testing::Message() << (c.formant ? "formant" : "analog") << " probe " << c.probe);
        // The input is measured too rather than assumed to be 1e-4, so the ratio is a pure gain.
        EXPECT_NEAR (dB (settledAmplitude (y, c.probe, c.sampleRate) / settledAmplitude (x, c.probe, c.sampleRate)),
                     dB (std::abs (h)), 0.05);
    }
}

TEST (RepeatFilters, NonFiniteInputClearsTheFilterState)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity() })
    {
        SvfState svf;
        TwoStageFilterState twoStage;
        // Both filter kinds build up state first, so a reset is visible.
        for (int i = 0; i < 50; ++i)
        {
            stateVariableFilter (0.7, 800.0, 0.9, 48000.0, svf);
            formantFilter (0.7, 0.3, 0.9, 0.5, 48000.0, twoStage);
        }
        ASSERT_NE (svf.s2, 0.0);
        ASSERT_NE (twoStage.low2, 0.0);

        const auto out = stateVariableFilter (bad, 800.0, 0.9, 48000.0, svf);
        EXPECT_EQ (out.low, 0.0);
        EXPECT_EQ (out.high, 0.0);
        EXPECT_EQ (svf.s1, 0.0);
        EXPECT_EQ (svf.s2, 0.0);

        // The analog filter runs on the state the formant filter filled, so this also checks that
        // either model clears the shared state.
        EXPECT_EQ (analogFilter (bad, 0.3, 0.5, 0.9, 48000.0, twoStage), 0.0);
        EXPECT_EQ (twoStage.band1, 0.0);
        EXPECT_EQ (twoStage.low2, 0.0);

        // Afterwards the filters behave as if just reset.
        SvfState freshSvf;
        TwoStageFilterState freshTwoStage;
        EXPECT_EQ (stateVariableFilter (0.3, 800.0, 0.9, 48000.0, svf).low,
                   stateVariableFilter (0.3, 800.0, 0.9, 48000.0, freshSvf).low);
        EXPECT_EQ (formantFilter (0.3, 0.3, 0.9, 0.5, 48000.0, twoStage),
                   formantFilter (0.3, 0.3, 0.9, 0.5, 48000.0, freshTwoStage));
    }
}

TEST (RepeatFilters, NonFiniteSettingsNeverPoisonTheState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SvfState svf;
    TwoStageFilterState twoStage;
    for (int i = 0; i < 100; ++i)
    {
        // NaN cutoff, resonance and shape must each fall back to finite settings on every sample.
        // The formant and analog calls share one state here, so a poisoned value from either would
        // show in both.
        EXPECT_TRUE (std::isfinite (stateVariableFilter (0.5, nan, nan, 48000.0, svf).low));
        EXPECT_TRUE (std::isfinite (formantFilter (0.5, nan, nan, nan, 48000.0, twoStage)));
        EXPECT_TRUE (std::isfinite (analogFilter (0.5, nan, nan, nan, 48000.0, twoStage)));
    }
    EXPECT_TRUE (std::isfinite (svf.s1) && std::isfinite (svf.s2));
}

// White noise through every model over the whole settings range stays finite and bounded,
// also while the cutoff sweeps every sample.
TEST (RepeatFilters, WhiteNoiseStaysFiniteAndBoundedForEveryTypeCutoffResonanceShapeAndRate)
{
    // The grid runs 7 rates x 7 cutoffs x 4 resonances x 3 shapes x 5 types, with 3000 fixed-seed
    // noise samples each. Types 1 to 3 read the state-variable outputs, 4 the formant filter and 5
    // the analog filter; the shape matters only to the last two.
    const double rates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const double cutoffs[] = { 20.0, 100.0, 1000.0, 6000.0, 12000.0, 16000.0, 20000.0 };
    const double resonances[] = { 0.0, 0.5, 0.9, 1.0 };
    const double shapes[] = { 0.0, 0.5, 1.0 };

    std::mt19937_64 rng (1234);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    double peak = 0.0;

    for (double sr : rates)
        for (double cutoff : cutoffs)
            for (double r : resonances)
                for (double v : shapes)
                    for (int type = 1; type <= 5; ++type)
                    {
                        SvfState svf;
                        TwoStageFilterState twoStage;
                        const double cn = normalisedCutoff (cutoff);
                        for (int i = 0; i < 3000; ++i)
                        {
                            const double x = noise (rng);
                            double y = 0.0;
                            if (type <= 3)
                            {
                                const auto out = stateVariableFilter (x, cutoff, r, sr, svf);
                                y = type == 1 ? out.low : type == 2 ? out.high : out.band;
                            }
                            else
                            {
                                y = type == 4 ? formantFilter (x, cn, r, v, sr, twoStage) : analogFilter (x, cn, v, r, sr, twoStage);
                            }
                            ASSERT_TRUE (std::isfinite (y)) << "type " << type << " sr " << sr << " cutoff " << cutoff << " r " << r;
                            // 200 is a loose bound on resonant gain for noise in [-1, 1]; an
                            // unbounded build-up fails here long before it could overflow.
                            ASSERT_LT (std::fabs (y), 200.0) << "type " << type << " sr " << sr << " cutoff " << cutoff << " r " << r;
                            peak = std::max (peak, std::fabs (y));
                        }
                    }

    for (double sr : rates)
        for (double r : resonances)
        {
            SvfState svf;
            TwoStageFilterState formant, analog;
            for (int i = 0; i < 40000; ++i)
            {
                // The cutoff sweeps each sample on a log scale from 20 Hz to 20 kHz, 20 x
                // 1000^(0.5 + 0.5 sin), once every 2π / 0.001 ≈ 6283 samples.
                const double sweep = 20.0 * std::pow (1000.0, 0.5 + 0.5 * std::sin (i * 0.001));
                const double x = noise (rng);
                const auto out = stateVariableFilter (x, sweep, r, sr, svf);
                // The two-stage filters get the same sweep as a normalised cutoff, with the shape
                // fixed at 0.5.
                const double f = formantFilter (x, normalisedCutoff (sweep), r, 0.5, sr, formant);
                const double a = analogFilter (x, normalisedCutoff (sweep), 0.5, r, sr, analog);
                for (double y : { out.low, out.high, out.band, f, a })
                {
                    ASSERT_TRUE (std::isfinite (y));
                    ASSERT_LT (std::fabs (y), 200.0) << "sweep at sr " << sr << " r " << r;
                }
            }
        }

    // The largest magnitude over all runs goes into the test report, to show how much room the 200
    // bound leaves.
    RecordProperty ("peak", std::to_string (peak));
}
}
