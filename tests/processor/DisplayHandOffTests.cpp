// The display hand-off between a block and the window: the stutter history is published only
// while the window is open, decided under windowDisplayLock. A block only ever tries the lock:
// one that finds it held completes all the same and leaves its frames and the window shape to
// the next block that gets the lock, so the window loses nothing. The lock is held by a second
// std::thread (whileAnotherThreadHolds), so this program also runs under ThreadSanitizer.
#include "tests/processor/BlockTestSupport.h"
#include "editor/window/WaveformHistoryCopy.h"
#include <iterator>

using namespace blocktest;

namespace
{
const double* publishedHistory (VexaAudioProcessor& p)
{
    const juce::ScopedLock lock (p.windowDisplayLock);
    return p.stutterBuffer;
}

std::vector<float> windowsHistory (VexaAudioProcessor& p)
{
    std::vector<float> display (VexaAudioProcessor::stutterHistoryFrames(), -99.0f);
    EXPECT_TRUE (copyWaveformHistory (p, display));
    return display;
}

std::vector<float> windowsShape (VexaAudioProcessor& p)
{
    std::vector<float> shape;
    p.copyWindowDisplayBuffer (shape);
    return shape;
}
} // namespace

// A prepared processor whose wet signal fills the history, and the blocks it has played.
class DisplayHandOff : public testing::Test
{
protected:
    DisplayHandOff()
    {
        prepare (p, 48000, 512);
        setParameter (p, "dry_wet", 1.0f);
    }

    void playBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            fillSignal (buffer, played, 48000);
            p.processBlock (buffer, midi);
            played += buffer.getNumSamples();
        }
    }

    VexaAudioProcessor p;
    int64_t played = 0;
};

TEST_F (DisplayHandOff, ABlockThatFindsTheLockHeldLeavesItsFramesAndShapeToTheNextBlock)
{
    p.setVisualiserActive (true);
    playBlocks (4);
    ASSERT_EQ (windowsHistory (p), kernelHistoryLeft (p));

    // The shape moves while the lock is held, so a stale copy is told from a fresh one.
    setParameter (p, "window_meta_shaper", 6.0f);
    const auto historyBefore = kernelHistoryLeft (p);
    const auto shapeBefore = windowsShape (p);
    const auto deferredBefore = p.getDeferredDisplayHandOffs();

    whileAnotherThreadHolds (p.windowDisplayLock, [&] { playBlocks (3); });

    EXPECT_EQ (p.getDeferredDisplayHandOffs() - deferredBefore, 3);
    ASSERT_NE (kernelHistoryLeft (p), historyBefore);
    ASSERT_NE (kernelWindowShape (p), shapeBefore);
    EXPECT_EQ (windowsHistory (p), historyBefore);   // nothing handed over while held
    EXPECT_EQ (windowsShape (p), shapeBefore);

    // The next block hands over its own frames and the three blocks' before them.
    playBlocks (1);
    EXPECT_EQ (windowsHistory (p), kernelHistoryLeft (p));
    EXPECT_EQ (windowsShape (p), kernelWindowShape (p));
    EXPECT_EQ (p.getDeferredDisplayHandOffs() - deferredBefore, 3);
}

TEST_F (DisplayHandOff, FramesPlayedWhileTheWindowWasClosedReachItWhenItOpensAgain)
{
    p.setVisualiserActive (true);
    playBlocks (2);
    const auto shapeBefore = windowsShape (p);

    // A hand-off left for later, then the window closes: nothing stays published, and blocks
    // with the window closed publish nothing.
    whileAnotherThreadHolds (p.windowDisplayLock, [&] { playBlocks (1); });
    p.setVisualiserActive (false);
    EXPECT_EQ (publishedHistory (p), nullptr);
    setParameter (p, "window_meta_shaper", 6.0f);
    playBlocks (5);
    EXPECT_EQ (publishedHistory (p), nullptr);
    EXPECT_EQ (windowsShape (p), shapeBefore);

    // Reopened, the next block publishes, with every frame played meanwhile.
    p.setVisualiserActive (true);
    playBlocks (1);
    EXPECT_NE (publishedHistory (p), nullptr);
    EXPECT_EQ (windowsHistory (p), kernelHistoryLeft (p));
    EXPECT_EQ (windowsShape (p), kernelWindowShape (p));
}

TEST_F (DisplayHandOff, AWindowOpenedAfterALongTimeClosedCatchesUpOverAFewBlocks)
{
    playBlocks (300);   // 153600 frames: most of the history

    p.setVisualiserActive (true);
    const auto catchUpBlocks = (int) (played / StutterDisplayRing::catchUpFramesPerBlock);   // the last block brings its own
    playBlocks (catchUpBlocks);
    EXPECT_NE (windowsHistory (p), kernelHistoryLeft (p));
    playBlocks (1);
    EXPECT_EQ (windowsHistory (p), kernelHistoryLeft (p));
}

TEST_F (DisplayHandOff, WithTheWindowClosedABlockNeverTriesTheLock)
{

    whileAnotherThreadHolds (p.windowDisplayLock, [&] { playBlocks (3); });

    EXPECT_EQ (p.getDeferredDisplayHandOffs(), 0);
    EXPECT_EQ (publishedHistory (p), nullptr);
}

// The copy follows the kernel's history frame for frame whatever the block sizes, also once the
// ring has wrapped and across a prepare that starts a new kernel.
TEST_F (DisplayHandOff, TheWindowsCopyFollowsTheKernelsHistoryAcrossBlockSizesWrapsAndPrepares)
{
    prepare (p, 48000, 2048);
    p.setVisualiserActive (true);

    const int sizes[] { 512, 1, 2048, 77, 1000, 333 };
    juce::MidiBuffer midi;
    for (int b = 0; played < 2 * VexaAudioProcessor::stutterHistoryFrames() + 5000; ++b)
    {
        juce::AudioBuffer<float> buffer (2, sizes[(size_t) b % std::size (sizes)]);
        fillSignal (buffer, played, 48000);
        p.processBlock (buffer, midi);
        played += buffer.getNumSamples();
        if (b % 97 == 0)
        {
            SCOPED_TRACE (played);
            ASSERT_EQ (windowsHistory (p), kernelHistoryLeft (p));
        }
    }
    EXPECT_EQ (windowsHistory (p), kernelHistoryLeft (p));

    prepare (p, 44100, 512);
    played = 0;
    playBlocks (3);
    EXPECT_EQ (windowsHistory (p), kernelHistoryLeft (p));
}
