#include "dsp/runtime/KernelNoise.h"

#include "dsp/runtime/SpinPause.h"
#include <atomic>

namespace
{
constexpr uint64_t splitMixGamma = 0x9E3779B97F4A7C15ull;

constexpr uint64_t splitMix (uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Each word grows out of the previous word, not out of a running counter.
constexpr KernelNoiseStream noiseStateFromSeed (uint64_t seed) noexcept
{
    KernelNoiseStream state;
    state.s0 = splitMix (seed + splitMixGamma);
    state.s1 = splitMix (state.s0 + splitMixGamma);
    state.s2 = splitMix (state.s1 + splitMixGamma);
    state.s3 = splitMix (state.s2 + splitMixGamma);
    return state;
}

// A constant expression, so the state is seeded before any code of the process runs.
KernelNoiseStream kernelNoiseState = noiseStateFromSeed (2000000);

// Held for a copy and a jump at kernel create, or one step when a test draws directly.
std::atomic_flag kernelNoiseLock = ATOMIC_FLAG_INIT;

struct NoiseLockGuard
{
    NoiseLockGuard() noexcept
    {
        while (kernelNoiseLock.test_and_set (std::memory_order_acquire))
            pauseWhileSpinning();
    }

    ~NoiseLockGuard() { kernelNoiseLock.clear (std::memory_order_release); }

    NoiseLockGuard (const NoiseLockGuard&) = delete;
    NoiseLockGuard& operator= (const NoiseLockGuard&) = delete;
};
} // namespace

KernelNoiseStream::KernelNoiseStream (uint64_t seed) noexcept
    : KernelNoiseStream (noiseStateFromSeed (seed))
{
}

void KernelNoiseStream::jump() noexcept
{
    // The generator's published jump polynomial for 2^128 steps.
    static constexpr uint64_t polynomial[] = { 0x180ec6d33cfd0abaull, 0xd5a61266f0c9392cull,
                                               0xa9582618e03fc9aaull, 0x39abdc4529b1661cull };
    KernelNoiseStream sum;

    for (const uint64_t word : polynomial)
    {
        for (int bit = 0; bit < 64; ++bit)
        {
            if ((word & (uint64_t { 1 } << bit)) != 0)
            {
                sum.s0 ^= s0;
                sum.s1 ^= s1;
                sum.s2 ^= s2;
                sum.s3 ^= s3;
            }

            next();
        }
    }

    *this = sum;
}

KernelNoiseStream takeKernelNoiseStream() noexcept
{
    const NoiseLockGuard guard;
    const KernelNoiseStream taken = kernelNoiseState;
    kernelNoiseState.jump();
    return taken;
}

double kernelNoise() noexcept
{
    const NoiseLockGuard guard;
    return kernelNoiseState.next();
}

void seedKernelNoiseState (uint64_t seed) noexcept
{
    const KernelNoiseStream fresh (seed);
    const NoiseLockGuard guard;
    kernelNoiseState = fresh;
}
