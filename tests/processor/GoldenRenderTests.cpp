// Fixed scenarios rendered through the whole plug-in (processBlock: both kernels, the
// sequencer, lanes and parameter routing) and compared with checksums stored before any speed
// work, so an optimisation that changes a single output bit fails here. Only an intended change
// of the sound may store new sums. They hold with each of glibc's x86-64 maths variants (FMA,
// AVX, SSE2), whose rare last-bit differences in double precision do not reach these float
// outputs; another C library may need sums of its own.
#include "bench/ProcessorScenario.h"
#include "dsp/runtime/KernelNoise.h"
#include "tests/support/Fnv1a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct GoldenCase
{
    const char* name;
    bool everything;
    double sampleRate;
    std::vector<int> blockSizes;   // used in turn
    uint64_t expected;
};

// FNV-1a over the bit patterns of ten seconds of output, both channels.
uint64_t render (const GoldenCase& c)
{
    seedKernelNoiseState();
    VexaAudioProcessor processor;
    int largest = 0;
    for (int size : c.blockSizes)
        largest = std::max (largest, size);

    VexaScenario::ProcessorPlayer player (processor, c.sampleRate, largest, c.everything);
    Fnv1a hash;

    for (size_t b = 0; player.getSamplesPlayed() < (int64_t) (10 * c.sampleRate); ++b)
    {
        auto& out = player.playBlock (c.blockSizes[b % c.blockSizes.size()]);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            hash.add (out.getReadPointer (ch), (size_t) out.getNumSamples() * sizeof (float));
    }

    return hash.value();
}

const GoldenCase cases[] = {
    { "defaults, 48 kHz, 512-sample blocks", false, 48000.0, { 512 }, 0x2868f71ba182e2adull },
    { "everything at once, 48 kHz, 512-sample blocks", true, 48000.0, { 512 }, 0x65011aa3fd88fb8aull },
    { "everything at once, 44.1 kHz, uneven blocks", true, 44100.0, { 32, 1, 500, 2048, 128, 77 }, 0xa49a492ae5b8f39full },
};

class GoldenRender : public testing::TestWithParam<GoldenCase> {};
} // namespace

TEST_P (GoldenRender, RendersTheStoredOutputToTheBit)
{
    const auto& c = GetParam();
    const auto actual = render (c);
    EXPECT_EQ (actual, c.expected) << c.name << ": got 0x" << std::hex << actual;
}

INSTANTIATE_TEST_SUITE_P (Scenarios, GoldenRender, testing::ValuesIn (cases));
