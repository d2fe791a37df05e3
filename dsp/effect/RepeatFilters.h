#pragma once

// The per-channel filter models of a stutter repeat: a state-variable filter (types 1 to 3,
// "LP", "HP", "BP") and a two-stage resonator shared by the "Formant" (4) and "Analog" (5)
// types. The comb ("Comb", 6) lives in CombFilter.h. Coefficients are pure functions so that
// they can be checked on their own.

struct SvfState
{
    double s1 = 0.0;
    double s2 = 0.0;
};

struct SvfOutputs
{
    double low = 0.0;
    double high = 0.0;
    double band = 0.0;
    double notch = 0.0;
};

struct SvfCoefficients
{
    double g = 0.0;   // tan (pi f / sampleRate)
    double k = 2.0;   // damping
};

// The cutoff is held to [0, 0.49 sampleRate]: at and beyond Nyquist tan() turns negative and
// the recursion explodes.
SvfCoefficients svfCoefficients (double cutoffHz, double resonance, double sampleRate);

// One step. The states become band and low themselves (no doubling), which keeps the
// resonance peak a little below the cutoff. A non-finite input or state clears the state.
SvfOutputs stateVariableFilter (double x, double cutoffHz, double resonance, double sampleRate, SvfState& state);
SvfOutputs stateVariableFilter (double x, const SvfCoefficients& c, SvfState& state);

// Cutoff in Hz mapped logarithmically from 20 Hz .. 20 kHz onto [0, 1].
double normalisedCutoff (double cutoffHz);

struct TwoStageFilterState
{
    double band1 = 0.0;
    double low1 = 0.0;
    double band2 = 0.0;
    double low2 = 0.0;
};

struct TwoStageCoefficients
{
    double f1 = 0.0;    // stage 1 centre, Hz
    double f2 = 0.0;    // stage 2 centre, Hz
    double k = 0.5;     // shared damping
    double mix = 0.0;   // low-pass to band-pass blend of each stage
};

TwoStageCoefficients formantCoefficients (double cn, double resonance, double vowel, double sampleRate);
TwoStageCoefficients analogCoefficients (double cn, double vowel, double resonance, double sampleRate);

// The coefficients with the tangents of both stage frequencies, worked out once for both
// channels of a sample.
struct TwoStageTuning
{
    TwoStageCoefficients c;
    double g1 = 0.0, g2 = 0.0;
};

TwoStageTuning twoStageTuning (const TwoStageCoefficients& c, double sampleRate);

// Two resonant stages in series on tanh (1.5 x); returns twice the second stage's output.
double twoStageFilter (double x, const TwoStageCoefficients& c, double sampleRate, TwoStageFilterState& state);
double twoStageFilter (double x, const TwoStageTuning& tuning, TwoStageFilterState& state);

double formantFilter (double x, double cn, double resonance, double vowel, double sampleRate, TwoStageFilterState& state);
double analogFilter (double x, double cn, double vowel, double resonance, double sampleRate, TwoStageFilterState& state);
