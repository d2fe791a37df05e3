/*
 * Tests the reverb kernel: its parameter table and clamping, the network's maths helpers, creation
 * and reset under failing memory, and the per-sample perform path. Signal holds two audio inputs,
 * a send level in in3 and two outputs, and run feeds it through the kernel in blocks.
 * ReferenceReverb restates the per-sample step directly. Given the same vector line saturator it
 * must match the kernel bit for bit, and using std::tanh it must stay within 1e-9. Error tests
 * check that a missing buffer gives a nullBuffer code that sticks until a reset.
 */
#include "dsp/reverb/LineSaturator.h"
#include "dsp/reverb/ReverbKernel.h"
#include "dsp/reverb/ReverbKernelParams.h"
#include "dsp/reverb/ReverbKernelState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ReverbNetwork;
namespace P = ReverbKernelParam;

using ReverbPtr = std::unique_ptr<ReverbKernelState, void (*) (ReverbKernelState*)>;

// The unique_ptr's deleter is ReverbKernel::destroy, so every kernel a test makes is released when
// it leaves scope. A failed create leaves the pointer null.
ReverbPtr makeReverb (double sampleRate, int32_t vectorSize = 512)
{
    return ReverbPtr (ReverbKernel::create (sampleRate, vectorSize), &ReverbKernel::destroy);
}

// Deterministic white noise in [-1, 1) (xorshift64*), independent of the shared kernel noise.
struct TestNoise
{
    uint64_t state;
    explicit TestNoise (uint64_t seed) : state (seed) {}

    double next()
    {
        // Three xorshift steps mix the 64-bit state before the final multiply.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t r = state * 0x2545F4914F6CDD1DULL;
        // r >> 11 keeps 53 bits, so r lies in [0, 2^53). Times 2^-52 that spans [0, 2), and
        // subtracting 1 gives [-1, 1).
        return static_cast<double> (r >> 11) * 0x1.0p-52 - 1.0;
    }
};

// A stretch of the three input signals and the two outputs they produce.
struct Signal
{
    // in3 carries the send level: the reference glides toward it and limits it to [0, 1] as the
    // wet amount.
    std::vector<double> in1, in2, in3, out1, out2;

    explicit Signal (size_t n) : in1 (n), in2 (n), in3 (n), out1 (n), out2 (n) {}

    size_t size() const { return in1.size(); }

    // Fills the whole send input with one value and returns the signal, so it can be chained after
    // noise.
    Signal& send (double amount)
    {
        std::fill (in3.begin(), in3.end(), amount);
        return *this;
    }

    // in1 and in2 draw alternately from one stream, so the channels differ. The same seed and
    // amplitude always give the same signal, which the comparison tests rely on.
    Signal& noise (uint64_t seed, double amplitude)
    {
        TestNoise random (seed);
        for (size_t i = 0; i < size(); ++i)
        {
            in1[i] = amplitude * random.next();
            in2[i] = amplitude * random.next();
        }
        return *this;
    }
};

// Runs a signal through the kernel in blocks; every block must return ok.
void run (ReverbKernelState* state, Signal& signal, int32_t blockSize = 512)
{
    // The last block takes whatever remains: 1000 samples at 512 go as 512 then 488. A failing
    // ASSERT_EQ returns from this helper only, and the calling test goes on.
    for (size_t start = 0; start < signal.size(); start += static_cast<size_t> (blockSize))
    {
        const auto n = static_cast<int32_t> (std::min<size_t> (static_cast<size_t> (blockSize), signal.size() - start));
        double* ins[3] = { signal.in1.data() + start, signal.in2.data() + start, signal.in3.data() + start };
        double* outs[2] = { signal.out1.data() + start, signal.out2.data() + start };
        ASSERT_EQ (ReverbKernel::perform (state, ins, 3, outs, 2, n), ok);
    }
}

// Truncates toward zero, for example 22050 × 0.3 gives 6615 samples.
size_t samples (double sampleRate, double seconds)
{
    return static_cast<size_t> (sampleRate * seconds);
}

// Energy of both outputs over [begin, end).
double energy (const Signal& signal, size_t begin, size_t end)
{
    // end is also bounded by the signal length, so a window may run past the end without reading
    // out of range.
    double sum = 0.0;
    for (size_t i = begin; i < end && i < signal.size(); ++i)
        sum += signal.out1[i] * signal.out1[i] + signal.out2[i] * signal.out2[i];
    return sum;
}

//==============================================================================
// A plain transcription of the reverb's per-sample step: full 384,000-frame lines, double
// positions wrapped everywhere, the exponential every sample, no flushing, std::tanh for every
// saturator. Given the kernel's own saturators instead (lines and outputs), the kernel's shorter rings, cached
// gains and skipped work must give exactly its output.
struct ReferenceReverb
{
    LineSaturator::Function lineSaturator = nullptr;   // null: std::tanh, one value at a time

    // The length limit of 383999 keeps every read position at least one frame behind the write
    // position, so the ring never reads the frame it is writing.
    static constexpr int32_t lineFrames = 384000;
    // Writes past this many frames are dropped and reads past it give 0. At rates whose ring
    // length exceeds it, the far part of the ring stays silent.
    static constexpr int32_t preFrames = 240010;

    double sr;
    // These starting values match the documented parameter defaults that
    // DefaultsMatchTheDocumentedValues checks against the kernel.
    double decay = 5, size = 1, diffusion = 0.7, preDelayMs = 60, freeze = 0, inputGain = 1, outputGain = 0.8;
    double damping = 0.4, rampUp = 50, rampDown = 50;

    // All nine glided values start at 0, so the first samples rise from silence as in
    // FirstSampleRisesFromSilenceWithTheGlides.
    std::array<double, 9> slewed {};
    // h0 is the pre-delay write position, kept as a double and wrapped at the ring length preLen.
    double h0 = 0;
    // w holds each line's write position, wrapped at lineFrames.
    std::array<double, 8> w {};
    double ap1[8][2] {}, ap2[8][2] {}, lp[8][2] {}, dcIn[8][2] {}, dcOut[8][2] {};
    std::vector<double> pre = std::vector<double> (preFrames * 2);
    std::vector<std::vector<double>> lines = std::vector<std::vector<double>> (8, std::vector<double> (lineFrames * 2));

    explicit ReferenceReverb (double sampleRate) : sr (sampleRate) {}

    static double limit (double x, double lo, double hi) { return std::min (std::max (x, lo), hi); }

    // Frames outside the stored range read as silence rather than indexing beyond the vector.
    double preAt (double frame, int c) const
    {
        return (frame >= 0 && frame < preFrames) ? pre[static_cast<size_t> (frame) * 2 + c] : 0.0;
    }

