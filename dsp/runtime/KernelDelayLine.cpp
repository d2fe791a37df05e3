/*
 * Keeps a delay line's ring in a storage record of ringSize x 1 doubles. reset either clears an
 * existing ring or obtains one, and readCubic reads back four masked taps, so wrap-around needs no
 * branch.
 */
#include "dsp/runtime/KernelDelayLine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

bool KernelDelayLine::reset() noexcept
{
    if (memory != nullptr)
    {
        // An existing ring is cleared in place and head restarts at 0.
        std::memset (memory, 0, static_cast<std::size_t> (size) * sizeof (double));
        head = 0;
        lastWritten = 0;
        mask = size - 1;
        return true;
    }

    if (storage == nullptr)
    {
        storage = createKernelDataStorage();

        if (storage == nullptr)
            return false;
    }

    maxDelay = longestDelay;
    size = ringSize;
    storage->resize (ringSize, 1);

    // Resize may have fallen back to 512 or 4 frames; such a ring is refused and memory stays
    // null, so the line reads 0.
    if (storage->frames != size || storage->channels != 1)
    {
        std::fprintf (stderr, "%s\n", "delay memory size error");
        std::fflush (stderr);
        memory = nullptr;
        return false;
    }

    memory = storage->samples;   // cleared by the resize, every page touched
    head = static_cast<int32_t> (storage->position);
    lastWritten = head;
    mask = size - 1;
    return true;
}

double KernelDelayLine::readCubic (double delay) const noexcept
{
    if (memory == nullptr)
        return 0.0;

    const double minimum = lastWritten == head ? 1.0 : 2.0;

    if (std::isnan (delay) || delay < minimum)
        delay = minimum;
    if (delay > maxDelay)
        delay = maxDelay;

    // With size 65536, head 10 and delay 2.5: p is 65543.5, i is 65543, t is 0.5, and the taps are
    // slots 7, 8, 9 and 10.
    const double p = static_cast<double> (size) + head - delay;
    const auto i = static_cast<int32_t> (p);   // p lies in [size + head - maxDelay, size + head - 1]
    const double t = p - i;

    return cubicInterpolate (t,
                             memory[i & mask],
                             memory[(i + 1) & mask],
                             memory[(i + 2) & mask],
                             memory[(i + 3) & mask]);
}

void KernelDelayLine::release() noexcept
{
    destroyKernelDataStorage (storage);
    storage = nullptr;
    memory = nullptr;
    size = 0;
    mask = 0;
    maxDelay = 0;
    head = 0;
    lastWritten = 0;
}
