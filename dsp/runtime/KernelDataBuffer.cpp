/*
 * Sends every allocation of the kernel runtime through a replaceable allocate/release pair held in
 * atomics, and builds the sample storage on top of it. KernelDataStorage::resize caps the request,
 * gets a cleared block, copies the overlapping frames and channels of the old block into it and
 * releases the old one, falling back to smaller shapes when allocation fails.
 * createKernelDataStorage places a record in allocator memory, and destroyKernelDataStorage
 * releases its samples, runs the destructor and gives the memory back. KernelDataBuffer creates
 * its storage on first resize and copies frames, channels and samples out of it after each call.
 */
#include "dsp/runtime/KernelDataBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
void* defaultAllocate (std::size_t bytes)
{
    return std::malloc (bytes);
}

void defaultRelease (void* block)
{
    std::free (block);
}

std::atomic<KernelAllocateFunction> allocateFunction { &defaultAllocate };
std::atomic<KernelReleaseFunction> releaseFunction { &defaultRelease };

void printLine (std::FILE* stream, const char* text) noexcept
{
    std::fprintf (stream, "%s\n", text);
    std::fflush (stream);
}

// Writes every sample, so each page of the block is really touched here and never first
// touched by the audio thread. (The allocator call is indirect, so this cannot be folded into a
// calloc that leaves pages untouched.)
void clearSamples (double* samples, int64_t count) noexcept
{
    if (samples != nullptr && count > 0)
        std::memset (samples, 0, static_cast<std::size_t> (count) * sizeof (double));
}
} // namespace

void* kernelAllocate (std::size_t bytes) noexcept
{
    // The acquire load pairs with the release store in setKernelAllocateFunction.
    return allocateFunction.load (std::memory_order_acquire) (bytes);
}

void kernelRelease (void* block) noexcept
{
    // Null is filtered here, so a replacement release function never receives it.
    if (block != nullptr)
        releaseFunction.load (std::memory_order_acquire) (block);
}

void setKernelAllocateFunction (KernelAllocateFunction allocate, KernelReleaseFunction release) noexcept
{
    // A null argument restores the default, so the stored pointers are never null and the indirect
    // calls above always have a target.
    allocateFunction.store (allocate != nullptr ? allocate : &defaultAllocate, std::memory_order_release);
    releaseFunction.store (release != nullptr ? release : &defaultRelease, std::memory_order_release);
}

//==============================================================================
bool KernelDataStorage::resize (int32_t newFrames, int32_t newChannels) noexcept
{
    if (newFrames <= 0 || newChannels <= 0)
        return false;

    int64_t wantFrames = newFrames;
    const int64_t wantChannels = newChannels;

    // Both factors are int64, so the product cannot overflow. For example, 8388608 frames x 8
    // channels is 67108864 samples, over the cap, so wantFrames becomes 4194304. The capped shape
    // then counts as the shape asked for.
    if (wantFrames * wantChannels > maxSamples)
    {
        wantFrames = maxSamples / wantChannels;
        printLine (stdout, "warning: constraining [data] to < 256MB");

        // Only frames shrink; more channels than maxSamples leaves no frame, so the request is
        // refused.
        if (wantFrames < 1)
            return false;
    }

    int64_t tryFrames = wantFrames;
    int64_t tryChannels = wantChannels;

    for (;;)
    {
        const int64_t newCount = tryFrames * tryChannels;
        const int64_t oldCount = static_cast<int64_t> (frames) * channels;

        if (samples != nullptr && newCount == oldCount)
        {
            // Same total size: keep the block, take the shape, clear the contents.
            frames = static_cast<int32_t> (tryFrames);
            channels = static_cast<int32_t> (tryChannels);
            clearSamples (samples, newCount);
            // False when a fallback shape was reached instead of the one asked for.
            return tryFrames == wantFrames && tryChannels == wantChannels;
        }

        auto* block = static_cast<double*> (kernelAllocate (static_cast<std::size_t> (newCount) * sizeof (double)));

        if (block == nullptr)
        {
            printLine (stderr, "allocating [data]: out of memory");

            // The fallbacks shrink to 4 x 1 and stop there, so this never retries for ever.
            if (tryFrames == 4 && tryChannels == 1)
                return false;

            // For example, a failed 1000 x 2 retries as 512 x 1, then 4 x 1, then gives up; a
            // failed 300 x 1 goes straight to 4 x 1. A fallback can also land on the same-size
            // branch and reuse the old block.
            if (tryFrames <= 512 && tryChannels <= 1)
                tryFrames = 4;
            else
                tryFrames = 512;

            tryChannels = 1;
            continue;
        }

        // Clearing first leaves zero in every frame and channel the copy below does not reach.
        clearSamples (block, newCount);

        if (samples != nullptr)
        {
            const int64_t rows = std::min<int64_t> (frames, tryFrames);

            if (channels == tryChannels)
            {
                // With equal channel counts the interleaved rows are contiguous, so one copy
                // covers them all.
                std::memcpy (block, samples, static_cast<std::size_t> (rows * tryChannels) * sizeof (double));
            }
            else
            {
                const int64_t common = std::min<int64_t> (channels, tryChannels);

                // With different strides each row copies only the channels both shapes share.
                for (int64_t row = 0; row < rows; ++row)
                    std::memcpy (block + row * tryChannels, samples + row * channels,
                                 static_cast<std::size_t> (common) * sizeof (double));
            }

            kernelRelease (samples);
        }

        samples = block;
        frames = static_cast<int32_t> (tryFrames);
        channels = static_cast<int32_t> (tryChannels);
        return tryFrames == wantFrames && tryChannels == wantChannels;
    }
}

void KernelDataStorage::releaseSamples() noexcept
{
    kernelRelease (samples);
    samples = nullptr;
    frames = 0;
    channels = 0;
}

KernelDataStorage* createKernelDataStorage() noexcept
{
    void* memory = kernelAllocate (sizeof (KernelDataStorage));

    if (memory == nullptr)
    {
        printLine (stderr, "failed to acquire data");
        return nullptr;
    }

    // The record lives in allocator memory, so it must go back through destroyKernelDataStorage
    // and not delete.
    return new (memory) KernelDataStorage();
}

void destroyKernelDataStorage (KernelDataStorage* storage) noexcept
{
    if (storage == nullptr)
        return;

    storage->releaseSamples();
    storage->~KernelDataStorage();
    kernelRelease (storage);
}

//==============================================================================
bool KernelDataBuffer::resize (int32_t newFrames, int32_t newChannels) noexcept
{
    if (storage == nullptr)
    {
        storage = createKernelDataStorage();

        if (storage == nullptr)
            return false;
    }

    const bool gotShape = storage->resize (newFrames, newChannels);

    // Copied even on failure, so the mirror fields always match what the storage really holds.
    frames = storage->frames;
    channels = storage->channels;
    samples = storage->samples;
    return gotShape;
}

bool KernelDataBuffer::bindReference() noexcept
{
    if (storage == nullptr)
        return false;

    printLine (stderr, "not supported for export targets\n");

    frames = storage->frames;
    channels = storage->channels;
    samples = storage->samples;
    return true;
}

void KernelDataBuffer::release() noexcept
{
    destroyKernelDataStorage (storage);
    storage = nullptr;
    frames = 0;
    // One channel, as in a freshly built buffer, not the zero the storage record uses.
    channels = 1;
    samples = nullptr;
    touched = 0;
}
