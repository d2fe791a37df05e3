#pragma once
#include <JuceHeader.h>
#include "processor/PresetNames.h"
#include <array>
#include <atomic>
#include <map>
#include <memory>

// One sequencer lane: 21 rows by 16 steps of floats in the lane's own units. Only row 0
// reaches the effect kernel (its lane buffers are 16 frames of one channel).
//
// Threads: cells and dirty are atomics. A writer stores the cells first and then sets dirty;
// the audio thread clears dirty by exchange before it copies, so a change made meanwhile
// reaches the kernel at the next block at the latest.
struct PatternLane
{
    static constexpr int numRows = 21;
    static constexpr int numSteps = 16;
    static constexpr int numCells = numRows * numSteps;

    explicit PatternLane (juce::String bufferName) : kernelBufferName (std::move (bufferName))
    {
        for (auto& cell : values)
            cell.store (0.0f, std::memory_order_relaxed);
    }

    // Cell index = step + row * 16, or -1 when row or step is out of range (negatives too).
    static int cellIndex (int row, int step) noexcept
    {
        if ((unsigned) row >= (unsigned) numRows || (unsigned) step >= (unsigned) numSteps)
            return -1;
        return step + row * numSteps;
    }

    float getValue (int row, int step) const noexcept
    {
        const auto index = cellIndex (row, step);
        return index < 0 ? 0.0f : values[(size_t) index].load (std::memory_order_relaxed);
    }

    // Stores the value, then marks the lane dirty. False (and nothing changed) when out of range.
    bool setValue (int row, int step, float value) noexcept
    {
        const auto index = cellIndex (row, step);
        if (index < 0)
            return false;
        values[(size_t) index].store (value, std::memory_order_relaxed);
        dirty.store (true, std::memory_order_release);
        return true;
    }

    std::array<std::atomic<float>, numCells> values;
    std::atomic<bool> dirty { true };
    const juce::String kernelBufferName;   // empty for "trigger", "preset" and "reps"

    JUCE_DECLARE_NON_COPYABLE (PatternLane)
};

struct LaneKernelBufferName
{
    const char* laneId;
    const char* kernelBufferName;   // empty: the lane feeds no kernel buffer
};

// The 24 lanes in creation order with the effect-kernel buffer each feeds.
extern const std::array<LaneKernelBufferName, 24> laneKernelBufferNames;

// Lane id -> lane, ordered by code point. Built once and never restructured, so any thread
// may look lanes up without a lock.
using PatternLaneMap = std::map<juce::String, std::shared_ptr<PatternLane>>;

// All 24 lanes, cells 0.0, each dirty.
PatternLaneMap makePatternLanes();

// Null when no lane has that id.
PatternLane* findPatternLane (const PatternLaneMap& lanes, const juce::String& laneId);

// 0.0 for an unknown lane or an out-of-range row or step.
float getPatternLaneValue (const PatternLaneMap& lanes, const juce::String& laneId, int row, int step);

// Stores and marks dirty; does nothing for an unknown lane or an out-of-range row or step.
void setPatternLaneValue (const PatternLaneMap& lanes, const juce::String& laneId, int row, int step, float value);

void markAllPatternLanesDirty (const PatternLaneMap& lanes);

// Audio thread. For each lane with a kernel buffer whose dirty flag was set (cleared by
// exchange): getBuffer (const char* name, double*& samples, int& frames) is asked for the
// buffer and cells 0 .. min(336, frames) - 1 are written into it. A buffer the kernel does
// not know still clears the flag. Returns the number of lanes written. Allocates nothing.
template <typename GetBuffer>
int pushDirtyPatternLanes (const PatternLaneMap& lanes, GetBuffer&& getBuffer)
{
    int written = 0;
    for (const auto& entry : lanes)
    {
        auto& lane = *entry.second;
        if (lane.kernelBufferName.isEmpty())
            continue;
        if (! lane.dirty.exchange (false, std::memory_order_acq_rel))
            continue;

        double* samples = nullptr;
        int frames = 0;
        getBuffer (lane.kernelBufferName.toRawUTF8(), samples, frames);
        if (samples == nullptr || frames <= 0)
            continue;

        const auto count = juce::jmin (PatternLane::numCells, frames);
        for (int i = 0; i < count; ++i)
            samples[i] = (double) lane.values[(size_t) i].load (std::memory_order_relaxed);
        ++written;
    }
    return written;
}

//==============================================================================
// One sequencer step's pattern preset: its name ("Empty" when none) and the first 16 values
// of each lane the preset holds.
using StepSlotLaneValues = std::map<juce::String, std::array<float, PatternLane::numSteps>>;

struct StepSlot
{
    juce::String presetName { PresetNames::emptyStepName };
    StepSlotLaneValues laneValues;
};

static constexpr int numStepSlots = 16;

// A slot's contents are never changed in place: a change builds a new slot and swaps the
// pointer. Null is an empty slot.
using SharedStepSlot = std::shared_ptr<const StepSlot>;

// True for a slot that plays nothing: none assigned, or named "Empty".
inline bool isEmptyStepSlot (const StepSlot* slot) noexcept
{
    return slot == nullptr || slot->presetName == PresetNames::emptyStepName;
}

struct StepSlotArray
{
    std::array<SharedStepSlot, numStepSlots> slots;

    // Bumped under the lock by every change, so the audio thread can tell that its own copy
    // (StepSlotCache) is out of date without taking the lock.
    std::atomic<uint32_t> version { 0 };
};

// The spin lock guards the 16 pointers only. It is held just to take or swap a pointer:
// slots are built, copied and released outside it. The audio thread never waits for it: it
// keeps its own copy of the slots (StepSlotCache) and refreshes that copy only when one try of
// the lock succeeds, so none of these functions belongs on the audio thread.
// Out-of-range steps are ignored (reads give "Empty" / true / null).
namespace StepSlots
{
    // A reference that keeps the slot's contents alive (null when empty).
    SharedStepSlot share (const StepSlotArray& slots, const juce::SpinLock& lock, int step);

    // A copy of the slot (message thread, tests).
    StepSlot copy (const StepSlotArray& slots, const juce::SpinLock& lock, int step);

    // A copy of the name (message thread, state saving); shares the text, allocates nothing.
    juce::String getPresetName (const StepSlotArray& slots, const juce::SpinLock& lock, int step);

    // Compares in place, allocates nothing.
    bool isEmpty (const StepSlotArray& slots, const juce::SpinLock& lock, int step);

    // Renames the slot; its lane values stay (the pattern panel's CLEAR uses "Empty").
    void setPresetName (StepSlotArray& slots, const juce::SpinLock& lock, int step, const juce::String& name);

    // Replaces name and lane values.
    void assign (StepSlotArray& slots, const juce::SpinLock& lock, int step,
                 const juce::String& name, StepSlotLaneValues laneValues);
}
