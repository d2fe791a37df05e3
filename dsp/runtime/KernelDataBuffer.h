#pragma once
#include "dsp/runtime/KernelMath.h"

#include <cstddef>
#include <cstdint>

// Memory for the kernels. Every block and record the runtime obtains comes from
// kernelAllocate and goes back through kernelRelease. Allocation never throws: a failure is a
// null pointer. Only create and reset obtain memory, never perform.
using KernelAllocateFunction = void* (*) (std::size_t bytes);
using KernelReleaseFunction = void (*) (void* block);

void* kernelAllocate (std::size_t bytes) noexcept;
void kernelRelease (void* block) noexcept;

// Replaces the allocator pair (nullptr restores std::malloc / std::free). The release
// function must accept what the allocate function returns. Lets tests make allocation fail
// and count what is given back; only set it while no kernel exists.
void setKernelAllocateFunction (KernelAllocateFunction allocate, KernelReleaseFunction release = nullptr) noexcept;

// The owned memory behind one data buffer or delay line: frames x channels interleaved
// doubles, sample (f, c) at f * channels + c.
struct KernelDataStorage
{
    // Never more doubles than this (256 MiB) in one block.
    static constexpr int64_t maxSamples = 33554432;

    int32_t frames = 0;
    int32_t channels = 0;
    double* samples = nullptr;
    double position = 0.0;

    // Reshapes the block, keeping the overlap of the old contents (a resize to the same total
    // size keeps the block and clears it). Out of memory falls back to 512 x 1, then 4 x 1.
    // Returns true when the storage now holds the shape asked for (after the 256 MiB cap);
    // non-positive frames or channels are refused and change nothing.
    bool resize (int32_t newFrames, int32_t newChannels) noexcept;

    // Releases the samples block; the record becomes empty.
    void releaseSamples() noexcept;
};

// A storage record from kernelAllocate, or null after printing "failed to acquire data".
KernelDataStorage* createKernelDataStorage() noexcept;
// Releases the record and its samples block; null-safe.
void destroyKernelDataStorage (KernelDataStorage* storage) noexcept;

// A named sample table of a kernel state. frames, channels and samples mirror the storage.
struct KernelDataBuffer
{
    int32_t frames = 0;
    int32_t channels = 1;
    double* samples = nullptr;
    void* externalRef = nullptr;   // never bound to outside memory
    int32_t touched = 0;           // set by every sample write of a kernel
    KernelDataStorage* storage = nullptr;

    KernelDataBuffer() = default;
    ~KernelDataBuffer() { release(); }
    KernelDataBuffer (const KernelDataBuffer&) = delete;
    KernelDataBuffer& operator= (const KernelDataBuffer&) = delete;

    // Creates the storage on first use and resizes it. Returns true when the buffer now has
    // the shape asked for.
    bool resize (int32_t newFrames, int32_t newChannels) noexcept;

    // The kernels' setParameter on a data-buffer index: buffers cannot be bound to outside
    // memory, so this only reports that (when there is storage) and changes nothing.
    bool bindReference() noexcept;

    // Releases the samples and the storage record; the buffer is empty again.
    void release() noexcept;

    // Unchecked: the caller has checked frame and channel.
    double read (int32_t frame, int32_t channel) const noexcept
    {
        return samples[channel + frame * channels];
    }

    // Checked access by frame number: outside the buffer a read gives 0 and a write is skipped.
    double readFrame (int32_t frame, int32_t channel) const noexcept
    {
        if (samples == nullptr || frame < 0 || frame >= frames || channel < 0 || channel >= channels)
            return 0.0;
        return samples[channel + frame * channels];
    }

    void writeFrame (int32_t frame, int32_t channel, double value) noexcept
    {
        if (samples == nullptr || frame < 0 || frame >= frames || channel < 0 || channel >= channels)
            return;
        samples[channel + frame * channels] = value;
        touched = 1;
    }

    // Checked access by a position computed in doubles (the frame is floor (position)).
    double readAt (double position, int32_t channel) const noexcept
    {
        return readFrame (bufferFrameIndex (position, frames), channel);
    }

    void writeAt (double position, int32_t channel, double value) noexcept
    {
        writeFrame (bufferFrameIndex (position, frames), channel, value);
    }
};
