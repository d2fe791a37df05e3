/*
 * Tests KernelDataBuffer and KernelDelayLine: resize and its 256 MiB cap, bounds-checked access by
 * position, page touching, and how both behave when allocation fails. Failures are injected with
 * setKernelAllocateFunction and the test allocators above the fixture, which count every call and
 * refuse either everything or any request above a limit. The fixture resets the count before each
 * test and restores the default allocator afterwards, so a failing allocator cannot leak into
 * later tests. An allocator must be installed before the resize or reset it is meant to affect.
 */
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelDelayLine.h"
#include "tests/dsp/PageResidency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Allocators that fail on purpose; restored by the fixture.
std::size_t allocationLimit = 0;
int allocationCalls = 0;

void* allocateUpToLimit (std::size_t bytes)
{
    ++allocationCalls;
    // Refuses only requests above the limit, so a small storage record can still be obtained while
    // a large sample block is refused.
    return bytes <= allocationLimit ? std::malloc (bytes) : nullptr;
}

void* allocateNothing (std::size_t)
{
    ++allocationCalls;
    return nullptr;
}

class KernelMemoryTest : public testing::Test
{
protected:
    void SetUp() override { allocationCalls = 0; }
    // Passing nullptr puts back the default allocator, which the delay-line test below relies on
    // in order to recover.
    void TearDown() override { setKernelAllocateFunction (nullptr); }

    static void failAbove (std::size_t bytes)
    {
        allocationLimit = bytes;
        setKernelAllocateFunction (&allocateUpToLimit);
    }
};

double marker (int frame, int channel)
{
    // Unique for each cell while channels stay below ten, and never zero, so a kept value cannot
    // be mistaken for a cleared one; for example, frame 3, channel 1 gives 32.0.
    return frame * 10.0 + channel + 1.0;
}

void fill (KernelDataBuffer& buffer)
{
    for (int f = 0; f < buffer.frames; ++f)
        for (int c = 0; c < buffer.channels; ++c)
            buffer.samples[f * buffer.channels + c] = marker (f, c);
}

//==============================================================================
TEST (KernelDataBuffer, StartsEmpty)
{
    const KernelDataBuffer buffer;
    EXPECT_EQ (buffer.frames, 0);
    EXPECT_EQ (buffer.channels, 1);
    EXPECT_EQ (buffer.samples, nullptr);
    EXPECT_EQ (buffer.externalRef, nullptr);
    EXPECT_EQ (buffer.touched, 0);
    EXPECT_EQ (buffer.storage, nullptr);
}

TEST (KernelDataBuffer, FirstResizeCreatesClearedStorage)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (16, 2));
    ASSERT_NE (buffer.storage, nullptr);
    EXPECT_EQ (buffer.frames, 16);
    EXPECT_EQ (buffer.channels, 2);
    // The buffer's samples point into the storage record, whose position starts at zero.
    EXPECT_EQ (buffer.samples, buffer.storage->samples);
    EXPECT_EQ (buffer.storage->position, 0.0);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (buffer.samples[i], 0.0);
}

struct ResizeCase
{
    int fromFrames, fromChannels, toFrames, toChannels;
    const char* what;
};

