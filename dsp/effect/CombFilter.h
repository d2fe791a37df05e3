#pragma once

struct KernelDelayLine;

// The "Comb" repeat filter: a feedback comb one cutoff period long whose delay drifts by up
// to 4 ms x vowel at 0.9 Hz, with tanh saturation in the loop blended in by the resonance.
struct CombSettings
{
    double baseDelay = 0.0;    // samples: one period of the cutoff
    double feedback = 0.0;     // 1.02 r, held to [0, 0.998]
    double saturation = 0.0;   // r^1.5
};

CombSettings combSettings (double cutoffHz, double resonance, double sampleRate);

// Delay in samples asked of the line this sample (before the line's own limits), from the
// phase after its advance.
double combDelay (double baseDelay, double vowel, double phase, double sampleRate);

// One sample: advances the phase, reads the line, writes x + out and returns out. A
// non-finite input never enters the line (it is taken as silence), and a value that would
// poison it clears the line, so the comb cannot ring with a bad sample for ever.
double combFilter (double x, KernelDelayLine& line, double baseDelay, double feedback, double vowel,
                   double saturation, double& phase, double sampleRate);

// How far the comb output replaces the dry repeat: it fades in over the first 5 ms of
// repeat position of every repeat.
double combFadeIn (double repeatPos, double ms);
