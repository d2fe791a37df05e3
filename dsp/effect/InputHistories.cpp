/*
 * Records stereo frames into ring histories and reads them back with four-point interpolation.
 * writeRow is the shared writer: InputHistories::write calls it with a separate head for each
 * source, and OutputStage calls it for the wet history. Reader and writer go straight to the
 * interleaved samples when the rows lie inside a stereo buffer, and otherwise use the buffer's
 * checked accessors.
 */
#include "dsp/effect/InputHistories.h"

#include <cmath>

#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelMath.h"

void writeRow (KernelDataBuffer& history, double& head, double left, double right) noexcept
{
    // A negative frame skips the direct write and falls back to writeAt.
    const int32_t frame = bufferFrameIndex (head, history.frames);

    if (frame >= 0 && history.channels == 2 && history.samples != nullptr)
    {
        history.samples[2 * frame] = left;
        history.samples[2 * frame + 1] = right;
        history.touched = 1;
    }
    else
    {
        history.writeAt (head, 0, left);
        history.writeAt (head, 1, right);
    }

    // wrapRange returns a position already inside the ring as it is.
    const double next = head + 1.0;
    const double frames = static_cast<double> (history.frames);
    // For example, with 1000 frames a head of 999 gives next = 1000, which fails the range test
    // and is wrapped by wrapRange.
    head = (0.0 <= next && next < frames) ? next : wrapRange (next, 0.0, frames);
}

void InputHistories::write (KernelDataBuffer& main, KernelDataBuffer& second, double in1, double in2,
                            double in3, double in4, double secondSourceEnable) noexcept
{
    writeRow (main, writeHead, in1, in2);

    if (secondSourceEnable > 0.0)
        writeRow (second, secondWriteHead, in3, in4);
}

void readHistoryCubic (const KernelDataBuffer& history, double q, double& left, double& right) noexcept
{
    const double i = std::floor (q);
    const double f = q - i;

    // All four rows inside a stereo buffer: the same reads without a check for each.
    if (i >= 1.0 && i + 2.0 < static_cast<double> (history.frames) && history.channels == 2 && history.samples != nullptr)
    {
        // Rows i-1 to i+2 are interleaved pairs, so left reads offsets 0, 2, 4, 6 and right reads
        // 1, 3, 5, 7. For example, q = 10.25 starts at row 9 with f = 0.25.
        const double* rows = history.samples + 2 * (static_cast<int64_t> (i) - 1);
        left = cubicInterpolate (f, rows[0], rows[2], rows[4], rows[6]);
        right = cubicInterpolate (f, rows[1], rows[3], rows[5], rows[7]);
        return;
    }

    const auto channel = [&] (int32_t c)
    {
        return cubicInterpolate (f, history.readAt (i - 1.0, c), history.readAt (i, c),
                                 history.readAt (i + 1.0, c), history.readAt (i + 2.0, c));
    };

    left = channel (0);
    right = channel (1);
}
