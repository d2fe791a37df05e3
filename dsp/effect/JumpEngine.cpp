#include "dsp/effect/JumpEngine.h"

#include <algorithm>

#include "dsp/effect/FrameTiming.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/runtime/KernelNoise.h"

bool JumpEngine::advanceClock (double& jumpClock, double rate, double sampleRate) noexcept
{
    return advanceSyncClock (jumpClock, jumpClockPrev, rate, sampleRate);
}

double JumpEngine::step (const Settings& s, KernelNoiseStream& noise, bool clockWrapped, double jumpLength, double writeHead,
                         int32_t historyFrames, double tapeSpeed, double sampleRate) noexcept
{
    const double frames = static_cast<double> (historyFrames);

    if (jumpCountdown > 0.0)
    {
        // A jump always plays forward at rate 1; the play head waits.
        const double position = jumpPos;
        jumpPos = wrapRange (jumpPos + 1.0, 0.0, frames);
        jumpCountdown = std::max (0.0, jumpCountdown - 1.0);
        return position;
    }

    const double direction = s.reverse > 0.5 ? -1.0 : 1.0;

    if (! (s.enable > 0.5))
    {
        playHead = wrapRange (playHead + direction * tapeSpeed, 0.0, frames);
        return playHead;
    }

    bool fire = false;
    if (s.syncMode < 0.5)
    {
        // A hit only fires on its rising edge, so jumps never follow straight on each other.
        const bool hit = safeDiv (s.density, sampleRate) > noise.nextUnipolar();
        fire = hit && prevJumpHit == 0.0;
        prevJumpHit = hit ? 1.0 : 0.0;
    }
    else
    {
        fire = clockWrapped;
    }

    if (fire)
    {
        jumpCountdown = jumpLength;
        // Keep the landing point at least two rows behind the write head (where the play head
        // itself reads) and never past the oldest row, so the jump never overlaps the write head.
        const double distance = std::min (std::max (2.0, noise.nextUnipolar() * frames * s.range),
                                          limitToHistory (frames, historyFrames));
        jumpPos = writeHead - distance;
    }

    // While the engine is on the play head moves at full speed whatever the tape does.
    playHead = wrapRange (playHead + direction, 0.0, frames);
    return playHead;
}
