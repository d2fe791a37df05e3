#include "ReverbKernel.h"
#include "ReverbKernelState.h"

#include "KernelIo.h"
#include "LineSaturator.h"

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
bool allZero (const Pair (&values)[count]) noexcept
{
    for (const Pair& x : values)
        if (! allZero (x))
            return false;
    return true;
}

// tanh, without the call for a zero (which it returns as it is).
inline double saturateOutput (double x) noexcept
{
    return x == 0.0 ? x : std::tanh (x);
}

// The mixing matrix with each gain doubled up, one for each channel.
struct MixPairs
{
    alignas (16) double gains[numLines][numLines][2];
};

constexpr MixPairs makeMixPairs() noexcept
{
    MixPairs pairs {};
    for (int k = 0; k < numLines; ++k)
        for (int from = 0; from < numLines; ++from)
            pairs.gains[k][from][0] = pairs.gains[k][from][1] = mixMatrix[k][from];
    return pairs;
}

constexpr MixPairs mixPairs = makeMixPairs();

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

void process (ReverbKernelState& state, const double* in1, const double* in2, const double* in3,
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
    const LineSaturator::Function saturate = LineSaturator::current();
    double* lineSamples[numLines];
    int32_t ringFrames[numLines];
    double base[numLines];

    // Both channels of each line state as one pair for the block.
    Pair allpass1[numLines], allpass2[numLines], damped[numLines], dcIn[numLines], dcOut[numLines];

    for (int k = 0; k < numLines; ++k)
    {
        KernelDataBuffer& line = state.*reverbLineBuffers[k];
        if (n > 0)
            line.touched = 1;
        lineSamples[k] = line.samples;
        ringFrames[k] = line.frames;
        base[k] = m * lineBaseMs[k];

        const ReverbLineChannelState& l = state.lineState[k][0];
        const ReverbLineChannelState& r = state.lineState[k][1];
        allpass1[k] = Pair { l.allpass1, r.allpass1 };
        allpass2[k] = Pair { l.allpass2, r.allpass2 };
        damped[k] = Pair { l.damped, r.damped };
        dcIn[k] = Pair { l.dcIn, r.dcIn };
        dcOut[k] = Pair { l.dcOut, r.dcOut };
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
    double lengths[numLines] = {}, firstGains[numLines] = {}, secondGains[numLines] = {}, loopGain[numLines] = {};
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
        if (state.emptyRun >= emptyAfter && allZero (dry))
        {
            for (int k = 0; k < numLines; ++k)
            {
                const int32_t next = state.lineWrite[k] + 1;
                state.lineWrite[k] = next >= ringFrames[k] ? 0 : next;
            }

            const double send = clampTo (state.wetSlewed, 0.0, 1.0);
            out1[i] = saturateOutput (state.outputGainSlewed * (dryL + (0.35 * 0.0 - dryL) * send));
            out2[i] = saturateOutput (state.outputGainSlewed * (dryR + (0.35 * 0.0 - dryR) * send));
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
        Pair y[numLines];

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
            for (int k = 0; k < numLines; ++k)
            {
                const double g1 = firstDiffusionGain (diffusion, k);
                firstGains[k] = g1;
                secondGains[k] = secondDiffusionGain (g1, k);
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
            for (int k = 0; k < numLines; ++k)
            {
                const double e = state.feedback[k];
                loopGain[k] = e + (0.99999 - e) * freezeAmount;
            }
        }

        for (int k = 0; k < numLines; ++k)
        {
            const int32_t frames = ringFrames[k];
            const int32_t write = state.lineWrite[k];
            int32_t read = write - lengthFrames[k];
            if (read < 0)
                read += frames;

            writeFrame[k] = write;

            const Pair x = loadPair (lineSamples[k] + read * 2);
            const Pair g1 = splat (firstGains[k]);
            const Pair g2 = splat (secondGains[k]);

            const Pair w1 = x - g1 * allpass1[k];
            const Pair y1 = g1 * w1 + allpass1[k];
            allpass1[k] = flushTinyPair (w1);

            const Pair w2 = y1 - g2 * allpass2[k];
            y[k] = g2 * w2 + allpass2[k];
            allpass2[k] = flushTinyPair (w2);
        }

        // Mix, damp, inject, block DC and write back through the saturator.
        const double inject = 0.3 - 0.3 * freezeAmount;
        const double d = 0.7 * state.dampingSlewed;
        const Pair keep = splat (1.0 - d);

        for (int k = 0; k < numLines; ++k)
        {
            Pair sum = splat (0.0);

            for (int from = 0; from < numLines; ++from)
                sum += loadPair (mixPairs.gains[k][from]) * y[from];

            const Pair v = flushTinyPair (sum * splat (loopGain[k]) * keep + splat (d) * damped[k]);
            damped[k] = v;

            const Pair u = flushTinyPair (splat (inject) * preIn + v);
            const Pair z = flushTinyPair (u - dcIn[k] + splat (0.995) * dcOut[k]);
            dcIn[k] = u;
            dcOut[k] = z;
        }

        // All sixteen saturators in one vector call, after the rest of the vector work.
        alignas (32) double saturated[LineSaturator::width];
        saturate (reinterpret_cast<const double*> (dcOut), saturated);

        for (int k = 0; k < numLines; ++k)
        {
            std::memcpy (lineSamples[k] + writeFrame[k] * 2, saturated + 2 * k, 2 * sizeof (double));

            const int32_t next = writeFrame[k] + 1;
            state.lineWrite[k] = next >= ringFrames[k] ? 0 : next;
        }

        if (allZero (dry) && allZero (reinterpret_cast<const Pair (&)[numLines]> (saturated)) && allZero (allpass1)
            && allZero (allpass2) && allZero (damped) && allZero (dcIn) && allZero (dcOut))
            state.emptyRun = std::min (state.emptyRun + 1, emptyAfter);
        else
            state.emptyRun = 0;

        // Output: the dry signal blended toward the wet one by the send, always saturated.
        const double send = clampTo (state.wetSlewed, 0.0, 1.0);
        const double wetL = 0.35 * (y[0][0] + y[2][0] + y[4][0] + y[6][0]);
        const double wetR = 0.35 * (y[1][1] + y[3][1] + y[5][1] + y[7][1]);
        out1[i] = std::tanh (state.outputGainSlewed * (dryL + (wetL - dryL) * send));
        out2[i] = std::tanh (state.outputGainSlewed * (dryR + (wetR - dryR) * send));
    }

    for (int k = 0; k < numLines; ++k)
    {
        for (int c = 0; c < 2; ++c)
        {
            ReverbLineChannelState& s = state.lineState[k][c];
            s.allpass1 = allpass1[k][c];
            s.allpass2 = allpass2[k][c];
            s.damped = damped[k][c];
            s.dcIn = dcIn[k][c];
            s.dcOut = dcOut[k][c];
        }
    }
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
