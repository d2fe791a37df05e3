#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Channel-array checks and silencing shared by both kernels' perform entry points.

// Zeroes n samples of every non-null output among the first numOuts.
inline void silenceKernelOutputs (double* const* outs, int32_t numOuts, int32_t n) noexcept
{
    if (outs == nullptr || n <= 0)
        return;

    for (int32_t channel = 0; channel < numOuts; ++channel)
        if (outs[channel] != nullptr)
            std::memset (outs[channel], 0, static_cast<std::size_t> (n) * sizeof (double));
}

// True when the array holds at least `needed` of its `given` channel pointers, none of them null.
inline bool kernelChannelsPresent (const void* const* channels, int32_t given, int32_t needed) noexcept
{
    if (channels == nullptr || given < needed)
        return false;

    for (int32_t i = 0; i < needed; ++i)
        if (channels[i] == nullptr)
            return false;

    return true;
}
