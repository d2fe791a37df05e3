/*
 * Computes a per-sample gain that dips the signal for `length` samples after a free random draw or
 * a synced clock wrap fires, with linear ramps down at the start and back up at the end.
 */
#include "dsp/effect/DropoutEngine.h"

#include <algorithm>

#include "dsp/effect/FrameTiming.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/runtime/KernelNoise.h"

double DropoutEngine::step (const Settings& s, KernelNoiseStream& noise, double& dropoutClock, double rate, double length, double ms,
                            double sampleRate) noexcept
{
    // Switched off, a running dropout stays frozen until the engine comes back.
    if (! (s.enable > 0.5))
        return 1.0;

    bool hit = false;
    if (s.syncMode < 0.5)
    {
        // Per-sample chance is density / sampleRate: at density 0.5 and 48000 Hz that is about
        // 1.04e-5, so about 0.5 hits a second.
        hit = safeDiv (s.density, sampleRate) > noise.nextUnipolar();
    }
    else
    {
        hit = advanceSyncClock (dropoutClock, dropoutClockPrev, rate, sampleRate);
    }

    // A hit while a dropout runs is ignored, never queued.
    if (hit && dropoutCountdown <= 0.0)
        dropoutCountdown = length;

    if (! (dropoutCountdown > 0.0))
        return 1.0;

    const double c = dropoutCountdown;
    const double floorGain = 1.0 - s.depth;
    // The ramp is five times ms, but at most a fifth of the dropout and at least one sample: ms 48
    // and length 960 give min (240, 192) = 192.
    const double ramp = std::max (1.0, std::min (ms * 5.0, 0.2 * length));

    double gain = floorGain;
    // c counts down from length: c = 960 gives gain 1, c = 768 reaches floorGain, and the last 192
    // samples climb back toward 1.
    if (c > length - ramp)
        gain = 1.0 + (floorGain - 1.0) * clamp01 ((length - c) / ramp);
    else if (ramp > c)
        gain = floorGain + (1.0 - clamp01 (c / ramp)) * (1.0 - floorGain);

    dropoutCountdown = std::max (0.0, c - 1.0);
    return gain;
}
