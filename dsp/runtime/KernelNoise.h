#pragma once
#include <cstdint>

// White noise (xoshiro256+). The process holds one generator, seeded once at load and then only
// advanced. Each kernel instance draws from its own stream: at create it copies the process-wide
// state, which then jumps 2^128 steps ahead, so instances never share a state and the audio
// thread never takes a lock. A lone instance draws exactly the process-wide sequence.

// 2^-52: scales the generator's top 53 bits to [0, 2).
inline constexpr double kernelEpsilon = 0x1.0p-52;

struct KernelNoiseStream
{
    uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;

    KernelNoiseStream() noexcept = default;

    // The state the seed gives (2000000 is the state the process starts with).
    explicit KernelNoiseStream (uint64_t seed) noexcept;

    // One step: uniform in [-1, 1).
    double next() noexcept
    {
        const uint64_t result = s0 + s3;
        const uint64_t t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = (s3 << 45) | (s3 >> 19);
        return static_cast<double> (result >> 11) * kernelEpsilon - 1.0;
    }

    // One step mapped to [0, 1).
    double nextUnipolar() noexcept { return 0.5 * next() + 0.5; }

    // Advances the state by 2^128 steps.
    void jump() noexcept;

    bool operator== (const KernelNoiseStream& other) const noexcept
    {
        return s0 == other.s0 && s1 == other.s1 && s2 == other.s2 && s3 == other.s3;
    }
};

// A new instance's stream: the process-wide state as it stands, which then jumps ahead.
// Create time only; takes the process-wide lock.
KernelNoiseStream takeKernelNoiseStream() noexcept;

// One step of the process-wide generator: uniform in [-1, 1).
double kernelNoise() noexcept;

// Refills the process-wide state from a seed. Tests use it to restart the sequence that the
// next kernel created will draw.
void seedKernelNoiseState (uint64_t seed = 2000000) noexcept;
