// How long the audio thread waits for windowDisplayLock while the plug-in window refreshes: a
// second thread copies the waveform history and the window shape 25 times a second, as the
// window's timer and the envelope display do, while blocks run back to back (so every copy
// meets blocks that want the lock). The audio thread runs at real-time priority where the
// system allows it, as in a host ("audio_fifo" 1), so the waits are the lock's, not the
// scheduler's. "one_hold" copies the whole history under a single hold, for comparison.
#if __has_include(<JuceHeader.h>)
#include "BenchReport.h"
#include "ProcessorScenario.h"
#include "dsp/KernelNoise.h"
#include "editor/WaveformHistoryCopy.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr std::size_t historyFrames = 192000;

// Real-time scheduling for the calling thread while it lives, where permitted.
struct ScopedRealTimePriority
{
    ScopedRealTimePriority()
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParameters);
        sched_param fifo {};
        fifo.sched_priority = 10;
        active = pthread_setschedparam (pthread_self(), SCHED_FIFO, &fifo) == 0;
    }
    ~ScopedRealTimePriority()
    {
        if (active)
            pthread_setschedparam (pthread_self(), oldPolicy, &oldParameters);
    }
    int oldPolicy = 0;
    sched_param oldParameters {};
    bool active = false;
};

void displayLockWait (benchmark::State& state, bool everything, bool sliced)
{
    seedKernelNoiseState();
    auto processor = std::make_unique<VexaAudioProcessor>();
    VexaScenario::ProcessorPlayer player (*processor, sampleRate, blockSize, everything);
    processor->setVisualiserActive (true);

    while (player.getSamplesPlayed() < (int64_t) sampleRate)
        player.playBlock (blockSize);

    std::atomic<bool> windowOpen { true };
    std::atomic<int> refreshes { 0 }, fullCopies { 0 };

    std::thread window ([&] {
        std::vector<float> history (historyFrames), shape;
        shape.reserve (1024);
        auto next = std::chrono::steady_clock::now();

        while (windowOpen.load())
        {
            const bool copied = sliced ? copyWaveformHistory (*processor, history)
                                       : copyWaveformHistorySlice (*processor, history, 0, history.size());
            if (copied)
                ++fullCopies;
            processor->copyWindowDisplayBuffer (shape);
            ++refreshes;
            next += std::chrono::milliseconds (40);
            std::this_thread::sleep_until (next);
        }
    });

    std::vector<double> waitsNs;
    waitsNs.reserve ((std::size_t) state.max_iterations);
    bool realTime = false;
    {
        ScopedRealTimePriority priority;
        realTime = priority.active;

        for (auto _ : state)
        {
            auto& out = player.playBlock (blockSize);
            waitsNs.push_back ((double) processor->getLastDisplayLockWaitNanoseconds());
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }
    }

    windowOpen = false;
    window.join();

    VexaBench::reportPerSample (state, blockSize, sampleRate);
    VexaBench::reportWaits (state, waitsNs);
    state.counters["refreshes"] = refreshes.load();
    state.counters["full_copies"] = fullCopies.load();
    state.counters["audio_fifo"] = realTime ? 1.0 : 0.0;
}

const bool registered = []
{
    // About 10 s of blocks back to back each: some 250 refreshes.
    struct Case { const char* name; bool everything, sliced; int blocks; };
    for (const auto& c : { Case { "a_defaults/48000/512", false, true, 50000 },
                           Case { "b_everything/48000/512", true, true, 32000 },
                           Case { "b_everything/48000/512/one_hold", true, false, 32000 } })
        benchmark::RegisterBenchmark ((std::string ("DisplayLockWait/") + c.name).c_str(), displayLockWait, c.everything, c.sliced)
            ->Iterations (c.blocks)->Unit (benchmark::kMicrosecond)->UseRealTime();
    return true;
}();
} // namespace
#endif
