/*
 * Pins down the process-wide noise generator that kernelNoise draws from and seedKernelNoiseState
 * resets: its opening values, reseeding, range and balance, and draws made from several threads at
 * once. All the tests share that one state, so each test reseeds before it relies on a position in
 * the sequence. The first test is the exception: it reads the state the process starts with.
 */
#include "dsp/KernelNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
// The first three draws after the default seeding. They are the reference both for the untouched
// start-up state and for every later default reseed.
constexpr double firstThreeValues[] = { 0.5064181351143069, -0.012790199717145123, -0.4464052814723778 };

// Must stay the first test of this program: it checks the state the process starts with.
TEST (KernelNoise, StartsTheProcessWithTheSeededSequence)
{
    for (const double expected : firstThreeValues)
        EXPECT_EQ (kernelNoise(), expected);
}

TEST (KernelNoise, RestartsTheSequenceWhenReseeded)
{
    seedKernelNoiseState();

    for (const double expected : firstThreeValues)
        EXPECT_EQ (kernelNoise(), expected);

    // The test expects seed 2000000 to start at the same first value as the default seeding.
    seedKernelNoiseState (2000000);
    EXPECT_EQ (kernelNoise(), firstThreeValues[0]);
}

TEST (KernelNoise, GivesADifferentSequenceForAnotherSeed)
{
    seedKernelNoiseState (12345);
    const double first = kernelNoise();
    seedKernelNoiseState (12345);
    EXPECT_EQ (kernelNoise(), first);
    EXPECT_NE (first, firstThreeValues[0]);
}

TEST (KernelNoise, StaysWithinMinusOneToOneAndCoversBothHalves)
{
    seedKernelNoiseState (7);
    double lowest = 1.0, highest = -1.0, sum = 0.0;
    constexpr int count = 200000;

    for (int i = 0; i < count; ++i)
    {
        const double v = kernelNoise();
        ASSERT_GE (v, -1.0);
        ASSERT_LT (v, 1.0);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        sum += v;
    }

    // Over 200000 draws, both ends of the half-open range must be reached to within 0.001, and the
    // mean must lie within 0.02 of zero.
    EXPECT_LT (lowest, -0.999);
    EXPECT_GT (highest, 0.999);
    EXPECT_NEAR (sum / count, 0.0, 0.02);
}

TEST (KernelNoise, HandsOutExactlyTheSingleThreadSequenceWhenSeveralThreadsDrawAtOnce)
{
    constexpr int threadCount = 4;
    constexpr int drawsPerThread = 50000;

    seedKernelNoiseState();
    std::vector<double> expected (threadCount * drawsPerThread);
    for (auto& v : expected)
        v = kernelNoise();

    seedKernelNoiseState();
    std::vector<std::vector<double>> drawn (threadCount, std::vector<double> (drawsPerThread));
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([&drawn, t] { for (auto& v : drawn[(size_t) t]) v = kernelNoise(); });
        for (auto& thread : threads)
            thread.join();
    }

    // Every step is indivisible: together the threads drew each value of the sequence once.
    std::vector<double> all;
    for (const auto& values : drawn)
        all.insert (all.end(), values.begin(), values.end());

    // Which thread got which value depends on scheduling, so both lists are sorted and compared as
    // multisets. A lost, repeated or torn draw would leave them unequal.
    std::sort (all.begin(), all.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (all, expected);

    // And the shared state went on from where the threads left it.
    seedKernelNoiseState();
    // This is the value that follows exactly 200000 single-thread draws. The concurrent run below
    // must leave the shared state at that same position.
    for (int i = 0; i < threadCount * drawsPerThread; ++i)
        kernelNoise();
    const double next = kernelNoise();

    seedKernelNoiseState();
    drawn.assign (threadCount, std::vector<double> (drawsPerThread));
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([&drawn, t] { for (auto& v : drawn[(size_t) t]) v = kernelNoise(); });
        for (auto& thread : threads)
            thread.join();
    }
    EXPECT_EQ (kernelNoise(), next);
}
} // namespace
