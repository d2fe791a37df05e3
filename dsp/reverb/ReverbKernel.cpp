#include "dsp/reverb/ReverbKernel.h"
#include "dsp/reverb/ReverbKernelState.h"

#include "dsp/runtime/KernelIo.h"
#include "dsp/reverb/LineSaturator.h"
#include "dsp/reverb/ReverbTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
using namespace ReverbNetwork;

constexpr int32_t numInputs = 3;
constexpr int32_t numOutputs = 2;

// Sizes every buffer for the state's sample rate; the first call obtains the memory, later
// calls find the same shapes and only clear them. False when any buffer lacks its shape.
bool sizeBuffers (ReverbKernelState& state) noexcept
{
    const double m = samplesPerMs (state.sampleRate);
    bool complete = state.pre_delay_buffer.resize (preDelayFrames (m), 2);

    for (int k = 0; k < numLines; ++k)
        complete = (state.*reverbLineBuffers[k]).resize (lineRingFrames (m, k), 2) && complete;

    return complete;
}

// Only the kernel's own two outputs are ever cleared; any further ones are left alone.
void zeroOutputs (double** outs, int32_t numOuts, int32_t n) noexcept
{
    silenceKernelOutputs (outs, std::min (numOuts, numOutputs), n);
}

// True when the array holds `needed` channel pointers, none of them null.
bool channelsPresent (const void* const* channels, int32_t needed) noexcept
{
    return kernelChannelsPresent (channels, needed, needed);
}

// Both channels side by side: every lane sees the same operations in the same order as a
// scalar channel would, so the output is unchanged.
typedef double Pair __attribute__ ((vector_size (16)));
typedef long long PairBits __attribute__ ((vector_size (16)));

