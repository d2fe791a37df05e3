/*
 * Tests the process-wide noise generator and the per-kernel streams taken from it: the seeded
 * start, reseeding, the output range, indivisible draws from several threads and the 2^128-step
 * jump. A bit-matrix model of one generator step, squared 128 times, checks jump() independently
 * of its own code. Kernels created one after another are expected to take successive jumped
 * streams off the shared state. Their renders therefore depend only on their own stream and not on
 * the thread that runs them. Most tests reseed first because the shared state carries over between
 * tests in one process.
 */
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// The first three draws the tests expect after default seeding; seeding with 2000000 is expected
// to reproduce the first of them as well.
constexpr double firstThreeValues[] = { 0.5064181351143069, -0.012790199717145123, -0.4464052814723778 };

// The state a process starts with is gone after its first draw, so a fresh copy of this
// program makes the check: the "threadsafe" style runs the statement in a newly started
// process, whatever ran here before and however often the tests repeat.
TEST (KernelNoise, StartsTheProcessWithTheSeededSequence)
{
    // The style is a global flag, so it is saved here and put back after the check; later death
    // tests would otherwise inherit it.
    const auto previousStyle = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The block runs in the child process, so its verdict travels back only as the exit code, and
    // the empty pattern accepts any output on stderr.
    EXPECT_EXIT ({
        bool seeded = true;
        for (const double expected : firstThreeValues)
        {
            const double drawn = kernelNoise();
            if (drawn != expected)
                std::fprintf (stderr, "drew %.17g where the seeded sequence has %.17g\n", drawn, expected);
            // After a mismatch the loop still draws and prints the remaining values, so the log
            // shows all three.
            seeded = seeded && drawn == expected;
        }
        std::exit (seeded ? 0 : 1);
    }, ::testing::ExitedWithCode (0), "");

    GTEST_FLAG_SET (death_test_style, previousStyle);
}

TEST (KernelNoise, RestartsTheSequenceWhenReseeded)
{
    seedKernelNoiseState();

    for (const double expected : firstThreeValues)
        EXPECT_EQ (kernelNoise(), expected);

    // Reseeding part way through restarts the sequence, and seed 2000000 gives the same first
    // value as the default seed.
    seedKernelNoiseState (2000000);
    EXPECT_EQ (kernelNoise(), firstThreeValues[0]);
}

TEST (KernelNoise, GivesADifferentSequenceForAnotherSeed)
{
    seedKernelNoiseState (12345);
    const double first = kernelNoise();
    seedKernelNoiseState (12345);
    EXPECT_EQ (kernelNoise(), first);
    // The same seed repeats its first draw, while seed 12345 must not start where the default
    // sequence starts.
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
        // The upper bound is exclusive: 1.0 itself must never be drawn.
        ASSERT_LT (v, 1.0);
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
        sum += v;
    }

    // With 200000 draws, both extremes must come within 0.001 of -1 and 1, and the mean within
    // 0.02 of zero. A shrunken range or output stuck in one half fails here.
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

    // Reseed so the threads draw from the same start as the single-threaded reference.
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

    // Sorting both sides removes the order in which the threads interleaved. Equal sorted lists
    // mean no value was lost or handed out twice.
    std::sort (all.begin(), all.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (all, expected);

    // And the shared state went on from where the threads left it.
    seedKernelNoiseState();
    // Advance on one thread by the total draw count (4 x 50000 = 200000) to learn which value
    // should come next.
    for (int i = 0; i < threadCount * drawsPerThread; ++i)
        kernelNoise();
    const double next = kernelNoise();

    seedKernelNoiseState();
    // assign restores the same shape, so the rerun makes exactly 200000 draws again.
    drawn.assign (threadCount, std::vector<double> (drawsPerThread));
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back ([&drawn, t] { for (auto& v : drawn[(size_t) t]) v = kernelNoise(); });
        for (auto& thread : threads)
            thread.join();
    }
    // Once all threads have joined, the shared state must sit exactly 200000 steps on.
    EXPECT_EQ (kernelNoise(), next);
}
//==============================================================================
// The generator's step is linear over GF(2): a 256-bit state vector times a 256 x 256 bit
// matrix, kept here as its 256 columns (the step applied to each unit vector).
using StateBits = std::array<uint64_t, 4>;
using StepMatrix = std::array<StateBits, 256>;

