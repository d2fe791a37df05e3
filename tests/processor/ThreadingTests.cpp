// The audio thread against the message thread: blocks and prepares on one thread while the
// other changes parameters, lanes, step slots and the sequencer, and reads the display data.
// Meant above all for the ThreadSanitizer build (VEXA_SANITIZE=thread), where any unguarded
// shared access fails the run; in other builds it is a quick concurrency smoke test.
#include "tests/processor/BlockTestSupport.h"
#include <thread>

using namespace blocktest;

// One thread plays 240 blocks and re-prepares now and then. The test thread loops until that
// thread reports it is done, calling a different mix of message-thread APIs on each round.
TEST (Threading, MessageThreadWorkRacesNothingInBlocksOrPrepares)
{
    VexaAudioProcessor p;
    FakePlayHead head;
    // At 300 bpm a beat is 200 ms. The 240 blocks of 256 samples at 48 kHz cover 61440 samples,
    // which is 1.28 s or about 6.4 beats.
    head.bpm = 300.0;
    p.setPlayHead (&head);
    prepare (p, 48000, 256);

    // Both flags are atomic because the test thread reads what the audio thread writes.
    std::atomic<bool> audioDone { false };
    std::atomic<long> blocksRun { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        auto press = midiOf ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) });
        auto release = midiOf ({ juce::MidiMessage::noteOff (1, 50) });
        juce::MidiBuffer none;
        // Blocks 59 and 179 re-prepare at 44100 Hz, and blocks 119 and 239 re-prepare at 48000 Hz,
        // so the run ends at 48000 Hz. fillSignal always assumes 48000.
        for (int b = 0; b < 240; ++b)
        {
            // The host never overlaps prepareToPlay and processBlock: both run here.
            if (b % 60 == 59)
                p.prepareToPlay (b % 120 == 59 ? 44100.0 : 48000.0, 256);
            fillSignal (buffer, b * 256, 48000);
            // A note goes on every tenth block and off five blocks later, so the note is held for
            // half of the run.
            p.processBlock (buffer, b % 10 == 0 ? press : (b % 10 == 5 ? release : none));
            ++blocksRun;
        }
        audioDone = true;
    });

    auto& state = p.getValueTreeState();
    const char* automated[] { "stutter_repeats", "in_trig", "host_tempo", "dry_wet", "decay_time_s", "active_snapshot",
                              "stutter_enable", "stutter_trigger_source" };
    std::vector<float> window;
    std::vector<double> history (64);
    StepSlotLaneValues values;
    values["pitch"].fill (2.0f);
    int round = 0;

    while (! audioDone.load())
    {
        ++round;
        auto* parameter = state.getParameter (automated[round % 8]);
        // Sends (round × 37 mod 100) / 100: round 1 gives 0.37, round 2 gives 0.74 and round 3
        // gives 0.11. Because 37 and 100 share no factor, every hundredth from 0 to 0.99 comes up.
        parameter->setValueNotifyingHost ((float) ((round * 37) % 100) / 100.0f);

        p.setLaneValue ("cutoff", round % 21, round % 16, (float) round);
        p.setLaneValue ("trigger", 0, round % 16, 0.0f);
        StepSlots::assign (p.stepSlots, p.stepSlotLock, round % 16, "Slot", values);
        // On every fifth round, a slot three steps ahead of the one just assigned is renamed.
        if (round % 5 == 0)
            StepSlots::setPresetName (p.stepSlots, p.stepSlotLock, (round + 3) % 16, "Empty");
        if (round % 7 == 0)
            p.setSequencerRunning (round % 14 != 0);

        if (round % 11 == 0)
            p.setVisualiserActive (round % 22 != 0);
        // The stutter history is copied under windowDisplayLock, the same lock the display copy is
        // meant to hold against the audio thread.
        p.copyWindowDisplayBuffer (window);
        {
            const juce::ScopedLock lock (p.windowDisplayLock);
            if (p.stutterBuffer != nullptr && p.stutterBufferSize > 32)
                std::copy (p.stutterBuffer, p.stutterBuffer + history.size(), history.begin());
        }

        // These values are read only so that the sanitizer sees the reads. The results are
        // discarded.
        juce::ignoreUnused (p.getStepTimeRemainingMs(), p.currentStep.load(), p.samplesIntoStep.load(),
                            StepSlots::getPresetName (p.stepSlots, p.stepSlotLock, round % 16));
        if (round % 9 == 0)
            p.getSnapshotSystem().captureSnapshot (round % 4, (round / 4) % 4);
        p.timerCallback();   // recalls queued pads
        if (round % 13 == 0)
            juce::ignoreUnused (p.copyParameterState());
        std::this_thread::yield();
    }
    audio.join();

    // This proves the audio thread got through all of its blocks before the join.
    EXPECT_EQ (blocksRun.load(), 240);
    EXPECT_GT (round, 0);
    // head is destroyed before p, so the processor must stop pointing at it first.
    p.setPlayHead (nullptr);
}

// A host saving (and reloading) its session while the sequencer plays through assigned steps.
TEST (Threading, SavingTheStateDuringPlaybackRacesNothing)
{
    VexaAudioProcessor p;
    FakePlayHead head;
    head.bpm = 600.0;   // a step every 25 ms: the run crosses many slots
    p.setPlayHead (&head);
    prepare (p, 48000, 256);

    StepSlotLaneValues values;
    values["pitch"].fill (2.0f);
    values["size"].fill (40.0f);
    for (int s = 0; s < 16; ++s)
    {
        // Every step gets a slot, and the reps row cycles through 0 to 14, so each step the
        // sequencer reaches has content to apply.
        StepSlots::assign (p.stepSlots, p.stepSlotLock, s, "Slot " + juce::String (s), values);
        p.setLaneValue ("reps", 0, s, (float) (s % 15));
    }
    // Stutter is on in pattern mode with the sequencer running, so the audio thread reads step
    // slots while the test thread saves them.
    setParameter (p, "stutter_enable", 1.0f);
    setParameter (p, "stutter_pattern_mode", 1.0f);
    p.setSequencerRunning (true);

    std::atomic<bool> audioDone { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        auto press = midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) });
        auto release = midiOf ({ juce::MidiMessage::noteOff (1, 49) });
        juce::MidiBuffer none;
        for (int b = 0; b < 300; ++b)
        {
            fillSignal (buffer, b * 256, 48000);
            // A note goes on every eighth block and off four blocks later.
            p.processBlock (buffer, b % 8 == 0 ? press : (b % 8 == 4 ? release : none));
        }
        audioDone = true;
    });

    int saves = 0;
    juce::MemoryBlock state;
    while (! audioDone.load())
    {
        // Each save starts from an empty block.
        state.reset();
        p.getStateInformation (state);
        ++saves;
        // On every third save, the state just taken is restored while blocks are still running.
        if (saves % 3 == 0)
            p.setStateInformation (state.getData(), (int) state.getSize());
        StepSlots::assign (p.stepSlots, p.stepSlotLock, saves % 16, "Slot", values);
        if (saves % 4 == 0)
            StepSlots::setPresetName (p.stepSlots, p.stepSlotLock, (saves + 7) % 16, "Renamed");
    }
    audio.join();

    EXPECT_GT (saves, 0);
    // The last save produced a non-empty state.
    EXPECT_GT (state.getSize(), 0u);
    p.setPlayHead (nullptr);
}

