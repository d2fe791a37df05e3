// Block processing: MIDI pads, trigger requests, the pad pulse, channel layouts, host tempo,
// lanes, the display hand-off and hostile input.
#include "tests/processor/BlockTestSupport.h"
#include <cmath>

using namespace blocktest;

namespace
{
// Accepts any layout, so a host's mono input with stereo output can be played.
struct AnyLayoutProcessor : VexaAudioProcessor
{
    // Returning true for every layout lets setBusesLayout accept mono in with stereo out, which
    // the plain processor refuses.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

// Counts parameterChanged calls and keeps the last value, so a test can tell a silent parameter
// write from one that reached listeners; lastValue starts at -1, outside the 0 and 1 the trigger
// takes.
struct CountingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String&, float value) override
    {
        ++calls;
        lastValue = value;
    }
    int calls = 0;
    float lastValue = -1.0f;
};

// Runs blocks of the test signal through a processor prepared at (rate, block), with the
// kernel noise seeded so two runs can be compared: a kernel takes its noise stream when it is
// created, so the processor prepares again after the seed.
std::vector<juce::AudioBuffer<float>> runSignal (VexaAudioProcessor& p, int inputChannels, int outputChannels,
                                                 double rate, int block, int blocks, bool monoSignal)
{
    seedKernelNoiseState();
    // Any prepare the caller made before is replaced here, so the kernel that plays is the one
    // created after the seed.
    p.prepareToPlay (rate, block);
    std::vector<juce::AudioBuffer<float>> outputs;
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer is as wide as the larger channel count, so a mono-in, stereo-out run gets a
        // second channel that starts cleared and is left for the processor to fill.
        juce::AudioBuffer<float> buffer (std::max (inputChannels, outputChannels), block);
        buffer.clear();
        juce::AudioBuffer<float> signal (2, block);
        // The offset b * block, widened to 64 bits before multiplying, keeps the test signal
        // continuous from one block to the next.
        fillSignal (signal, (int64_t) b * block, rate);
        for (int c = 0; c < inputChannels; ++c)
            buffer.copyFrom (c, 0, signal, monoSignal ? 0 : c, 0, block);
        p.processBlock (buffer, midi);
        // Each pushed buffer is a separate copy, so every entry holds that block's own output.
        outputs.push_back (buffer);
    }
    return outputs;
}

void expectSameChannel (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (channelA, i), b.getSample (channelB, i)) << "sample " << i;
}
} // namespace

// Notes 36 to 51 on any channel queue recall note - 36 (40 gives 4, 50 gives 14, 51 gives 15); 35
// and 52 queue nothing. Only 48 to 51 also request a press, and a note-off for them, or a note-on
// at velocity 0, requests a release. A note-off for 40 requests nothing, and aftertouch and
// controller bytes are ignored.
TEST (BlockProcessing, MidiNotesQueueRecallsAndTriggerRequests)
{
    struct Case { juce::uint8 status; juce::uint8 note; juce::uint8 velocity; int recall; bool press; bool release; };
    const Case cases[] = {
        { 0x90, 40, 100, 4, false, false },
        { 0x90, 50, 100, 14, true, false },
        { 0x9f, 36, 1, 0, false, false },      // any channel
        { 0x93, 51, 127, 15, true, false },
        { 0x90, 48, 100, 12, true, false },
        { 0x90, 47, 100, 11, false, false },
        { 0x90, 50, 0, -1, false, true },       // velocity 0 is a note-off
        { 0x80, 49, 64, -1, false, true },
        { 0x85, 48, 0, -1, false, true },
        { 0x80, 40, 64, -1, false, false },
        { 0x90, 35, 100, -1, false, false },
        { 0x90, 52, 100, -1, false, false },
        { 0x80, 52, 64, -1, false, false },
        { 0xa0, 50, 100, -1, false, false },    // aftertouch
        { 0xb0, 50, 100, -1, false, false },    // controller
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.status) + " " + juce::String (c.note) + " " + juce::String (c.velocity));
        VexaAudioProcessor p;   // no kernel: the requests stay queued
        juce::MidiBuffer midi;
        const juce::uint8 bytes[] { c.status, c.note, c.velocity };
        midi.addEvent (bytes, 3, 0);
        juce::AudioBuffer<float> buffer (2, 64);
        p.processBlock (buffer, midi);

        auto& snapshots = p.getSnapshotSystem();
        EXPECT_EQ (snapshots.pendingRecall.load(), c.recall);
        EXPECT_EQ (snapshots.triggerOnRequested.load(), c.press);
        EXPECT_EQ (snapshots.triggerOffRequested.load(), c.release);
    }
}

