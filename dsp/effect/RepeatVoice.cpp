/*
 * Derives the playback rate of each sounding sample of a stutter segment, and where to read it.
 * playbackRate multiplies the vibrato, bend and FM factors by the pitch factor. The vibrato and FM
 * phases and the bend glide live in RepeatVoice, so each call advances them by one sample. The
 * free functions map a repeat position to a history row and to a window gain.
 */
#include "dsp/effect/RepeatVoice.h"

#include "dsp/effect/Divisions.h"
#include "dsp/effect/EffectKernelConstants.h"
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelMath.h"

#include <algorithm>
#include <cmath>

namespace
{
double advancePhase (double phase, double rate, double sampleRate) noexcept
{
    // The phase moves rate / sampleRate cycles per sample and wraps; 5 Hz at 48 kHz is about
    // 0.000104 per sample.
    return wrapRange (phase + fixNonFinite (safeDiv (rate, sampleRate)), 0.0, 1.0);
}
}

double RepeatVoice::vibrato (double rate, double depth, double sampleRate) noexcept
{
    if (! (depth > 0.001))
        return 1.0;

    vibratoPhase = advancePhase (vibratoPhase, rate, sampleRate);
    return semitonesToRatio (std::sin (effectKernelTwoPi * vibratoPhase) * depth);
}

double bendProgress (double f, double delay, double duration) noexcept
{
    const double t = limitFinite ((f - delay) / std::max (duration, 0.001), 0.0, 1.0);
    // Smoothstep 3t^2 - 2t^3. Example: delay 0.5 and duration 0.5 give 0 up to the middle of the
    // repeat, 0.5 at three quarters and 1 at the end.
    return limitFinite ((3.0 - 2.0 * t) * (t * t), 0.0, 1.0);
}

double RepeatVoice::bend (double target, double delay, double duration, double repeatPos, double repeatLength) noexcept
{
    double factor = 1.0;

    if (target != 0.0)
    {
        const double s = bendProgress (safeDiv (repeatPos, repeatLength), delay, duration);
        factor = semitonesToRatio (target * s);
    }

    // One-pole glide that covers 0.5% of the distance per sample, so jumps in the factor are
    // smoothed, including the return to 1 when target is 0.
    bendRatio = (bendRatio - factor) * 0.995 + factor;
    return bendRatio;
}

double RepeatVoice::fm (double rate, double depth, double sampleRate) noexcept
{
    if (! (depth > 0.001))
        return 1.0;

    fmPhase = advancePhase (fmPhase, rate, sampleRate);
    return semitonesToRatio (std::sin (effectKernelTwoPi * fmPhase) * depth);
}

double RepeatVoice::playbackRate (const RepeatModulation& m, double repeatPos, double repeatLength, double sampleRate) noexcept
{
    const double v = vibrato (m.vibratoRate, m.vibratoDepth, sampleRate);
    const double b = bend (m.bendTarget, m.bendDelay, m.bendDuration, repeatPos, repeatLength);
    const double f = fm (m.fmRate, m.fmDepth, sampleRate);
    const double rate = v * b * f * m.pitchFactor;

    return (std::isfinite (rate) && rate > 0.0) ? rate : 1.0;
}

double repeatOffset (double repeatPos, double repeatLength, double reverse) noexcept
{
    // When reversed, position 0 reads at offset repeatLength, the segment's end.
    return reverse != 0.0 ? repeatLength - repeatPos : repeatPos;
}

double repeatReadPosition (double repeatPos, double repeatLength, double reverse, double repeatStart, int frames) noexcept
{
    return wrapRange (repeatOffset (repeatPos, repeatLength, reverse) + repeatStart, 0.0, (double) frames);
}

double repeatWindowGain (const KernelDataBuffer& window, double repeatPos, double repeatLength) noexcept
{
    if (window.frames <= 0)
        return 1.0;

    // Example: 5 rows at 0.3 of the repeat give x = 1.2, so the gain is row 1 plus 0.2 of the step
    // to row 2.
    const double x = (window.frames - 1) * safeDiv (repeatPos, repeatLength);
    const double j = std::floor (x);
    const double a = window.readAt (j, 0);
    const double b = window.readAt (j + 1.0, 0);
    return a + (b - a) * fixNonFinite (x - j);
}
