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

    // The same figures from a wall time measured by the benchmark itself (work on threads of
    // its own, where the rate counters would divide by the waiting thread's time).
    inline void reportPerSample (benchmark::State& state, double samples, double rate, double seconds)
    {
        state.counters["ns_per_sample"] = seconds * 1.0e9 / samples;
        state.counters["x_realtime"] = samples / rate / seconds;
    }
}
