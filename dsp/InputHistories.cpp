/*
 * Records the incoming stereo pairs into ring-buffer histories and reads them back between frames.
 * write stores in1/in2 in the main history on every call, and stores in3/in4 in the second history
 * only while its source is enabled. Each head moves one frame per write and wraps at its buffer's
 * length.
 */
#include "InputHistories.h"

#include <cmath>

#include "KernelDataBuffer.h"
#include "KernelMath.h"

void writeRow (KernelDataBuffer& history, double& head, double left, double right) noexcept
{
    history.writeAt (head, 0, left);
    history.writeAt (head, 1, right);
    head = wrapRange (head + 1.0, 0.0, static_cast<double> (history.frames));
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
    // For example, q = 10.25 gives i = 10 and f = 0.25, so frames 9 to 12 feed the cubic.
    const double f = q - i;

    const auto channel = [&] (int32_t c)
    {
        return cubicInterpolate (f, history.readAt (i - 1.0, c), history.readAt (i, c),
                                 history.readAt (i + 1.0, c), history.readAt (i + 2.0, c));
    };

    left = channel (0);
    right = channel (1);
}
