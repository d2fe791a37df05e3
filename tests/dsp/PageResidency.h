#pragma once
// Whether every memory page under a sample block is backed by physical memory, asked of the
// kernel with mincore, for tests that check buffers are touched before the audio thread uses them.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

inline bool allPagesResident (const double* samples, int64_t count)
{
    const auto pageSize = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t> (samples) & ~(pageSize - 1);
    const auto end = reinterpret_cast<uintptr_t> (samples + count);
    std::vector<unsigned char> resident ((end - begin + pageSize - 1) / pageSize);

    if (mincore (reinterpret_cast<void*> (begin), end - begin, resident.data()) != 0)
        return false;

    for (const auto page : resident)
        if ((page & 1) == 0)
            return false;
    return true;
}