TEST (KernelDataBuffer, ResizeKeepsTheOverlapOrClearsASameSizedBlock)
{
    // Each case records a shape before and after resize; the expectation below decides for each
    // cell whether its marker survives.
    const ResizeCase cases[] = {
        { 16, 1, 16, 1, "same shape" },
        { 16, 1, 8, 2, "reshape to the same total size" },
        { 2, 3, 3, 2, "reshape to the same total size with rows" },
        { 16, 1, 32, 1, "grow" },
        { 32, 1, 8, 1, "shrink" },
        { 2, 3, 4, 2, "grow rows, fewer channels" },
        { 4, 2, 3, 5, "more channels" },
        { 5, 4, 2, 1, "shrink both" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KernelDataBuffer buffer;
        ASSERT_TRUE (buffer.resize (c.fromFrames, c.fromChannels));
        fill (buffer);
        const double* oldBlock = buffer.samples;

        ASSERT_TRUE (buffer.resize (c.toFrames, c.toChannels));
        EXPECT_EQ (buffer.frames, c.toFrames);
        EXPECT_EQ (buffer.channels, c.toChannels);

        // When the total size is unchanged, the block is reused and cleared rather than kept, even
        // for the same shape.
        const bool sameSize = c.fromFrames * c.fromChannels == c.toFrames * c.toChannels;
        if (sameSize)
        {
            EXPECT_EQ (buffer.samples, oldBlock);
        }

        for (int f = 0; f < c.toFrames; ++f)
            for (int ch = 0; ch < c.toChannels; ++ch)
            {
                // When the size changes, only the overlapping rectangle survives; for example, 4×2
                // to 3×5 keeps frames 0–2 of channels 0–1 and zeroes channels 2–4.
                const bool kept = ! sameSize && f < c.fromFrames && ch < c.fromChannels;
                EXPECT_EQ (buffer.read (f, ch), kept ? marker (f, ch) : 0.0) << "frame " << f << " channel " << ch;
            }
    }
}

TEST (KernelDataBuffer, CapsRequestsAt256MiBWithAWarningOnStandardOutput)
{
    KernelDataBuffer buffer;
    CaptureStdout();
    // 256 MiB of doubles is 33,554,432 samples, so 40,000,000 mono frames shrink to that count and
    // resize still reports success.
    const bool gotShape = buffer.resize (40000000, 1);
    EXPECT_EQ (GetCapturedStdout(), "warning: constraining [data] to < 256MB\n");

    EXPECT_TRUE (gotShape);
    EXPECT_EQ (buffer.frames, 33554432);
    EXPECT_EQ (buffer.channels, 1);
    EXPECT_EQ (buffer.samples[33554431], 0.0);

    CaptureStdout();
    // 20,000,000 × 2 is 40,000,000 samples, capped to 16,777,216 frames of two channels.
    EXPECT_TRUE (buffer.resize (20000000, 2));
    EXPECT_EQ (GetCapturedStdout(), "warning: constraining [data] to < 256MB\n");
    EXPECT_EQ (buffer.frames, 16777216);
    EXPECT_EQ (buffer.channels, 2);
}

TEST (KernelDataBuffer, RefusesNonPositiveShapesAndKeepsItsContents)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (4, 2));
    fill (buffer);

    // Zero, negative and INT_MIN shapes are refused, leaving shape and contents as they were.
    const int shapes[][2] = { { 0, 1 }, { -5, 1 }, { 16, 0 }, { 16, -1 }, { std::numeric_limits<int>::min(), 2 } };
    for (const auto& shape : shapes)
    {
        EXPECT_FALSE (buffer.resize (shape[0], shape[1])) << shape[0] << " x " << shape[1];
        EXPECT_EQ (buffer.frames, 4);
        EXPECT_EQ (buffer.channels, 2);
        EXPECT_EQ (buffer.read (3, 1), marker (3, 1));
    }

    // A channel count above the cap leaves no whole frame: refused after the warning.
    CaptureStdout();
    // 40,000,000 channels alone exceed the 33,554,432-sample cap, so not even one frame fits.
    EXPECT_FALSE (buffer.resize (1, 40000000));
    EXPECT_EQ (GetCapturedStdout(), "warning: constraining [data] to < 256MB\n");
    EXPECT_EQ (buffer.read (3, 1), marker (3, 1));
}

TEST (KernelDataBuffer, TouchesEveryPageOfItsBlockWhenSized)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (1440000, 2));
    // The block holds 2,880,000 doubles, about 22 MiB.
    EXPECT_TRUE (allPagesResident (buffer.samples, 1440000 * 2));

    ASSERT_TRUE (buffer.resize (1440000, 2));   // same shape: cleared in place
    EXPECT_TRUE (allPagesResident (buffer.samples, 1440000 * 2));
}

struct AccessCase
{
    double position;
    int channel;
    double expected;
};

