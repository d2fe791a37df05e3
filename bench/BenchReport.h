#pragma once
// Counters every benchmark reports, so kernel and whole-chain figures read the same way.
#include <benchmark/benchmark.h>

namespace VexaBench
{
    // Reports the cost per sample and how many seconds of audio one core renders per second.
    inline void reportPerSample (benchmark::State& state, double samplesPerIteration, double rate)
    {
        const double samples = samplesPerIteration * (double) state.iterations();
        state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
    }
}
