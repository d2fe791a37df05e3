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

#include <algorithm>
#include <vector>

namespace VexaBench
{
    // Reports the longest of a set of waits and two high percentiles, in microseconds, and how
    // many of them waited at all. Sorts `waitsNs`.
    inline void reportWaits (benchmark::State& state, std::vector<double>& waitsNs)
    {
        if (waitsNs.empty())
            return;

        std::sort (waitsNs.begin(), waitsNs.end());
        const auto percentile = [&] (double p)
        {
            return waitsNs[std::min (waitsNs.size() - 1, (size_t) (p * (double) waitsNs.size()))] * 1.0e-3;
        };
        state.counters["max_wait_us"] = waitsNs.back() * 1.0e-3;
        state.counters["p999_wait_us"] = percentile (0.999);
        state.counters["p99_wait_us"] = percentile (0.99);
        state.counters["waits"] = (double) (waitsNs.end() - std::upper_bound (waitsNs.begin(), waitsNs.end(), 0.0));
    }
}
