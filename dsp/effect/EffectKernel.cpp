/*
 * Creates, resets, runs and destroys an effect kernel state through free functions that reject
 * null states and bad arguments before forwarding to EffectKernelState. create places the state
 * and then its parameter table in memory from kernelAllocate, and destroy releases them in reverse
 * order. setParameter and getDataBuffer find a parameter's member through effectKernelParamRows,
 * so an index or name means whatever row the list holds there.
 */
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelIo.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

static_assert (alignof (EffectKernelState) <= alignof (std::max_align_t),
               "the state is placed in memory from kernelAllocate");

namespace EffectKernel
{
EffectKernelState* create (double sampleRate, int32_t vectorSize)
{
    // Written as a negation so a NaN rate is rejected along with zero and negative rates.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || vectorSize <= 0)
        return nullptr;

    void* memory = kernelAllocate (sizeof (EffectKernelState));
    if (memory == nullptr)
        return nullptr;

    auto* state = new (memory) EffectKernelState();

    // reset can fail to obtain buffers; destroy then releases whatever part of the state exists.
    if (! state->reset (sampleRate, vectorSize))
    {
        destroy (state);
        return nullptr;
    }

    auto& header = state->header;
    header.sampleRate = sampleRate;
    header.vectorSize = vectorSize;
    header.numInputs = 4;
    header.numOutputs = 3;
    header.inputNames = effectKernelInputNames;
    header.outputNames = effectKernelOutputNames;

    // The table is filled only after reset, so fillEffectKernelParamTable reads defaults that
    // reset actually stored.
    void* tableMemory = kernelAllocate (sizeof (KernelParamInfo) * EffectKernelParam::count);
    if (tableMemory == nullptr)
    {
        destroy (state);
        return nullptr;
    }

    header.params = new (tableMemory) KernelParamInfo[EffectKernelParam::count];
    header.numParams = EffectKernelParam::count;
    fillEffectKernelParamTable (header.params, *state);
    state->noise = takeKernelNoiseStream();
    return state;
}

void destroy (EffectKernelState* state)
{
    if (state == nullptr)
        return;

    kernelRelease (state->header.params);   // plain records: nothing to destruct
    state->header.params = nullptr;
    state->releaseBuffers();
    // The state was built with placement new, so its destructor runs explicitly before the raw
    // memory is released.
    state->~EffectKernelState();
    kernelRelease (state);
}

void reset (EffectKernelState* state)
{
    if (state != nullptr)
        state->reset (state->header.sampleRate, state->header.vectorSize);
}

KernelError perform (EffectKernelState* state, double** ins, int32_t numIns, double** outs, int32_t numOuts, int32_t n)
{
    if (state == nullptr)
    {
        silenceKernelOutputs (outs, numOuts, n);
        return nullBuffer;
    }

    return state->perform (ins, numIns, outs, numOuts, n);
}

void setParameter (EffectKernelState* state, int32_t index, double value, void*)
{
    // The unsigned cast turns a negative index into a huge value, so index -1 fails the same bound
    // check as 99.
    if (state == nullptr || static_cast<uint32_t> (index) >= static_cast<uint32_t> (EffectKernelParam::count))
        return;

    const auto& row = effectKernelParamRows[index];

    if (row.type == kernelParamDataBuffer)
    {
        (state->*row.buffer).bindReference();
        return;
    }

    // A NaN would otherwise be stored as given (a NaN repeat count never ends a stutter).
    if (! std::isfinite (value))
        return;

    // Clamps into the row's range: stutter_repeats set to 20 is stored as 16, set to 0 as 1.
    state->*row.number = value < row.minValue ? row.minValue
                       : value > row.maxValue ? row.maxValue
                                              : value;
}

void getDataBuffer (EffectKernelState* state, const char* name, double*& samples, int32_t& frames)
{
    samples = nullptr;
    frames = 0;

    if (state == nullptr || name == nullptr)
        return;

    const auto handOut = [&] (const KernelDataBuffer& buffer)
    {
        samples = buffer.samples;
        frames = buffer.frames;
    };

    // The processor asks for the two display buffers every block: test them first.
    if (std::strcmp (name, "window_display_buffer") == 0)
        return handOut (state->window_display_buffer);
    if (std::strcmp (name, "stutter_buffer") == 0)
        return handOut (state->stutter_buffer);

    // Any other byName lane is found by scanning the rows; rows with byName false, such as
    // tape_buffer, leave null and 0.
    for (const auto& row : effectKernelParamRows)
        if (row.byName && std::strcmp (name, row.name) == 0)
            return handOut (state->*row.buffer);
}
} // namespace EffectKernel
