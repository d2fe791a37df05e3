#pragma once
#include <cstdint>

// One white-noise generator for the whole process (xoshiro256+), shared by every kernel
// instance. It is seeded once at load and then only advances; each step is indivisible, so
// kernels on different audio threads may draw at the same time.

// 2^-52: scales the generator's top 53 bits to [0, 2).
inline constexpr double kernelEpsilon = 0x1.0p-52;

// One step of the shared generator: uniform in [-1, 1).
double kernelNoise() noexcept;

// One step of the shared generator mapped to [0, 1).
inline double kernelNoiseUnipolar() noexcept { return 0.5 * kernelNoise() + 0.5; }

// Refills the shared state from a seed (2000000 is the value the state holds at load).
// Tests use it to restart the sequence.
void seedKernelNoiseState (uint64_t seed = 2000000) noexcept;
