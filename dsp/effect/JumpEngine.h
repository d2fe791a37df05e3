#pragma once
#include <cstdint>

#include "dsp/runtime/KernelNoise.h"

// The play head of the continuous signal and the jump engine, which sends playback for a
// moment to a random earlier place in the history. The play head is never re-aligned with the
// write head: every stop, jump and repeat adds to its lag.
struct JumpEngine
{
    struct Settings
    {
        double enable = 0.0;
        double syncMode = 0.0;
        double density = 1.0;   // free mode: jumps per second
        double range = 0.5;     // how far back a jump may land, as a fraction of the history
        double reverse = 0.0;   // the play head runs backwards
    };

    double playHead = -2.0;     // reads the row written on the previous sample
    double jumpPos = 0.0;
    double jumpCountdown = 0.0;
    double prevJumpHit = 0.0;
    double jumpClockPrev = 0.0;   // the clock phase itself is the state's jumpClock

    void reset() noexcept { *this = JumpEngine(); }

    bool isPlaying() const noexcept { return jumpCountdown > 0.0; }

    // Advances the synced clock phase by one sample; true when it wrapped. Runs every sample
    // while the engine is on and synced, whether or not a jump or a repeat plays, so synced
    // jumps stay on the tempo grid.
    bool advanceClock (double& jumpClock, double rate, double sampleRate) noexcept;

    // One sample of the continuous path while no repeat sounds: plays a running jump, or fires
    // a new one and moves the play head. Returns the continuous read position.
    double step (const Settings& settings, KernelNoiseStream& noise, bool clockWrapped, double jumpLength, double writeHead,
                 int32_t historyFrames, double tapeSpeed, double sampleRate) noexcept;
};
