/*
 * Steps the tape state once per sample. The ramp length blends from milliseconds toward a tempo
 * division by syncMode, and the speed moves one step toward full or stop. The gain follows the
 * speed near zero, and the wobble level is smoothed toward its target.
 */
#include "dsp/effect/TapeEngine.h"

#include <algorithm>
#include <cmath>

#include "dsp/effect/FrameTiming.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/effect/EffectKernelConstants.h"

void TapeEngine::step (const Settings& s, const TempoDivisionValues& divisions, double ms, double sampleRate) noexcept
{
    // When disabled, speed, gain and level are set to 1 and the LFO phase is left as it is.
    if (! (s.enable > 0.5))
    {
        tapeSpeed = 1.0;
        tapeGain = 1.0;
        tapeLfoLevel = 1.0;
        return;
    }

    const double msUp = ms * s.rampUpMs;
    const double msDown = ms * s.rampDownMs;
    // At syncMode 0 the length is the millisecond one, at 1 the division's. The floor of one
    // sample keeps each step at most the whole range: 500 ms at 48 samples per ms is 24000 steps.
    const double up = std::max (1.0, msUp + (divisions.rampUpDivisionLength - msUp) * s.syncMode);
    const double down = std::max (1.0, msDown + (divisions.rampDownDivisionLength - msDown) * s.syncMode);

    // The mode is read every sample, so flipping it reverses a ramp mid-course.
    const double speed = s.mode > 0.5 ? tapeSpeed + 1.0 / up : tapeSpeed - 1.0 / down;
    tapeSpeed = clamp01 (speed);

    // A stopped tape restarts its wobble from phase 0.
    if (tapeSpeed == 0.0)
        tapeLfoPhase = 0.0;

    // Fade out over the last hundredth of the speed range so the stop does not click.
    const double gain = tapeSpeed < 0.01 ? 100.0 * tapeSpeed : 1.0;
    tapeGain = clamp01 (gain);

    double v = 1.0;
    // The wobble runs only mid-ramp; at rest v is 1, so the level settles back to 1.
    if (s.lfoOn > 0.5 && tapeSpeed > 0.001 && tapeSpeed < 0.999)
    {
        double rate = s.lfoRateHz + (divisions.tapeLfoDivisionRate - s.lfoRateHz) * s.syncMode;
        const double rateMode = std::floor (s.lfoRateMode);
        if (rateMode == 1.0)
            rate *= tapeSpeed + 1.0;
        else if (rateMode == -1.0)
            rate *= 2.0 - tapeSpeed;

        tapeLfoPhase = wrapRange (tapeLfoPhase + safeDiv (rate, sampleRate), 0.0, 1.0);
        v = 0.5 + 0.5 * std::sin (effectKernelTwoPi * tapeLfoPhase);
    }

    // This is a one-pole smoother: the level keeps 95% of its distance from v each sample.
    tapeLfoLevel = (tapeLfoLevel - v) * 0.95 + v;
}