    void process (Signal& s)
    {
        const double m = sr * 0.001;
        // 500 ms plus 10 samples, truncated: 48 kHz gives 24010, the same as preDelayRingLength.
        const double preLen = std::trunc (m * 500 + 10);
        const double preMax = preLen - 1;
        // Glide lengths in samples, at least one: the default 50 ms at 48 kHz gives 2400, so each
        // step closes 1/2400 of the gap.
        const double up = std::max (1.0, m * rampUp);
        const double down = std::max (1.0, m * rampDown);

        for (size_t i = 0; i < s.size(); ++i)
        {
            const double targets[9] = { decay, size, s.in3[i], diffusion, preDelayMs, freeze, inputGain, outputGain, damping };
            // Each value moves a fixed fraction toward its target, using the up rate when the
            // target lies above and the down rate otherwise. Rising from 0 to 1 with c = 1/2400,
            // the first step reaches 1/2400.
            for (int v = 0; v < 9; ++v)
            {
                const double c = targets[v] > slewed[v] ? 1 / up : 1 / down;
                slewed[v] = (1 - c) * slewed[v] + c * targets[v];
            }
            const double sDecay = slewed[0], sSize = slewed[1], wet = slewed[2], sDiff = slewed[3];
            const double sPre = slewed[4], sFreeze = slewed[5], sIn = slewed[6], sOut = slewed[7], sDamp = slewed[8];

            const double dry[2] = { sIn * s.in1[i], sIn * s.in2[i] };

            // The pre-delay in samples is held between 1 and preMax: 60 ms at 48 kHz gives 2880.
            double pd = sr * 0.001 * sPre;
            if (pd <= 1)
                pd = 1;
            else if (pd > preMax)
                pd = preMax;

            // The dry frame is stored only where the pre-delay storage reaches.
            if (std::floor (h0) < preFrames)
                for (int c = 0; c < 2; ++c)
                    pre[static_cast<size_t> (std::floor (h0)) * 2 + c] = dry[c];

            // The read sits pd samples behind the write and is interpolated cubically. Its four
            // taps wrap separately, so taps crossing the end of the ring come from its start.
            const double r = wrapRange (h0 - pd, 0, preLen);
            const double j = std::floor (r);
            const double t = r - j;
            double preOut[2];
            for (int c = 0; c < 2; ++c)
                preOut[c] = cubicInterpolate (t, preAt (wrapRange (j - 1, 0, preLen), c), preAt (j, c),
                                              preAt (wrapRange (j + 1, 0, preLen), c), preAt (wrapRange (j + 2, 0, preLen), c));
            h0 = wrapRange (h0 + 1, 0, preLen);

            double L[8], y[8][2], G[8];
            // The decay in samples is at least one, keeping L / D finite when the decay glide is
            // still at 0.
            const double D = std::max (1.0, sDecay * sr);
            const double F = limit (sFreeze, 0, 1);
            for (int k = 0; k < 8; ++k)
            {
                // The line length is size × base milliseconds × samples per ms, rounded, and held
                // between 1 and 383999.
                L[k] = std::round (limit (sSize * (m * lineBaseMs[k]), 1, 383999));
                const size_t readFrame = static_cast<size_t> (std::floor (wrapRange (w[k] - L[k], 0, lineFrames)));
                // The first diffusion gain is held to [0.1, 0.95]. The second, g1 × -0.9 × the
                // line factor, is held to [-0.95, -0.1].
                const double g1 = limit (sDiff * lineDiffusion[k], 0.1, 0.95);
                const double g2 = limit (g1 * -0.9 * lineDiffusion[k], -0.95, -0.1);
                for (int c = 0; c < 2; ++c)
                {
                    double x = lines[k][readFrame * 2 + c];
                    double* states[2] = { &ap1[k][c], &ap2[k][c] };
                    const double gains[2] = { g1, g2 };
                    // Two allpass stages in series per channel, each coefficient first limited to
                    // ±0.99.
                    for (int stage = 0; stage < 2; ++stage)
                    {
                        const double g = limit (gains[stage], -0.99, 0.99);
                        const double wv = x - g * *states[stage];
                        x = g * wv + *states[stage];
                        *states[stage] = wv;
                    }
                    y[k][c] = x;
                }
                // 6.907755 is ln 1000, so without the 0.98 the gain raised to D / L trips is
                // exactly 1/1000, a 60 dB fall over the decay time.
                double e = 0.98 * std::exp (-6.907755 * L[k] / D);
                e = e <= 0 ? 0 : (e > 0.999 ? 0.999 : e);
                // Freeze blends the feedback toward 0.99999, which it reaches exactly at F = 1.
                G[k] = e + (0.99999 - e) * F;
            }

            // The pre-delayed input is injected at 0.3 and shut off entirely at full freeze, so a
            // frozen network takes in nothing new.
            const double a = 0.3 - 0.3 * F;
            // Damping sets a one-pole low-pass coefficient of at most 0.7 at damping 1.
            const double d = 0.7 * sDamp;
            double saturated[8][2];
            for (int k = 0; k < 8; ++k)
            {
                for (int c = 0; c < 2; ++c)
                {
                    double sum = 0;
                    // Each line's input mixes all eight line outputs of the same channel through
                    // row k of the mixing matrix.
                    for (int from = 0; from < 8; ++from)
                        sum += mixMatrix[k][from] * y[from][c];
                    const double v = sum * G[k] * (1 - d) + d * lp[k][c];
                    lp[k][c] = v;
                    const double u = a * preOut[c] + v;
                    // A DC blocker with a pole at 0.995 sits between the low-pass and the
                    // saturator.
                    const double z = u - dcIn[k][c] + 0.995 * dcOut[k][c];
                    dcIn[k][c] = u;
                    dcOut[k][c] = z;
                    saturated[k][c] = std::tanh (z);
                }
            }
            const double send = limit (wet, 0, 1);
            // The left output takes the even-numbered lines' left channels and the right output
            // the odd lines' right channels. Each is blended with the dry signal by the send and
            // scaled by the output gain.
            const double outL = sOut * (dry[0] + (0.35 * (y[0][0] + y[2][0] + y[4][0] + y[6][0]) - dry[0]) * send);
            const double outR = sOut * (dry[1] + (0.35 * (y[1][1] + y[3][1] + y[5][1] + y[7][1]) - dry[1]) * send);
            s.out1[i] = std::tanh (outL);
            s.out2[i] = std::tanh (outR);

            // With a vector saturator set, one call replaces std::tanh for lines and outputs
            // alike. The first LineSaturator::lines slots take the flattened DC-blocker outputs
            // and the next two take outL and outR, while any further slots stay 0.
            if (lineSaturator != nullptr)
            {
                double in[LineSaturator::width] = {}, out[LineSaturator::width];
                std::copy (&dcOut[0][0], &dcOut[0][0] + LineSaturator::lines, in);
                in[LineSaturator::lines] = outL;
                in[LineSaturator::lines + 1] = outR;
                lineSaturator (in, out);
                std::copy (out, out + LineSaturator::lines, &saturated[0][0]);
                s.out1[i] = out[LineSaturator::lines];
                s.out2[i] = out[LineSaturator::lines + 1];
            }
            // Every line writes its saturated frame at the current position before any position
            // advances.
            for (int k = 0; k < 8; ++k)
                for (int c = 0; c < 2; ++c)
                    lines[k][static_cast<size_t> (std::floor (w[k])) * 2 + c] = saturated[k][c];
            for (int k = 0; k < 8; ++k)
                w[k] = wrapRange (w[k] + 1, 0, lineFrames);
        }
    }
};

//==============================================================================
TEST (ReverbParamTable, NamesAreInByteWiseOrderAndMatchTheirIndices)
{
    // A strictly negative strcmp between neighbours means the names are sorted byte-wise and no
    // name appears twice.
    for (int32_t index = 1; index < P::count; ++index)
        EXPECT_LT (std::strcmp (reverbKernelParamRows[index - 1].name, reverbKernelParamRows[index].name), 0)
            << reverbKernelParamRows[index].name;

    const std::pair<int32_t, const char*> named[] = {
        { P::damping, "damping" }, { P::decay_time_s, "decay_time_s" }, { P::delay_line_1, "delay_line_1" },
        { P::delay_line_8, "delay_line_8" }, { P::freeze, "freeze" }, { P::input_gain, "input_gain" },
        { P::late_diffusion_coeff, "late_diffusion_coeff" }, { P::late_diffusion_mod_depth, "late_diffusion_mod_depth" },
        { P::output_gain, "output_gain" }, { P::pre_delay_buffer, "pre_delay_buffer" }, { P::pre_delay_ms, "pre_delay_ms" },
        { P::ramp_duration_ms_down, "ramp_duration_ms_down" }, { P::ramp_duration_ms_up, "ramp_duration_ms_up" },
        { P::size_factor, "size_factor" },
    };

    for (const auto& [index, name] : named)
        EXPECT_STREQ (reverbKernelParamRows[index].name, name);
}

// 20 parameters, of which 11 are numbers and the remaining 9 data buffers. Each number's live
// value, read through reverbNumberParameter, starts at its table default.
TEST (ReverbParamTable, CreatePublishesHeaderAndRecordsFromTheTable)
{
    auto reverb = makeReverb (48000.0, 256);
    ASSERT_NE (reverb, nullptr);
    const KernelHeader& header = reverb->header;

    EXPECT_EQ (header.sampleRate, 48000.0);
    EXPECT_EQ (header.vectorSize, 256);
    ASSERT_EQ (header.numInputs, 3);
    ASSERT_EQ (header.numOutputs, 2);
    EXPECT_STREQ (header.inputNames[0], "in1");
    EXPECT_STREQ (header.inputNames[2], "in3");
    EXPECT_STREQ (header.outputNames[1], "out2");
    ASSERT_EQ (header.numParams, 20);
    ASSERT_NE (header.params, nullptr);

    int numbers = 0;
    for (int32_t index = 0; index < P::count; ++index)
    {
        const KernelParamInfo& info = header.params[index];
        const ReverbKernelParamRow& row = reverbKernelParamRows[index];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (info.name, row.name);
        EXPECT_STREQ (info.units, "");
        EXPECT_EQ (info.defaultRef, nullptr);
        EXPECT_FALSE (info.hasInputMinMax);
        EXPECT_EQ (info.exponent, 0.0);

        if (row.isDataBuffer)
        {
            EXPECT_EQ (info.type, kernelParamDataBuffer);
            EXPECT_FALSE (info.hasMinMax);
            EXPECT_EQ (info.defaultValue, 0.0);
            EXPECT_EQ (info.outputMin, 0.0);
            EXPECT_EQ (info.outputMax, 1.0);
        }
        else
        {
            ++numbers;
            EXPECT_EQ (info.type, kernelParamNumber);
            EXPECT_TRUE (info.hasMinMax);
            EXPECT_EQ (info.defaultValue, row.defaultValue);
            // reverbNumberParameter gives a pointer to the field in the state, so this reads the
            // stored value rather than the header's copy.
            EXPECT_EQ (*reverbNumberParameter (*reverb, index), row.defaultValue);
            EXPECT_EQ (info.outputMin, row.minValue);
            EXPECT_EQ (info.outputMax, row.maxValue);
        }
    }
    EXPECT_EQ (numbers, 11);
}

