#include "KernelNoise.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
#endif

namespace
{
struct NoiseState
{
    uint64_t s0, s1, s2, s3;
};

constexpr uint64_t splitMixGamma = 0x9E3779B97F4A7C15ull;

constexpr uint64_t splitMix (uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each word grows out of the previous word, not out of a running counter.
constexpr NoiseState noiseStateFromSeed (uint64_t seed) noexcept
{
    NoiseState state {};
    state.s0 = splitMix (seed + splitMixGamma);
    state.s1 = splitMix (state.s0 + splitMixGamma);
    state.s2 = splitMix (state.s1 + splitMixGamma);
    state.s3 = splitMix (state.s2 + splitMixGamma);
    return state;
}

constexpr uint64_t rotateLeft (uint64_t x, int k) noexcept
{
    return (x << k) | (x >> (64 - k));
}

// A constant expression, so the state is seeded before any code of the process runs.
NoiseState kernelNoiseState = noiseStateFromSeed (2000000);

// The critical section is a handful of integer operations and never blocks: a spin lock
// keeps audio threads off the scheduler.
std::atomic_flag kernelNoiseLock = ATOMIC_FLAG_INIT;

struct NoiseLockGuard
{
    NoiseLockGuard() noexcept
    {
        while (kernelNoiseLock.test_and_set (std::memory_order_acquire))
        {
           #if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
           #endif
        }
    }

    ~NoiseLockGuard() { kernelNoiseLock.clear (std::memory_order_release); }

    NoiseLockGuard (const NoiseLockGuard&) = delete;
    NoiseLockGuard& operator= (const NoiseLockGuard&) = delete;
};
} // namespace

double kernelNoise() noexcept
{
    uint64_t result;

    {
        const NoiseLockGuard guard;
        auto& s = kernelNoiseState;

        result = s.s0 + s.s3;
        const uint64_t t = s.s1 << 17;
        s.s2 ^= s.s0;
        s.s3 ^= s.s1;
        s.s1 ^= s.s2;
        s.s0 ^= s.s3;
        s.s2 ^= t;
        s.s3 = rotateLeft (s.s3, 45);
    }

    return static_cast<double> (result >> 11) * kernelEpsilon - 1.0;
}

void seedKernelNoiseState (uint64_t seed) noexcept
{
    const auto fresh = noiseStateFromSeed (seed);
    const NoiseLockGuard guard;
    kernelNoiseState = fresh;
}