// A two-byte note-on has no velocity byte and the sysex is no note message; neither may queue a
// recall or a press, even in a zero-sample block.
TEST (BlockProcessing, ShortOrEmptyMidiMessagesAreIgnored)
{
    VexaAudioProcessor p;
    juce::MidiBuffer midi;
    const juce::uint8 shortNote[] { 0x90, 50 };
    midi.addEvent (shortNote, 2, 0);
    const juce::uint8 sysex[] { 0xf0, 0x7e, 0x10, 0xf7 };
    midi.addEvent (sysex, 4, 1);
    juce::AudioBuffer<float> buffer (2, 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getSnapshotSystem().pendingRecall.load(), -1);
    EXPECT_FALSE (p.getSnapshotSystem().triggerOnRequested.load());
}

// Before any prepare, the audio passes untouched while note 49 still queues recall 13 and a press.
// The first block after a prepare hands the press to the kernel and clears the request.
TEST (BlockProcessing, WithoutKernelsAudioPassesAndMidiStaysQueuedForTheFirstPreparedBlock)
{
    VexaAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 256);
    fillSignal (buffer, 0, 48000);
    const juce::AudioBuffer<float> original (buffer);
    auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) });
    p.processBlock (buffer, midi);
    expectSameChannel (buffer, 0, original, 0);
    expectSameChannel (buffer, 1, original, 1);
    EXPECT_EQ (p.getSnapshotSystem().pendingRecall.load(), 13);
    EXPECT_TRUE (p.getSnapshotSystem().triggerOnRequested.load());

    prepare (p, 48000, 256);
    juce::MidiBuffer none;
    p.processBlock (buffer, none);
    EXPECT_EQ (kernel (p).in_trig, 1.0);
    EXPECT_FALSE (p.getSnapshotSystem().triggerOnRequested.load());

    // A failed prepare leaves no kernel and the audio untouched again.
    p.prepareToPlay (44100, 0);
    EXPECT_EQ (p.getEffectKernel(), nullptr);
    // The block above overwrote the buffer, so it is refilled from offset 0 to match original
    // again.
    fillSignal (buffer, 0, 48000);
    p.processBlock (buffer, none);
    expectSameChannel (buffer, 0, original, 0);
}

// Note 49 presses and note 51 releases across separate blocks. When a press and its release arrive
// in one block, the kernel trigger ends at 0 and both request flags are cleared, so nothing is
// left over for a later block.
TEST (BlockProcessing, PressAndReleaseInOneBlockLeaveTheTriggerDown)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    auto press = midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) });
    p.processBlock (buffer, press);
    EXPECT_EQ (kernel (p).in_trig, 1.0);
    EXPECT_EQ (p.getSnapshotSystem().pendingRecall.load(), 13);

    auto release = midiOf ({ juce::MidiMessage::noteOff (1, 51) });   // any of 48..51 releases
    p.processBlock (buffer, release);
    EXPECT_EQ (kernel (p).in_trig, 0.0);

    auto both = midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 49) });
    p.processBlock (buffer, both);
    EXPECT_EQ (kernel (p).in_trig, 0.0);
    EXPECT_FALSE (p.getSnapshotSystem().triggerOnRequested.load());
    EXPECT_FALSE (p.getSnapshotSystem().triggerOffRequested.load());
}

