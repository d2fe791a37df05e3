// The display hand-off between a block and the window: the stutter history is published only
// while the window is open, decided under windowDisplayLock, and a block that finds the lock
// held waits for it, says so (so a reader copying in slices lets it in) and counts the wait.
#include "tests/processor/BlockTestSupport.h"
#include <chrono>
#include <thread>

using namespace blocktest;

namespace
{
bool waitUntil (const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

const double* publishedHistory (VexaAudioProcessor& p)
{
    const juce::ScopedLock lock (p.windowDisplayLock);
    return p.stutterBuffer;
}

// Runs one block on another thread while this thread holds windowDisplayLock; `whileBlockWaits`
// runs once the block is waiting for the lock (it has already decided to take it).
void runBlockAgainstHeldLock (VexaAudioProcessor& p, const std::function<void()>& whileBlockWaits)
{
    std::atomic<bool> blockDone { false };
    std::thread audio;
    {
        const juce::ScopedLock hold (p.windowDisplayLock);
        audio = std::thread ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            fillSignal (buffer, 0, 48000);
            p.processBlock (buffer, midi);
            blockDone = true;
        });

        EXPECT_TRUE (waitUntil ([&] { return p.isAudioThreadWaitingForDisplayLock(); }));
        whileBlockWaits();
        EXPECT_FALSE (blockDone.load());
    }
    audio.join();
    EXPECT_FALSE (p.isAudioThreadWaitingForDisplayLock());
}
} // namespace

TEST (DisplayHandOff, AWindowClosedWhileABlockWaitsToRunTheKernelLeavesNothingPublished)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    p.setVisualiserActive (true);
    std::vector<float> windowBefore, windowAfter;
    p.copyWindowDisplayBuffer (windowBefore);

    // The block has seen the window open; it closes before the block may publish.
    runBlockAgainstHeldLock (p, [&] { p.setVisualiserActive (false); });

    EXPECT_EQ (publishedHistory (p), nullptr);
    p.copyWindowDisplayBuffer (windowAfter);
    EXPECT_EQ (windowAfter, windowBefore);

    // Reopened, the next block publishes again.
    p.setVisualiserActive (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_NE (publishedHistory (p), nullptr);
}

TEST (DisplayHandOff, AWindowStillOpenWhenTheBlockGetsTheLockIsPublishedTo)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    p.setVisualiserActive (true);

    runBlockAgainstHeldLock (p, [] {});

    EXPECT_NE (publishedHistory (p), nullptr);
}

TEST (DisplayHandOff, ABlockCountsHowLongItWaitedForTheLock)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    p.setVisualiserActive (true);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLastDisplayLockWaitNanoseconds(), 0);   // the lock was free

    // Held for at least 2 ms while the block waits (the block thread has ended before this
    // thread reads the count).
    runBlockAgainstHeldLock (p, [] { std::this_thread::sleep_for (std::chrono::milliseconds (2)); });
    EXPECT_GE (p.getLastDisplayLockWaitNanoseconds(), 2'000'000);

    // With the window closed a block never touches the lock.
    p.setVisualiserActive (false);
    std::atomic<bool> blockDone { false };
    std::thread audio;
    {
        const juce::ScopedLock hold (p.windowDisplayLock);
        audio = std::thread ([&] { p.processBlock (buffer, midi); blockDone = true; });
        EXPECT_TRUE (waitUntil ([&] { return blockDone.load(); }));
    }
    audio.join();
    EXPECT_EQ (p.getLastDisplayLockWaitNanoseconds(), 0);
}
