#pragma once

// The four distortion curves of a stutter repeat, one channel at a time.
// Types: 0 "Tanh", 1 "Hard Clip", 2 "WaveFold", 3 "Bitcrush".

struct WaveFoldState
{
    double y = 0.0;   // smoothed fold value
    double z = 0.0;   // slow mean follower
};

struct BitCrushState
{
    double held = 0.0;
    double counter = 0.0;
};

double tanhSaturate (double x, double amount);
double hardClip (double x, double amount);
double waveFold (double x, double amount, double bias, WaveFoldState& state);
double bitCrush (double x, double amount, BitCrushState& state);

// One channel's distortion stage with its fold and crush memories.
struct RepeatDistortion
{
    WaveFoldState fold;
    BitCrushState crush;

    void reset();

    // type is floored; any value other than 1..3 (NaN included) saturates with tanh.
    // Amounts of 0.001 or less leave the signal untouched.
    double process (double x, double type, double amount, double bias);
};
