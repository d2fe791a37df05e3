#pragma once
#include <algorithm>
#include <cmath>

#include "dsp/effect/EffectKernelConstants.h"
#include "dsp/runtime/KernelMath.h"

// The nine amplitude-window shapes a repeat can take, and the order in which the
// shaper control walks through them.
namespace WindowShapes
{
    inline constexpr double pi = effectKernelPi;
    inline constexpr double twoPi = effectKernelTwoPi;

    inline constexpr int rows = 1024;
    inline constexpr int shapeCount = 9;
    inline constexpr int sequenceLength = 9;
    // Row i sits at x = i / 1023.
    inline constexpr double rowStep = 0.00097751710654936;

    // Shaper positions 0..8 visit these columns; column 8 is never selected.
    inline constexpr double shapeSequence[sequenceLength] = { 5, 7, 0, 2, 1, 3, 0, 4, 6 };

    // Value of shape `column` at x in [0, 1]; 0 for an unknown column.
    inline double value (int column, double x) noexcept
    {
        switch (column)
        {
            case 0: return 0.5 - 0.5 * std::cos (twoPi * x);                                // Hann
            case 1: return std::min (clamp01 (1000.0 * x), clamp01 (1000.0 * (1.0 - x)));   // near-rectangular
            case 2: return std::sin (pi * x);                                                // sine
            case 3:
            {
                const double t = x < 0.15 ? 6.6666666666667 * x
                               : x > 0.85 ? 6.6666666666667 * (1.0 - x)
                                          : 1.0;
                return clamp01 (t);                                                          // trapezoid
            }
            case 4:
            {
                const double t = x < 0.85 ? 1.1764705882353 * x
                                          : (std::cos ((x - 0.85) * 6.6666666666667 * pi) + 1.0) * 0.5;
                return clamp01 (t);                                                          // slow rise, quick fall
            }
            case 5: return 1.0 - x;                                                          // falling ramp
            case 6: return x;                                                                // rising ramp
            case 7:
            {
                const double t = x < 0.15 ? 0.5 - 0.5 * std::cos (6.6666666666667 * pi * x)
                                          : 1.0 - (x - 0.15) * 1.1764705882353;
                return clamp01 (t);                                                          // quick rise, slow fall
            }
            case 8: return 0.5 - 0.5 * std::cos (pi * x);                                    // half cosine rise
            default: return 0.0;
        }
    }
}
