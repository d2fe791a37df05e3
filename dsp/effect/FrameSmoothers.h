#pragma once
#include <array>
#include <cstring>
#include <limits>

#include "dsp/runtime/KernelMath.h"

#include "dsp/effect/Smoother.h"

// The pattern lanes whose values reach the sound through a 20 ms smoother.
enum class SmoothedLane : int
{
    pitch,           // pattern_pitch_st
    distort,         // pattern_distort
    pan,             // pattern_pan
    vibRate,         // pattern_vib_rate
    vibDepth,        // pattern_vib_depth
    bendTarget,      // pattern_bend_target
    bendDuration,    // pattern_bend_duration
    bendDelay,       // pattern_bend_delay
    fmRate,          // pattern_fm_rate
    fmDepth,         // pattern_fm_depth
    filtCutoff,      // pattern_filt_cutoff
    filtVowelShape,  // pattern_filt_vowel_shape
    filtReso,        // pattern_filt_reso
    reverbSend,      // pattern_reverb_send
    wfBias,          // pattern_wf_bias
    count
};

inline constexpr int smoothedLaneCount = static_cast<int> (SmoothedLane::count);

// Every smoother of the effect kernel. They run every sample whatever the engines do and keep
// their memories across stutters, so a new target is approached from the previous value.
struct FrameSmoothers
{
    struct Inputs
    {
        double distortion = 0.0, cutoff = 0.0, resonance = 0.0, vowel = 0.0, pan = 0.0;
        double vibratoRate = 0.0, fmRate = 0.0, bendDelay = 0.0, bendDuration = 0.0, shaper = 0.0;
    };

    Smoother distortion, cutoff, resonance, vowel, pan, vibratoRate, fmRate, bendDelay, bendDuration, shaper;

    // Written by the stutter engine for each repeat; smoothed into laneSmoothed. The filter
    // lanes start at the neutral filter settings.
    std::array<double, smoothedLaneCount> laneTarget = startLaneTargets();
    std::array<Smoother, smoothedLaneCount> lane {};

    void reset() noexcept { *this = FrameSmoothers(); }

    // What one kernel call knows about its smoothers. A smoother whose step leaves its value
    // unchanged to the bit would stay there for as long as its input and coefficient hold, so it
    // is not stepped again: the knob inputs and both coefficients hold for the whole call, a lane
    // only until the stutter engine writes another target.
    struct Pass
    {
        double knobCoefficient, laneCoefficient;
        bool knobsSettled = false;
        bool lanesSettled = false;   // for the targets in settledTarget
        std::array<double, smoothedLaneCount> settledTarget {};

        explicit Pass (double ms) noexcept
            : knobCoefficient (Smoother::coefficient (ms * 10.0)), laneCoefficient (Smoother::coefficient (ms * 20.0))
        {
        }
    };

    void step (const Inputs& in, Pass& pass) noexcept
    {
        if (! pass.knobsSettled)
        {
            const double knob = pass.knobCoefficient;
            bool settled = stepSettles (distortion, in.distortion, knob);
            settled = stepSettles (cutoff, in.cutoff, knob) && settled;
            settled = stepSettles (resonance, in.resonance, knob) && settled;
            settled = stepSettles (vowel, in.vowel, knob) && settled;
            settled = stepSettles (pan, in.pan, knob) && settled;
            settled = stepSettles (vibratoRate, in.vibratoRate, knob) && settled;
            settled = stepSettles (fmRate, in.fmRate, knob) && settled;
            settled = stepSettles (bendDelay, in.bendDelay, knob) && settled;
            settled = stepSettles (bendDuration, in.bendDuration, knob) && settled;
            settled = stepSettles (shaper, in.shaper, knob) && settled;
            pass.knobsSettled = settled;
        }

        if (pass.lanesSettled && std::memcmp (pass.settledTarget.data(), laneTarget.data(), sizeof (laneTarget)) == 0)
            return;

        pass.lanesSettled = stepLanes (pass.laneCoefficient);
        pass.settledTarget = laneTarget;
    }

    double laneSmoothed (SmoothedLane l) const noexcept { return lane[static_cast<int> (l)].value(); }

    double distortionSmoothed() const noexcept { return distortion.value(); }
    double cutoffSmoothed() const noexcept { return cutoff.value(); }
    double resonanceSmoothed() const noexcept { return resonance.value(); }
    double vowelSmoothed() const noexcept { return vowel.value(); }
    double panSmoothed() const noexcept { return pan.value(); }
    double vibratoRateSmoothed() const noexcept { return vibratoRate.value(); }
    double fmRateSmoothed() const noexcept { return fmRate.value(); }
    double bendDelaySmoothed() const noexcept { return bendDelay.value(); }
    double bendDurationSmoothed() const noexcept { return bendDuration.value(); }
    double shaperSmoothed() const noexcept { return shaper.value(); }

private:
    // Every lane smoother one step, two at a time without branches: the same operations and
    // results as Smoother::slideBy with equal rise and fall coefficients. True when no value moved.
    bool stepLanes (double coefficient) noexcept
    {
        typedef double Two __attribute__ ((vector_size (16)));
        typedef long long TwoBits __attribute__ ((vector_size (16)));

        const Two keep = { 1.0 - coefficient, 1.0 - coefficient };
        const Two take = { coefficient, coefficient };
        const TwoBits magnitude = { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL };
        const Two largest = { std::numeric_limits<double>::max(), std::numeric_limits<double>::max() };
        TwoBits moved = { 0, 0 };

        int i = 0;
        for (; i + 1 < smoothedLaneCount; i += 2)
        {
            const Two y = { lane[i].y, lane[i + 1].y };
            const Two x = { laneTarget[i], laneTarget[i + 1] };

            // A non-finite memory takes the input, as does an input equal to (or unordered with) it.
            const TwoBits slides = ((x > y) | (x < y)) & ((Two) ((TwoBits) y & magnitude) <= largest);
            const Two next = (Two) (((TwoBits) (keep * y + take * x) & slides) | ((TwoBits) x & ~slides));
            moved |= (TwoBits) next ^ (TwoBits) y;
            lane[i].y = next[0];
            lane[i + 1].y = next[1];
        }

        bool settled = (moved[0] | moved[1]) == 0;
        for (; i < smoothedLaneCount; ++i)
            settled = stepSettles (lane[i], laneTarget[i], coefficient) && settled;
        return settled;
    }

    // One step; true when it left the value as it was.
    static bool stepSettles (Smoother& smoother, double input, double coefficient) noexcept
    {
        const double before = smoother.value();
        return sameBits (before, smoother.slideBy (input, coefficient, coefficient));
    }

    static constexpr std::array<double, smoothedLaneCount> startLaneTargets() noexcept
    {
        std::array<double, smoothedLaneCount> t {};
        t[static_cast<int> (SmoothedLane::filtReso)] = 0.5;
        t[static_cast<int> (SmoothedLane::filtVowelShape)] = 0.5;
        t[static_cast<int> (SmoothedLane::filtCutoff)] = 20000.0;
        return t;
    }
};
