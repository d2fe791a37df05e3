// Many instances at once, as a host runs one per track on parallel threads: N whole processors
// at their defaults, each on its own thread, all rendering at the same time. Reports the
// slowest instance's speed and that speed as a fraction of one instance rendering alone.
#if __has_include(<JuceHeader.h>)
#include "bench/BenchReport.h"
#include "bench/ProcessorScenario.h"
#include "dsp/runtime/KernelNoise.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double scalingRate = 48000.0;
constexpr int scalingBlockSize = 512;
constexpr int64_t scalingSamples = 2 * (int64_t) scalingRate;   // two seconds per instance per run

struct Instance
{
    Instance() : processor (std::make_unique<VexaAudioProcessor>()),
                 player (std::make_unique<VexaScenario::ProcessorPlayer> (*processor, scalingRate, scalingBlockSize, false))
    {
        // One second first, so every engine is past its start-up glides.
        render ((int64_t) scalingRate);
    }

    // Seconds of wall time for the next n samples.
    double render (int64_t n)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t done = 0; done < n; done += scalingBlockSize)
        {
            auto& out = player->playBlock (scalingBlockSize);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    std::unique_ptr<VexaAudioProcessor> processor;
    std::unique_ptr<VexaScenario::ProcessorPlayer> player;
};

// Every instance renders on its own thread, all released at once; the seconds each took.
std::vector<double> renderTogether (const std::vector<Instance*>& instances)
{
    std::vector<double> seconds (instances.size());
    std::atomic<size_t> ready { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (size_t i = 0; i < instances.size(); ++i)
        threads.emplace_back ([&, i]
        {
            ++ready;
            while (! go.load())
                std::this_thread::yield();
            seconds[i] = instances[i]->render (scalingSamples);
        });

    while (ready.load() < instances.size())
        std::this_thread::yield();
    go = true;

    for (auto& thread : threads)
        thread.join();
    return seconds;
}

void instanceScaling (benchmark::State& state, int count)
{
    seedKernelNoiseState();
    std::vector<Instance> instances ((size_t) count);
    std::vector<Instance*> all;
    for (auto& instance : instances)
        all.push_back (&instance);

    // Each run renders the first instance alone and then all of them at once, so a change in
    // the machine's other load between runs hits both figures alike. The figures take the run
    // with the median fraction.
    struct Run { double alone, slowest; };
    std::vector<Run> runs;

    for (auto _ : state)
    {
        const double alone = renderTogether ({ all.front() }).front();
        const auto seconds = renderTogether (all);
        const double slowest = *std::max_element (seconds.begin(), seconds.end());
        state.SetIterationTime (slowest);
        runs.push_back ({ alone, slowest });
    }

    std::sort (runs.begin(), runs.end(), [] (const Run& a, const Run& b) { return a.alone / a.slowest < b.alone / b.slowest; });
    const auto& median = runs[runs.size() / 2];

    VexaBench::reportPerSample (state, (double) scalingSamples, scalingRate, median.slowest);
    state.counters["alone_x_realtime"] = (double) scalingSamples / scalingRate / median.alone;
    state.counters["slowest_of_alone"] = median.alone / median.slowest;
    state.counters["instances"] = count;
}

const bool registered = []
{
    for (const int count : { 1, 2, 4, 8 })
        benchmark::RegisterBenchmark (("InstanceScaling/a_defaults/48000/512/" + std::to_string (count)).c_str(),
                                      instanceScaling, count)
            ->UseManualTime()
            ->Iterations (7)
            ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
#endif