inline Pair loadPair (const double* p) noexcept
{
    Pair v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline Pair flushTinyPair (Pair x) noexcept
{
    const PairBits magnitudeBits = (PairBits) x & (PairBits) { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };
    const PairBits tiny = (Pair) magnitudeBits < (Pair) { tinyValue, tinyValue };
    return (Pair) ((PairBits) x & ~tiny);
}

inline Pair splat (double x) noexcept
{
    return Pair { x, x };
}

// Two lines side by side, both channels each: { line a left, line a right, line b left, line b
// right }, the layout of the line state pairs in memory. Processors with AVX2 take a quad in one
// instruction, others as two pairs; the operations, and so the output, are the same.
typedef double Quad __attribute__ ((vector_size (32)));
typedef long long QuadBits __attribute__ ((vector_size (32)));

// Quads never cross a call: the helpers below are always inlined into each build of process.
#pragma GCC diagnostic ignored "-Wpsabi"
#define VEXA_QUAD_HELPER inline __attribute__ ((always_inline))

constexpr int numQuads = numLines / 2;

VEXA_QUAD_HELPER Quad loadQuad (const double* p) noexcept
{
    Quad v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

VEXA_QUAD_HELPER Quad quadOf (Pair a, Pair b) noexcept
{
    return Quad { a[0], a[1], b[0], b[1] };
}

VEXA_QUAD_HELPER Quad splatQuad (double x) noexcept
{
    return Quad { x, x, x, x };
}

// One value per line of the quad, for both channels.
VEXA_QUAD_HELPER Quad perLine (double a, double b) noexcept
{
    return Quad { a, a, b, b };
}

VEXA_QUAD_HELPER Quad flushTinyQuad (Quad x) noexcept
{
    constexpr long long magnitude = 0x7fffffffffffffffLL;
    const QuadBits magnitudeBits = (QuadBits) x & (QuadBits) { magnitude, magnitude, magnitude, magnitude };
    const QuadBits tiny = (Quad) magnitudeBits < splatQuad (tinyValue);
    return (Quad) ((QuadBits) x & ~tiny);
}

// The pre-delay ring as whole frames. The ring's positions are whole numbers below 2^31 held in
// doubles, so its frame numbers are exact; frames beyond the buffer (a ring longer than the
// buffer, above 480 kHz) read 0 and are not written.
struct PreDelayRing
{
    double* samples;
    int32_t frames;    // of the buffer
    int32_t length;    // of the ring

    Pair read (int32_t frame) const noexcept
    {
        return frame < frames ? loadPair (samples + 2 * frame) : splat (0.0);
    }

    void write (int32_t frame, Pair value, int32_t& touched) noexcept
    {
        if (frame < frames)
        {
            std::memcpy (samples + 2 * frame, &value, sizeof (value));
            touched = 1;
        }
    }

    // preDelayRead for both channels at a position within the ring: the taps and weights are
    // shared, and all four taps wrap within the ring.
    Pair readCubic (double position) const noexcept
    {
        constexpr double k = -0.1666667;
        const double j = std::floor (position);
        const double t = position - j;
        const auto frame = static_cast<int32_t> (j);
        const int32_t before = frame - 1 < 0 ? frame - 1 + length : frame - 1;
        const int32_t next = frame + 1 >= length ? frame + 1 - length : frame + 1;
        const int32_t after = frame + 2 >= length ? frame + 2 - length : frame + 2;

        // The weights as cubicInterpolate forms them, before the sample multiplies in.
        const double w1 = (t + 1.0) * t * 0.5 * (2.0 - t);
        const double w0 = (2.0 - t) * (1.0 - t) * 0.5 * (t + 1.0);
        const double wMinus1 = (2.0 - t) * (1.0 - t) * k * t;
        const double w2 = (t + 1.0) * t * k * (1.0 - t);

        return splat (w1) * read (next) + (splat (w0) * read (frame) + splat (wMinus1) * read (before))
             + splat (w2) * read (after);
    }
};

// Both values +0 (a -0 would not stay the same through the network).
inline bool allZero (Pair x) noexcept
{
    const PairBits bits = (PairBits) x;
    return (bits[0] | bits[1]) == 0;
}

template <int count>
VEXA_QUAD_HELPER bool allZero (const Quad (&values)[count]) noexcept
{
    for (const Quad& x : values)
    {
        const QuadBits bits = (QuadBits) x;
        if ((bits[0] | bits[1] | bits[2] | bits[3]) != 0)
            return false;
    }
    return true;
}

// The mixing matrix as quads: for lines 2q and 2q + 1, the gains from each line, doubled up for
// the two channels.
struct MixQuads
{
    alignas (32) double gains[numQuads][numLines][4];
};

constexpr MixQuads makeMixQuads() noexcept
{
    MixQuads quads {};
    for (int q = 0; q < numQuads; ++q)
        for (int from = 0; from < numLines; ++from)
        {
            quads.gains[q][from][0] = quads.gains[q][from][1] = mixMatrix[2 * q][from];
            quads.gains[q][from][2] = quads.gains[q][from][3] = mixMatrix[2 * q + 1][from];
        }
    return quads;
}

constexpr MixQuads mixQuads = makeMixQuads();

// The glides whose targets are parameters, in the order they are stepped.
struct ParameterGlide
{
    double ReverbKernelState::* value;
    double ReverbKernelState::* target;
};

constexpr ParameterGlide glides[] = {
    { &ReverbKernelState::decayTimeSlewed, &ReverbKernelState::decay_time_s },
    { &ReverbKernelState::sizeFactorSlewed, &ReverbKernelState::size_factor },
    { &ReverbKernelState::diffusionSlewed, &ReverbKernelState::late_diffusion_coeff },
    { &ReverbKernelState::preDelayMsSlewed, &ReverbKernelState::pre_delay_ms },
    { &ReverbKernelState::freezeSlewed, &ReverbKernelState::freeze },
    { &ReverbKernelState::inputGainSlewed, &ReverbKernelState::input_gain },
    { &ReverbKernelState::outputGainSlewed, &ReverbKernelState::output_gain },
    { &ReverbKernelState::dampingSlewed, &ReverbKernelState::damping },
};

constexpr int numGlides = static_cast<int> (sizeof (glides) / sizeof (glides[0]));

// Built twice below, for AVX2 and for any x86-64 processor.
VEXA_QUAD_HELPER void processBlock (ReverbKernelState& state, const double* in1, const double* in2, const double* in3,
                                    double* out1, double* out2, int32_t n) noexcept
{
    const double sr = state.sampleRate;
    const double m = samplesPerMs (sr);
    const double preLen = preDelayRingLength (m);
    const double up = std::fmax (1.0, m * state.ramp_duration_ms_up);
    const double down = std::fmax (1.0, m * state.ramp_duration_ms_down);
    const double rise = 1.0 / up;
    const double fall = 1.0 / down;

    KernelDataBuffer& preBuffer = state.pre_delay_buffer;
    PreDelayRing pre { preBuffer.samples, preBuffer.frames, static_cast<int32_t> (preLen) };
    double* lineSamples[numLines];
    int32_t ringFrames[numLines];
    double base[numLines];

    // The line states as quads for the block.
    Quad allpass1[numQuads], allpass2[numQuads], damped[numQuads], dcIn[numQuads], dcOut[numQuads];

    for (int k = 0; k < numLines; ++k)
    {
        KernelDataBuffer& line = state.*reverbLineBuffers[k];
        if (n > 0)
            line.touched = 1;
        lineSamples[k] = line.samples;
        ringFrames[k] = line.frames;
        base[k] = m * lineBaseMs[k];
    }

    for (int q = 0; q < numQuads; ++q)
    {
        const ReverbLineChannelState (&a)[2] = state.lineState[2 * q];
        const ReverbLineChannelState (&b)[2] = state.lineState[2 * q + 1];
        allpass1[q] = Quad { a[0].allpass1, a[1].allpass1, b[0].allpass1, b[1].allpass1 };
        allpass2[q] = Quad { a[0].allpass2, a[1].allpass2, b[0].allpass2, b[1].allpass2 };
        damped[q] = Quad { a[0].damped, a[1].damped, b[0].damped, b[1].damped };
        dcIn[q] = Quad { a[0].dcIn, a[1].dcIn, b[0].dcIn, b[1].dcIn };
        dcOut[q] = Quad { a[0].dcOut, a[1].dcOut, b[0].dcOut, b[1].dcOut };
    }

    // The network is empty once, in a run of samples at least as long as every ring, nothing but
    // +0 went into the pre-delay and the lines and every filter state stayed +0.
    int32_t emptyAfter = pre.length;
    for (int k = 0; k < numLines; ++k)
        emptyAfter = std::max (emptyAfter, ringFrames[k]);

    // A glide whose step leaves its value unchanged (to the bit) stays there while its target
    // and rates hold, which they do for the block: it is not stepped again.
    bool settled[numGlides] = {};
    bool allSettled = false;

    // Line lengths, diffusion gains and loop gains follow their glides, which settle: they are
    // worked out again only when a value they come from has moved.
    double lengthsSize = -1.0, gainsDiffusion = -1.0, gainsFreeze = -1.0;
    double lengths[numLines] = {};
    Quad firstGains[numQuads] = {}, secondGains[numQuads] = {}, loopGain[numQuads] = {};
    int32_t lengthFrames[numLines] = {};

    for (int32_t i = 0; i < n; ++i)
    {
        if (! allSettled)
        {
            allSettled = true;
            for (int g = 0; g < numGlides; ++g)
            {
                if (settled[g])
                    continue;

                double& value = state.*glides[g].value;
                const double next = glide (value, state.*glides[g].target, rise, fall);
                settled[g] = sameBits (next, value);
                allSettled = allSettled && settled[g];
                value = next;
            }
        }

        state.wetSlewed = glide (state.wetSlewed, fixNonFinite (in3[i]), rise, fall);

        // A non-finite input sample counts as silence: it would otherwise circulate for ever.
        const double dryL = state.inputGainSlewed * fixNonFinite (in1[i]);
        const double dryR = state.inputGainSlewed * fixNonFinite (in2[i]);

        // Pre-delay. All four interpolation taps wrap within the ring.
        const double pd = preDelaySamples (m, state.preDelayMsSlewed, preLen);
        const double h0 = state.preDelayWrite;
        const Pair dry = flushTinyPair (Pair { dryL, dryR });
        state.preDelayWrite = wrapRange (h0 + 1.0, 0.0, preLen);

        // An empty reverb that hears silence stays empty: only the positions move, and the
        // output is the formula's for lines that read 0.
        // The dry samples are exact zeros there, so the output is a zero, which the saturator
        // would return as it is.
        if (state.emptyRun >= emptyAfter && dryL == 0.0 && dryR == 0.0)
        {
            for (int k = 0; k < numLines; ++k)
            {
                const int32_t next = state.lineWrite[k] + 1;
                state.lineWrite[k] = next >= ringFrames[k] ? 0 : next;
            }

            const double send = clampTo (state.wetSlewed, 0.0, 1.0);
            out1[i] = state.outputGainSlewed * (dryL + (0.35 * 0.0 - dryL) * send);
            out2[i] = state.outputGainSlewed * (dryR + (0.35 * 0.0 - dryR) * send);
            continue;
        }

        pre.write (static_cast<int32_t> (h0), dry, preBuffer.touched);
        const double r = wrapRange (h0 - pd, 0.0, preLen);
        const Pair preIn = pre.readCubic (r);

        // Lengths, reads, diffusion and loop gains per line.
        const double decay = decaySamples (state.decayTimeSlewed, sr);
        const double diffusion = state.diffusionSlewed;
        const double freezeAmount = clampTo (state.freezeSlewed, 0.0, 1.0);
        bool feedbackStale = ! (decay == state.feedbackDecay);
        int32_t writeFrame[numLines];
        Quad y[numQuads];

        if (! (state.sizeFactorSlewed == lengthsSize))
        {
            lengthsSize = state.sizeFactorSlewed;
            for (int k = 0; k < numLines; ++k)
            {
                lengths[k] = std::fmin (lineLength (lengthsSize, base[k]), static_cast<double> (ringFrames[k]));
                lengthFrames[k] = static_cast<int32_t> (lengths[k]);
            }
            feedbackStale = true;
        }

        if (! (diffusion == gainsDiffusion))
        {
            gainsDiffusion = diffusion;
            for (int q = 0; q < numQuads; ++q)
            {
                const double a1 = firstDiffusionGain (diffusion, 2 * q);
                const double b1 = firstDiffusionGain (diffusion, 2 * q + 1);
                firstGains[q] = perLine (a1, b1);
                secondGains[q] = perLine (secondDiffusionGain (a1, 2 * q), secondDiffusionGain (b1, 2 * q + 1));
            }
        }

        // Lengths and decay are never NaN, so unchanged inputs mean every stored gain still holds.
        if (feedbackStale)
        {
            for (int k = 0; k < numLines; ++k)
            {
                if (lengths[k] != state.feedbackLength[k] || decay != state.feedbackDecay)
                {
                    state.feedback[k] = feedbackGain (lengths[k], decay);
                    state.feedbackLength[k] = lengths[k];
                }
            }

            state.feedbackDecay = decay;
            gainsFreeze = -1.0;
        }

        if (! (freezeAmount == gainsFreeze))
        {
            gainsFreeze = freezeAmount;
            for (int q = 0; q < numQuads; ++q)
            {
                const double a = state.feedback[2 * q];
                const double b = state.feedback[2 * q + 1];
                loopGain[q] = perLine (a + (0.99999 - a) * freezeAmount, b + (0.99999 - b) * freezeAmount);
            }
        }

        const double* readAt[numLines];
        for (int k = 0; k < numLines; ++k)
        {
            const int32_t write = state.lineWrite[k];
            int32_t read = write - lengthFrames[k];
            if (read < 0)
                read += ringFrames[k];

            writeFrame[k] = write;
            readAt[k] = lineSamples[k] + read * 2;
        }

        for (int q = 0; q < numQuads; ++q)
        {
            const Quad x = quadOf (loadPair (readAt[2 * q]), loadPair (readAt[2 * q + 1]));
            const Quad g1 = firstGains[q];
            const Quad g2 = secondGains[q];

            const Quad w1 = x - g1 * allpass1[q];
            const Quad y1 = g1 * w1 + allpass1[q];
            allpass1[q] = flushTinyQuad (w1);

            const Quad w2 = y1 - g2 * allpass2[q];
            y[q] = g2 * w2 + allpass2[q];
            allpass2[q] = flushTinyQuad (w2);
        }

        // Each line's diffused output for both channels, twice over, as the mix takes it.
        Quad from[numLines];
        for (int q = 0; q < numQuads; ++q)
        {
            from[2 * q] = __builtin_shuffle (y[q], (QuadBits) { 0, 1, 0, 1 });
            from[2 * q + 1] = __builtin_shuffle (y[q], (QuadBits) { 2, 3, 2, 3 });
        }

        // Mix, damp, inject, block DC and write back through the saturator.
        const double inject = 0.3 - 0.3 * freezeAmount;
        const double d = 0.7 * state.dampingSlewed;
        const Quad keep = splatQuad (1.0 - d);
        const Quad injected = splatQuad (inject) * quadOf (preIn, preIn);

        for (int q = 0; q < numQuads; ++q)
        {
            Quad sum = splatQuad (0.0);

            for (int k = 0; k < numLines; ++k)
                sum += loadQuad (mixQuads.gains[q][k]) * from[k];

            const Quad v = flushTinyQuad (sum * loopGain[q] * keep + splatQuad (d) * damped[q]);
            damped[q] = v;

            const Quad u = flushTinyQuad (injected + v);
            const Quad z = flushTinyQuad (u - dcIn[q] + splatQuad (0.995) * dcOut[q]);
            dcIn[q] = u;
            dcOut[q] = z;
        }

        // Output: the dry signal blended toward the wet one by the send, always saturated. The
        // left channels of the odd lines and the right channels of the even ones.
        const double send = clampTo (state.wetSlewed, 0.0, 1.0);
        const double wetL = 0.35 * (y[0][0] + y[1][0] + y[2][0] + y[3][0]);
        const double wetR = 0.35 * (y[0][3] + y[1][3] + y[2][3] + y[3][3]);
        const double outL = state.outputGainSlewed * (dryL + (wetL - dryL) * send);
        const double outR = state.outputGainSlewed * (dryR + (wetR - dryR) * send);

        // All eighteen saturators, the outputs in a fifth quad.
        Quad saturated[numQuads];
        for (int q = 0; q < numQuads; ++q)
            saturated[q] = ReverbTanh::tanhOf<Quad, QuadBits> (dcOut[q]);
        const Quad saturatedOut = ReverbTanh::tanhOf<Quad, QuadBits> (Quad { outL, outR, 0.0, 0.0 });

        for (int k = 0; k < numLines; ++k)
        {
            std::memcpy (lineSamples[k] + writeFrame[k] * 2, reinterpret_cast<const double*> (saturated) + 2 * k,
                         2 * sizeof (double));

            const int32_t next = writeFrame[k] + 1;
            state.lineWrite[k] = next >= ringFrames[k] ? 0 : next;
        }

        if (! allZero (dry))
            state.emptyRun = 0;
        else if (allZero (saturated) && allZero (allpass1) && allZero (allpass2) && allZero (damped) && allZero (dcIn)
                 && allZero (dcOut))
            state.emptyRun = std::min (state.emptyRun + 1, emptyAfter);
        else
            state.emptyRun = 0;

        out1[i] = saturatedOut[0];
        out2[i] = saturatedOut[1];
    }

    for (int q = 0; q < numQuads; ++q)
    {
        for (int j = 0; j < 4; ++j)
        {
            ReverbLineChannelState& s = state.lineState[2 * q + j / 2][j % 2];
            s.allpass1 = allpass1[q][j];
            s.allpass2 = allpass2[q][j];
            s.damped = damped[q][j];
            s.dcIn = dcIn[q][j];
            s.dcOut = dcOut[q][j];
        }
    }
}

__attribute__ ((target ("avx2")))
void processWithAvx2 (ReverbKernelState& state, const double* in1, const double* in2, const double* in3,
                      double* out1, double* out2, int32_t n) noexcept
{
    processBlock (state, in1, in2, in3, out1, out2, n);
}

void processPortably (ReverbKernelState& state, const double* in1, const double* in2, const double* in3,
                      double* out1, double* out2, int32_t n) noexcept
{
    processBlock (state, in1, in2, in3, out1, out2, n);
}

// The build the processor runs, or the one a test chose; both give the same bits.
void process (ReverbKernelState& state, const double* in1, const double* in2, const double* in3,
              double* out1, double* out2, int32_t n) noexcept
{
    if (LineSaturator::currentVariant() == LineSaturator::Variant::avx2)
        processWithAvx2 (state, in1, in2, in3, out1, out2, n);
    else
        processPortably (state, in1, in2, in3, out1, out2, n);
}

void fillParamTable (KernelParamInfo* params, ReverbKernelState& state) noexcept
{
    for (int32_t index = 0; index < ReverbKernelParam::count; ++index)
    {
        const ReverbKernelParamRow& row = reverbKernelParamRows[index];
        KernelParamInfo& info = params[index];
        info.name = row.name;
        info.units = "";

        if (const double* value = reverbNumberParameter (state, index))
        {
            info.defaultValue = *value;
            info.hasMinMax = true;
            info.outputMin = row.minValue;
            info.outputMax = row.maxValue;
            info.type = kernelParamNumber;
        }
        else
        {
            info.defaultValue = 0.0;
            info.hasMinMax = false;
            info.outputMin = 0.0;
            info.outputMax = 1.0;
            info.type = kernelParamDataBuffer;
        }
    }
}
} // namespace

//==============================================================================
bool ReverbKernelState::reset (double newSampleRate, int32_t newVectorSize) noexcept
{
    sampleRate = newSampleRate;
    vectorSize = newVectorSize;
    errorCode = ok;

    for (int32_t index = 0; index < ReverbKernelParam::count; ++index)
        if (double* value = reverbNumberParameter (*this, index))
            *value = reverbKernelParamRows[index].defaultValue;

    decayTimeSlewed = sizeFactorSlewed = wetSlewed = 0.0;
    diffusionSlewed = preDelayMsSlewed = freezeSlewed = 0.0;
    inputGainSlewed = outputGainSlewed = dampingSlewed = 0.0;
    preDelayWrite = 0.0;
    emptyRun = 0;

    for (int k = 0; k < numLines; ++k)
    {
        lineWrite[k] = 0;
        lineState[k][0] = {};
        lineState[k][1] = {};
        feedbackLength[k] = 0.0;
        feedback[k] = 0.0;
    }

    feedbackDecay = -1.0;   // no decay computed yet

    // Lines without their shape would be read out of bounds: such a state never runs.
    if (! sizeBuffers (*this))
    {
        errorCode = nullBuffer;
        return false;
    }

    return true;
}

void ReverbKernelState::releaseBuffers() noexcept
{
    for (auto line : reverbLineBuffers)
        (this->*line).release();

    pre_delay_buffer.release();
}

KernelError ReverbKernelState::perform (const double* const* ins, double* const* outs, int32_t n) noexcept
{
    vectorSize = n < 0 ? 0 : n;

    if (errorCode != ok)
        return static_cast<KernelError> (errorCode);

    if (! channelsPresent (reinterpret_cast<const void* const*> (ins), numInputs)
        || ! channelsPresent (reinterpret_cast<const void* const*> (outs), numOutputs))
    {
        errorCode = nullBuffer;
        return nullBuffer;
    }

    process (*this, ins[0], ins[1], ins[2], outs[0], outs[1], vectorSize);
    return static_cast<KernelError> (errorCode);
}

//==============================================================================
namespace ReverbKernel
{
ReverbKernelState* create (double sampleRate, int32_t vectorSize)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || vectorSize <= 0)
        return nullptr;

    void* memory = kernelAllocate (sizeof (ReverbKernelState));
    if (memory == nullptr)
        return nullptr;

    auto* state = new (memory) ReverbKernelState();

    void* table = kernelAllocate (sizeof (KernelParamInfo) * ReverbKernelParam::count);
    if (table == nullptr || ! state->reset (sampleRate, vectorSize))
    {
        kernelRelease (table);
        destroy (state);
        return nullptr;
    }

    KernelHeader& header = state->header;
    header.sampleRate = sampleRate;
    header.vectorSize = vectorSize;
    header.numInputs = numInputs;
    header.inputNames = reverbKernelInputNames;
    header.numOutputs = numOutputs;
    header.outputNames = reverbKernelOutputNames;
    header.numParams = ReverbKernelParam::count;
    header.params = static_cast<KernelParamInfo*> (table);
    for (int32_t index = 0; index < ReverbKernelParam::count; ++index)
        new (header.params + index) KernelParamInfo();

    fillParamTable (header.params, *state);
    return state;
}

