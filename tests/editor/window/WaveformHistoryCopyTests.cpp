// The window's copy of the stutter history: which frames land where for any published position
// and history length, slice by slice under the processor's lock, and against a processor whose
// blocks and prepares run on a second thread (the ThreadSanitizer build fails on any race).
#include "tests/processor/BlockTestSupport.h"
#include "editor/window/WaveformHistoryCopy.h"
#include <climits>
#include <thread>

using namespace blocktest;

namespace
{
// A stand-in history: frame f holds f + 1 on the left and -(f + 1) on the right, so a zero
// fill, frame 0 and a right-channel read are all told apart.
struct FakeHistory
{
    explicit FakeHistory (int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            samples.push_back (f + 1.0);
            samples.push_back (-(f + 1.0));
        }
    }

    // Publishes it as a block does, or with another frame count.
    void publish (VexaAudioProcessor& p, int position, std::optional<int> frames = {}) const
    {
        const juce::ScopedLock lock (p.windowDisplayLock);
        p.stutterBuffer = samples.empty() ? nullptr : samples.data();
        p.stutterBufferSize = frames.value_or ((int) samples.size() / 2);
        p.stutterBufferPosition = position;
    }

    std::vector<double> samples;
};

void withdraw (VexaAudioProcessor& p)
{
    const juce::ScopedLock lock (p.windowDisplayLock);
    p.stutterBuffer = nullptr;
    p.stutterBufferSize = 0;
    p.stutterBufferPosition = 0;
}

// What the display should show: entry i the left sample of frame (P - n + i) wrapped into the
// ring, or 0 where the ring is shorter than the display and holds nothing that old.
std::vector<float> expectedDisplay (int frames, int position, std::size_t n)
{
    std::vector<float> expected (n, 0.0f);
    const int64_t recorded = std::min<int64_t> ((int64_t) n, frames);
    const int64_t p = ((int64_t) position % frames + frames) % frames;
    for (int64_t i = (int64_t) n - recorded; i < (int64_t) n; ++i)
        expected[(size_t) i] = (float) ((((p - (int64_t) n + i) % frames) + frames) % frames + 1);
    return expected;
}