TEST (ReverbParamTable, DefaultsMatchTheDocumentedValues)
{
    const std::pair<int32_t, double> defaults[] = {
        { P::damping, 0.4 }, { P::decay_time_s, 5 }, { P::freeze, 0 }, { P::input_gain, 1 },
        { P::late_diffusion_coeff, 0.7 }, { P::late_diffusion_mod_depth, 0.05 }, { P::output_gain, 0.8 },
        { P::pre_delay_ms, 60 }, { P::ramp_duration_ms_down, 50 }, { P::ramp_duration_ms_up, 50 }, { P::size_factor, 1 },
    };

    auto reverb = makeReverb (44100.0);
    for (const auto& [index, value] : defaults)
        EXPECT_EQ (*reverbNumberParameter (*reverb, index), value) << reverbKernelParamRows[index].name;
}

//==============================================================================
struct ClampCase
{
    int32_t index;
    double value;
    double stored;
};

// Out-of-range values are stored at the nearest limit: decay in [0.5, 60] s, size in [0.1, 20],
// diffusion in [0.1, 0.95], pre-delay in [0, 500] ms, ramps in [1, 1000] ms.
TEST (ReverbSetParameter, StoresNumbersClampedToTheirRange)
{
    const ClampCase cases[] = {
        { P::decay_time_s, 0.1, 0.5 },    { P::decay_time_s, 100, 60 },      { P::decay_time_s, 12.5, 12.5 },
        { P::size_factor, 0, 0.1 },       { P::size_factor, 25, 20 },        { P::damping, -1, 0 },
        { P::damping, 0.25, 0.25 },       { P::freeze, 3, 1 },               { P::input_gain, 2.5, 2 },
        { P::output_gain, -0.1, 0 },      { P::late_diffusion_coeff, 0, 0.1 }, { P::late_diffusion_coeff, 1, 0.95 },
        { P::late_diffusion_mod_depth, 1, 0.2 }, { P::pre_delay_ms, 900, 500 }, { P::pre_delay_ms, -5, 0 },
        { P::ramp_duration_ms_up, 0, 1 }, { P::ramp_duration_ms_down, 5000, 1000 },
    };

    auto reverb = makeReverb (48000.0);
    for (const auto& c : cases)
    {
        ReverbKernel::setParameter (reverb.get(), c.index, c.value);
        EXPECT_EQ (*reverbNumberParameter (*reverb, c.index), c.stored)
            << reverbKernelParamRows[c.index].name << " <- " << c.value;
    }
}

// NaN and both infinities leave decay at 7. Unknown indices print nothing and change no parameter,
// and a null state is accepted.
TEST (ReverbSetParameter, IgnoresNonFiniteValuesAndUnknownIndices)
{
    auto reverb = makeReverb (48000.0);
    ReverbKernel::setParameter (reverb.get(), P::decay_time_s, 7.0);

    for (double bad : { std::nan (""), HUGE_VAL, -HUGE_VAL })
        ReverbKernel::setParameter (reverb.get(), P::decay_time_s, bad);
    EXPECT_EQ (reverb->decay_time_s, 7.0);

    testing::internal::CaptureStderr();
    for (int32_t index : { -1, 20, 1000, INT32_MIN })
        ReverbKernel::setParameter (reverb.get(), index, 0.3);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    for (int32_t index = 0; index < P::count; ++index)
        if (const double* value = reverbNumberParameter (*reverb, index); value != nullptr && index != P::decay_time_s)
            EXPECT_EQ (*value, reverbKernelParamRows[index].defaultValue);

    ReverbKernel::setParameter (nullptr, P::damping, 0.5);   // no crash
}

// Setting a data-buffer index prints the message shown and leaves the buffer's storage, size and
// channel count as they were.
TEST (ReverbSetParameter, ADataBufferIndexReportsAndChangesNothing)
{
    auto reverb = makeReverb (48000.0);

    for (int32_t index : { int32_t (P::delay_line_1), int32_t (P::delay_line_8), int32_t (P::pre_delay_buffer) })
    {
        KernelDataBuffer* buffer = reverbDataBuffer (*reverb, index);
        ASSERT_NE (buffer, nullptr);
        const double* samplesBefore = buffer->samples;
        const int32_t framesBefore = buffer->frames;

        testing::internal::CaptureStderr();
        ReverbKernel::setParameter (reverb.get(), index, 0.5);
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "not supported for export targets\n\n");
        EXPECT_EQ (buffer->samples, samplesBefore);
        EXPECT_EQ (buffer->frames, framesBefore);
        EXPECT_EQ (buffer->channels, 2);
        EXPECT_EQ (buffer->externalRef, nullptr);
    }
}

//==============================================================================
struct LengthCase
{
    double sampleRate;
    double size;
    int line;
    double length;
};

TEST (ReverbNetworkMaths, LineLengthsScaleRoundAndClamp)
{
    const LengthCase cases[] = {
        // size 0.1 at 48 kHz, every line
        { 48000, 0.1, 0, 143 }, { 48000, 0.1, 1, 178 }, { 48000, 0.1, 2, 197 }, { 48000, 0.1, 3, 210 },
        { 48000, 0.1, 4, 256 }, { 48000, 0.1, 5, 297 }, { 48000, 0.1, 6, 323 }, { 48000, 0.1, 7, 356 },
        // default size
        { 44100, 1.0, 0, 1310 }, { 48000, 1.0, 7, 3557 },
        // size 20 below and above the 383,999 limit
        { 192000, 20, 7, 284544 }, { 384000, 20, 0, 228096 }, { 384000, 20, 7, 383999 }, { 768000, 20, 0, 383999 },
        // never below one sample
        { 100, 0.1, 0, 1 }, { 48000, 0.0, 3, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lineLength (c.size, samplesPerMs (c.sampleRate) * lineBaseMs[c.line]), c.length)
            << c.sampleRate << " Hz, size " << c.size << ", line " << c.line + 1;

    // 2.5 rounds up to 3 and 1.5 up to 2.
    EXPECT_EQ (lineLength (2.5, 1.0), 3.0);   // halves round away from zero
    EXPECT_EQ (lineLength (0.5, 3.0), 2.0);
}

// At 48 kHz the ring is 500 × 48 + 10 = 24010. Delays are held between 1 and ring - 1, so 60 ms
// gives 2880 and 10 s gives 24009. The stored frames stop at 240010 however high the rate.
TEST (ReverbNetworkMaths, PreDelayRunsFromOneSampleToTheEndOfTheRing)
{
    const double m = samplesPerMs (48000.0);
    const double ring = preDelayRingLength (m);
    EXPECT_EQ (ring, 24010.0);
    EXPECT_EQ (preDelaySamples (m, 0.0, ring), 1.0);
    EXPECT_EQ (preDelaySamples (m, 0.01, ring), 1.0);
    EXPECT_EQ (preDelaySamples (m, 60.0, ring), 2880.0);
    EXPECT_EQ (preDelaySamples (m, 500.0, ring), 24000.0);
    EXPECT_EQ (preDelaySamples (m, 10000.0, ring), ring - 1.0);

    EXPECT_EQ (preDelayRingLength (samplesPerMs (44100.0)), 22060.0);
    EXPECT_EQ (preDelayFrames (samplesPerMs (48000.0)), 24010);
    EXPECT_EQ (preDelayFrames (samplesPerMs (480000.0)), 240010);
    EXPECT_EQ (preDelayFrames (samplesPerMs (960000.0)), 240010);   // the buffer's limit
}

TEST (ReverbNetworkMaths, LineRingsHoldTheLongestReachableLength)
{
    for (double sampleRate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 })
        for (int k = 0; k < numLines; ++k)
        {
            const int32_t frames = lineRingFrames (samplesPerMs (sampleRate), k);
            const double longest = lineLength (20.0 * (1.0 + 1e-12), samplesPerMs (sampleRate) * lineBaseMs[k]);
            EXPECT_GE (frames, longest) << sampleRate << " Hz, line " << k + 1;
            EXPECT_LE (frames, 384000);
        }

    EXPECT_EQ (lineRingFrames (samplesPerMs (768000.0), 0), 384000);
    EXPECT_LT (lineRingFrames (samplesPerMs (48000.0), 7), 72000);
}

