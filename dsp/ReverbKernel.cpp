#include "ReverbKernel.h"
#include "ReverbKernelState.h"

#include <cmath>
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

void zeroOutputs (double** outs, int32_t numOuts, int32_t n) noexcept
{
    if (outs == nullptr || n <= 0)
        return;

    for (int32_t channel = 0; channel < numOuts && channel < numOutputs; ++channel)
        if (double* out = outs[channel])
            for (int32_t i = 0; i < n; ++i)
                out[i] = 0.0;
}

// True when the array holds `needed` channel pointers, none of them null.
template <typename Channel>
bool channelsPresent (const Channel* channels, int32_t needed) noexcept
{
    if (channels == nullptr)
        return false;

    for (int32_t i = 0; i < needed; ++i)
        if (channels[i] == nullptr)
            return false;

    return true;
}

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

    KernelDataBuffer& pre = state.pre_delay_buffer;
    double* lineSamples[numLines];
    double ringFrames[numLines];
    double base[numLines];

    for (int k = 0; k < numLines; ++k)
    {
        KernelDataBuffer& line = state.*reverbLineBuffers[k];
        if (n > 0)
            line.touched = 1;
        lineSamples[k] = line.samples;
        ringFrames[k] = static_cast<double> (line.frames);
        base[k] = m * lineBaseMs[k];
    }

    // Line lengths and diffusion gains follow their glides, which settle: they are worked out
    // again only when the glided value they come from has moved.
    double lengthsSize = -1.0, gainsDiffusion = -1.0;
    double lengths[numLines], firstGains[numLines], secondGains[numLines];

    for (int32_t i = 0; i < n; ++i)
    {
        state.decayTimeSlewed = glide (state.decayTimeSlewed, state.decay_time_s, rise, fall);
        state.sizeFactorSlewed = glide (state.sizeFactorSlewed, state.size_factor, rise, fall);
        state.wetSlewed = glide (state.wetSlewed, fixNonFinite (in3[i]), rise, fall);
        state.diffusionSlewed = glide (state.diffusionSlewed, state.late_diffusion_coeff, rise, fall);
        state.preDelayMsSlewed = glide (state.preDelayMsSlewed, state.pre_delay_ms, rise, fall);
        state.freezeSlewed = glide (state.freezeSlewed, state.freeze, rise, fall);
        state.inputGainSlewed = glide (state.inputGainSlewed, state.input_gain, rise, fall);
        state.outputGainSlewed = glide (state.outputGainSlewed, state.output_gain, rise, fall);
        state.dampingSlewed = glide (state.dampingSlewed, state.damping, rise, fall);

        // A non-finite input sample counts as silence: it would otherwise circulate for ever.
        const double dryL = state.inputGainSlewed * fixNonFinite (in1[i]);
        const double dryR = state.inputGainSlewed * fixNonFinite (in2[i]);

        // Pre-delay. All four interpolation taps wrap within the ring.
        const double pd = preDelaySamples (m, state.preDelayMsSlewed, preLen);
        const double h0 = state.preDelayWrite;
        pre.writeAt (h0, 0, flushTiny (dryL));
        pre.writeAt (h0, 1, flushTiny (dryR));

        const double r = wrapRange (h0 - pd, 0.0, preLen);
        const double preIn[2] = { preDelayRead (pre, r, preLen, 0), preDelayRead (pre, r, preLen, 1) };
        state.preDelayWrite = wrapRange (h0 + 1.0, 0.0, preLen);

        // Lengths, reads, diffusion and loop gains per line.
        const double decay = decaySamples (state.decayTimeSlewed, sr);
        const double diffusion = state.diffusionSlewed;
        const double freezeAmount = clampTo (state.freezeSlewed, 0.0, 1.0);
        double loopGain[numLines];
        int32_t writeFrame[numLines];
        double y[numLines][2];

        if (! (state.sizeFactorSlewed == lengthsSize))
        {
            lengthsSize = state.sizeFactorSlewed;
            for (int k = 0; k < numLines; ++k)
                lengths[k] = std::fmin (lineLength (lengthsSize, base[k]), ringFrames[k]);
        }

        if (! (diffusion == gainsDiffusion))
        {
            gainsDiffusion = diffusion;
            for (int k = 0; k < numLines; ++k)
            {
                firstGains[k] = firstDiffusionGain (diffusion, k);
                secondGains[k] = secondDiffusionGain (firstGains[k], k);
            }
        }

        for (int k = 0; k < numLines; ++k)
        {
            const double length = lengths[k];

            if (length != state.feedbackLength[k] || decay != state.feedbackDecay)
            {
                state.feedback[k] = feedbackGain (length, decay);
                state.feedbackLength[k] = length;
            }

            const double e = state.feedback[k];
            loopGain[k] = e + (0.99999 - e) * freezeAmount;

            const int32_t frames = static_cast<int32_t> (ringFrames[k]);
            const int32_t write = state.lineWrite[k];
            int32_t read = write - static_cast<int32_t> (length);
            if (read < 0)
                read += frames;

            writeFrame[k] = write;

            const double g1 = firstGains[k];
            const double g2 = secondGains[k];

            for (int c = 0; c < 2; ++c)
            {
                ReverbLineChannelState& s = state.lineState[k][c];
                const double x = lineSamples[k][read * 2 + c];
                y[k][c] = allpass (allpass (x, g1, s.allpass1), g2, s.allpass2);
            }
        }

        state.feedbackDecay = decay;

        // Mix, damp, inject, block DC and write back through the saturator.
        const double inject = 0.3 - 0.3 * freezeAmount;
        const double d = 0.7 * state.dampingSlewed;

        for (int k = 0; k < numLines; ++k)
        {
            for (int c = 0; c < 2; ++c)
            {
                ReverbLineChannelState& s = state.lineState[k][c];
                double sum = 0.0;

                for (int from = 0; from < numLines; ++from)
                    sum += mixMatrix[k][from] * y[from][c];

                const double v = flushTiny (sum * loopGain[k] * (1.0 - d) + d * s.damped);
                s.damped = v;

                const double u = flushTiny (inject * preIn[c] + v);
                const double z = flushTiny (u - s.dcIn + 0.995 * s.dcOut);
                s.dcIn = u;
                s.dcOut = z;

                lineSamples[k][writeFrame[k] * 2 + c] = std::tanh (z);
            }

            const int32_t next = writeFrame[k] + 1;
            state.lineWrite[k] = next >= static_cast<int32_t> (ringFrames[k]) ? 0 : next;
        }

        // Output: the dry signal blended toward the wet one by the send, always saturated.
        const double send = clampTo (state.wetSlewed, 0.0, 1.0);
        const double wetL = 0.35 * (y[0][0] + y[2][0] + y[4][0] + y[6][0]);
        const double wetR = 0.35 * (y[1][1] + y[3][1] + y[5][1] + y[7][1]);
        out1[i] = std::tanh (state.outputGainSlewed * (dryL + (wetL - dryL) * send));
        out2[i] = std::tanh (state.outputGainSlewed * (dryR + (wetR - dryR) * send));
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

    if (! channelsPresent (ins, numInputs) || ! channelsPresent (outs, numOutputs))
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
