// The two signal kernels on their own, 512-sample blocks at 48 kHz.
#include "BenchReport.h"
#include "BenchScenarios.h"
#include "dsp/EffectKernel.h"
#include "dsp/KernelNoise.h"
#include "dsp/ReverbKernel.h"
#include "dsp/ReverbKernelParams.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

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

class InputPlayer
{
public:
    void fill (double* left, double* right, int n)
    {
        for (int i = 0; i < n; ++i, position = (position + 1) % loopL.size())
        {
            left[i] = loopL[position];
            right[i] = loopR[position];
        }
    }

private:
    std::vector<double> loopL = VexaScenario::makeInputLoop (0), loopR = VexaScenario::makeInputLoop (1);
    size_t position = 0;
};

// Plays one second first, so every engine is past its start-up glides, then times one block per
// iteration, reports the per-sample figures and releases the kernel.
template <typename Kernel, typename RunBlock>
void measureBlocks (benchmark::State& state, Kernel* kernel, void (*destroy) (Kernel*), const Block& block, RunBlock&& runBlock)
{
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
        runBlock();

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (block.out[0].data());
        benchmark::ClobberMemory();
    }

    VexaBench::reportPerSample (state, blockSize, sampleRate);
    destroy (kernel);
}

void effectKernel (benchmark::State& state, bool everything)
{
    seedKernelNoiseState();
    auto* kernel = EffectKernel::create (sampleRate, blockSize);
    if (kernel == nullptr)
        return state.SkipWithError ("kernel not created");

    if (everything)
    {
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
        if (everything)
            VexaScenario::advanceEverythingScenario (kernel, played, sampleRate);
        input.fill (block.ins[0], block.ins[1], blockSize);
        EffectKernel::perform (kernel, block.ins, 4, block.outs, 3, blockSize);
        played += blockSize;
    };

    measureBlocks (state, kernel, EffectKernel::destroy, block, runBlock);
}

void reverbKernel (benchmark::State& state, bool largeAndLong)
{
    auto* kernel = ReverbKernel::create (sampleRate, blockSize);
    if (kernel == nullptr)
        return state.SkipWithError ("kernel not created");

    if (largeAndLong)
    {
        ReverbKernel::setParameter (kernel, ReverbKernelParam::size_factor, 20.0);
        ReverbKernel::setParameter (kernel, ReverbKernelParam::decay_time_s, 60.0);
    }

    Block block;
    InputPlayer input;
    std::fill (block.in[2].begin(), block.in[2].end(), 0.7);   // the effect's reverb send
    double* outs[2] = { block.outs[0], block.outs[1] };

    const auto runBlock = [&]
    {
        input.fill (block.ins[0], block.ins[1], blockSize);
        ReverbKernel::perform (kernel, block.ins, 3, outs, 2, blockSize);
    };

    measureBlocks (state, kernel, ReverbKernel::destroy, block, runBlock);
}
} // namespace

BENCHMARK_CAPTURE (effectKernel, a_defaults, false)->Name ("EffectKernel/a_defaults/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (effectKernel, b_everything, true)->Name ("EffectKernel/b_everything/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (reverbKernel, defaults, false)->Name ("ReverbKernel/defaults/48000/512")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (reverbKernel, large_long, true)->Name ("ReverbKernel/size20_decay60s/48000/512")->Unit (benchmark::kMicrosecond);