// trips counts passes through a line in one decay time: 240000 / 1426 ≈ 168 at 5 s and 48 kHz.
// Dividing out the fixed 0.98 and raising to that power must give 1/1000.
TEST (ReverbNetworkMaths, FeedbackFallsBySixtyDecibelsOverTheDecayTimeBesidesTheFixedFactor)
{
    // Without the 0.98, the gain raised to the number of trips in the decay time is 1/1000.
    struct Case { double length, decaySeconds, sampleRate; };
    for (const auto& c : { Case { 1426, 5.0, 48000 }, Case { 3557, 1.0, 48000 }, Case { 143, 0.5, 44100 }, Case { 60000, 60, 96000 } })
    {
        const double decay = decaySamples (c.decaySeconds, c.sampleRate);
        const double e = feedbackGain (c.length, decay);
        const double trips = decay / c.length;
        EXPECT_NEAR (std::pow (e / 0.98, trips), 1e-3, 1e-8) << c.length << " / " << decay;
    }

    EXPECT_EQ (decaySamples (0.0, 48000), 1.0);   // at least one sample
    // A huge decay makes the exponential 1, leaving the 0.98 alone. A long line over one sample
    // makes it underflow to 0.
    EXPECT_NEAR (feedbackGain (1.0, 1e12), 0.98, 1e-9);
    EXPECT_EQ (feedbackGain (383999.0, 1.0), 0.0);   // underflows to nothing
}

// Orthonormal rows mean the mixing matrix keeps the total energy of the eight line outputs.
TEST (ReverbNetworkMaths, MixingMatrixRowsAreOrthonormal)
{
    for (int a = 0; a < numLines; ++a)
        for (int b = 0; b < numLines; ++b)
        {
            double dot = 0.0;
            for (int k = 0; k < numLines; ++k)
                dot += mixMatrix[a][k] * mixMatrix[b][k];
            EXPECT_NEAR (dot, a == b ? 1.0 : 0.0, 1e-7) << "rows " << a + 1 << " and " << b + 1;
        }
}

TEST (ReverbNetworkMaths, DiffusionGainsFollowTheLineFactorsWithinTheirLimits)
{
    EXPECT_DOUBLE_EQ (firstDiffusionGain (0.7, 0), 0.707);
    EXPECT_DOUBLE_EQ (secondDiffusionGain (0.707, 0), 0.707 * -0.9 * 1.01);
    EXPECT_EQ (firstDiffusionGain (0.95, 6), 0.95);     // 0.988 limited
    EXPECT_DOUBLE_EQ (secondDiffusionGain (0.95, 6), 0.95 * -0.9 * 1.04);
    EXPECT_EQ (firstDiffusionGain (0.1, 7), 0.1);      // 0.096 limited
    EXPECT_EQ (secondDiffusionGain (0.1, 7), -0.1);    // -0.0864 limited
}

// An impulse through one allpass stage must give out total energy 1 within 20000 samples for every
// gain. The 1.5 case runs at the 0.99 limit.
TEST (ReverbNetworkMaths, AllpassStagePassesAllEnergy)
{
    for (double g : { 0.7, -0.5, 0.95, 1.5 })
    {
        double state = 0.0;
        double sum = 0.0;
        for (int i = 0; i < 20000; ++i)
        {
            const double y = allpass (i == 0 ? 1.0 : 0.0, g, state);
            sum += y * y;
        }
        EXPECT_NEAR (sum, 1.0, 1e-9) << "g " << g;
    }

    double state = 0.0;
    // With g limited to 0.99: w = 1 - 0.99 × 0 = 1, the output is 0.99 × 1 + 0 = 0.99, and the
    // state becomes 1.
    EXPECT_EQ (allpass (1.0, 2.0, state), 0.99);   // the coefficient is limited to 0.99
    EXPECT_EQ (state, 1.0);
}

TEST (ReverbNetworkMaths, GlidesRiseAndFallAtTheirOwnRatesAndSettleOnZeroExactly)
{
    // glide (current, target, rise, fall): 0 toward 1 at rise 0.5 gives 0.5, and 1 toward 0 at
    // fall 0.25 gives 0.75.
    EXPECT_DOUBLE_EQ (glide (0.0, 1.0, 0.5, 0.25), 0.5);
    EXPECT_DOUBLE_EQ (glide (1.0, 0.0, 0.5, 0.25), 0.75);

    double value = 1.0;
    int steps = 0;
    // A value falling by 1/2400 a step must reach exactly 0 without ever being subnormal on the
    // way. The step limit keeps the loop finite if it never does.
    while (value != 0.0 && steps < 1000000)
    {
        value = glide (value, 0.0, 1.0 / 2400, 1.0 / 2400);
        EXPECT_NE (std::fpclassify (value), FP_SUBNORMAL);
        ++steps;
    }
    EXPECT_EQ (value, 0.0);
}

//==============================================================================
TEST (ReverbKernelLifecycle, CreateRefusesUnusableArguments)
{
    // Zero, negative, NaN and infinite rates and non-positive vector sizes all give null. destroy
    // and reset accept a null state.
    EXPECT_EQ (ReverbKernel::create (0.0, 512), nullptr);
    EXPECT_EQ (ReverbKernel::create (-48000.0, 512), nullptr);
    EXPECT_EQ (ReverbKernel::create (std::nan (""), 512), nullptr);
    EXPECT_EQ (ReverbKernel::create (HUGE_VAL, 512), nullptr);
    EXPECT_EQ (ReverbKernel::create (48000.0, 0), nullptr);
    EXPECT_EQ (ReverbKernel::create (48000.0, -1), nullptr);
    ReverbKernel::destroy (nullptr);
    ReverbKernel::reset (nullptr);
}

// Shared between tests: the number of allocations failingAllocate still lets through.
int allocationsLeft = 0;

void* failingAllocate (std::size_t bytes)
{
    // Once the count is used up, every further request fails.
    if (allocationsLeft-- <= 0)
        return nullptr;
    return std::malloc (bytes);
}

TEST (ReverbKernelLifecycle, CreateIsAllOrNothingWhenMemoryRunsOut)
{
    // Fail the first, second, ... request in turn: every create either completes or gives null.
    int requestsOfACompleteCreate = -1;

    testing::internal::CaptureStderr();
    // Each pass lets one more allocation succeed than the last, until create completes. Each
    // earlier create must give null rather than a half-built state, and their messages go to the
    // captured stderr.
    for (int allowed = 0; allowed < 40 && requestsOfACompleteCreate < 0; ++allowed)
    {
        allocationsLeft = allowed;
        // The failing allocator is in place only for the create call. Setting null afterwards
        // restores the default, so destroy and later tests are unaffected.
        setKernelAllocateFunction (&failingAllocate);
        ReverbKernelState* state = ReverbKernel::create (48000.0, 512);
        setKernelAllocateFunction (nullptr);

        if (state != nullptr)
        {
            requestsOfACompleteCreate = allowed;
            EXPECT_NE (state->header.params, nullptr);
            for (int k = 0; k < numLines; ++k)
            {
                EXPECT_EQ ((state->*reverbLineBuffers[k]).channels, 2);
                EXPECT_EQ ((state->*reverbLineBuffers[k]).frames, lineRingFrames (48.0, k));
            }
            ReverbKernel::destroy (state);
        }
    }
    testing::internal::GetCapturedStderr();

    // A complete create needs more than nine successful allocations.
    EXPECT_GT (requestsOfACompleteCreate, 9);   // the state, the table and nine buffers at least
}

TEST (ReverbKernelLifecycle, BuffersAreSizedForTheSampleRate)
{
    auto reverb = makeReverb (48000.0);
    // 500 ms plus 10 frames at 48 kHz, stereo.
    EXPECT_EQ (reverb->pre_delay_buffer.frames, 24010);
    EXPECT_EQ (reverb->pre_delay_buffer.channels, 2);

    // At 768 kHz every line is at the 384000-frame cap and the pre-delay at its 240010-frame cap.
    auto fast = makeReverb (768000.0);
    EXPECT_EQ (fast->pre_delay_buffer.frames, 240010);
    for (int k = 0; k < numLines; ++k)
        EXPECT_EQ ((fast.get()->*reverbLineBuffers[k]).frames, 384000) << "line " << k + 1;
}

// A kernel changed and filled with noise, then reset twice, must afterwards give exactly the same
// output as a fresh one fed the same signal. So reset clears parameters, glides and stored audio
// alike.
TEST (ReverbKernelLifecycle, ResetRestoresDefaultsAndSilence)
{
    auto used = makeReverb (48000.0);
    ReverbKernel::setParameter (used.get(), P::size_factor, 3.0);
    ReverbKernel::setParameter (used.get(), P::freeze, 1.0);
    Signal noise (samples (48000, 0.5));
    noise.noise (1, 0.8).send (1.0);
    run (used.get(), noise);
    ReverbKernel::reset (used.get());
    ReverbKernel::reset (used.get());   // twice is the same as once

    auto fresh = makeReverb (48000.0);
    Signal a (samples (48000, 0.5)), b (samples (48000, 0.5));
    a.noise (2, 0.5).send (0.7);
    b.noise (2, 0.5).send (0.7);
    run (used.get(), a);
    run (fresh.get(), b);

    EXPECT_EQ (used->size_factor, 1.0);
    EXPECT_EQ (used->freeze, 0.0);
    EXPECT_TRUE (a.out1 == b.out1);
    EXPECT_TRUE (a.out2 == b.out2);
}