TEST (KernelDataBuffer, ChecksEveryAccessByPosition)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (8, 2));
    fill (buffer);

    // Positions are truncated to a frame (7.9 gives frame 7), a NaN position reads frame 0, and
    // anything outside the frames or channels reads 0.
    const AccessCase reads[] = {
        { 0.0, 0, marker (0, 0) },
        { 7.9, 1, marker (7, 1) },
        { 3.5, 0, marker (3, 0) },
        { 8.0, 0, 0.0 },
        { -0.1, 0, 0.0 },
        { 2.0, 2, 0.0 },
        { 2.0, -1, 0.0 },
        { std::nan (""), 1, marker (0, 1) },
        { 1e18, 0, 0.0 },
        { -1e18, 0, 0.0 },
    };

    for (const auto& r : reads)
        EXPECT_EQ (buffer.readAt (r.position, r.channel), r.expected) << r.position << ", " << r.channel;

    // Out-of-range writes are dropped and leave touched at 0; the in-range write below truncates
    // 5.75 to frame 5 and sets touched to 1.
    buffer.writeAt (1e18, 0, 99.0);
    buffer.writeAt (8.0, 0, 99.0);
    buffer.writeAt (2.0, 2, 99.0);
    EXPECT_EQ (buffer.touched, 0);

    buffer.writeAt (5.75, 1, -4.0);
    EXPECT_EQ (buffer.touched, 1);
    EXPECT_EQ (buffer.read (5, 1), -4.0);

    KernelDataBuffer mono;
    ASSERT_TRUE (mono.resize (4, 1));
    mono.writeFrame (1, 1, 5.0);   // a second channel only exists from two channels on
    EXPECT_EQ (mono.touched, 0);
    EXPECT_EQ (mono.readFrame (1, 1), 0.0);
    // In a mono buffer, index 1 × 1 + 1 is frame 2's slot, so it staying zero shows the refused
    // write did not spill into the next frame.
    EXPECT_EQ (mono.read (2, 0), 0.0);

    const KernelDataBuffer empty;
    EXPECT_EQ (empty.readAt (0.0, 0), 0.0);
}

TEST (KernelDataBuffer, BindReferenceReportsAndChangesNothing)
{
    KernelDataBuffer buffer;
    CaptureStderr();
    // With no storage yet, bindReference returns false and prints nothing.
    EXPECT_FALSE (buffer.bindReference());
    EXPECT_EQ (GetCapturedStderr(), "");

    ASSERT_TRUE (buffer.resize (16, 1));
    fill (buffer);
    const double* block = buffer.samples;

    CaptureStderr();
    // With storage, it returns true and prints the message, but samples, frames and externalRef
    // are left unchanged.
    EXPECT_TRUE (buffer.bindReference());
    EXPECT_EQ (GetCapturedStderr(), "not supported for export targets\n\n");
    EXPECT_EQ (buffer.samples, block);
    EXPECT_EQ (buffer.frames, 16);
    EXPECT_EQ (buffer.externalRef, nullptr);
    EXPECT_EQ (buffer.read (15, 0), marker (15, 0));
}

TEST (KernelDataBuffer, ReleaseEmptiesTheBuffer)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (16, 2));
    // Release returns the buffer to its default state, with channels back to 1.
    buffer.release();
    EXPECT_EQ (buffer.storage, nullptr);
    EXPECT_EQ (buffer.samples, nullptr);
    EXPECT_EQ (buffer.frames, 0);
    EXPECT_EQ (buffer.channels, 1);
}

//==============================================================================
TEST_F (KernelMemoryTest, AFailedRequestRetriesAt512By1)
{
    KernelDataBuffer buffer;
    // The limit is 512 doubles (4096 bytes): 1000×2 needs 16,000 bytes and fails, the 512×1
    // fallback fits, and resize still returns false with the fallback shape.
    failAbove (512 * sizeof (double));

    CaptureStderr();
    EXPECT_FALSE (buffer.resize (1000, 2));
    EXPECT_EQ (GetCapturedStderr(), "allocating [data]: out of memory\n");
    EXPECT_EQ (buffer.frames, 512);
    EXPECT_EQ (buffer.channels, 1);
    ASSERT_NE (buffer.samples, nullptr);
    EXPECT_EQ (buffer.samples[511], 0.0);
}

TEST_F (KernelMemoryTest, ASmallFailedRequestRetriesAt4By1)
{
    KernelDataBuffer buffer;
    // The limit is the larger of four doubles and the record size, so the record itself can be
    // obtained while both 300×1 and the 512×1 fallback are refused, leaving 4×1.
    failAbove (4 * sizeof (double) < sizeof (KernelDataStorage) ? sizeof (KernelDataStorage) : 4 * sizeof (double));

    CaptureStderr();
    EXPECT_FALSE (buffer.resize (300, 1));
    EXPECT_EQ (GetCapturedStderr(), "allocating [data]: out of memory\n");
    EXPECT_EQ (buffer.frames, 4);
    EXPECT_EQ (buffer.channels, 1);
}

