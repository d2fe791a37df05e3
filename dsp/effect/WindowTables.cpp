/*
 * Writes the shape-order and window-shape tables and reads shapes linearly between rows.
 * WindowCursor writes one display row per sample, blending the shapes at two neighbouring sequence
 * positions picked by the smoothed shaper. Both tables must be filled before step runs, since step
 * reads them through sequenceMap and readShape.
 */
#include "dsp/effect/WindowTables.h"

#include <algorithm>
#include <cmath>

#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/effect/WindowShapes.h"

namespace WindowTables
{
    void writeShapeSequence (KernelDataBuffer& sequenceMap) noexcept
    {
        for (int32_t i = 0; i < WindowShapes::sequenceLength; ++i)
            sequenceMap.writeFrame (i, 0, WindowShapes::shapeSequence[i]);
    }

    void writeShapeRow (KernelDataBuffer& shapes, int32_t row) noexcept
    {
        // Row 1023 lands at x of about 1, so each shape spans its whole 0..1 range.
        const double x = row * WindowShapes::rowStep;
        for (int32_t column = 0; column < WindowShapes::shapeCount; ++column)
            shapes.writeFrame (row, column, WindowShapes::value (column, x));
    }

    double readShape (const KernelDataBuffer& shapes, double column, double p) noexcept
    {
        const double c = fixNonFinite (std::floor (column));
        // The column is floored, and any column outside 0..channels-1 reads 0.
        if (! (c >= 0.0 && c < static_cast<double> (shapes.channels)))
            return 0.0;

        const auto channel = static_cast<int32_t> (c);
        const double r = std::floor (p);
        const double a = shapes.readAt (r, channel);
        const double b = shapes.readAt (r + 1.0, channel);
        // The value is linear between rows r and r + 1: p = 2.25 gives a + 0.25 (b - a).
        return a + (b - a) * (p - r);
    }
}

void WindowCursor::step (const KernelDataBuffer& sequenceMap, const KernelDataBuffer& shapes,
                         KernelDataBuffer& display, double shaperSmoothed) noexcept
{
    const double s = shaperSmoothed;

    // The shaper is compared bit for bit, and any change restarts the count at 1.
    if (steadySteps > 0 && sameBits (s, steadyShaper))
        steadySteps = std::min (steadySteps + 1, WindowShapes::rows + 1);
    else
    {
        steadyShaper = s;
        steadySteps = 1;
    }

    // After rows + 1 equal steps, every display row already holds this blend, so only the cursor
    // moves on.
    if (steadySteps > WindowShapes::rows && display.frames == WindowShapes::rows)
    {
        windowCursor = safeFmod (windowCursor + 1.0, static_cast<double> (WindowShapes::rows));
        return;
    }

    const double base = std::floor (s);
    const double shapeA = sequenceMap.readAt (base, 0);
    // A shaper of 2.4 blends the shapes at sequence positions 2 and 3 by 0.4. The upper position
    // is capped at 8.
    const double shapeB = sequenceMap.readAt (std::min (8.0, base + 1.0), 0);
    const double blend = std::clamp (fixNonFinite (s - base), 0.0, 1.0);

    // p is the cursor itself up to rounding.
    const double p = (shapes.frames - 1) * windowCursor * WindowShapes::rowStep;
    const double vA = WindowTables::readShape (shapes, shapeA, p);
    const double vB = WindowTables::readShape (shapes, shapeB, p);

    display.writeAt (windowCursor, 0, vA + (vB - vA) * blend);
    windowCursor = safeFmod (windowCursor + 1.0, static_cast<double> (WindowShapes::rows));
}