// The four words in order form the 256-bit vector; bit j lies in word j / 64 at bit j % 64.
StateBits bitsOf (const KernelNoiseStream& s) { return { s.s0, s.s1, s.s2, s.s3 }; }

// XORs together column j of m for every set bit j of v, which is the GF(2) product m·v. For
// example, a v with only bit 70 set returns column 70.
StateBits times (const StepMatrix& m, const StateBits& v)
{
    StateBits out {};
    for (int j = 0; j < 256; ++j)
        if ((v[(size_t) j / 64] >> (j % 64)) & 1u)
            for (size_t w = 0; w < 4; ++w)
                out[w] ^= m[(size_t) j][w];
    return out;
}

// Column j of the result is m applied to column j of m, so the result is m·m. After k squarings
// the matrix is the step raised to 2^k.
StepMatrix square (const StepMatrix& m)
{
    StepMatrix out {};
    for (size_t j = 0; j < 256; ++j)
        out[j] = times (m, m[j]);
    return out;
}

TEST (KernelNoiseStream, JumpsExactly2To128StepsAhead)
{
    StepMatrix m {};
    for (int j = 0; j < 256; ++j)
    {
        KernelNoiseStream unit;
        // Column j is one step taken from the state whose only set bit is j.
        uint64_t* words[] = { &unit.s0, &unit.s1, &unit.s2, &unit.s3 };
        *words[j / 64] = uint64_t { 1 } << (j % 64);
        unit.next();
        m[(size_t) j] = bitsOf (unit);
    }

    // 128 squarings turn the single step into 2^128 steps.
    for (int i = 0; i < 128; ++i)
        m = square (m);

    for (uint64_t seed : { 2000000u, 1u, 987654321u })
    {
        KernelNoiseStream stream (seed);
        // Predict from the matrix before jumping, then compare with what jump() produced, for
        // three unrelated seeds.
        const StateBits expected = times (m, bitsOf (stream));
        stream.jump();
        EXPECT_EQ (bitsOf (stream), expected) << seed;
    }
}

TEST (KernelNoiseStream, DrawsTheSameValuesAsTheProcessWideGeneratorFromTheSameState)
{
    seedKernelNoiseState (31);
    KernelNoiseStream stream (31);
    // A stream and the process-wide generator seeded with the same value must agree draw for draw
    // over 1000 draws.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (stream.next(), kernelNoise()) << i;
    // nextUnipolar is expected to be 0.5·next + 0.5, mapping [-1, 1) onto [0, 1).
    EXPECT_EQ (stream.nextUnipolar(), 0.5 * kernelNoise() + 0.5);
}

struct KernelDeleter
{
    // Lets unique_ptr release kernels through EffectKernel::destroy.
    void operator() (EffectKernelState* k) const { EffectKernel::destroy (k); }
};
using KernelPtr = std::unique_ptr<EffectKernelState, KernelDeleter>;

KernelPtr makeKernel() { return KernelPtr (EffectKernel::create (48000.0, 256)); }

TEST (KernelNoiseStreams, ALoneKernelDrawsTheProcessWideSequence)
{
    seedKernelNoiseState();
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    // A copy, so drawing here does not advance the kernel's own stream.
    KernelNoiseStream drawn = kernel->noise;

    for (const double expected : firstThreeValues)
        EXPECT_EQ (drawn.next(), expected);

    // Restart the copy from the kernel's stream and reseed; both must then agree for 100000 draws.
    drawn = kernel->noise;
    seedKernelNoiseState();
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ (drawn.next(), kernelNoise()) << i;
}

