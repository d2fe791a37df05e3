#pragma once
// 64-bit FNV-1a over raw bytes: the checksum the stored render sums were taken with, so it
// must stay bit for bit as it is.

#include <cstddef>
#include <cstdint>

class Fnv1a
{
public:
    void add (const void* data, size_t numBytes) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < numBytes; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }

    uint64_t value() const noexcept { return hash; }

private:
    uint64_t hash = 14695981039346656037ull;
};