void playBlocks (VexaAudioProcessor& p, int count, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < count; ++b)
    {
        fillSignal (buffer, (int64_t) b * blockSize, 48000);
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST (WaveformHistoryCopy, ShowsTheFramesThatEndJustBeforeThePositionOldestFirst)
{
    struct Case
    {
        const char* what;
        int frames, position;
        std::vector<float> expected;   // frame number + 1 per entry, 0 for a zero fill
    };
    const Case cases[] {
        { "position 0: the ring in stored order",                  6, 0,        { 1, 2, 3, 4, 5, 6 } },
        { "position 2: starts at frame 2, ends with frame 1",      6, 2,        { 3, 4, 5, 6, 1, 2 } },
        { "position -1 counts back from the end",                  6, -1,       { 6, 1, 2, 3, 4, 5 } },
        { "position -13 wraps more than twice",                    6, -13,      { 6, 1, 2, 3, 4, 5 } },
        { "position past the end wraps",                           6, 8,        { 3, 4, 5, 6, 1, 2 } },
        { "largest int position",                                  6, INT_MAX,  { 2, 3, 4, 5, 6, 1 } },   // INT_MAX mod 6 = 1
        { "smallest int position",                                 6, INT_MIN,  { 5, 6, 1, 2, 3, 4 } },   // INT_MIN mod 6 = -2 -> 4
        { "history shorter than the display: zeros before it",     4, 1,        { 0, 0, 2, 3, 4, 1 } },
        { "one-frame history",                                     1, -7,       { 0, 0, 0, 0, 0, 1 } },
        { "history longer than the display: the newest frames",   10, 3,        { 8, 9, 10, 1, 2, 3 } },
        { "longer history, negative position",                    10, -2,       { 3, 4, 5, 6, 7, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VexaAudioProcessor p;
        const FakeHistory history (c.frames);
        history.publish (p, c.position);

        std::vector<float> display (6, -99.0f);
        EXPECT_TRUE (copyWaveformHistory (p, display));
        EXPECT_EQ (display, c.expected);
    }
}

TEST (WaveformHistoryCopy, ADisplayOfManySlicesMatchesTheRuleAcrossEverySliceBoundary)
{
    struct Case { int frames, position; std::size_t displaySize; };
    const Case cases[] {
        { 192000, 0, 192000 },
        { 192000, 1000, 192000 },
        { 192000, -12345, 192000 },
        { 192000, INT_MAX, 50000 },
        { 5000, -777, 12345 },           // short history: 7345 zeros, then the whole ring
        { 2 * (int) waveformHistorySliceFrames + 1, 3, 5 * waveformHistorySliceFrames },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames, position " << c.position << ", display " << c.displaySize);
        VexaAudioProcessor p;
        const FakeHistory history (c.frames);
        history.publish (p, c.position);

        std::vector<float> display (c.displaySize, -99.0f);
        ASSERT_TRUE (copyWaveformHistory (p, display));
        EXPECT_TRUE (display == expectedDisplay (c.frames, c.position, c.displaySize));
    }

    // The example of a full-size history at position 1000: frame 1000 first, frame 999 last.
    VexaAudioProcessor p;
    const FakeHistory history (192000);
    history.publish (p, 1000);
    std::vector<float> display (192000);
    ASSERT_TRUE (copyWaveformHistory (p, display));
    EXPECT_EQ (display.front(), 1001.0f);
    EXPECT_EQ (display.back(), 1000.0f);
}

TEST (WaveformHistoryCopy, NothingPublishedLeavesTheDisplayAsItWas)
{
    VexaAudioProcessor p;
    const FakeHistory history (8);
    const std::vector<float> previous { 0.5f, -0.5f, 0.25f, 0.0f };

    struct Case { const char* what; bool pointer; int frames; };
    for (const auto& c : { Case { "never published", false, 0 }, Case { "pointer without frames", true, 0 },
                           Case { "negative frame count", true, -5 } })
    {
        SCOPED_TRACE (c.what);
        if (c.pointer)
            history.publish (p, 0, c.frames);
        else
            withdraw (p);

        auto display = previous;
        EXPECT_FALSE (copyWaveformHistory (p, display));
        EXPECT_EQ (display, previous);
    }

    // An empty display has nothing to fill, whatever is published.
    history.publish (p, 0);
    std::vector<float> empty;
    EXPECT_FALSE (copyWaveformHistory (p, empty));
    EXPECT_TRUE (empty.empty());
}

TEST (WaveformHistoryCopy, EverySliceReadsThePublishedHistoryAfresh)
{
    VexaAudioProcessor p;
    const FakeHistory first (100), second (30);
    std::vector<float> display (60, -99.0f);

    first.publish (p, 10);
    ASSERT_TRUE (copyWaveformHistorySlice (p, display, 0, 20));
    second.publish (p, -4);     // replaced between slices: another length and position
    ASSERT_TRUE (copyWaveformHistorySlice (p, display, 20, 60));

    const auto fromFirst = expectedDisplay (100, 10, 60);
    const auto fromSecond = expectedDisplay (30, -4, 60);
    for (size_t i = 0; i < display.size(); ++i)
        ASSERT_EQ (display[i], i < 20 ? fromFirst[i] : fromSecond[i]) << i;

    // Withdrawn between slices: the rest keeps what it showed.
    const auto before = display;
    ASSERT_TRUE (copyWaveformHistorySlice (p, display, 0, 10));
    withdraw (p);
    EXPECT_FALSE (copyWaveformHistorySlice (p, display, 10, 60));
    EXPECT_TRUE (std::equal (display.begin() + 10, display.end(), before.begin() + 10));

    // Slices past the end or empty do nothing.
    second.publish (p, 0);
    EXPECT_FALSE (copyWaveformHistorySlice (p, display, 60, 80));
    EXPECT_FALSE (copyWaveformHistorySlice (p, display, 5, 5));
}

TEST (WaveformHistoryCopy, APrepareBetweenSlicesNeverReadsTheFreedHistory)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    p.setVisualiserActive (true);
    playBlocks (p, 8);

    std::vector<float> display (192000, -99.0f);
    const auto firstKernel = kernelHistoryLeft (p);
    ASSERT_TRUE (copyWaveformHistorySlice (p, display, 0, waveformHistorySliceFrames));

    // The old kernel is freed here (AddressSanitizer would catch a read of it).
    prepare (p, 44100, 256);
    EXPECT_FALSE (copyWaveformHistorySlice (p, display, waveformHistorySliceFrames, 2 * waveformHistorySliceFrames));
    EXPECT_FALSE (copyWaveformHistory (p, display));
    for (size_t i = 0; i < display.size(); ++i)
        ASSERT_EQ (display[i], i < waveformHistorySliceFrames ? firstKernel[i] : -99.0f) << i;

    // The next block publishes the new kernel's history, and the whole display follows it.
    playBlocks (p, 3, 256);
    ASSERT_TRUE (copyWaveformHistory (p, display));
    EXPECT_EQ (display, kernelHistoryLeft (p));
}

TEST (WaveformHistoryCopy, AnOpenWindowSeesTheKernelsHistoryLeftChannelInStoredOrder)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    setParameter (p, "dry_wet", 1.0f);
    p.setVisualiserActive (true);
    playBlocks (p, 40);

    std::vector<float> display (192000);
    ASSERT_TRUE (copyWaveformHistory (p, display));
    const auto kernel = kernelHistoryLeft (p);
    EXPECT_EQ (display, kernel);
    EXPECT_GT (*std::max_element (display.begin(), display.end()), 0.1f);   // the signal got there

    // Closing the window withdraws it: the next copy leaves the display as it is.
    p.setVisualiserActive (false);
    playBlocks (p, 2);
    std::fill (display.begin(), display.end(), 7.0f);
    EXPECT_FALSE (copyWaveformHistory (p, display));
    EXPECT_EQ (display.front(), 7.0f);
}

// Blocks, prepares at other rates and the window opening and closing, against the window's
// refresh: the copy only ever reads a history that is published and written under the lock.
TEST (WaveformHistoryCopy, CopiesRaceNothingWhileBlocksAndPreparesRunOnTheAudioThread)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    setParameter (p, "stutter_enable", 1.0f);
    setParameter (p, "dry_wet", 1.0f);
    p.setVisualiserActive (true);

    std::atomic<bool> audioDone { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        auto press = midiOf ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) });
        auto release = midiOf ({ juce::MidiMessage::noteOff (1, 50) });
        juce::MidiBuffer none;
        for (int b = 0; b < 300; ++b)
        {
            if (b % 50 == 49)
                p.prepareToPlay (b % 100 == 49 ? 44100.0 : 48000.0, 512);
            fillSignal (buffer, (int64_t) b * 512, 48000);
            p.processBlock (buffer, b % 8 == 0 ? press : (b % 8 == 4 ? release : none));
        }
        audioDone = true;
    });

    // Mostly short copies, so the window closes and opens many times per block.
    std::vector<float> display (192000), recent (2 * waveformHistorySliceFrames + 100), shape;
    shape.reserve (1024);
    int copies = 0, complete = 0;
    while (! audioDone.load())
    {
        ++copies;
        if (copies % 3 == 0)
            p.setVisualiserActive (copies % 6 != 0);
        if (copyWaveformHistory (p, copies % 20 == 0 ? display : recent))
            ++complete;
        p.copyWindowDisplayBuffer (shape);
        std::this_thread::yield();
    }
    audio.join();

    EXPECT_GT (copies, 0);
    EXPECT_GT (complete, 0);

    // Left quiet, the last block's history is what the window shows.
    p.setVisualiserActive (true);
    playBlocks (p, 1);
    ASSERT_TRUE (copyWaveformHistory (p, display));
    EXPECT_EQ (display, kernelHistoryLeft (p));
}