// A MIDI press must reach the kernel, the parameter and the raw value without calling any
// listener.
TEST (BlockProcessing, SilentTriggerWritesKeepParameterStateAndKernelTogether)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    CountingListener listener;
    auto& state = p.getValueTreeState();
    state.addParameterListener ("in_trig", &listener);
    juce::AudioBuffer<float> buffer (2, 512);

    auto press = midiOf ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) });
    p.processBlock (buffer, press);
    EXPECT_EQ (kernel (p).in_trig, 1.0);
    EXPECT_EQ (parameterValue (p, "in_trig"), 1.0f);
    EXPECT_EQ (state.getRawParameterValue ("in_trig")->load(), 1.0f);
    EXPECT_EQ (listener.calls, 0);

    // The state copied for saving holds the trigger released, still without a listener call,
    // and the live trigger stays pressed.
    auto saved = p.copyParameterState();
    auto param = saved.getChildWithProperty ("id", "in_trig");
    ASSERT_TRUE (param.isValid());
    EXPECT_EQ ((float) param.getProperty ("value"), 0.0f);
    EXPECT_EQ (listener.calls, 0);
    EXPECT_EQ (parameterValue (p, "in_trig"), 1.0f);

    // A later change to 0 from the host is not swallowed as "unchanged".
    setParameter (p, "in_trig", 0.0f);
    // The press wrote 1 silently, so a host write of 0 is a real change: it must reach the
    // listener exactly once, and the next block carries it to the kernel.
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastValue, 0.0f);
    juce::MidiBuffer none;
    p.processBlock (buffer, none);
    EXPECT_EQ (kernel (p).in_trig, 0.0);
    state.removeParameterListener ("in_trig", &listener);
}