TEST_F (KernelMemoryTest, FallsBackTwiceThenGivesUpInsteadOfRetryingForEver)
{
    // Using storage directly needs no record allocation, so every counted call is a sample-block
    // attempt.
    KernelDataStorage storage;
    setKernelAllocateFunction (&allocateNothing);

    CaptureStderr();
    EXPECT_FALSE (storage.resize (1000, 2));
    EXPECT_EQ (GetCapturedStderr(), "allocating [data]: out of memory\n"
                                    "allocating [data]: out of memory\n"
                                    "allocating [data]: out of memory\n");
    EXPECT_EQ (allocationCalls, 3);   // 1000 x 2, 512 x 1, 4 x 1
    EXPECT_EQ (storage.samples, nullptr);
    EXPECT_EQ (storage.frames, 0);
}

// The record already exists here, so a failed resize keeps the old block and its contents.
TEST_F (KernelMemoryTest, KeepsTheOldBlockWhenNothingCanBeObtained)
{
    KernelDataBuffer buffer;
    ASSERT_TRUE (buffer.resize (16, 1));
    fill (buffer);

    setKernelAllocateFunction (&allocateNothing);
    CaptureStderr();
    EXPECT_FALSE (buffer.resize (1000, 2));
    // Ends the capture; its text is not checked here.
    GetCapturedStderr();

    EXPECT_EQ (buffer.frames, 16);
    EXPECT_EQ (buffer.channels, 1);
    EXPECT_EQ (buffer.read (15, 0), marker (15, 0));
}

TEST_F (KernelMemoryTest, ABufferWithoutARecordReportsAndStaysEmpty)
{
    KernelDataBuffer buffer;
    setKernelAllocateFunction (&allocateNothing);

    CaptureStderr();
    // With no record yet, the record allocation itself fails: one message, and no block is
    // attempted.
    EXPECT_FALSE (buffer.resize (16, 1));
    EXPECT_EQ (GetCapturedStderr(), "failed to acquire data\n");
    EXPECT_EQ (buffer.storage, nullptr);
    EXPECT_EQ (buffer.frames, 0);
    EXPECT_EQ (buffer.channels, 1);
    EXPECT_EQ (buffer.samples, nullptr);
}

//==============================================================================
TEST (KernelDelayLine, StartsWithEveryFieldZero)
{
    // With no memory, readCubic returns silence.
    const KernelDelayLine line;
    EXPECT_EQ (line.memory, nullptr);
    EXPECT_EQ (line.size, 0);
    EXPECT_EQ (line.mask, 0);
    EXPECT_EQ (line.maxDelay, 0);
    EXPECT_EQ (line.head, 0);
    EXPECT_EQ (line.lastWritten, 0);
    EXPECT_EQ (line.storage, nullptr);
    EXPECT_EQ (line.readCubic (10.0), 0.0);
}

TEST (KernelDelayLine, FirstResetObtainsAClearedRing)
{
    KernelDelayLine line;
    ASSERT_TRUE (line.reset());
    // The ring is a power of two, so mask is size - 1 for wrapping; 65,536 doubles make 512 KiB,
    // all resident and zeroed.
    EXPECT_EQ (line.size, 65536);
    EXPECT_EQ (line.mask, 65535);
    EXPECT_EQ (line.maxDelay, 48000);
    EXPECT_EQ (line.head, 0);
    EXPECT_EQ (line.lastWritten, 0);
    ASSERT_NE (line.memory, nullptr);
    EXPECT_EQ (line.memory, line.storage->samples);
    EXPECT_TRUE (allPagesResident (line.memory, 65536));

    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ (line.memory[i], 0.0);
}

