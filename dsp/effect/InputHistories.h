#pragma once

struct KernelDataBuffer;

// The ring histories the engines play from: `tape_buffer` records the main input and
// `tape_buffer2` the second source. The write heads wrap at the buffers' own frame counts.
struct InputHistories
{
    double writeHead = 0.0;
    double secondWriteHead = 0.0;

    void reset() noexcept { *this = InputHistories(); }

    // Records one input frame; the second source is recorded only while it is enabled, so its
    // history and head stand still otherwise.
    void write (KernelDataBuffer& main, KernelDataBuffer& second, double in1, double in2,
                double in3, double in4, double secondSourceEnable) noexcept;
};

// Writes one stereo row at `head` and moves the head on, wrapping at the buffer's frame count.
void writeRow (KernelDataBuffer& history, double& head, double left, double right) noexcept;

// Four-point read of a history at position q (already wrapped into the buffer). Rows beyond
// either end of the buffer read 0 (the seam is not wrapped); a single-channel buffer gives 0 on
// the right.
void readHistoryCubic (const KernelDataBuffer& history, double q, double& left, double& right) noexcept;
