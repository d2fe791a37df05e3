#pragma once
#include "dsp/runtime/KernelError.h"

#include <cstdint>

struct ReverbKernelState;

// The last stage of the chain: an eight-line feedback-delay reverb that turns the effect
// kernel's left, right and send signals (in1, in2, in3) into the final stereo pair (out1, out2).
namespace ReverbKernel
{
    // All or nothing: null when the sample rate or vector size is not positive and finite, or
    // when any memory cannot be obtained. Never throws.
    ReverbKernelState* create (double sampleRate, int32_t vectorSize);
    void destroy (ReverbKernelState*);   // null-safe
    void reset (ReverbKernelState*);

    // Needs 3 inputs and 2 outputs. A missing pointer gives nullBuffer (sticky until reset);
    // whenever the result is not ok every output it was given is zeroed for n samples.
    KernelError perform (ReverbKernelState*, double** ins, int32_t numIns, double** outs, int32_t numOuts, int32_t n);

    // Clamps a number to its range; a non-finite value is ignored.
    void setParameter (ReverbKernelState*, int32_t index, double value, void* ref = nullptr);
}
