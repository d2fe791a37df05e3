#pragma once
#include "dsp/runtime/KernelError.h"

#include <cstdint>

struct EffectKernelState;

// The effect kernel's functional interface. Calls on one state never overlap; create, reset
// and destroy obtain and release all memory, perform never does.
namespace EffectKernel
{
    // A created and reset kernel, or nullptr when the rate or block size is not positive or any
    // part of the state could not be obtained (nothing is left allocated then).
    EffectKernelState* create (double sampleRate, int32_t vectorSize);

    // Releases every buffer, the parameter table and the state. Null-safe.
    void destroy (EffectKernelState* state);

    // Restarts the engine with the rate and block size given to create: clears every buffer,
    // restores every parameter default and clears a sticky error.
    void reset (EffectKernelState* state);

    // Processes n samples of in1..in4 into out1..out3 (needs 4 inputs and 3 outputs). Returns
    // the sticky KernelError; whenever the result is not ok the outputs hold n zeros.
    KernelError perform (EffectKernelState* state, double** ins, int32_t numIns, double** outs, int32_t numOuts, int32_t n);

    // Stores a number parameter clamped to its range; non-finite values and unknown indices are
    // ignored, a data-buffer index only reports that buffers cannot be bound. ref is unused.
    void setParameter (EffectKernelState* state, int32_t index, double value, void* ref = nullptr);

    // The samples and frame count of the display buffers and the 21 pattern lanes by name;
    // null and 0 for any other name. The pointer stays valid until destroy.
    void getDataBuffer (EffectKernelState* state, const char* name, double*& samples, int32_t& frames);
}