//==============================================================================
TEST (ReverbKernelPerform, FirstSampleRisesFromSilenceWithTheGlides)
{
    auto reverb = makeReverb (48000.0);
    Signal s (1);
    s.in1[0] = 0.5;
    s.in2[0] = -0.5;
    s.in3[0] = 1.0;
    run (reverb.get(), s);

    EXPECT_NEAR (s.out1[0], 6.94e-8, 0.005e-8);
    EXPECT_EQ (s.out2[0], -s.out1[0]);
}

struct PassCase
{
    double sampleRate, inputGain, outputGain, amplitude;
};

// With the send at 0 the wet glide stays at 0. Once the gains have settled, over the last 2000 of
// 2.5 s, each output is tanh of the input times both gains.
TEST (ReverbKernelPerform, WithoutSendTheSettledOutputIsTheSaturatedDrySignal)
{
    const PassCase cases[] = {
        { 48000, 1.0, 0.8, 0.5 }, { 44100, 2.0, 1.5, 0.9 }, { 96000, 0.5, 2.0, 1.0 }, { 48000, 1.0, 0.0, 0.7 },
    };

    for (const auto& c : cases)
    {
        auto reverb = makeReverb (c.sampleRate);
        ReverbKernel::setParameter (reverb.get(), P::input_gain, c.inputGain);
        ReverbKernel::setParameter (reverb.get(), P::output_gain, c.outputGain);

        Signal s (samples (c.sampleRate, 2.5));
        s.noise (3, c.amplitude).send (0.0);
        run (reverb.get(), s);

        for (size_t i = s.size() - 2000; i < s.size(); ++i)
        {
            ASSERT_NEAR (s.out1[i], std::tanh (c.outputGain * c.inputGain * s.in1[i]), 1e-12) << i;
            ASSERT_NEAR (s.out2[i], std::tanh (c.outputGain * c.inputGain * s.in2[i]), 1e-12) << i;
        }
    }
}

// Settles the glides with the send fully open, then plays a unit impulse into both channels.
Signal impulseResponse (double sampleRate, double decaySeconds, double seconds, double damping = 0.4)
{
    auto reverb = makeReverb (sampleRate);
    ReverbKernel::setParameter (reverb.get(), P::decay_time_s, decaySeconds);
    ReverbKernel::setParameter (reverb.get(), P::damping, damping);

    Signal settle (samples (sampleRate, 1.0));
    settle.send (1.0);
    run (reverb.get(), settle);

    Signal response (samples (sampleRate, seconds));
    response.send (1.0);
    response.in1[0] = response.in2[0] = 1.0;
    run (reverb.get(), response);
    return response;
}

// The output stays finite and, being saturated, below 1. The first half second, which holds the
// pre-delay and the build-up, is left out before the energy is required to halve in each later
// window.
TEST (ReverbKernelPerform, ImpulseResponseIsFiniteBelowOneAndDecays)
{
    const double sampleRate = 48000;
    Signal response = impulseResponse (sampleRate, 2.0, 4.0);

    double peak = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (response.out1[i]) && std::isfinite (response.out2[i])) << i;
        peak = std::max ({ peak, std::fabs (response.out1[i]), std::fabs (response.out2[i]) });
    }
    EXPECT_LT (peak, 1.0);
    EXPECT_GT (peak, 0.0);

    // Energy per half second, after the build-up, falls every time.
    const size_t window = samples (sampleRate, 0.5);
    double previous = energy (response, window, 2 * window);
    EXPECT_GT (previous, 0.0);
    for (size_t start = 2 * window; start + window <= response.size(); start += window)
    {
        const double next = energy (response, start, start + window);
        EXPECT_LT (next, previous * 0.5) << "window at " << start;
        previous = next;
    }
}

// Seconds until the energy envelope (50 ms windows) stays 30 dB below its peak.
double fallTime (const Signal& response, double sampleRate)
{
    const size_t window = samples (sampleRate, 0.05);
    std::vector<double> envelope;
    for (size_t start = 0; start + window <= response.size(); start += window)
        envelope.push_back (energy (response, start, start + window));

    const double peak = *std::max_element (envelope.begin(), envelope.end());
    size_t last = 0;
    for (size_t w = 0; w < envelope.size(); ++w)
        if (envelope[w] > peak * 1e-3)
            last = w;
    return static_cast<double> (last + 1) * 0.05;
}

TEST (ReverbKernelPerform, DecayTimeGrowsWithTheDecayParameter)
{
    const double sampleRate = 32000;
    double previous = 0.0;

    for (double decay : { 0.5, 1.0, 2.0, 4.0 })
    {
        const double seconds = fallTime (impulseResponse (sampleRate, decay, 5.0), sampleRate);
        // The loop loses 60 dB per decay time plus about 3.5 dB a second from the 0.98 factor, so
        // 30 dB take about 30 / (60 / decay + 3.5) seconds; damping shortens the high end further.
        const double expected = 30.0 / (60.0 / decay + 3.5);
        EXPECT_GT (seconds, previous * 1.3) << "decay " << decay;
        EXPECT_GT (seconds, expected * 0.5) << "decay " << decay;
        EXPECT_LT (seconds, expected * 1.6) << "decay " << decay;
        previous = seconds;
    }
}

// Two kernels get the same burst and are frozen. Then one hears silence and the other loud noise,
// and their outputs must agree to 1e-9. With the send at 1 the dry part cancels and the output is
// all wet, so this shows the frozen network takes in nothing new.
TEST (ReverbKernelPerform, FreezeHoldsTheTailAndLetsNothingNewIn)
{
    const double sampleRate = 32000;
    auto held = makeReverb (sampleRate);
    auto fed = makeReverb (sampleRate);

    for (auto* reverb : { held.get(), fed.get() })
    {
        ReverbKernel::setParameter (reverb, P::damping, 0.0);
        Signal burst (samples (sampleRate, 0.5));
        burst.noise (4, 0.5).send (1.0);
        run (reverb, burst);
        ReverbKernel::setParameter (reverb, P::freeze, 1.0);
        Signal settle (samples (sampleRate, 3.0));
        settle.send (1.0);
        run (reverb, settle);
    }

    // One kernel hears silence, the other a loud signal: the frozen tails stay the same.
    Signal silent (samples (sampleRate, 2.0)), loud (samples (sampleRate, 2.0));
    silent.send (1.0);
    loud.noise (5, 1.0).send (1.0);
    run (held.get(), silent);
    run (fed.get(), loud);

    const size_t second = samples (sampleRate, 1.0);
    for (size_t i = 0; i < silent.size(); ++i)
        ASSERT_NEAR (silent.out1[i], loud.out1[i], 1e-9) << i;

    // Unfrozen, the default 5 s decay would lose 12 dB (94 %) of the energy in a second; frozen,
    // only the DC blocker's low end and the saturator take a little.
    const double first = energy (silent, 0, second);
    EXPECT_GT (first, 1.0);
    EXPECT_GT (energy (silent, second, 2 * second), 0.7 * first);
    for (int k = 0; k < numLines; ++k)
        EXPECT_NEAR (held->feedback[k] + (0.99999 - held->feedback[k]) * held->freezeSlewed, 0.99999, 1e-12);
}

// Kernels differing only in late_diffusion_mod_depth must produce identical output.
TEST (ReverbKernelPerform, DiffusionModDepthChangesNothing)
{
    auto a = makeReverb (48000.0);
    auto b = makeReverb (48000.0);
    ReverbKernel::setParameter (a.get(), P::late_diffusion_mod_depth, 0.0);
    ReverbKernel::setParameter (b.get(), P::late_diffusion_mod_depth, 0.2);

    Signal sa (samples (48000, 0.5)), sb (samples (48000, 0.5));
    sa.noise (6, 0.5).send (0.8);
    sb.noise (6, 0.5).send (0.8);
    run (a.get(), sa);
    run (b.get(), sb);
    EXPECT_TRUE (sa.out1 == sb.out1);
    EXPECT_TRUE (sa.out2 == sb.out2);
}

// The line saturators the processor can run, each chosen in turn for the test's lifetime.
std::vector<LineSaturator::Variant> runnableSaturators()
{
    std::vector<LineSaturator::Variant> variants;
    for (auto v : { LineSaturator::Variant::sse, LineSaturator::Variant::avx2 })
        if (LineSaturator::processorRuns (v))
            variants.push_back (v);
    return variants;
}

