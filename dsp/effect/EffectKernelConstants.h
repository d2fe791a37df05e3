#pragma once

// The effect kernel's rounded circle constants: every phase, window and filter formula uses
// these exact decimals, so the sound stays the same wherever the formulas live.
inline constexpr double effectKernelPi = 3.1415926535898;
inline constexpr double effectKernelTwoPi = 6.2831853071796;
