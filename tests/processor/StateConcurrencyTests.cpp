// Whole-state operations from several threads at once: a host restoring its session on a
// thread of its own while the window loads and saves presets and pattern presets on the
// message thread, with audio running on a third thread. Meant above all for the
// ThreadSanitizer build, where any unguarded access to the parameter state fails the run; in
// every build the state that remains must be one that was applied, never a mixture.
#include "tests/processor/BlockTestSupport.h"
#include "tests/processor/StateTestFixtures.h"
#include "tests/support/AudioBlockThread.h"
#include <thread>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

using namespace StateTestSupport;
using namespace blocktest;

namespace
{
constexpr int numWholeStates = 4;
constexpr int numPatterns = 3;

// What one applied operation leaves behind, read from a saved state document.
struct StateParts
{
    std::map<juce::String, juce::String> parameters;   // id -> value text
    std::map<juce::String, juce::String> lanes;        // lane id -> "val" text
    juce::String steps;                                // the "STEP_ASSIGNMENTS" block
    juce::String snapshots;                            // the "SNAPSHOT_SYSTEM" block
};

StateParts partsOf (const juce::XmlElement& document)
{
    StateParts parts;

    for (auto* child : document.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
            parts.parameters[child->getStringAttribute ("id")] = child->getStringAttribute ("value");
        else if (child->hasTagName ("PATTERNS"))
            for (auto* lane : child->getChildIterator())
                parts.lanes[lane->getStringAttribute ("id")] = lane->getStringAttribute ("val");
        else if (child->hasTagName ("STEP_ASSIGNMENTS"))
            parts.steps = child->toString (juce::XmlElement::TextFormat().singleLine());
        else if (child->hasTagName ("SNAPSHOT_SYSTEM"))
            parts.snapshots = child->toString (juce::XmlElement::TextFormat().singleLine());
    }

    return parts;
}

StateParts partsOf (VexaAudioProcessor& p)
{
    auto document = stateXmlOf (p);
    EXPECT_NE (document, nullptr);
    return document != nullptr ? partsOf (*document) : StateParts {};
}

// Index of the candidate that matches by the given comparison, or -1.
template <typename Same>
int findMatch (const std::vector<StateParts>& candidates, Same&& same)
{
    for (size_t i = 0; i < candidates.size(); ++i)
        if (same (candidates[i]))
            return (int) i;
    return -1;
}

struct ConcurrentState : FreshPresetFolders
{
    void SetUp() override
    {
        FreshPresetFolders::SetUp();
        processor = std::make_unique<VexaAudioProcessor>();
        prepare (*processor, 48000, 256);
    }

    void TearDown() override
    {
        processor.reset();
        FreshPresetFolders::TearDown();
    }

    // Whole states 0..3, each saved both as a host state and as global preset "State i" and
    // each choosing a stutter pad; pattern presets "Pattern 0..2". Each differs from the
    // others in its parameters, lanes, pads and steps.
    void makeStates()
    {
        auto& p = *processor;
        juce::Random random (2101);

        for (int k = 0; k < numPatterns; ++k)
        {
            randomiseLanes (p, random, false);
            ASSERT_TRUE (p.getPresetManager().savePatternPreset ("Pattern " + juce::String (k)));
            patterns.push_back (partsOf (p));
        }

        for (int i = 0; i < numWholeStates; ++i)
        {
            captureSomeSnapshots (p, random);
            randomiseParameters (p, random);
            {
                // Chosen quietly: making the states must leave no recall or pulse behind.
                const VexaAudioProcessor::ScopedQuietSnapshotSelection quiet (p);
                setParameter (p, "active_snapshot", (float) (12 + i));
            }
            randomiseLanes (p, random);

            for (int step = 0; step < numStepSlots; ++step)
                if (random.nextBool())
                    assignStep (p, step, "Step " + juce::String (i), { { "pitch", {} }, { "size", {} } });

            ASSERT_TRUE (p.getPresetManager().savePreset ("State " + juce::String (i)));
            hostStates.push_back (stateOf (p));
            wholeStates.push_back (partsOf (p));
        }

        // The randomised parameters held the trigger too; every applied state releases it.
        setParameter (p, "in_trig", 0.0f);
        ASSERT_EQ (p.getSnapshotSystem().pendingRecall.load(), -1);
        ASSERT_FALSE (p.getSnapshotSystem().triggerOnRequested.load());
    }

