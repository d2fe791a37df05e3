// The window's copy of the kernel's stutter history on its own, against a stand-in history
// written the way the kernel writes it: one frame per sample at a head that wraps.
#include <gtest/gtest.h>
#include "processor/StutterDisplayRing.h"
#include <vector>

namespace
{
struct FakeKernelHistory
{
    explicit FakeKernelHistory (int numFrames) : frames (numFrames), samples (2 * (size_t) numFrames, 0.0) {}

    // Writes n frames, each a new value, as the kernel does during one block.
    void write (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ++written;
            samples[2 * (size_t) head] = (double) written;
            samples[2 * (size_t) head + 1] = -(double) written;
            head = (head + 1) % frames;
        }
    }

    int frames;
    std::vector<double> samples;
    int head = 0;
    long written = 0;
};

std::vector<double> ringContents (const StutterDisplayRing& ring)
{
    return std::vector<double> (ring.data(), ring.data() + 2 * (size_t) ring.getNumFrames());
}
} // namespace

TEST (StutterDisplayRing, CopiesEveryFrameWrittenSinceTheLastCopyAtItsOwnPosition)
{
    // Blocks of these sizes, each followed by a copy or not (a held lock).
    struct Block { int frames; bool copied; };
    const std::vector<Block> blocks {
        { 3, true }, { 4, true }, { 5, false }, { 6, false }, { 2, true },    // wraps, and catches up two blocks
        { 9, false }, { 9, false }, { 1, true },                              // more than the whole ring owed
        { 0, true }, { 7, true },
    };

    FakeKernelHistory kernel (10);
    StutterDisplayRing ring;
    ring.allocate (kernel.frames);
    ring.restart();

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SCOPED_TRACE (b);
        kernel.write (blocks[b].frames);
        ring.noteFramesWritten (blocks[b].frames, kernel.frames);
        if (! blocks[b].copied)
            continue;
        ASSERT_TRUE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, blocks[b].frames));
        EXPECT_EQ (ringContents (ring), kernel.samples);
    }
}

TEST (StutterDisplayRing, ABlockCatchesUpABoundedNumberOfOwedFramesOldestFirst)
{
    constexpr int catchUp = StutterDisplayRing::catchUpFramesPerBlock;
    FakeKernelHistory kernel (3 * catchUp);
    StutterDisplayRing ring;
    ring.allocate (kernel.frames);
    ring.restart();

    // Owed: 2.5 catch-ups' worth. Each block of 100 brings its own frames and one catch-up.
    const int owed = 5 * catchUp / 2;
    kernel.write (owed);
    ring.noteFramesWritten (owed, kernel.frames);

    kernel.write (100);
    ring.noteFramesWritten (100, kernel.frames);
    ASSERT_TRUE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 100));
    const auto afterOne = ringContents (ring);
    for (int f = 0; f < kernel.frames; ++f)
    {
        const bool copied = f < catchUp + 100;   // the oldest owed frames
        ASSERT_EQ (afterOne[2 * (size_t) f], copied ? kernel.samples[2 * (size_t) f] : 0.0) << f;
    }

    for (int b = 0; b < 2; ++b)
    {
        kernel.write (100);
        ring.noteFramesWritten (100, kernel.frames);
        ASSERT_TRUE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 100));
    }
    EXPECT_EQ (ringContents (ring), kernel.samples);
}

TEST (StutterDisplayRing, ARingOfAnotherSizeCopiesNothingAndKeepsTheFramesOwed)
{
    FakeKernelHistory kernel (8);
    StutterDisplayRing ring;
    kernel.write (5);
    ring.noteFramesWritten (5, kernel.frames);

    EXPECT_FALSE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 5));   // not allocated yet
    ring.allocate (6);
    EXPECT_FALSE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 5));
    EXPECT_FALSE (ring.copyOwedFrames (nullptr, kernel.frames, 5));

    ring.allocate (8);
    ASSERT_TRUE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 0));
    EXPECT_EQ (ringContents (ring), kernel.samples);
}

TEST (StutterDisplayRing, ARestartSilencesTheCopyAndStartsAtTheFirstFrame)
{
    FakeKernelHistory kernel (6);
    StutterDisplayRing ring;
    ring.allocate (kernel.frames);
    kernel.write (4);
    ring.noteFramesWritten (4, kernel.frames);
    ASSERT_TRUE (ring.copyOwedFrames (kernel.samples.data(), kernel.frames, 4));

    // A new kernel: silent, writing from frame 0 again.
    FakeKernelHistory fresh (6);
    ring.restart();
    EXPECT_EQ (ringContents (ring), fresh.samples);
    fresh.write (2);
    ring.noteFramesWritten (2, fresh.frames);
    ASSERT_TRUE (ring.copyOwedFrames (fresh.samples.data(), fresh.frames, 2));
    EXPECT_EQ (ringContents (ring), fresh.samples);
}
