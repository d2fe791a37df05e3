#pragma once
#include <JuceHeader.h>
#include <array>
#include <atomic>
#include <map>
#include <vector>

// The snapshot pads: four per engine, each a stored set of the engine's normalised
// parameter values. Slot index = engine * 4 + pad.
//
// Threads: capture, recall, clear, hasSnapshot, getSlot, createXml and restoreFromXml run on
// the message thread or in the host's state calls; slotLock serialises them. Capture and recall
// also hold the processor's state lock, so neither interleaves with a state restore or a
// preset load (which call createXml and restoreFromXml under that lock). The request
// fields (triggerOnRequested, triggerOffRequested, activeSnapshot, pendingRecall) are plain
// atomics shared with the audio thread and parameterChanged; requests are consumed by exchange.
enum SnapshotEngine : int
{
    dropoutEngine = 0,
    jumpEngine = 1,
    tapeEngine = 2,
    stutterEngine = 3
};

struct SnapshotSlot
{
    bool hasData = false;
    std::map<juce::String, float> values;   // parameter id -> normalised value 0..1
};

class SnapshotSystem
{
public:
    static constexpr int numEngines = 4;
    static constexpr int padsPerEngine = 4;
    static constexpr int numSlots = numEngines * padsPerEngine;

    // Keeps references only; the parameter state may be constructed after this object.
    SnapshotSystem (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& stateLock);

    // Engine and pad must each be 0..3, else nothing happens. A stutter capture first switches
    // "stutter_trigger_source" on (host notified), so the pad stores it on.
    void captureSnapshot (int engine, int pad);
    // Sets the stored values on their parameters (host notified), after releasing slotLock.
    void recallSnapshot (int engine, int pad);
    // Only engine * 4 + pad is range-checked (0..15).
    void clearSnapshot (int engine, int pad);
    bool hasSnapshot (int engine, int pad) const;

    // A copy of slot 0..15 taken under slotLock (an empty slot for any other index).
    SnapshotSlot getSlot (int slotIndex) const;

    static std::vector<juce::String> getParameterIdsForEngine (int engine);
    // The engine whose list holds this id, or -1.
    static int getEngineForParameterId (const juce::String& parameterId);

    // A new "SNAPSHOT_SYSTEM" element owned by the caller.
    std::unique_ptr<juce::XmlElement> createXml() const;
    // Replaces all slots from a "SNAPSHOT_SYSTEM" element; null or another tag changes nothing.
    // Only ids of the slot's own engine are kept, finite values clamped to 0..1; "id" must be a
    // plain decimal 0..15; a later duplicate slot or value replaces an earlier one.
    void restoreFromXml (const juce::XmlElement* element);

    std::atomic<bool> triggerOnRequested { false };
    std::atomic<bool> triggerOffRequested { false };
    std::atomic<int> activeSnapshot { -1 };

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::CriticalSection& stateLock;
    std::array<SnapshotSlot, numSlots> slots;

public:
    std::atomic<int> pendingRecall { -1 };   // -1 = none; taken by the processor's timer
    mutable juce::CriticalSection slotLock;

    JUCE_DECLARE_NON_COPYABLE (SnapshotSystem)
};
