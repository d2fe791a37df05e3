// Block processing must not touch the heap: this program replaces the global allocation
// functions and counts every allocation and release made by the counting thread.
#include "tests/processor/BlockTestSupport.h"
#include "editor/window/WaveformHistoryCopy.h"
#include "tests/support/AllocationCounting.h"
#include <cstdlib>
#include <thread>

using AllocationCounting::allocations;
using AllocationCounting::counting;
using AllocationCounting::releases;
using AllocationCounting::ScopedCount;

namespace
{
// When set, every allocation and release made while this lock is held is counted.
std::atomic<juce::SpinLock*> watchedLock { nullptr };
std::atomic<long> releasesUnderWatchedLock { 0 };
std::atomic<long> allocationsUnderWatchedLock { 0 };

// A second thread that takes the watched lock makes this odd before it asks for the lock and
// even again after it let go. A failed try while the count stayed even throughout means the
// lock was held by the thread using the heap, not by the second thread.
std::atomic<long> rivalHoldCount { 0 };

bool heapUseUnderWatchedLock() noexcept
{
    auto* lock = watchedLock.load();
    if (lock == nullptr)
        return false;

    const auto before = rivalHoldCount.load();
    if ((before & 1) != 0)
        return false;   // cannot tell whose hold it is

    if (lock->tryEnter())
    {
        lock->exit();
        return false;
    }

    return rivalHoldCount.load() == before;
}

void noteRelease() noexcept
{
    if (heapUseUnderWatchedLock())
        ++releasesUnderWatchedLock;
}

void noteAllocation() noexcept
{
    if (heapUseUnderWatchedLock())
        ++allocationsUnderWatchedLock;
}

[[maybe_unused]] const bool lockWatchInstalled = [] {
    AllocationCounting::allocationObserver = &noteAllocation;
    AllocationCounting::releaseObserver = &noteRelease;
    return true;
}();
} // namespace

using namespace blocktest;

TEST (AllocationCounting, SeesAllocationsOfTheCountingThreadOnly)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    long seen = 0;
    {
        ScopedCount count;
        auto* a = new int (3);
        delete a;
        void* b = std::malloc (16);
        std::free (b);
        juce::String text ("not a literal kept as is");
        text << 42;
        seen = allocations.load();
        EXPECT_EQ (releases.load(), 2);
    }
    EXPECT_GE (seen, 3);
}

TEST (AllocationCounting, BlockProcessingAllocatesAndReleasesNothing)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    constexpr double rate = 48000;
    constexpr int prepared = 512;

    VexaAudioProcessor p;
    FakePlayHead head;
    head.bpm = 300.0;   // one bar: 75 blocks, so the run crosses every step
    p.setPlayHead (&head);
    prepare (p, rate, prepared);
    p.setVisualiserActive (true);

    StepSlotLaneValues values;
    values["pitch"].fill (3.0f);
    values["cutoff"].fill (800.0f);
    for (int s = 0; s < 16; ++s)
    {
        assignStep (p, s, "Step " + juce::String (s), values);
        p.setLaneValue ("reps", 0, s, (float) (s % 15));
    }
    setParameter (p, "stutter_enable", 1.0f);
    setParameter (p, "stutter_trigger_source", 1.0f);
    setParameter (p, "stutter_pattern_mode", 1.0f);
    p.setSequencerRunning (true);

    // Everything a block can meet, built before counting starts.
    const int sizes[] { 512, 64, 1300, 0, 512, 300 };
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int size : sizes)
        buffers.emplace_back (2, size);
    std::vector<juce::MidiBuffer> midi (8);
    midi[1] = midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) });
    midi[3] = midiOf ({ juce::MidiMessage::noteOff (1, 49) });
    midi[5] = midiOf ({ juce::MidiMessage::noteOn (2, 38, (juce::uint8) 90), juce::MidiMessage::noteOn (1, 50, (juce::uint8) 1),
                        juce::MidiMessage::noteOff (1, 50) });
    const juce::String padId ("active_snapshot"), laneId ("size"), tempoId ("host_tempo");
    std::vector<float> window (1024);

    ScopedCount count;
    for (int b = 0; b < 1400; ++b)
    {
        auto& buffer = buffers[(size_t) b % buffers.size()];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (b == 7 && i == 3) ? std::numeric_limits<float>::quiet_NaN()
                                                           : 0.3f * (float) std::sin (0.01 * (double) (i + b)));
        if (b % 97 == 0)
            p.parameterChanged (padId, (float) (12 + (b / 97) % 4));   // host automation on the audio thread
        if (b % 13 == 0)
            p.parameterChanged (tempoId, 100.0f + (float) (b % 50));
        p.setLaneValue (laneId, 0, b % 16, (float) b);
        if (b == 700)
            p.setVisualiserActive (false);
        if (b == 900)
            p.setVisualiserActive (true);

        p.processBlock (buffer, midi[(size_t) b % midi.size()]);
    }
    const auto allocated = allocations.load();
    const auto released = releases.load();
    counting = false;

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (released, 0);
    EXPECT_GT (p.currentStep.load() + (p.sequencerRunning.load() ? 16 : 0), 0);
    p.copyWindowDisplayBuffer (window);
    p.setPlayHead (nullptr);
}