TEST (KernelNoiseStreams, KernelsCreatedOneAfterAnotherDrawStreams2To128StepsApart)
{
    seedKernelNoiseState();
    auto first = makeKernel();
    auto second = makeKernel();
    auto third = makeKernel();

    // The first kernel is expected to get the stream at the default seed, and each later kernel
    // one jump further on.
    KernelNoiseStream expected (2000000);
    EXPECT_EQ (first->noise, expected);
    expected.jump();
    EXPECT_EQ (second->noise, expected);
    expected.jump();
    EXPECT_EQ (third->noise, expected);

    // The process-wide state has moved on past all three; destroying or resetting a kernel
    // leaves it alone.
    EffectKernel::reset (second.get());
    first.reset();
    // Three kernels took three jumps, so the next process-wide draw must be the first draw of the
    // fourth jump. This holds only if reset and destroy left the shared state alone.
    expected.jump();
    EXPECT_EQ (kernelNoise(), KernelNoiseStream (expected).next());

    int same = 0;
    for (int i = 0; i < 1000; ++i)
        same += second->noise.next() == third->noise.next() ? 1 : 0;
    EXPECT_EQ (same, 0);
}

// Dropout, jump and free stutter triggering all draw on every sample.
std::vector<double> renderDrawingKernel (EffectKernelState* kernel)
{
    EffectKernel::setParameter (kernel, EffectKernelParam::dropout_density, 40.0);
    EffectKernel::setParameter (kernel, EffectKernelParam::jump_enable, 1.0);
    EffectKernel::setParameter (kernel, EffectKernelParam::jump_density, 20.0);
    EffectKernel::setParameter (kernel, EffectKernelParam::stutter_density_per_min, 600.0);

    constexpr int block = 256;
    std::vector<double> in1 (block), in2 (block), zero (block, 0.0), out1 (block), out2 (block), out3 (block);
    std::vector<double> rendered;
    // Two test signals and two silent channels go in, and three outputs come out; only the first
    // output is collected.
    double* ins[] = { in1.data(), in2.data(), zero.data(), zero.data() };
    double* outs[] = { out1.data(), out2.data(), out3.data() };

    for (int b = 0; b < 400; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            // The inputs depend only on the absolute sample index, so every render receives
            // identical input.
            in1[(size_t) i] = std::sin (0.01 * (b * block + i));
            in2[(size_t) i] = std::cos (0.013 * (b * block + i));
        }
        EffectKernel::perform (kernel, ins, 4, outs, 3, block);
        rendered.insert (rendered.end(), out1.begin(), out1.end());
    }
    return rendered;
}

TEST (KernelNoiseStreams, KernelsOnParallelThreadsRenderWhatEachRendersAlone)
{
    constexpr int count = 4;
    seedKernelNoiseState (555);
    std::vector<KernelPtr> kernels;
    std::vector<KernelNoiseStream> streams;
    for (int k = 0; k < count; ++k)
    {
        kernels.push_back (makeKernel());
        // Saved right after creation, before any rendering moves the stream, so the solo runs can
        // restore it.
        streams.push_back (kernels.back()->noise);
    }

    std::vector<std::vector<double>> together (count);
    {
        std::vector<std::thread> threads;
        for (int k = 0; k < count; ++k)
            threads.emplace_back ([&, k] { together[(size_t) k] = renderDrawingKernel (kernels[(size_t) k].get()); });
        for (auto& thread : threads)
            thread.join();
    }

    for (int k = 0; k < count; ++k)
    {
        auto alone = makeKernel();
        // Creating a kernel takes a further jump off the shared state; overwriting its stream
        // discards that jump and reproduces the parallel kernel's start.
        alone->noise = streams[(size_t) k];
        EXPECT_EQ (renderDrawingKernel (alone.get()), together[(size_t) k]) << k;
    }

    // Different streams must give different audio, or the equality checks above would prove
    // nothing.
    EXPECT_NE (together[0], together[1]);
}
} // namespace
