/*
 * Runs the kernel state's lifecycle. reset sizes or clears the delay lines and data buffers,
 * restores the number parameters and restarts the engine. releaseBuffers frees that memory.
 * perform checks each call, runs processBlock and zeroes the outputs whenever errorCode is set.
 * The rows of effectKernelParamRows drive both reset and release through member pointers.
 */
#include "dsp/effect/EffectKernelState.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/runtime/KernelIo.h"

#include <cstring>

bool EffectKernelState::reset (double newSampleRate, int32_t newVectorSize) noexcept
{
    sampleRate = newSampleRate;
    vectorSize = newVectorSize;
    errorCode = ok;

    // Both lines are always reset, so a failure in one never leaves the other uncleared.
    const bool leftReady = combLineLeft.reset();
    const bool rightReady = combLineRight.reset();
    // If either delay line failed, complete starts false and every buffer resize below is skipped.
    bool complete = leftReady && rightReady;

    dropoutClock = 0.0;
    stutterClock = 0.0;
    jumpClock = 0.0;

    // Number rows always get their default. Buffer rows are resized only while everything so far
    // succeeded, so after the first failure later buffers stay unsized and the result is false.
    for (const auto& row : effectKernelParamRows)
    {
        if (row.type == kernelParamNumber)
            this->*row.number = row.defaultValue;
        else if (complete)
            complete = (this->*row.buffer).resize (row.frames, row.channels);
    }

    resetEngine();
    return complete;
}

void EffectKernelState::releaseBuffers() noexcept
{
    for (const auto& row : effectKernelParamRows)
        if (row.type == kernelParamDataBuffer)
            (this->*row.buffer).release();

    combLineLeft.release();
    combLineRight.release();
}

KernelError EffectKernelState::perform (const double* const* ins, int32_t numIns,
                                        double* const* outs, int32_t numOuts, int32_t n) noexcept
{
    if (n < 0)
        n = 0;

    vectorSize = n;

    if (errorCode == ok)
    {
        if (! kernelChannelsPresent (reinterpret_cast<const void* const*> (ins), numIns, 4)
            || ! kernelChannelsPresent (reinterpret_cast<const void* const*> (outs), numOuts, 3))
        {
            errorCode = nullBuffer;
        }
        else
        {
            // Each unit of work costs one; for example, n = 64 allows 6,400,000 units before
            // spendLoopBudget sets loopBudgetExhausted.
            loopBudget = static_cast<int64_t> (n) * 100000;

            if (n > 0)
                processBlock (ins, outs, n);
        }
    }

    // No caller ever forwards memory this call did not write.
    if (errorCode != ok)
        silenceKernelOutputs (outs, numOuts, n);

    return static_cast<KernelError> (errorCode);
}
