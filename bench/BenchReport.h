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
#include <numeric>
#include <string>
#include <vector>

namespace VexaBench
{
    // Reports the mean, the 99.9th percentile and the longest of a set of durations, in
    // microseconds, as <name>_mean_us, <name>_p999_us and <name>_max_us. Sorts `durationsNs`.
    inline void reportDurations (benchmark::State& state, const std::string& name, std::vector<double>& durationsNs)
    {
        if (durationsNs.empty())
            return;

        std::sort (durationsNs.begin(), durationsNs.end());
        const auto p999 = durationsNs[std::min (durationsNs.size() - 1, (size_t) (0.999 * (double) durationsNs.size()))];
        const auto mean = std::accumulate (durationsNs.begin(), durationsNs.end(), 0.0) / (double) durationsNs.size();
        state.counters[name + "_mean_us"] = mean * 1.0e-3;
        state.counters[name + "_p999_us"] = p999 * 1.0e-3;
        state.counters[name + "_max_us"] = durationsNs.back() * 1.0e-3;
    }
}
