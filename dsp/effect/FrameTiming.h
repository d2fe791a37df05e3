#pragma once
#include <algorithm>
#include <cstdint>

#include "dsp/runtime/KernelMath.h"

// Timing values the effect kernel works out once per perform call.
struct FrameTiming
{
    double ms = 0.0;              // samples per millisecond
    double bps = 0.0;             // beats per second
    double spb = 0.0;             // samples per beat (0 when the tempo is 0)
    double dropoutLengthMs = 0.0; // free lengths, in samples
    double jumpLengthMs = 0.0;
    double stutterLengthMs = 0.0;
    double levelStep = 1.0;       // continuous-level change per sample (a 50 ms fade)

    static FrameTiming make (double sampleRate, double hostTempo, double dropoutDurationMs,
                             double jumpDurationMs, double stutterLengthMsValue) noexcept
    {
        FrameTiming t;
        t.ms = sampleRate * 0.001;
        t.bps = hostTempo * 0.016666666666667;
        t.spb = safeDiv (60.0, hostTempo) * sampleRate;
        t.dropoutLengthMs = t.ms * dropoutDurationMs;
        t.jumpLengthMs = t.ms * jumpDurationMs;
        t.stutterLengthMs = t.ms * stutterLengthMsValue;
        t.levelStep = 1.0 / std::max (1.0, t.ms * 50.0);
        return t;
    }
};

// Rates (events per second) and lengths (samples) of the synced engines, worked out every
// sample from the division settings of that sample.
struct TempoDivisionValues
{
    double dropoutRate = 0.0;
    double dropoutLength = 0.0;
    double jumpRate = 0.0;
    double jumpLength = 0.0;
    double stutterRate = 0.0;
    double stutterLength = 0.0;
    double rampUpDivisionLength = 0.0;
    double rampDownDivisionLength = 0.0;
    double tapeLfoDivisionRate = 0.0;
};

// Moves a synced engine's clock one sample on; true when it wrapped past 1 on this step.
inline bool advanceSyncClock (double& clock, double& prev, double rate, double sampleRate) noexcept
{
    clock = wrapRange (clock + safeDiv (rate, sampleRate), 0.0, 1.0);
    const bool wrapped = clock - prev < 0.0;
    prev = clock;
    return wrapped;
}

// Longest span in samples that may address a history of `frames` rows: a segment that long
// still ends before the write head (with room for the interpolation taps).
inline double limitToHistory (double samples, int32_t frames) noexcept
{
    const double limit = std::max (0.0, static_cast<double> (frames) - 4.0);
    return samples > limit ? limit : samples;
}
