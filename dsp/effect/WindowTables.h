#pragma once
#include <cstdint>

struct KernelDataBuffer;

// The window tables of a kernel state: the shape order (`shape_sequence_map`, 9 x 1) and the
// nine shapes (`window_shapes_buffer`, 1024 x 9), written once after every reset.
namespace WindowTables
{
    void writeShapeSequence (KernelDataBuffer& sequenceMap) noexcept;

    // Writes the nine shape values of one row (0..1023).
    void writeShapeRow (KernelDataBuffer& shapes, int32_t row) noexcept;

    // Value of `column` at fractional row p, linear between rows; rows and columns outside the
    // table read 0.
    double readShape (const KernelDataBuffer& shapes, double column, double p) noexcept;
}

// Refreshes one row of `window_display_buffer` per sample with the blend of two neighbouring
// shapes picked by the smoothed shaper; the whole window is rewritten every 1024 samples.
struct WindowCursor
{
    double windowCursor = 0.0;

    // Steps in a row (up to rows + 1) taken with the same shaper value. Once every row was
    // written with it, a row would only get the value it already holds: the write is skipped.
    int32_t steadySteps = 0;
    double steadyShaper = 0.0;

    void reset() noexcept { *this = WindowCursor(); }

    void step (const KernelDataBuffer& sequenceMap, const KernelDataBuffer& shapes,
               KernelDataBuffer& display, double shaperSmoothed) noexcept;
};