const char* saturatorName (LineSaturator::Variant v)
{
    return v == LineSaturator::Variant::avx2 ? "AVX2" : "SSE";
}

// Selects a saturator variant for its own lifetime and restores the one that was current before,
// even when a failing assertion ends the scope early.
struct SaturatorChoice
{
    const LineSaturator::Variant before = LineSaturator::currentVariant();
    explicit SaturatorChoice (LineSaturator::Variant v) { EXPECT_TRUE (LineSaturator::use (v)); }
    ~SaturatorChoice() { LineSaturator::use (before); }
};

// Four stretches move size, decay and damping to extremes at two rates. Blocks of 333 samples put
// block edges at uneven points. The send is noise in [0, 1], and every output must match the
// reference exactly.
TEST (ReverbKernelPerform, MatchesAPlainTranscriptionWithTheSameSaturatorsBitForBit)
{
    struct Step { double seconds, size, decay, damping; };
    const Step steps[] = { { 0.6, 1.0, 5.0, 0.4 }, { 0.8, 20.0, 0.5, 1.0 }, { 0.6, 0.1, 60.0, 0.2 }, { 0.8, 13.0, 2.0, 0.7 } };

    for (const auto variant : runnableSaturators())
    for (double sampleRate : { 48000.0, 22050.0 })
    {
        SCOPED_TRACE (saturatorName (variant));
        const SaturatorChoice choice (variant);
        auto reverb = makeReverb (sampleRate);
        auto reference = std::make_unique<ReferenceReverb> (sampleRate);
        // The reference uses the very function the kernel is now using, so the saturation rounds
        // identically.
        reference->lineSaturator = LineSaturator::current();
        uint64_t seed = 10;

        for (const auto& step : steps)
        {
            ReverbKernel::setParameter (reverb.get(), P::size_factor, step.size);
            ReverbKernel::setParameter (reverb.get(), P::decay_time_s, step.decay);
            ReverbKernel::setParameter (reverb.get(), P::damping, step.damping);
            reference->size = step.size;
            reference->decay = step.decay;
            reference->damping = step.damping;

            Signal a (samples (sampleRate, step.seconds));
            a.noise (++seed, 0.6);
            TestNoise sendNoise (seed + 100);
            for (auto& v : a.in3)
                v = 0.5 + 0.5 * sendNoise.next();
            // The copy gives the reference exactly the same inputs.
            Signal b = a;

            run (reverb.get(), a, 333);
            reference->process (b);

            for (size_t i = 0; i < a.size(); ++i)
            {
                ASSERT_EQ (a.out1[i], b.out1[i]) << sampleRate << " Hz, size " << step.size << ", sample " << i;
                ASSERT_EQ (a.out2[i], b.out2[i]) << sampleRate << " Hz, size " << step.size << ", sample " << i;
            }
        }
    }
}

// The steps: a 0.3 s burst, 8 s of silence to empty the lines, size and decay moved while silent,
// then a new burst. Comparisons use memcmp so that even the sign of a zero must agree.
TEST (ReverbKernelPerform, AnEmptyReverbHearingSilenceSkipsItsLinesWithoutChangingABit)
{
    // The second kernel's count of empty samples is held far below the longest ring before
    // every block, so it always processes every line.
    const double sampleRate = 48000.0;
    auto skipping = makeReverb (sampleRate);
    auto working = makeReverb (sampleRate);
    TestNoise sendNoise (31);

    // A short burst into a short reverb, silence until every tail has flushed to 0 (with the
    // size and decay moved while nothing sounds), then a new burst.
    struct Step { double seconds, size, decay; bool silent; };
    const Step steps[] = {
        { 0.3, 0.3, 0.5, false }, { 8.0, 0.3, 0.5, true }, { 1.0, 20.0, 60.0, true }, { 0.5, 1.0, 5.0, true },
        { 0.5, 1.0, 5.0, false },
    };
    int32_t longestEmptyRun = 0;

    for (const auto& step : steps)
    {
        for (auto* reverb : { skipping.get(), working.get() })
        {
            ReverbKernel::setParameter (reverb, P::size_factor, step.size);
            ReverbKernel::setParameter (reverb, P::decay_time_s, step.decay);
        }

        Signal a (samples (sampleRate, step.seconds));
        if (! step.silent)
            a.noise (32, 0.8);
        for (auto& v : a.in3)
            v = 0.5 + 0.5 * sendNoise.next();
        Signal b = a;

        for (size_t start = 0; start < a.size(); start += 256)
        {
            const auto n = static_cast<int32_t> (std::min<size_t> (256, a.size() - start));
            double* insA[3] = { a.in1.data() + start, a.in2.data() + start, a.in3.data() + start };
            double* outsA[2] = { a.out1.data() + start, a.out2.data() + start };
            double* insB[3] = { b.in1.data() + start, b.in2.data() + start, b.in3.data() + start };
            double* outsB[2] = { b.out1.data() + start, b.out2.data() + start };
            // Reset before every block so the working kernel never counts enough empty samples to
            // skip any line.
            working->emptyRun = std::numeric_limits<int32_t>::min() / 2;
            ASSERT_EQ (ReverbKernel::perform (skipping.get(), insA, 3, outsA, 2, n), ok);
            ASSERT_EQ (ReverbKernel::perform (working.get(), insB, 3, outsB, 2, n), ok);
            // Records the longest empty run the skipping kernel reaches.
            longestEmptyRun = std::max (longestEmptyRun, skipping->emptyRun);
        }

        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_EQ (std::memcmp (&a.out1[i], &b.out1[i], sizeof (double)), 0) << "size " << step.size << ", sample " << i;
            ASSERT_EQ (std::memcmp (&a.out2[i], &b.out2[i], sizeof (double)), 0) << "size " << step.size << ", sample " << i;
        }
    }

    // The run reached the longest ring (line 8), so lines were skipped; the last burst ended it.
    EXPECT_EQ (longestEmptyRun, lineRingFrames (samplesPerMs (sampleRate), numLines - 1));
    EXPECT_EQ (skipping->emptyRun, 0);

    // Both kernels hold the same lines and states afterwards.
    for (int k = 0; k < numLines; ++k)
    {
        // reverbLineBuffers holds pointers to the state's line buffer members, and ->* picks line
        // k from each kernel.
        const KernelDataBuffer& x = skipping.get()->*reverbLineBuffers[k];
        const KernelDataBuffer& y = working.get()->*reverbLineBuffers[k];
        EXPECT_EQ (std::memcmp (x.samples, y.samples, sizeof (double) * 2 * (size_t) x.frames), 0) << "line " << k + 1;
        EXPECT_EQ (skipping->lineWrite[k], working->lineWrite[k]);
        EXPECT_EQ (std::memcmp (skipping->lineState[k], working->lineState[k], sizeof (skipping->lineState[k])), 0);
    }
    EXPECT_EQ (skipping->preDelayWrite, working->preDelayWrite);
}

// Thirty seconds of the largest, longest reverb, frozen for a while and left to ring out: the
// vector saturators differ from std::tanh by rounding only, and the network neither amplifies
// nor piles up those differences.
TEST (ReverbKernelPerform, StaysWithinOneBillionthOfThePlainScalarReverbOverThirtySeconds)
{
    struct Stretch
    {
        double from;   // seconds
        double size, decay, damping, freeze;
        bool silent;
    };
    // Starts at the largest size and longest decay, freezes at 10 s, goes back to defaults at 18 s
    // and is silent from 24 s.
    const Stretch stretches[] = {
        { 0.0, 20.0, 60.0, 0.2, 0.0, false },
        { 10.0, 20.0, 60.0, 0.2, 1.0, false },
        { 18.0, 1.0, 5.0, 0.4, 0.0, false },
        { 24.0, 1.0, 5.0, 0.4, 0.0, true },
    };

    for (double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        auto reference = std::make_unique<ReferenceReverb> (sampleRate);
        std::vector<ReverbPtr> kernels;
        const auto variants = runnableSaturators();
        for (const auto variant : variants)
        {
            const SaturatorChoice choice (variant);   // picked up by each perform call
            kernels.push_back (makeReverb (sampleRate));
        }

        std::vector<double> largest (variants.size(), 0.0);
        TestNoise input (77), send (78);
        const size_t second = samples (sampleRate, 1.0);

        for (int t = 0; t < 30; ++t)
        {
            // Each second uses the last stretch that has begun by then.
            const Stretch* now = &stretches[0];
            for (const auto& stretch : stretches)
                if (stretch.from <= t)
                    now = &stretch;

            Signal chunk (second);
            for (size_t i = 0; i < second; ++i)
            {
                // Left at null, the reference's line saturator is std::tanh for every value, so
                // each vector variant is compared with scalar saturation.
                chunk.in1[i] = now->silent ? 0.0 : 0.7 * input.next();
                chunk.in2[i] = now->silent ? 0.0 : 0.7 * input.next();
                chunk.in3[i] = 0.5 + 0.5 * send.next();
            }

            reference->size = now->size;
            reference->decay = now->decay;
            reference->damping = now->damping;
            reference->freeze = now->freeze;
            Signal expected = chunk;
            reference->process (expected);

            for (size_t v = 0; v < variants.size(); ++v)
            {
                // Each kernel runs its seconds with its own variant selected, and its differences
                // from the one reference output are tracked separately.
                const SaturatorChoice choice (variants[v]);
                ReverbKernelState* kernel = kernels[v].get();
                ReverbKernel::setParameter (kernel, P::size_factor, now->size);
                ReverbKernel::setParameter (kernel, P::decay_time_s, now->decay);
                ReverbKernel::setParameter (kernel, P::damping, now->damping);
                ReverbKernel::setParameter (kernel, P::freeze, now->freeze);

                Signal actual = chunk;
                run (kernel, actual);
                for (size_t i = 0; i < second; ++i)
                    largest[v] = std::max ({ largest[v], std::fabs (actual.out1[i] - expected.out1[i]),
                                             std::fabs (actual.out2[i] - expected.out2[i]) });
            }
        }

        for (size_t v = 0; v < variants.size(); ++v)
        {
            EXPECT_LE (largest[v], 1e-9) << saturatorName (variants[v]) << ", " << sampleRate << " Hz";
            std::printf ("%s saturators, %g Hz: largest difference %.3g\n", saturatorName (variants[v]), sampleRate, largest[v]);
        }
    }
}

