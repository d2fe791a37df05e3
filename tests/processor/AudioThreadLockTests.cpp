// The audio thread never waits for a lock another thread holds. A second thread holds the step
// slots' lock, or the display lock, for the whole time a real processor plays blocks that cross
// steps with the sequencer running and the window open. There is no time limit in here: a block
// that waited would never return, and the test run's own timeout would end it. Also the
// sequencer's running state as the window reads it while the audio thread starts and stops it.
#include "tests/processor/BlockTestSupport.h"
#include "editor/window/WaveformHistoryCopy.h"
#include "tests/support/AudioBlockThread.h"

using namespace blocktest;

namespace
{
constexpr double rate = 48000;
constexpr int blockSize = 512;

// Every step one bar at 960 bpm: 12000 samples, some 24 blocks.
struct PlayingProcessor
{
    PlayingProcessor()
    {
        head.bpm = 960.0;
        p.setPlayHead (&head);
        prepare (p, rate, blockSize);
        setParameter (p, "dry_wet", 1.0f);
        for (int s = 0; s < 16; ++s)
            assignStep (p, s, "Step " + juce::String (s), stepValues (100.0f + (float) s));
        p.setVisualiserActive (true);
        p.setSequencerRunning (true);
    }

    ~PlayingProcessor()   { p.setPlayHead (nullptr); }

    static StepSlotLaneValues stepValues (float pitch)
    {
        StepSlotLaneValues values;
        values["pitch"].fill (pitch);
        return values;
    }

    void playBlock()
    {
        fillSignal (buffer, played, rate);
        p.processBlock (buffer, midi);
        played += blockSize;
    }

    // Plays until `done` holds (false if it never did within `limit` blocks).
    bool playUntil (const std::function<bool()>& done, int limit = 2000)
    {
        for (int b = 0; b < limit; ++b)
        {
            playBlock();
            if (done())
                return true;
        }
        return false;
    }

    float lanePitch()   { return p.getLaneValue ("pitch", 0, 0); }

    float kernelPitch()
    {
        double* samples = nullptr;
        int32_t frames = 0;
        EffectKernel::getDataBuffer (p.getEffectKernel(), "pattern_pitch_st", samples, frames);
        return samples != nullptr ? (float) samples[0] : -1.0f;
    }

    VexaAudioProcessor p;
    FakePlayHead head;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int64_t played = 0;
};
} // namespace

TEST (AudioThreadNeverWaits, BlocksCrossStepsWhileTheStepSlotLockIsHeldAndTheChangedStepArrivesOneBlockAfter)
{
    PlayingProcessor play;
    auto& p = play.p;
    ASSERT_TRUE (play.playUntil ([&] { return p.currentStep.load() == 2; }));

    // Step 4 changes just before the window takes the lock: the blocks only have their copy.
    assignStep (p, 4, "Changed", PlayingProcessor::stepValues (400.0f));
    const auto deferredBefore = p.getDeferredDisplayHandOffs();
    int blocksWhileHeld = 0;
    bool reachedStepFour = false;

    whileAnotherThreadHolds (p.stepSlotLock, [&] {
        // Steps 2 and 3 end (each end asks whether the next slot is empty) and step 4's slot is
        // applied 20 ms before its end, from the copy taken before the change.
        reachedStepFour = play.playUntil ([&] {
            ++blocksWhileHeld;
            return p.currentStep.load() == 4 && play.lanePitch() == 104.0f;
        });
    });

    ASSERT_TRUE (reachedStepFour);
    EXPECT_GT (blocksWhileHeld, 24);
    EXPECT_EQ (play.kernelPitch(), 104.0f);
    EXPECT_TRUE (p.sequencerRunning.load());
    EXPECT_EQ (p.getDeferredDisplayHandOffs(), deferredBefore);   // the window's display went on

    // The first block after the release takes the change and applies the step again.
    play.playBlock();
    EXPECT_EQ (play.lanePitch(), 400.0f);
    EXPECT_EQ (play.kernelPitch(), 400.0f);

    // Later steps play their own slots as before.
    ASSERT_TRUE (play.playUntil ([&] { return p.currentStep.load() == 5 && play.lanePitch() == 105.0f; }));
}