    std::unique_ptr<VexaAudioProcessor> processor;
    std::vector<juce::MemoryBlock> hostStates;
    std::vector<StateParts> wholeStates, patterns;
};

// A host's blocks: a test signal; with playPads, MIDI notes press the 16 pads in turn.
AudioBlockThread::FillBlock signalAndPads (bool playPads)
{
    return [playPads] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, int64_t b) {
        fillSignal (audio, b * 256, 48000);
        const auto note = 36 + (int) (b / 4) % 16;
        if (playPads && b % 2 == 0)
            midi.addEvent (b % 4 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, note), 0);
    };
}

// What the message thread has queued: the parameter state's and the processor's timers, the
// window's refresh and the controls' updates for changes made on other threads.
void dispatchPendingMessages()
{
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}
} // namespace

TEST_F (ConcurrentState, HostRestoresAgainstPresetLoadsAndSavesLeaveOneOfTheAppliedStates)
{
    ASSERT_NO_FATAL_FAILURE (makeStates());
    ASSERT_EQ ((int) hostStates.size(), numWholeStates);
    auto& p = *processor;

    constexpr int restores = 300;
    std::atomic<bool> hostDone { false };
    int messageRounds = 0;
    {
        // The window is open: its controls follow every change, whichever thread made it.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        std::atomic<bool> triggerOpened { false };
        AudioBlockThread audio (p, 256, signalAndPads (false), [&] (VexaAudioProcessor& q) {
            if (kernelNumber (q, EffectKernelParam::in_trig) != 0.0)
                triggerOpened = true;
        });

        std::thread host ([&] {
            for (int r = 0; r < restores; ++r)
                restore (p, hostStates[(size_t) (r % numWholeStates)]);
            hostDone = true;
        });

        juce::MemoryBlock saved;
        while (! hostDone.load())
        {
            const auto n = messageRounds++;
            EXPECT_TRUE (p.getPresetManager().loadPreset ("State " + juce::String ((n + 1) % numWholeStates)));
            EXPECT_TRUE (p.getPresetManager().loadPatternPreset ("Pattern " + juce::String (n % numPatterns)));
            saved.reset();
            p.getStateInformation (saved);
            EXPECT_GT (saved.getSize(), 0u);
            if (n % 8 == 0)
                EXPECT_TRUE (p.getPresetManager().savePreset ("Scratch"));
            if (n % 8 == 4)
                EXPECT_TRUE (p.getPresetManager().savePatternPreset ("Scratch"));
            p.timerCallback();   // carries out a recall, if a load had queued one
            dispatchPendingMessages();
        }
        host.join();
        dispatchPendingMessages();

        EXPECT_GT (audio.blocksPlayed(), 0);
        EXPECT_FALSE (triggerOpened.load()) << "a load fired the stutter pad it selected";
    }

    EXPECT_GT (messageRounds, 0);
    EXPECT_EQ (p.getSnapshotSystem().pendingRecall.load(), -1);

    // Parameters and pads come from one whole state; so do the sequencer lanes; the other
    // lanes all from that state or all from one pattern preset; the steps from one restore.
    const auto final = partsOf (p);
    const auto state = findMatch (wholeStates, [&] (const StateParts& s) { return s.parameters == final.parameters; });
    ASSERT_GE (state, 0) << "the parameters are a mixture of several loads";
    const auto& applied = wholeStates[(size_t) state];
    EXPECT_EQ (final.snapshots, applied.snapshots);

    const auto laneSource = [&] (const std::map<juce::String, juce::String>& lanes) {
        for (const auto& [laneId, text] : final.lanes)
            if (! LaneValues::isSequencerLane (laneId) && lanes.at (laneId) != text)
                return false;
        return true;
    };
    EXPECT_TRUE (laneSource (applied.lanes) || findMatch (patterns, [&] (const StateParts& s) { return laneSource (s.lanes); }) >= 0)
        << "the pattern lanes are a mixture of several loads";

    for (auto laneId : { "preset", "reps", "trigger" })
        EXPECT_EQ (final.lanes.at (laneId), applied.lanes.at (laneId)) << laneId;

    EXPECT_GE (findMatch (wholeStates, [&] (const StateParts& s) { return s.steps == final.steps; }), 0)
        << "the steps are a mixture of several restores";
}