// The window copies the history into its own buffer 25 times a second, sized once.
TEST (AllocationCounting, TheWindowsHistoryCopyAllocatesNothing)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    p.setVisualiserActive (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> history (192000), shortHistory (1000);

    ScopedCount count;
    for (int b = 0; b < 4; ++b)
    {
        p.processBlock (buffer, midi);
        EXPECT_TRUE (copyWaveformHistory (p, history));
        EXPECT_TRUE (copyWaveformHistory (p, shortHistory));
    }
    const auto allocated = allocations.load();
    const auto released = releases.load();
    counting = false;

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (released, 0);
}

// The window waits on stepSlotLock, and every hold makes a block's try fail: whoever holds it
// only copies or swaps, and a replaced name or lane map is released after the lock is let go.
TEST (AllocationCounting, SavingAndRestoringTheStateReleaseNothingWhileHoldingTheStepSlotLock)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    VexaAudioProcessor p;
    StepSlotLaneValues values;
    values["pitch"].fill (3.0f);
    for (int s = 0; s < 16; s += 2)
        assignStep (p, s, "Step " + juce::String (s), values);

    {
        // The hook itself: a release under the lock is seen.
        watchedLock = &p.stepSlotLock;
        releasesUnderWatchedLock = 0;
        auto* block = new int (1);
        {
            const juce::SpinLock::ScopedLockType hold (p.stepSlotLock);
            delete block;
        }
        watchedLock = nullptr;
        ASSERT_EQ (releasesUnderWatchedLock.load(), 1);
    }

    juce::MemoryBlock state;
    releasesUnderWatchedLock = 0;
    watchedLock = &p.stepSlotLock;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    watchedLock = nullptr;

    EXPECT_EQ (releasesUnderWatchedLock.load(), 0);
}

