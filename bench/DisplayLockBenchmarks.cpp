// The window's waveform refresh against the audio thread: a second thread copies the waveform
// history and the window shape 25 times a second, as the window's timer and the envelope display
// do. The audio thread runs at real-time priority where the system allows it, as in a host
// ("audio_fifo" 1); the window's thread has normal priority.
//  - "paced": one block every 512 / 48000 s, as a host calls it (some 16 s of audio).
//  - "back_to_back": blocks without pause, so every copy meets blocks that want the lock.
//  - "one_hold": the whole history copied under a single hold, for comparison.
// Blocks run the case with everything working at once.
// A block only ever tries windowDisplayLock, so the audio thread's longest wait for it
// ("max_wait_us") is 0: there is none. A block that finds the lock held completes and leaves its
// hand-off to a later block ("deferred"). Reported with them: what one refresh tick of the window
// costs ("copy": history and shape) and how long the audio thread's blocks take ("block"),
// where a wait would show if there were one.
#if __has_include(<JuceHeader.h>)
#include "bench/BenchReport.h"
#include "bench/ProcessorScenario.h"
#include "dsp/runtime/KernelNoise.h"
#include "editor/window/WaveformHistoryCopy.h"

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
    explicit ScopedRealTimePriority (int priority)
    {
        pthread_getschedparam (pthread_self(), &oldPolicy, &oldParameters);
        sched_param fifo {};
        fifo.sched_priority = priority;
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

void displayLockWait (benchmark::State& state, bool sliced, bool paced)
{
    seedKernelNoiseState();
    auto processor = std::make_unique<VexaAudioProcessor>();
    VexaScenario::ProcessorPlayer player (*processor, sampleRate, blockSize, true);
    processor->setVisualiserActive (true);

    while (player.getSamplesPlayed() < (int64_t) sampleRate)
        player.playBlock (blockSize);

    std::atomic<bool> windowOpen { true };
    std::atomic<int> fullCopies { 0 };
    std::vector<double> copyNs;
    copyNs.reserve (4096);

    std::thread window ([&] {
        std::vector<float> history (historyFrames), shape;
        shape.reserve (1024);
        auto next = std::chrono::steady_clock::now();

        while (windowOpen.load())
        {
            const auto start = std::chrono::steady_clock::now();
            const bool copied = sliced ? copyWaveformHistory (*processor, history)
                                       : copyWaveformHistorySlice (*processor, history, 0, history.size());
            processor->copyWindowDisplayBuffer (shape);
            copyNs.push_back ((double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count());
            if (copied)
                ++fullCopies;
            next += std::chrono::milliseconds (40);
            std::this_thread::sleep_until (next);
        }
    });

    std::vector<double> blockNs;
    blockNs.reserve ((std::size_t) state.max_iterations);
    const auto deferredBefore = processor->getDeferredDisplayHandOffs();
    bool realTime = false;
    {
        ScopedRealTimePriority priority (10);
        realTime = priority.active;

        const auto period = std::chrono::nanoseconds ((int64_t) (1.0e9 * blockSize / sampleRate));
        auto nextBlock = std::chrono::steady_clock::now();

        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            auto& out = player.playBlock (blockSize);
            blockNs.push_back ((double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize (out.getReadPointer (0));

            if (paced)
                std::this_thread::sleep_until (nextBlock += period);
        }
    }

    windowOpen = false;
    window.join();

    state.counters["max_wait_us"] = 0.0;   // the block has no wait to time: it only tries the lock
    state.counters["deferred"] = (double) (processor->getDeferredDisplayHandOffs() - deferredBefore);
    VexaBench::reportDurations (state, "copy", copyNs);
    VexaBench::reportDurations (state, "block", blockNs);
    state.counters["refreshes"] = (double) copyNs.size();
    state.counters["full_copies"] = fullCopies.load();
    state.counters["audio_fifo"] = realTime ? 1.0 : 0.0;
}

const bool registered = []
{
    struct Case { const char* name; bool sliced, paced; int blocks; };
    for (const auto& c : { Case { "back_to_back", true, false, 32000 },
                           Case { "back_to_back/one_hold", false, false, 32000 },
                           Case { "paced", true, true, 1500 } })
        benchmark::RegisterBenchmark ((std::string ("DisplayLockWait/b_everything/48000/512/") + c.name).c_str(),
                                      displayLockWait, c.sliced, c.paced)
            ->Iterations (c.blocks)->Unit (benchmark::kMicrosecond)->UseRealTime();
    return true;
}();
} // namespace
#endif
