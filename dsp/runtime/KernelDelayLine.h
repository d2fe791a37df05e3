#pragma once
#include "dsp/runtime/KernelDataBuffer.h"

#include <cstdint>

// A ring of doubles addressed through a power-of-two mask. A line whose ring could not be
// obtained has no memory: it then reads 0 and ignores writes.
struct KernelDelayLine
{
    static constexpr int32_t ringSize = 65536;
    static constexpr int32_t longestDelay = 48000;

    double* memory = nullptr;
    int32_t size = 0;
    int32_t mask = 0;
    int32_t maxDelay = 0;
    int32_t head = 0;
    int32_t lastWritten = 0;
    KernelDataStorage* storage = nullptr;

    KernelDelayLine() = default;
    ~KernelDelayLine() { release(); }
    KernelDelayLine (const KernelDelayLine&) = delete;
    KernelDelayLine& operator= (const KernelDelayLine&) = delete;

    // Obtains the ring while the line has none (prints "delay memory size error" when the
    // storage came back smaller), else clears it in place. Returns true when the line has its
    // ring.
    bool reset() noexcept;

    // Interpolated read d samples back; d is limited to [1 or 2, maxDelay]: 1 when this
    // sample's slot was already written, else 2.
    double readCubic (double delay) const noexcept;

    void write (double value) noexcept
    {
        if (memory == nullptr)
            return;
        memory[head] = value;
        lastWritten = head;
    }

    void advance() noexcept
    {
        if (memory == nullptr)
            return;
        if (++head >= size)
            head = 0;
    }

    // Releases the ring and its storage record; every field is 0 or null again.
    void release() noexcept;
};