TEST (BlockProcessing, StutterPadPulseLastsFiftyMillisecondsInWholeBlocks)
{
    struct Case { double rate; int block; std::vector<double> trigger; };
    const Case cases[] = {
        { 48000, 512, { 1, 1, 1, 1, 0, 0 } },
        { 44100, 256, { 1, 1, 1, 1, 1, 1, 1, 1, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + "/" + juce::String (c.block));
        VexaAudioProcessor p;
        prepare (p, c.rate, c.block);
        setParameter (p, "active_snapshot", 13.0f);
        // Setting active_snapshot to 13 queues recall 13 and arms a countdown of rate × 0.05
        // samples, which is 2400 at 48 kHz and 2205 at 44.1 kHz.
        EXPECT_EQ (p.snapshotTriggerCountdown.load(), juce::roundToInt (c.rate * 0.05));
        EXPECT_EQ (p.getSnapshotSystem().pendingRecall.load(), 13);

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        std::vector<double> seen;
        // in_trig is read after each block. At 48 kHz in 512s, 2400 - 4 × 512 = 352 samples remain
        // after four blocks, so the countdown runs out in the fifth, which ends released. At 44.1
        // kHz in 256s, 2205 - 8 × 256 = 157, which gives eight blocks on.
        for (size_t b = 0; b < c.trigger.size(); ++b)
        {
            p.processBlock (buffer, midi);
            seen.push_back (kernel (p).in_trig);
        }
        EXPECT_EQ (seen, c.trigger);
        EXPECT_EQ (p.snapshotTriggerCountdown.load(), 0);
        EXPECT_EQ (parameterValue (p, "in_trig"), 0.0f);
    }
}

// A pad pressed in a window opened before the host prepares knows no rate yet (and one
// pressed before a prepare at another rate knows the wrong one): the pulse still lasts 50 ms
// of the rate it plays at, counted from the first block.
TEST (BlockProcessing, APadPulseArmedBeforeThePrepareItPlaysAfterLastsFiftyMillisecondsOfPlayback)
{
    // blocksOn follows the same count as the pulse test at the rate that plays: 4800 samples at 96
    // kHz leave 4800 - 9 × 512 = 192 after nine blocks, so nine blocks read 1.
    struct Case { const char* what; double armedAtRate; double rate; int block; int blocksOn; };
    const Case cases[] = {
        { "before any prepare, 48 kHz in 512s",      0,     48000, 512, 4 },   // 2400 samples
        { "before any prepare, 44.1 kHz in 256s",    0,     44100, 256, 8 },   // 2205 samples
        { "at 44.1 kHz, then prepared at 96 kHz",    44100, 96000, 512, 9 },   // 4800 samples
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VexaAudioProcessor p;
        // A zero armedAtRate skips the first prepare, so the pulse is armed before any rate is
        // known.
        if (c.armedAtRate > 0)
            prepare (p, c.armedAtRate, c.block);
        p.armSnapshotTriggerPulse();
        prepare (p, c.rate, c.block);

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        // The three blocks after the on-blocks check that the trigger stays released once the
        // pulse has ended.
        std::vector<double> seen, expected ((size_t) c.blocksOn + 3, 0.0);
        std::fill_n (expected.begin(), c.blocksOn, 1.0);
        for (size_t b = 0; b < expected.size(); ++b)
        {
            p.processBlock (buffer, midi);
            seen.push_back (kernel (p).in_trig);
        }
        EXPECT_EQ (seen, expected);
        EXPECT_EQ (p.snapshotTriggerCountdown.load(), 0);
        EXPECT_EQ (parameterValue (p, "in_trig"), 0.0f);
    }
}

// The stereo reference is fed the left signal on both sides. A mono input to a stereo output must
// match it on both channels, and a mono output must match its left channel, sample for sample.
TEST (BlockProcessing, MonoInputFeedsBothSidesAndMonoOutputTakesTheLeft)
{
    constexpr double rate = 48000;
    constexpr int block = 256, blocks = 12;

    VexaAudioProcessor stereo;
    prepare (stereo, rate, block);
    const auto reference = runSignal (stereo, 2, 2, rate, block, blocks, true);

    AnyLayoutProcessor monoToStereo;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The plain processor refuses mono in with stereo out, hence AnyLayoutProcessor here; mono in
    // with mono out is accepted by the plain processor below.
    ASSERT_TRUE (monoToStereo.setBusesLayout (layout));
    ASSERT_EQ (monoToStereo.getTotalNumInputChannels(), 1);
    prepare (monoToStereo, rate, block);
    const auto wide = runSignal (monoToStereo, 1, 2, rate, block, blocks, true);

    VexaAudioProcessor mono;
    // The same layout is reused with its output swapped from stereo to mono.
    layout.outputBuses.clear();
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (mono.setBusesLayout (layout));
    prepare (mono, rate, block);
    const auto narrow = runSignal (mono, 1, 1, rate, block, blocks, true);

    bool heardSomething = false;
    for (int b = 0; b < blocks; ++b)
    {
        expectSameChannel (wide[(size_t) b], 0, reference[(size_t) b], 0);
        expectSameChannel (wide[(size_t) b], 1, reference[(size_t) b], 1);
        expectSameChannel (narrow[(size_t) b], 0, reference[(size_t) b], 0);
        // This guards against all three runs agreeing only because every one of them is silent.
        heardSomething = heardSomething || reference[(size_t) b].getMagnitude (0, 0, block) > 0.01f;
    }
    EXPECT_TRUE (heardSomething);
}

// A processor prepared for 128 samples is handed 1000 at once. Its output must match, to the bit,
// a twin prepared for 1000 that plays them in one go.
TEST (BlockProcessing, BlocksLongerThanPreparedArePlayedInPieces)
{
    constexpr double rate = 44100;
    // Each kernel takes its noise stream when it is created: the same seed gives both the same.
    VexaAudioProcessor small;
    seedKernelNoiseState();
    prepare (small, rate, 128);
    VexaAudioProcessor large;
    seedKernelNoiseState();
    prepare (large, rate, 1000);

    juce::AudioBuffer<float> whole (2, 1000);
    fillSignal (whole, 0, rate);
    juce::MidiBuffer midi;
    small.processBlock (whole, midi);

    juce::AudioBuffer<float> reference (2, 1000);
    fillSignal (reference, 0, rate);
    large.processBlock (reference, midi);

    expectSameChannel (whole, 0, reference, 0);
    expectSameChannel (whole, 1, reference, 1);
}

TEST (BlockProcessing, NonFiniteInputIsSilencedAndTheOutputRecoversAtOnce)
{
    constexpr double rate = 48000;
    VexaAudioProcessor p;
    prepare (p, rate, 256);
    setParameter (p, "decay_time_s", 10.0f);
    juce::MidiBuffer midi;
    const float hostile[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        fillSignal (buffer, b * 256, rate);
        // In block 3, every seventh sample gets NaN, +inf or -inf in turn, alternating channels
        // through i % 2: sample 0 left gets NaN, 7 right gets +inf, 14 left gets -inf.
        if (b == 3)
            for (int i = 0; i < 256; i += 7)
                buffer.setSample (i % 2, i, hostile[(i / 7) % 3]);
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << b << " channel " << c << " sample " << i;
        // From the block after the bad one, the left output must stay above 0.01, so a processor
        // that muted itself for good would fail as surely as one that leaked NaN.
        if (b > 3)
            EXPECT_GT (buffer.getMagnitude (0, 256), 0.01f) << b;
    }
}

// With no play head, a failed query or a tempo of 0, the parameter (90) drives the kernel and 0 is
// published. A position without a tempo counts as 120, and a real tempo is passed through and
// published.
TEST (BlockProcessing, HostTempoComesFromThePositionOr120AndIsPublishedForTheEditor)
{
    // published: what getLastHostTempo reports afterwards (0: the parameter drives the kernel).
    struct Case { bool hasHead; bool hasPosition; std::optional<double> bpm; double expectedTempo; double published; };
    const Case cases[] = {
        { false, false, {}, 90.0, 0.0 },          // no play head: the parameter decides
        { true, false, {}, 90.0, 0.0 },           // the query fails: the parameter decides
        { true, true, {}, 120.0, 120.0 },         // a position without a tempo counts as 120
        { true, true, 140.0, 140.0, 140.0 },
        { true, true, 0.0, 90.0, 0.0 },           // not a usable tempo
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.hasHead) + juce::String ((int) c.hasPosition) + " " + juce::String (c.bpm.value_or (-1)));
        VexaAudioProcessor p;
        FakePlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.bpm;
        if (c.hasHead)
            p.setPlayHead (&head);
        prepare (p, 48000, 256);
        // The parameter is set to 90 so that a fallback to it can be told apart from the 120
        // default.
        setParameter (p, "host_tempo", 90.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_EQ (kernel (p).host_tempo, c.expectedTempo);
        EXPECT_EQ (p.getLastHostTempo(), c.published);

        // A host that stops giving a tempo hands the kernel back to the parameter.
        head.hasPosition = false;
        // Even a case that published a tempo must publish 0 once the position is gone.
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getLastHostTempo(), 0.0);
        // head is local to this iteration and is destroyed before p, so it is detached first.
        p.setPlayHead (nullptr);
    }
}