void destroy (ReverbKernelState* state)
{
    if (state == nullptr)
        return;

    kernelRelease (state->header.params);   // trivially destructible records
    state->header.params = nullptr;
    state->releaseBuffers();
    state->~ReverbKernelState();
    kernelRelease (state);
}

void reset (ReverbKernelState* state)
{
    if (state != nullptr)
        state->reset (state->header.sampleRate, state->header.vectorSize);
}

KernelError perform (ReverbKernelState* state, double** ins, int32_t numIns, double** outs, int32_t numOuts, int32_t n)
{
    if (n < 0)
        n = 0;

    if (state == nullptr)
    {
        zeroOutputs (outs, numOuts, n);
        return nullBuffer;
    }

    // Fewer channels than the kernel needs count as missing ones.
    if (state->errorCode == ok && (numIns < numInputs || numOuts < numOutputs))
        state->errorCode = nullBuffer;

    const KernelError result = state->perform (ins, outs, n);

    if (result != ok)
        zeroOutputs (outs, numOuts, n);

    return result;
}

void setParameter (ReverbKernelState* state, int32_t index, double value, void*)
{
    if (state == nullptr || static_cast<uint32_t> (index) >= static_cast<uint32_t> (ReverbKernelParam::count))
        return;

    if (KernelDataBuffer* buffer = reverbDataBuffer (*state, index))
    {
        buffer->bindReference();
        return;
    }

    // A non-finite value is ignored: it would otherwise stay in the glides for ever.
    if (! std::isfinite (value))
        return;

    const ReverbKernelParamRow& row = reverbKernelParamRows[index];
    *reverbNumberParameter (*state, index) = clampTo (value, row.minValue, row.maxValue);
}
} // namespace ReverbKernel
