// The whole plug-in chain (VexaAudioProcessor::processBlock) at several block sizes and sample
// rates, the memory one instance holds, and the cost of a long automated run over time.
#if __has_include(<JuceHeader.h>)
#include "bench/BenchReport.h"
#include "bench/ProcessorScenario.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/reverb/ReverbKernel.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>

namespace
{
void processBlock (benchmark::State& state, bool everything, double sampleRate, int blockSize)
{
    seedKernelNoiseState();
    auto processor = std::make_unique<VexaAudioProcessor>();
    VexaScenario::ProcessorPlayer player (*processor, sampleRate, blockSize, everything);

    // Three seconds first, so every engine is past its start-up glides (see KernelBenchmarks.cpp).
    while (player.getSamplesPlayed() < 3 * (int64_t) sampleRate)
        player.playBlock (blockSize);

    for (auto _ : state)
    {
        auto& out = player.playBlock (blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    VexaBench::reportPerSample (state, blockSize, sampleRate);
}

// Bytes held on the heap right now (small blocks and mapped large ones).
double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

// What one instance holds on the heap once prepared: the whole processor, or the two kernels.
void memoryPerInstance (benchmark::State& state, double sampleRate, bool kernelsOnly)
{
    // A first instance pays for the framework's one-time objects.
    {
        VexaAudioProcessor warmUp;
        warmUp.prepareToPlay (sampleRate, 512);
    }

    double bytes = 0.0;

    for (auto _ : state)
    {
        const double before = heapBytes();

        if (kernelsOnly)
        {
            auto* effect = EffectKernel::create (sampleRate, 512);
            auto* reverb = ReverbKernel::create (sampleRate, 512);
            bytes = heapBytes() - before;
            EffectKernel::destroy (effect);
            ReverbKernel::destroy (reverb);
        }
        else
        {
            auto processor = std::make_unique<VexaAudioProcessor>();
            processor->prepareToPlay (sampleRate, 512);
            bytes = heapBytes() - before;
        }
    }

    state.counters["MiB"] = bytes / (1024.0 * 1024.0);
}

// Ten minutes of audio at 48 kHz with every parameter automated at random every block and
// random block sizes: the cost of the last minute against the first shows any slowdown that
// builds up (denormals in decaying state, growing work).
void soakCostOverTime (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlock = 2048;
    const int64_t minute = (int64_t) sampleRate * 60;

    double firstMinute = 0.0, lastMinute = 0.0;

    for (auto _ : state)
    {
        seedKernelNoiseState();
        auto processor = std::make_unique<VexaAudioProcessor>();
        VexaScenario::ProcessorPlayer player (*processor, sampleRate, maxBlock, true);
        std::mt19937 random (20240611u);
        std::uniform_int_distribution<int> blockSizes (1, maxBlock);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        auto& parameters = processor->getParameters();

        double seconds = 0.0;
        while (player.getSamplesPlayed() < 10 * minute)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (unit (random));

            const int n = blockSizes (random);
            const auto start = std::chrono::steady_clock::now();
            player.playBlock (n);
            seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

            if (player.getSamplesPlayed() >= minute && firstMinute == 0.0)
                firstMinute = seconds;
            if (player.getSamplesPlayed() <= 9 * minute)
                lastMinute = seconds;
        }
        lastMinute = seconds - lastMinute;
    }

    state.counters["first_min_s"] = firstMinute;
    state.counters["last_min_s"] = lastMinute;
    state.counters["last_over_first"] = lastMinute / firstMinute;
}

const bool registered = []
{
    for (const bool everything : { false, true })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            for (const int blockSize : { 32, 128, 512, 2048 })
            {
                const auto name = std::string ("ProcessBlock/") + (everything ? "b_everything/" : "a_defaults/")
                                + std::to_string ((int) rate) + "/" + std::to_string (blockSize);
                benchmark::RegisterBenchmark (name.c_str(), processBlock, everything, rate, blockSize)
                    ->Unit (benchmark::kMicrosecond);
            }

    for (const bool kernelsOnly : { false, true })
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((std::string (kernelsOnly ? "Memory/kernels/" : "Memory/instance/")
                                           + std::to_string ((int) rate)).c_str(),
                                          memoryPerInstance, rate, kernelsOnly)
                ->Iterations (1)->Repetitions (1);

    benchmark::RegisterBenchmark ("Soak/10min_random_automation/48000", soakCostOverTime)
        ->Iterations (1)->Repetitions (1)->Unit (benchmark::kSecond);
    return true;
}();
} // namespace
#endif
