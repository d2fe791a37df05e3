#pragma once

struct TempoDivisionValues;

// Tape stop/start: ramps the continuous signal's playback speed down to a stop or up to full
// speed, fades its level out near the stop, and optionally wobbles the level while ramping.
struct TapeEngine
{
    struct Settings
    {
        double enable = 0.0;
        double mode = 1.0;          // above 0.5: start (ramp up), else stop (ramp down)
        double rampUpMs = 500.0;
        double rampDownMs = 500.0;
        double syncMode = 0.0;
        double lfoOn = 0.0;
        double lfoRateHz = 8.0;
        double lfoRateMode = 0.0;   // 1: rate rises with speed, -1: rate falls with speed
    };

    double tapeSpeed = 1.0;
    double tapeGain = 1.0;
    double tapeLfoPhase = 0.0;
    double tapeLfoLevel = 1.0;

    void reset() noexcept { *this = TapeEngine(); }

    void step (const Settings& settings, const TempoDivisionValues& divisions, double ms, double sampleRate) noexcept;
};
