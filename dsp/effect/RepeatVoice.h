#pragma once

struct KernelDataBuffer;

// The modulation of one sounding sample, from the parameters or from the pattern lanes.
struct RepeatModulation
{
    double pitchFactor = 1.0;
    double vibratoRate = 0.0;    // Hz
    double vibratoDepth = 0.0;   // semitones
    double bendTarget = 0.0;     // semitones
    double bendDuration = 0.5;   // fraction of the repeat
    double bendDelay = 0.5;      // fraction of the repeat
    double fmRate = 0.0;         // Hz
    double fmDepth = 0.0;        // semitones
};

// Playback of a stutter segment: the rate of each sounding sample (pitch x vibrato x bend x
// FM) and the helpers that read the segment and its window.
struct RepeatVoice
{
    double vibratoPhase = 0.0;
    double fmPhase = 0.0;
    double bendRatio = 1.0;

    void reset() noexcept { *this = RepeatVoice(); }

    // Every stutter starts its modulation afresh; the phases then run across its repeats.
    void startStutter() noexcept
    {
        vibratoPhase = 0.0;
        fmPhase = 0.0;
        bendRatio = 1.0;
    }

    // Vibrato factor; the phase moves only while the depth is above 0.001.
    double vibrato (double rate, double depth, double sampleRate) noexcept;

    // Glides bendRatio toward the bend curve's factor at this point of the repeat and returns it.
    double bend (double target, double delay, double duration, double repeatPos, double repeatLength) noexcept;

    // Frequency-modulation factor; the phase moves only while the depth is above 0.001.
    double fm (double rate, double depth, double sampleRate) noexcept;

    // Vibrato, bend and FM of this sample times the pitch factor. A rate that comes out
    // non-finite or not above 0 plays at 1, so the segment always advances and every repeat ends.
    double playbackRate (const RepeatModulation& m, double repeatPos, double repeatLength, double sampleRate) noexcept;
};

// Smoothstep progress of the bend at fraction f of the repeat, in [0, 1].
double bendProgress (double f, double delay, double duration) noexcept;

// Offset into the segment: played backwards from its end when reversed.
double repeatOffset (double repeatPos, double repeatLength, double reverse) noexcept;

// Read position in a history of `frames` rows.
double repeatReadPosition (double repeatPos, double repeatLength, double reverse, double repeatStart, int frames) noexcept;

// Amplitude window at this point of the repeat, interpolated between the rows of `window`
// (1 when the window is empty). Indexed by position, not by direction.
double repeatWindowGain (const KernelDataBuffer& window, double repeatPos, double repeatLength) noexcept;