// The audio thread tries stepSlotLock whenever the slots changed, and other readers take it too.
// Saving the state meanwhile must only take references under the lock: no allocation and no
// release while the saver holds it.
TEST (AllocationCounting, SavingTheStateWhileAnotherThreadTakesTheStepSlotLockUsesNoHeapInsideIt)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    VexaAudioProcessor p;
    StepSlotLaneValues values;
    for (const auto* lane : { "pitch", "cutoff", "size", "pan", "q" })
        values[lane].fill (2.0f);
    for (int s = 0; s < 16; ++s)
        assignStep (p, s, "Step " + juce::String (s), values);

    {
        // The hook itself: an allocation the saver makes under the lock is seen.
        watchedLock = &p.stepSlotLock;
        allocationsUnderWatchedLock = 0;
        int* block = nullptr;
        {
            const juce::SpinLock::ScopedLockType hold (p.stepSlotLock);
            block = new int (1);
        }
        delete block;
        watchedLock = nullptr;
        ASSERT_EQ (allocationsUnderWatchedLock.load(), 1);
    }

    std::atomic<bool> done { false };
    std::atomic<long> rivalHolds { 0 };
    std::thread rival ([&]
    {
        while (! done.load())
        {
            ++rivalHoldCount;
            {
                const juce::SpinLock::ScopedLockType hold (p.stepSlotLock);
                ++rivalHolds;
                for (volatile int i = 0; i < 2000; i = i + 1) {}
            }
            ++rivalHoldCount;
            std::this_thread::yield();
        }
    });

    // The saves must meet the rival: on a busy machine its thread may only start running
    // after a fixed number of rounds is over, so they go on until it has held the lock often.
    while (rivalHolds.load() == 0)
        std::this_thread::yield();

    allocationsUnderWatchedLock = 0;
    releasesUnderWatchedLock = 0;
    const auto holdsBefore = rivalHolds.load();
    watchedLock = &p.stepSlotLock;

    juce::MemoryBlock state;
    for (int round = 0; round < 40 || rivalHolds.load() < holdsBefore + 40; ++round)
    {
        state.reset();
        p.getStateInformation (state);
        StepSlots::setPresetName (p.stepSlots, p.stepSlotLock, round % 16, "Renamed");
        assignStep (p, (round + 5) % 16, "Step", values);
    }

    watchedLock = nullptr;
    done = true;
    rival.join();

    EXPECT_GE (rivalHolds.load(), holdsBefore + 40);
    EXPECT_GT (state.getSize(), 0u);
    EXPECT_EQ (allocationsUnderWatchedLock.load(), 0);
    EXPECT_EQ (releasesUnderWatchedLock.load(), 0);
}

// The paths a block takes when another thread holds a lock or has just changed the slots: a
// failed try, a refreshed copy of the slots, a step applied again, a hand-off left to a later
// block and the catching up after it. None of them allocates or releases.
TEST (AllocationCounting, BlocksMeetingHeldLocksAndChangedSlotsAllocateAndReleaseNothing)
{
#if ! VEXA_COUNT_ALLOCATIONS
    GTEST_SKIP() << "sanitizer build";
#endif
    VexaAudioProcessor p;
    FakePlayHead head;
    head.bpm = 960.0;   // a step every 24 blocks
    p.setPlayHead (&head);
    prepare (p, 48000, 512);
    p.setVisualiserActive (true);

    StepSlotLaneValues values;
    for (const auto* lane : { "pitch", "cutoff", "size", "pan", "q" })
        values[lane].fill (2.0f);
    for (int s = 0; s < 16; ++s)
        assignStep (p, s, "Step " + juce::String (s), values);
    p.setSequencerRunning (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // The other thread does what `phase` says and reports it in `doing` once it does.
    enum Phase { idle, changeSlots, holdStepSlotLock, holdDisplayLock, finish };
    std::atomic<int> phase { idle }, doing { idle };
    std::thread window ([&] {
        for (int round = 0; phase.load() != finish; ++round)
        {
            const auto now = phase.load();
            if (now == holdStepSlotLock)
            {
                const juce::SpinLock::ScopedLockType hold (p.stepSlotLock);
                doing = now;
                while (phase.load() == now)
                    std::this_thread::yield();
            }
            else if (now == holdDisplayLock)
            {
                const juce::ScopedLock hold (p.windowDisplayLock);
                doing = now;
                while (phase.load() == now)
                    std::this_thread::yield();
            }
            else
            {
                if (now == changeSlots)
                    assignStep (p, round % 16, "Step", values);
                doing = now;
                std::this_thread::yield();
            }
        }
    });

    const auto stepsBefore = p.currentStep.load();
    long allocated = 0, released = 0;
    {
        ScopedCount count;
        for (const auto next : { changeSlots, holdStepSlotLock, idle, holdDisplayLock, idle, changeSlots, idle })
        {
            phase = next;
            while (doing.load() != next)
                std::this_thread::yield();
            for (int b = 0; b < 40; ++b)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            }
        }
        allocated = allocations.load();
        released = releases.load();
    }
    phase = finish;
    window.join();

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (released, 0);
    EXPECT_GE (p.getDeferredDisplayHandOffs(), 40);
    EXPECT_NE (p.currentStep.load(), stepsBefore);
    p.setPlayHead (nullptr);
}
