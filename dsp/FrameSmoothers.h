#pragma once
#include <array>

#include "KernelMath.h"

#include "Smoother.h"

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
        std::array<bool, smoothedLaneCount> laneSettled {};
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

        for (int i = 0; i < smoothedLaneCount; ++i)
        {
            if (pass.laneSettled[i] && sameBits (pass.settledTarget[i], laneTarget[i]))
                continue;

            pass.laneSettled[i] = stepSettles (lane[i], laneTarget[i], pass.laneCoefficient);
            pass.settledTarget[i] = laneTarget[i];
        }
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