TEST (ReverbNetworkMaths, PreDelayReadWrapsItsTapsAtTheEndOfTheRing)
{
    // A full ring of a constant reads back as that constant at every position, also where the
    // interpolation taps cross the end of the ring (a row outside it would read as a dip to 0).
    const double ring = preDelayRingLength (samplesPerMs (8000.0));
    // At 8 kHz the ring is 8 × 500 + 10 = 4010 frames, filled with 0.25 on the left and -0.5 on
    // the right.
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (static_cast<int32_t> (ring), 2));
    for (int32_t f = 0; f < buffer.frames; ++f)
    {
        buffer.writeFrame (f, 0, 0.25);
        buffer.writeFrame (f, 1, -0.5);
    }

    // A cubic through four equal values gives back that value, so any reading other than the
    // constant shows a tap landing outside the ring.
    for (double position : { 0.0, 0.3, 1.5, 100.25, ring - 3.5, ring - 2.5, ring - 1.75, ring - 1.0, ring - 0.5 })
    {
        EXPECT_NEAR (preDelayRead (buffer, position, ring, 0), 0.25, 1e-7) << position;
        EXPECT_NEAR (preDelayRead (buffer, position, ring, 1), -0.5, 1e-7) << position;
    }

    // A ring longer than the buffer: rows beyond it read 0.
    EXPECT_EQ (preDelayRead (buffer, ring + 20.5, ring + 50.0, 0), 0.0);
    // At an exact row position, t = 0, so only that row contributes.
    EXPECT_EQ (preDelayRead (buffer, 2.0, ring, 0), 0.25);   // on a row: that row alone
}

//==============================================================================
struct BadCall
{
    // nullInput and nullOutput give the index set to null, with -1 meaning none. numIns and
    // numOuts are the counts passed to perform.
    const char* what;
    bool nullIns, nullOuts;
    int nullInput, nullOutput;
    int32_t numIns, numOuts;
};

// Each bad call must return nullBuffer and zero whatever output buffers it was given. Then valid
// calls keep failing the same way until reset, after which the kernel runs and produces sound
// again.
TEST (ReverbKernelPerform, MissingBuffersGiveStickyNullBufferWithZeroedOutputs)
{
    const BadCall calls[] = {
        { "null in3", false, false, 2, -1, 3, 2 },      { "null in1", false, false, 0, -1, 3, 2 },
        { "null out2", false, false, -1, 1, 3, 2 },     { "null input array", true, false, -1, -1, 3, 2 },
        { "null output array", false, true, -1, -1, 3, 2 }, { "two inputs", false, false, -1, -1, 2, 2 },
        { "one output", false, false, -1, -1, 3, 1 },
    };

    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.what);
        auto reverb = makeReverb (48000.0);
        std::vector<double> in (64, 0.5), out1 (64, 7.0), out2 (64, 7.0);
        double* ins[3] = { in.data(), in.data(), in.data() };
        double* outs[2] = { out1.data(), out2.data() };
        if (call.nullInput >= 0)
            ins[call.nullInput] = nullptr;
        if (call.nullOutput >= 0)
            outs[call.nullOutput] = nullptr;

        EXPECT_EQ (ReverbKernel::perform (reverb.get(), call.nullIns ? nullptr : ins, call.numIns,
                                          call.nullOuts ? nullptr : outs, call.numOuts, 64),
                   nullBuffer);
        if (! call.nullOuts)
        {
            if (outs[0] != nullptr)
                EXPECT_TRUE (std::all_of (out1.begin(), out1.end(), [] (double v) { return v == 0.0; }));
            // With one output declared, the second buffer is not touched and is not checked.
            if (outs[1] != nullptr && call.numOuts >= 2)
                EXPECT_TRUE (std::all_of (out2.begin(), out2.end(), [] (double v) { return v == 0.0; }));
        }

        // Sticky: valid pointers still give 101 and silence, until reset.
        double* goodIns[3] = { in.data(), in.data(), in.data() };
        double* goodOuts[2] = { out1.data(), out2.data() };
        std::fill (out1.begin(), out1.end(), 7.0);
        EXPECT_EQ (ReverbKernel::perform (reverb.get(), goodIns, 3, goodOuts, 2, 64), nullBuffer);
        EXPECT_TRUE (std::all_of (out1.begin(), out1.end(), [] (double v) { return v == 0.0; }));

        ReverbKernel::reset (reverb.get());
        EXPECT_EQ (ReverbKernel::perform (reverb.get(), goodIns, 3, goodOuts, 2, 64), ok);
        EXPECT_NE (out1[63], 0.0);
    }

    std::vector<double> out (8, 7.0);
    double* outs[2] = { out.data(), out.data() };
    // Even without a state, the given output buffers are zeroed.
    EXPECT_EQ (ReverbKernel::perform (nullptr, nullptr, 3, outs, 2, 8), nullBuffer);
    EXPECT_EQ (out[0], 0.0);
}

// A zero or negative sample count returns ok, writes no output, leaves the lines untouched and
// does not move the glides.
TEST (ReverbKernelPerform, EmptyOrNegativeBlocksReturnOkAndWriteNothing)
{
    auto reverb = makeReverb (48000.0);
    std::vector<double> in (4, 0.5), out (4, 7.0);
    double* ins[3] = { in.data(), in.data(), in.data() };
    double* outs[2] = { out.data(), out.data() };

    for (int32_t n : { 0, -5 })
    {
        EXPECT_EQ (ReverbKernel::perform (reverb.get(), ins, 3, outs, 2, n), ok);
        EXPECT_EQ (out[0], 7.0);
    }
    EXPECT_EQ (reverb->delay_line_1.touched, 0);
    EXPECT_EQ (reverb->inputGainSlewed, 0.0);
}