// Lane values are copied into the kernel's 16-frame buffers only for lanes changed since the last
// copy, and every lane is copied again after a new kernel is made.
TEST (BlockProcessing, LanesReachTheKernelOnlyWhenChanged)
{
    VexaAudioProcessor p;
    // Set before any kernel exists, so the value can only arrive with the first block.
    p.setLaneValue ("size", 0, 0, 250.0f);
    prepare (p, 48000, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // Fetches the kernel's named data buffer and checks its length of 16 frames before handing
    // back its samples.
    auto laneBuffer = [&p] (const char* name) {
        double* samples = nullptr;
        int32_t frames = 0;
        EffectKernel::getDataBuffer (p.getEffectKernel(), name, samples, frames);
        EXPECT_EQ (frames, 16);
        return samples;
    };

    EXPECT_EQ (laneBuffer ("pattern_length_ms")[0], 0.0);   // nothing before the first block
    p.processBlock (buffer, midi);
    EXPECT_EQ (laneBuffer ("pattern_length_ms")[0], 250.0);

    // A value the processor never writes; it survives the next block only if unchanged lanes are
    // left alone.
    laneBuffer ("pattern_filt_cutoff")[3] = -5.0;   // proves the next block writes nothing
    p.processBlock (buffer, midi);
    EXPECT_EQ (laneBuffer ("pattern_filt_cutoff")[3], -5.0);

    // Only the cutoff lane is marked changed, so this block copies it; index 2 keeps 0 beside the
    // new value at index 3.
    p.setLaneValue ("cutoff", 0, 3, 1000.0f);
    p.processBlock (buffer, midi);
    EXPECT_EQ (laneBuffer ("pattern_filt_cutoff")[3], 1000.0);
    EXPECT_EQ (laneBuffer ("pattern_filt_cutoff")[2], 0.0);

    // A new kernel receives every lane again.
    prepare (p, 44100, 256);
    // The kernel from the prepare above starts without lane data, so this block must copy both
    // lanes again.
    p.processBlock (buffer, midi);
    EXPECT_EQ (laneBuffer ("pattern_filt_cutoff")[3], 1000.0);
    EXPECT_EQ (laneBuffer ("pattern_length_ms")[0], 250.0);
}

// The stutter history pointer is published under windowDisplayLock only while the visualiser is
// active, and it is withdrawn on closing and on prepare. The window shape is copied out of the
// kernel into storage reserved ahead of time.
TEST (BlockProcessing, DisplayDataIsPublishedOnlyWhileTheEditorIsOpen)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    fillSignal (buffer, 0, 48000);
    p.processBlock (buffer, midi);
    {
        const juce::ScopedLock lock (p.windowDisplayLock);
        EXPECT_EQ (p.stutterBuffer, nullptr);
        EXPECT_EQ (p.stutterBufferSize, 0);
    }
    // Nothing published yet: the window shape is empty, not a flat line of zeros.
    std::vector<float> window { 0.5f };
    // With nothing published, copyWindowDisplayBuffer leaves the target empty, so the stale 0.5 is
    // gone.
    p.copyWindowDisplayBuffer (window);
    EXPECT_TRUE (window.empty());
    // The storage address is remembered to show later that filling never reallocates.
    const auto* reservedStorage = p.windowDisplayBuffer.data();
    EXPECT_GE (p.windowDisplayBuffer.capacity(), VexaAudioProcessor::windowDisplayCapacity);

    p.setVisualiserActive (true);
    for (int b = 0; b < 4; ++b)
    {
        fillSignal (buffer, 512 * (b + 1), 48000);
        p.processBlock (buffer, midi);
    }
    {
        const juce::ScopedLock lock (p.windowDisplayLock);
        EXPECT_NE (p.stutterBuffer, nullptr);
        EXPECT_EQ (p.stutterBufferSize, 192000);
        // After four blocks with the visualiser on, the history is published with a length of
        // 192000 and position 0.
        EXPECT_EQ (p.stutterBufferPosition, 0);
    }
    double* kernelWindow = nullptr;
    int32_t frames = 0;
    EffectKernel::getDataBuffer (p.getEffectKernel(), "window_display_buffer", kernelWindow, frames);
    ASSERT_EQ (frames, 1024);
    p.copyWindowDisplayBuffer (window);
    ASSERT_EQ (window.size(), 1024u);
    EXPECT_EQ (p.windowDisplayBuffer.data(), reservedStorage) << "filled within the reserved capacity";
    // Each float in the copied window must equal the kernel's double at the same index, narrowed
    // to float.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (window[(size_t) i], (float) kernelWindow[i]) << i;

    // Closing withdraws the history; the window keeps its last values.
    p.setVisualiserActive (false);
    const auto lastWindow = window;
    // Changing the kernel's first value after closing shows that copying has stopped: the window
    // must still equal lastWindow.
    kernelWindow[0] = 123.0;
    p.processBlock (buffer, midi);
    {
        const juce::ScopedLock lock (p.windowDisplayLock);
        EXPECT_EQ (p.stutterBuffer, nullptr);
        EXPECT_EQ (p.stutterBufferSize, 0);
    }
    p.copyWindowDisplayBuffer (window);
    EXPECT_EQ (window, lastWindow);

    // A prepare withdraws it too.
    p.setVisualiserActive (true);
    p.processBlock (buffer, midi);
    // A prepare while the visualiser is still on must withdraw the history too.
    p.prepareToPlay (48000, 512);
    const juce::ScopedLock lock (p.windowDisplayLock);
    EXPECT_EQ (p.stutterBuffer, nullptr);
}

// A zero-sample block still turns MIDI into request flags, but it leaves the kernel trigger at 0
// and the pan lane still marked changed.
TEST (BlockProcessing, AnEmptyBlockChangesOnlyTheMidiRequests)
{
    VexaAudioProcessor p;
    prepare (p, 48000, 512);
    p.setLaneValue ("pan", 0, 0, 0.5f);
    juce::AudioBuffer<float> buffer (2, 0);
    auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) });
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.getSnapshotSystem().triggerOnRequested.load());
    EXPECT_EQ (kernel (p).in_trig, 0.0);
    EXPECT_TRUE (findPatternLane (p.patternLanes, "pan")->dirty.load());
}