TEST (AudioThreadNeverWaits, BlocksCrossStepsWhileTheDisplayLockIsHeldAndTheWindowThenSeesEveryFrame)
{
    PlayingProcessor play;
    auto& p = play.p;
    ASSERT_TRUE (play.playUntil ([&] { return p.currentStep.load() == 1; }));

    std::vector<float> display (VexaAudioProcessor::stutterHistoryFrames());
    ASSERT_TRUE (copyWaveformHistory (p, display));
    ASSERT_EQ (display, kernelHistoryLeft (p));

    const auto deferredBefore = p.getDeferredDisplayHandOffs();
    const auto playedBefore = play.played;
    constexpr int heldBlocks = 100;   // 51200 frames: well inside the 192000-frame history

    whileAnotherThreadHolds (p.windowDisplayLock, [&] {
        for (int b = 0; b < heldBlocks; ++b)
            play.playBlock();
    });

    EXPECT_EQ (p.getDeferredDisplayHandOffs() - deferredBefore, heldBlocks);
    EXPECT_GE (p.currentStep.load(), 4);   // crossed steps while the lock was held
    EXPECT_TRUE (p.sequencerRunning.load());

    // The blocks after the release hand over what is owed, catching up a bounded amount each.
    const auto owedFrames = (int) (play.played - playedBefore);
    const auto catchUpBlocks = (owedFrames + StutterDisplayRing::catchUpFramesPerBlock - 1) / StutterDisplayRing::catchUpFramesPerBlock;
    for (int b = 0; b < catchUpBlocks; ++b)
        play.playBlock();
    ASSERT_TRUE (copyWaveformHistory (p, display));
    const auto kernel = kernelHistoryLeft (p);
    EXPECT_EQ (display, kernel);

    // Every frame played while the lock was held is there, at its place in the ring: the
    // frames hold the wet signal, so none of them is silent.
    const auto frames = (int64_t) kernel.size();
    int silent = 0;
    for (auto f = playedBefore; f < play.played; ++f)
        silent += display[(size_t) (f % frames)] == 0.0f ? 1 : 0;
    EXPECT_LT (silent, 64);

    std::vector<float> shape;
    p.copyWindowDisplayBuffer (shape);
    EXPECT_EQ (shape, kernelWindowShape (p));
}

// The window polls isSequencerActive as its timer does, only much faster, while the audio
// thread plays blocks. After RUN it must read "running" until the sequencer stops itself at the
// empty step 1: not for a moment "stopped" while the audio thread takes the start request.
TEST (AudioThreadNeverWaits, TheWindowNeverReadsTheSequencerStoppedBetweenRunAndItsOwnStop)
{
    constexpr int smallBlock = 64;
    VexaAudioProcessor p;
    FakePlayHead head;
    head.bpm = 10000.0;   // one bar = 1152 samples = 18 blocks
    p.setPlayHead (&head);
    prepare (p, rate, smallBlock);
    assignStep (p, 0, "Only");
    const auto oneStepInBlocks = (int64_t) (VexaAudioProcessor::getStepLengthSamples (0, 10000.0, rate) / smallBlock);

    AudioBlockThread audio (p, smallBlock);

    constexpr int rounds = 1500;
    int early = 0, notAtTheEmptyStep = 0;
    int64_t reads = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto blocksAtRun = audio.blocksPlayed();
        p.setSequencerRunning (true);
        while (p.isSequencerActive())
            ++reads;

        // Read as stopped: that must be the sequencer's own stop, at least one step after RUN.
        if (audio.blocksPlayed() - blocksAtRun < oneStepInBlocks)
            ++early;
        if (p.currentStep.load() != 1)
            ++notAtTheEmptyStep;
    }
    audio.stop();

    EXPECT_EQ (early, 0) << "of " << rounds << " runs";
    EXPECT_EQ (notAtTheEmptyStep, 0);
    EXPECT_GT (reads, rounds);
    p.setPlayHead (nullptr);
}