// NaN or infinity in any input, send included, gives exactly the output of a 0 at that sample.
TEST (ReverbKernelPerform, ANonFiniteInputSampleCountsAsSilence)
{
    for (double bad : { std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        auto hit = makeReverb (48000.0);
        auto clean = makeReverb (48000.0);
        Signal a (samples (48000, 1.0)), b (samples (48000, 1.0));
        a.noise (7, 0.5).send (1.0);
        b.noise (7, 0.5).send (1.0);
        a.in1[1000] = bad;
        a.in2[2000] = bad;
        a.in3[3000] = bad;
        b.in1[1000] = 0.0;
        b.in2[2000] = 0.0;
        b.in3[3000] = 0.0;
        run (hit.get(), a);
        run (clean.get(), b);
        EXPECT_TRUE (a.out1 == b.out1);
        EXPECT_TRUE (a.out2 == b.out2);
    }
}

//==============================================================================
bool isSubnormal (double x)
{
    return std::fpclassify (x) == FP_SUBNORMAL;
}

// Counts the subnormal numbers anywhere in the state: glides, filters and every stored sample.
int subnormalsIn (const ReverbKernelState& s)
{
    int count = 0;
    for (double v : { s.decayTimeSlewed, s.sizeFactorSlewed, s.wetSlewed, s.diffusionSlewed, s.preDelayMsSlewed,
                      s.freezeSlewed, s.inputGainSlewed, s.outputGainSlewed, s.dampingSlewed })
        count += isSubnormal (v);

    for (int k = 0; k < numLines; ++k)
    {
        for (const auto& c : s.lineState[k])
            for (double v : { c.allpass1, c.allpass2, c.damped, c.dcIn, c.dcOut })
                count += isSubnormal (v);

        const KernelDataBuffer& line = s.*reverbLineBuffers[k];
        for (int64_t i = 0; i < int64_t (line.frames) * line.channels; ++i)
            count += isSubnormal (line.samples[i]);
    }

    for (int64_t i = 0; i < int64_t (s.pre_delay_buffer.frames) * s.pre_delay_buffer.channels; ++i)
        count += isSubnormal (s.pre_delay_buffer.samples[i]);
    return count;
}

struct SilenceCase
{
    const char* what;
    double sampleRate, decay, sendAfter, freezeDuring;
};

// Three endings: the send closes while a 60 s tail rings, a short tail dies out, and a freeze held
// during the burst is released. The input gain is then closed so only the tail remains, and the
// state is checked after every 5 s.
TEST (ReverbKernelPerform, LongSilenceAfterALoudBurstNeverLeavesSubnormalState)
{
    // Subnormal arithmetic is many times slower; with no flush-to-zero mode set (as here) a
    // decaying glide or tail would otherwise stop at the smallest subnormal and stay there.
    const SilenceCase cases[] = {
        { "send closes on a long tail", 48000, 60.0, 0.0, 0.0 },
        { "short tail dies out", 16000, 0.5, 1.0, 0.0 },
        { "freeze released", 16000, 0.5, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double sampleRate = c.sampleRate;
        auto reverb = makeReverb (sampleRate);
        ReverbKernel::setParameter (reverb.get(), P::decay_time_s, c.decay);
        ReverbKernel::setParameter (reverb.get(), P::freeze, c.freezeDuring);

        Signal burst (samples (sampleRate, 1.0));
        burst.noise (8, 1.0).send (1.0);
        run (reverb.get(), burst);
        ReverbKernel::setParameter (reverb.get(), P::freeze, 0.0);
        ReverbKernel::setParameter (reverb.get(), P::input_gain, 0.0);

        Signal silence (samples (sampleRate, 5.0));
        silence.send (c.sendAfter);
        for (int stretch = 0; stretch < 12; ++stretch)   // 60 seconds
        {
            // The same silent signal is run each time, so its outputs hold the last 5 seconds when
            // checked below.
            run (reverb.get(), silence);
            ASSERT_EQ (subnormalsIn (*reverb), 0) << "after " << (stretch + 1) * 5 << " s";
        }

        for (size_t i = 0; i < silence.size(); ++i)
            ASSERT_FALSE (isSubnormal (silence.out1[i]) || isSubnormal (silence.out2[i])) << i;

        EXPECT_EQ (reverb->inputGainSlewed, 0.0);
        EXPECT_EQ (reverb->freezeSlewed, 0.0);
        if (c.sendAfter == 0.0)
            EXPECT_EQ (reverb->wetSlewed, 0.0);
        // A short tail must reach exactly 0 within the minute rather than lingering near it.
        if (c.decay < 1.0)
            EXPECT_EQ (silence.out1.back(), 0.0);   // the tail has died out completely
    }
}
//==============================================================================
TEST (ReverbKernelState, ResetsAndPerformsOnTheStateItself)
{
    auto reverb = makeReverb (48000.0, 256);
    ReverbKernel::setParameter (reverb.get(), P::size_factor, 4.0);
    reverb->errorCode = nullBuffer;

    EXPECT_TRUE (reverb->reset (48000.0, 128));
    EXPECT_EQ (reverb->errorCode, ok);
    EXPECT_EQ (reverb->vectorSize, 128);
    EXPECT_EQ (reverb->size_factor, 1.0);

    // The state's own perform gives what the functional interface gives.
    auto other = makeReverb (48000.0);
    Signal a (samples (48000, 0.2)), b (samples (48000, 0.2));
    a.noise (12, 0.5).send (0.6);
    b.noise (12, 0.5).send (0.6);
    const double* ins[3] = { a.in1.data(), a.in2.data(), a.in3.data() };
    double* outs[2] = { a.out1.data(), a.out2.data() };
    EXPECT_EQ (reverb->perform (ins, outs, static_cast<int32_t> (a.size())), ok);
    EXPECT_EQ (reverb->vectorSize, static_cast<int32_t> (a.size()));
    run (other.get(), b);
    EXPECT_TRUE (a.out1 == b.out1);
    EXPECT_TRUE (a.out2 == b.out2);

    // A missing pointer: 101, nothing written, and 101 again until the next reset.
    std::vector<double> out (16, 7.0);
    // Unlike ReverbKernel::perform, which zeroes the outputs it is given, the state's perform
    // writes nothing when a pointer is missing. The error still sticks until reset.
    double* missing[2] = { out.data(), nullptr };
    EXPECT_EQ (reverb->perform (ins, missing, 16), nullBuffer);
    EXPECT_EQ (out[0], 7.0);
    EXPECT_EQ (reverb->perform (ins, outs, 16), nullBuffer);
    EXPECT_TRUE (reverb->reset (48000.0, 128));
    EXPECT_EQ (reverb->perform (ins, outs, 16), ok);

    // Releasing drops every line and the pre-delay storage, leaving null pointers.
    reverb->releaseBuffers();
    for (int k = 0; k < numLines; ++k)
    {
        EXPECT_EQ ((reverb.get()->*reverbLineBuffers[k]).storage, nullptr);
        EXPECT_EQ ((reverb.get()->*reverbLineBuffers[k]).samples, nullptr);
    }
    EXPECT_EQ (reverb->pre_delay_buffer.storage, nullptr);
}

// Resetting at 96 kHz resizes the buffers: the pre-delay to 96 × 500 + 10 = 48010 and each line to
// its ring for that rate. The result must then behave exactly like a kernel created at 96 kHz.
TEST (ReverbKernelState, ResetAtAnotherRateSizesTheBuffersForIt)
{
    auto reverb = makeReverb (48000.0);
    ASSERT_TRUE (reverb->reset (96000.0, 512));
    EXPECT_EQ (reverb->sampleRate, 96000.0);
    EXPECT_EQ (reverb->pre_delay_buffer.frames, 48010);
    for (int k = 0; k < numLines; ++k)
        EXPECT_EQ ((reverb.get()->*reverbLineBuffers[k]).frames, lineRingFrames (96.0, k)) << "line " << k + 1;

    // Runs like a kernel created at that rate.
    auto fresh = makeReverb (96000.0);
    Signal a (samples (96000, 0.3)), b (samples (96000, 0.3));
    a.noise (13, 0.5).send (0.8);
    b.noise (13, 0.5).send (0.8);
    run (reverb.get(), a);
    run (fresh.get(), b);
    EXPECT_TRUE (a.out1 == b.out1);
    EXPECT_TRUE (a.out2 == b.out2);
}

// Refuses any request over 8192 bytes, so small blocks succeed while line-sized buffers fail.
void* smallBlocksOnly (std::size_t bytes)
{
    return bytes > 8192 ? nullptr : std::malloc (bytes);
}

TEST (ReverbKernelState, AResetThatCannotSizeItsLinesLeavesAStateThatNeverRuns)
{
    // Only small blocks can be had: the lines for the new rate fall back to 512 x 1, which the
    // network must never index as its stereo rings.
    auto reverb = makeReverb (48000.0);
    setKernelAllocateFunction (&smallBlocksOnly);
    testing::internal::CaptureStderr();
    const bool sized = reverb->reset (96000.0, 512);
    testing::internal::GetCapturedStderr();
    setKernelAllocateFunction (nullptr);

    // A reset that cannot size its lines reports failure and sets nullBuffer. perform then refuses
    // to run and zeroes both outputs.
    EXPECT_FALSE (sized);
    EXPECT_EQ (reverb->errorCode, nullBuffer);

    std::vector<double> in (64, 0.5), out1 (64, 7.0), out2 (64, 7.0);
    double* ins[3] = { in.data(), in.data(), in.data() };
    double* outs[2] = { out1.data(), out2.data() };
    EXPECT_EQ (ReverbKernel::perform (reverb.get(), ins, 3, outs, 2, 64), nullBuffer);
    EXPECT_TRUE (std::all_of (out1.begin(), out1.end(), [] (double v) { return v == 0.0; }));
    EXPECT_TRUE (std::all_of (out2.begin(), out2.end(), [] (double v) { return v == 0.0; }));

    // Once memory is back, a reset at that rate makes it whole again.
    EXPECT_TRUE (reverb->reset (96000.0, 512));
    EXPECT_EQ (ReverbKernel::perform (reverb.get(), ins, 3, outs, 2, 64), ok);
}
} // namespace