// Pads captured, recalled and pressed on the message thread and by MIDI notes while the host
// restores: each waits for the other's whole operation, and nothing deadlocks (the run ends).
TEST_F (ConcurrentState, PadsCapturedRecalledAndPlayedDuringRestoresRaceNothing)
{
    ASSERT_NO_FATAL_FAILURE (makeStates());
    auto& p = *processor;
    auto& snapshots = p.getSnapshotSystem();
    auto* activeSnapshot = p.getValueTreeState().getParameter ("active_snapshot");

    constexpr int restores = 120;
    std::atomic<bool> hostDone { false };
    int round = 0;
    {
        AudioBlockThread audio (p, 256, signalAndPads (true));

        std::thread host ([&] {
            for (int r = 0; r < restores; ++r)
            {
                restore (p, hostStates[(size_t) (r % numWholeStates)]);
                juce::ignoreUnused (stateOf (p));
            }
            hostDone = true;
        });

        while (! hostDone.load())
        {
            const auto slot = round++ % SnapshotSystem::numSlots;
            snapshots.captureSnapshot (slot / 4, slot % 4);
            // A pad click: the recall and then the live selection, which queues another.
            snapshots.recallSnapshot ((slot + 5) % 16 / 4, (slot + 5) % 4);
            activeSnapshot->setValueNotifyingHost (activeSnapshot->convertTo0to1 ((float) ((slot * 7) % 16)));
            p.timerCallback();
            EXPECT_TRUE (p.loadPatternPresetIntoStep (slot, "Pattern " + juce::String (slot % numPatterns)));
            if (round % 4 == 0)
                EXPECT_TRUE (p.getPresetManager().loadPreset ("State " + juce::String (round % numWholeStates)));
        }
        host.join();
        EXPECT_GT (audio.blocksPlayed(), 0);
    }

    EXPECT_GT (round, 0);
    EXPECT_NE (stateXmlOf (p), nullptr);
}

// The quiet selection belongs to the thread that restores: a pad chosen meanwhile on another
// thread is still recalled and fires its pulse.
TEST_F (ConcurrentState, APadChosenOnAnotherThreadWhileARestoreRunsIsStillRecalledAndFired)
{
    auto& p = *processor;
    auto& snapshots = p.getSnapshotSystem();
    setParameter (p, "dry_wet", 0.2f);
    setParameter (p, "active_snapshot", 2.0f);
    const auto saved = stateOf (p);
    setParameter (p, "dry_wet", 0.8f);
    setParameter (p, "active_snapshot", 5.0f);
    snapshots.pendingRecall.store (-1);
    snapshots.triggerOnRequested.store (false);

    // Holds the restore in the middle of its parameter changes until the pad is chosen.
    struct PausingListener : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override
        {
            entered.signal();
            EXPECT_TRUE (carryOn.wait (60000));
        }
        juce::WaitableEvent entered, carryOn;
    } pause;

    p.getValueTreeState().addParameterListener ("dry_wet", &pause);
    std::thread host ([&] { restore (p, saved); });

    ASSERT_TRUE (pause.entered.wait (60000));
    setParameter (p, "active_snapshot", 13.0f);
    EXPECT_EQ (snapshots.activeSnapshot.load(), 13);
    EXPECT_EQ (snapshots.pendingRecall.load(), 13);
    EXPECT_TRUE (snapshots.triggerOnRequested.load());

    pause.carryOn.signal();
    host.join();
    p.getValueTreeState().removeParameterListener ("dry_wet", &pause);

    // The restore's own selection queued nothing over it.
    EXPECT_EQ (snapshots.pendingRecall.load(), 13);
    EXPECT_FLOAT_EQ (StateTestSupport::parameterValue (p, "dry_wet"), 0.2f);
}
