// The two signal kernels on their own, 512-sample blocks at 48 kHz.
#include "bench/BenchReport.h"
#include "bench/BenchScenarios.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/reverb/ReverbKernel.h"
#include "dsp/reverb/ReverbKernelParams.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

namespace
{
// 512 samples at 48 kHz is about 10.67 ms of audio per block.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Channel buffers of blockSize samples, with the raw pointer arrays the kernels' perform takes.
// The vectors are never resized after construction, so the pointers stay valid.
struct Block
{
    std::vector<double> in[4], out[3];
    double* ins[4];
    double* outs[3];

    Block()
    {
        for (int c = 0; c < 4; ++c) { in[c].assign (blockSize, 0.0); ins[c] = in[c].data(); }
        for (int c = 0; c < 3; ++c) { out[c].assign (blockSize, 0.0); outs[c] = out[c].data(); }
    }
};

// Feeds the one-second test loop into a left and right buffer, one shared position for both
// channels.
class InputPlayer
{
public:
    void fill (double* left, double* right, int n)
    {
        // The position wraps at the loop's length (48000): a block starting at 47900 takes 100
        // samples and then continues from 0.
        for (int i = 0; i < n; ++i, position = (position + 1) % loopL.size())
        {
            left[i] = loopL[position];
            right[i] = loopR[position];
        }
    }

private:
    // Channels 0 and 1 differ in noise seed and first tone phase, so left and right are not
    // identical.
    std::vector<double> loopL = VexaScenario::makeInputLoop (0), loopR = VexaScenario::makeInputLoop (1);
    size_t position = 0;
};

// Plays three seconds first, so every engine is past its start-up glides (the reverb's glides
// keep moving its loop gains by a last bit for about two seconds), then times one block per
// iteration, reports the per-sample figures and releases the kernel.
template <typename Kernel, typename RunBlock>
void measureBlocks (benchmark::State& state, Kernel* kernel, void (*destroy) (Kernel*), const Block& block, RunBlock&& runBlock)
{
    // 3 * 48000 / 512 is 281 blocks after integer division, just under three seconds.
    for (int i = 0; i < 3 * (int) sampleRate / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (block.out[0].data());
        // Forces the outputs to count as written to memory each iteration, so the block's work
        // cannot be dropped.
        benchmark::ClobberMemory();
    }

    VexaBench::reportPerSample (state, blockSize, sampleRate);
    // The kernel is owned here, and destroyed only after the counters are set.
    destroy (kernel);
}

void effectKernel (benchmark::State& state, bool everything)
{
    seedKernelNoiseState();
    auto* kernel = EffectKernel::create (sampleRate, blockSize);
    // Nothing was created, so there is nothing to destroy on this path.
    if (kernel == nullptr)
        return state.SkipWithError ("kernel not created");

    if (everything)
    {
        // Names the effect kernel has no index for (effectIndex returns -1) are skipped.
        for (const auto& setting : VexaScenario::everythingAtOnce)
            if (const int index = VexaScenario::effectIndex (setting.name); index >= 0)
                EffectKernel::setParameter (kernel, index, setting.value);
        VexaScenario::writeEverythingLanes (kernel);
    }

    Block block;
    InputPlayer input;
    int64_t played = 0;

    const auto runBlock = [&]
    {
        // The scenario is advanced from the samples played before this block, so the trigger and
        // tape timing match any block size.
        if (everything)
            VexaScenario::advanceEverythingScenario (kernel, played, sampleRate);
        input.fill (block.ins[0], block.ins[1], blockSize);
        // Only inputs 0 and 1 carry the loop; inputs 2 and 3 stay zero.
        EffectKernel::perform (kernel, block.ins, 4, block.outs, 3, blockSize);
        played += blockSize;
    };

    measureBlocks (state, kernel, EffectKernel::destroy, block, runBlock);
}

enum class ReverbCase
{
    defaults,
    largeAndLong,   // size 20, decay 60 s
    gliding         // decay and size moved every quarter second, so their glides never settle
};

void reverbKernel (benchmark::State& state, ReverbCase which)
{
    auto* kernel = ReverbKernel::create (sampleRate, blockSize);
    if (kernel == nullptr)
        return state.SkipWithError ("kernel not created");

    if (which == ReverbCase::largeAndLong)
    {
        ReverbKernel::setParameter (kernel, ReverbKernelParam::size_factor, 20.0);
        ReverbKernel::setParameter (kernel, ReverbKernelParam::decay_time_s, 60.0);
    }

    Block block;
    InputPlayer input;
    // The third input is a constant 0.7 for the whole run.
    std::fill (block.in[2].begin(), block.in[2].end(), 0.7);   // the effect's reverb send
    // The reverb writes only two outputs, so the first two of the block's three are passed.
    double* outs[2] = { block.outs[0], block.outs[1] };

    int64_t played = 0;

    const auto runBlock = [&]
    {
        // 12288 samples is 24 blocks of 512, or 0.256 s. played counts warm-up blocks too, so
        // switches fall at 0, 12288, 24576 and so on. The values alternate between 6 s decay at
        // size 1.5 and 4 s at size 1.0.
        if (which == ReverbCase::gliding && played % 12288 == 0)
        {
            const bool up = (played / 12288) % 2 == 0;
            ReverbKernel::setParameter (kernel, ReverbKernelParam::decay_time_s, up ? 6.0 : 4.0);
            ReverbKernel::setParameter (kernel, ReverbKernelParam::size_factor, up ? 1.5 : 1.0);
        }
        input.fill (block.ins[0], block.ins[1], blockSize);
        ReverbKernel::perform (kernel, block.ins, 3, outs, 2, blockSize);
        played += blockSize;
    };

    measureBlocks (state, kernel, ReverbKernel::destroy, block, runBlock);
}
} // namespace

// Name() replaces the capture's default name; the summary reporter prints these names.
BENCHMARK_CAPTURE (effectKernel, a_defaults, false)->Name ("EffectKernel/a_defaults/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (effectKernel, b_everything, true)->Name ("EffectKernel/b_everything/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (reverbKernel, defaults, ReverbCase::defaults)->Name ("ReverbKernel/defaults/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (reverbKernel, large_long, ReverbCase::largeAndLong)->Name ("ReverbKernel/size20_decay60s/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (reverbKernel, gliding, ReverbCase::gliding)->Name ("ReverbKernel/gliding/48000/512")->Unit (benchmark::kMicrosecond);
