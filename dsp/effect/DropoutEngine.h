#pragma once
#include "dsp/runtime/KernelNoise.h"

// Ducks the continuous signal in short bursts, with a short ramp into and out of each one.
struct DropoutEngine
{
    struct Settings
    {
        double enable = 1.0;
        double syncMode = 0.0;
        double density = 0.5;   // free mode: dropouts per second
        double depth = 0.7;     // 1 silences the signal completely
    };

    double dropoutCountdown = 0.0;
    double dropoutClockPrev = 0.0;   // the clock phase itself is the state's dropoutClock

    void reset() noexcept { *this = DropoutEngine(); }

    // One sample; returns the dropout gain. `length` is the dropout length in samples for this
    // sample (re-read every sample, so it reshapes a running dropout), `rate` the synced rate in
    // events per second.
    double step (const Settings& settings, KernelNoiseStream& noise, double& dropoutClock, double rate, double length, double ms,
                 double sampleRate) noexcept;
};