TEST (KernelDelayLine, LaterResetsClearTheRingInPlace)
{
    KernelDelayLine line;
    ASSERT_TRUE (line.reset());
    const double* ring = line.memory;

    for (int i = 0; i < 1000; ++i)
    {
        line.write (1.0 + i);
        line.advance();
    }

    ASSERT_TRUE (line.reset());
    // A later reset reuses the same ring, zeroes the written slots and rewinds head and
    // lastWritten.
    EXPECT_EQ (line.memory, ring);
    EXPECT_EQ (line.head, 0);
    EXPECT_EQ (line.lastWritten, 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (line.memory[i], 0.0);
}

TEST (KernelDelayLine, WrapsItsHeadAtTheRingSize)
{
    KernelDelayLine line;
    ASSERT_TRUE (line.reset());

    for (int i = 0; i < 65535; ++i)
        line.advance();
    EXPECT_EQ (line.head, 65535);

    line.write (3.0);
    line.advance();
    // The head wraps to 0 through the mask, and lastWritten keeps slot 65535.
    EXPECT_EQ (line.head, 0);
    EXPECT_EQ (line.lastWritten, 65535);
    // Delay d reads slot head - d + 1: (0 - 2 + 1) & 65535 = 65535, which holds 3.0.
    EXPECT_EQ (line.readCubic (1.0), 3.0);   // not written at head 0 yet: the minimum is 2
}

TEST (KernelDelayLine, LimitsTheDelayToItsMinimumAndMaximum)
{
    KernelDelayLine line;
    ASSERT_TRUE (line.reset());

    for (int i = 0; i < 50000; ++i)
    {
        line.write (i);
        line.advance();
    }

    // Head 50000, last written 49999: nothing written this sample yet, so the minimum is 2.
    EXPECT_EQ (line.readCubic (2.0), 49999.0);
    // A NaN, a -infinity or a delay below 2 clamps to the minimum while the head slot is
    // unwritten.
    EXPECT_EQ (line.readCubic (0.5), line.readCubic (2.0));
    EXPECT_EQ (line.readCubic (1.0), line.readCubic (2.0));
    EXPECT_EQ (line.readCubic (std::nan ("")), line.readCubic (2.0));
    EXPECT_EQ (line.readCubic (-std::numeric_limits<double>::infinity()), line.readCubic (2.0));

    // 48000 is the maximum, so larger delays and +infinity clamp to it; slot 50000 - 48000 + 1 =
    // 2001 holds 2001.
    EXPECT_EQ (line.readCubic (48000.0), 50000.0 - 48000.0 + 1.0);   // d = 1 would be the head itself
    EXPECT_EQ (line.readCubic (60000.0), line.readCubic (48000.0));
    EXPECT_EQ (line.readCubic (std::numeric_limits<double>::infinity()), line.readCubic (48000.0));
    // Between the taps two and three back; the fourth tap is the (not yet written) head slot.
    EXPECT_EQ (line.readCubic (2.5), cubicInterpolate (0.5, 49997.0, 49998.0, 49999.0, 0.0));

    // Once this sample's slot is written the minimum drops to 1.
    line.write (-7.0);
    // After writing, lastWritten equals head, so the minimum becomes 1 and delay 0.5 also reads
    // the head slot.
    EXPECT_EQ (line.readCubic (1.0), -7.0);
    EXPECT_EQ (line.readCubic (0.5), -7.0);
    EXPECT_EQ (line.readCubic (2.0), 49999.0);
}

TEST_F (KernelMemoryTest, ADelayLineThatGetsASmallerBlockHasNoMemory)
{
    KernelDelayLine line;
    // The full ring needs 524,288 bytes and is refused; the 512×1 fallback of exactly 4096 bytes
    // fits, but it is smaller than the ring, so reset reports a size error and leaves memory null.
    failAbove (4096);

    CaptureStderr();
    EXPECT_FALSE (line.reset());
    EXPECT_EQ (GetCapturedStderr(), "allocating [data]: out of memory\ndelay memory size error\n");
    EXPECT_EQ (line.memory, nullptr);

    // Without memory it reads silence and ignores writes.
    line.write (1.0);
    line.advance();
    EXPECT_EQ (line.readCubic (1.0), 0.0);

    // Once memory is there again, the next reset obtains the ring.
    setKernelAllocateFunction (nullptr);
    // With the default allocator back, the storage grows to the full 65,536 frames.
    EXPECT_TRUE (line.reset());
    EXPECT_NE (line.memory, nullptr);
    EXPECT_EQ (line.storage->frames, 65536);
}

TEST_F (KernelMemoryTest, ADelayLineWithoutARecordReports)
{
    KernelDelayLine line;
    setKernelAllocateFunction (&allocateNothing);

    CaptureStderr();
    // The record allocation itself fails, so neither storage nor memory is set.
    EXPECT_FALSE (line.reset());
    EXPECT_EQ (GetCapturedStderr(), "failed to acquire data\n");
    EXPECT_EQ (line.storage, nullptr);
    EXPECT_EQ (line.memory, nullptr);
}
} // namespace
