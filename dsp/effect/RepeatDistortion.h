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

// The terms of a distortion that depend on its type and amount only, worked out once for both
// channels of a sample.
struct DistortionDrive
{
    double type = 0.0;           // floored
    double amount = 0.0;
    double squared = 0.0;        // amount to the power 2
    double crushLevels = 0.0;    // 2 to the power (16 - 14 amount), for "Bitcrush" only
};

DistortionDrive distortionDrive (double type, double amount);

double tanhSaturate (double x, double amount);
double hardClip (double x, double amount);
double waveFold (double x, double amount, double bias, WaveFoldState& state);
double bitCrush (double x, double amount, BitCrushState& state);

double tanhSaturate (double x, const DistortionDrive& drive);
double hardClip (double x, const DistortionDrive& drive);
double waveFold (double x, const DistortionDrive& drive, double bias, WaveFoldState& state);
double bitCrush (double x, const DistortionDrive& drive, BitCrushState& state);

// One channel's distortion stage with its fold and crush memories.
struct RepeatDistortion
{
    WaveFoldState fold;
    BitCrushState crush;

    void reset();

    // type is floored; any value other than 1..3 (NaN included) saturates with tanh.
    // Amounts of 0.001 or less leave the signal untouched.
    double process (double x, double type, double amount, double bias);
    double process (double x, const DistortionDrive& drive, double bias);
};
