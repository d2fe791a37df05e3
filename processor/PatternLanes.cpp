/*
 * Builds the 24 pattern lanes from the name table, looks them up by id to read and write single
 * cells, and keeps the 16 step-slot pointers. Each step-slot change builds a whole new slot
 * outside the spin lock and swaps it in under the lock, so readers that share a pointer keep their
 * contents alive. Each swap also bumps the array's version.
 */
#include "processor/PatternLanes.h"

// Each lane id becomes a map key. If an id appeared twice, emplace in makePatternLanes would keep
// only the first lane.
const std::array<LaneKernelBufferName, 24> laneKernelBufferNames { {
    { "size", "pattern_length_ms" },
    { "interval", "pattern_interval_ms" },
    { "pitch", "pattern_pitch_st" },
    { "bend", "pattern_bend_target" },
    { "duration", "pattern_bend_duration" },
    { "start", "pattern_bend_delay" },
    { "v_rate", "pattern_vib_rate" },
    { "v_depth", "pattern_vib_depth" },
    { "source", "pattern_source" },
    { "direction", "pattern_direction" },
    { "pan", "pattern_pan" },
    { "dist_type", "pattern_dist_type" },
    { "dist_mix", "pattern_distort" },
    { "bias", "pattern_wf_bias" },
    { "filter", "pattern_filt_type" },
    { "cutoff", "pattern_filt_cutoff" },
    { "q", "pattern_filt_reso" },
    { "vowel", "pattern_filt_vowel_shape" },
    { "fm", "pattern_fm_rate" },
    { "depth", "pattern_fm_depth" },
    { "reverb", "pattern_reverb_send" },
    { "trigger", "" },
    { "preset", "" },
    { "reps", "" },
} };

// Each lane starts with all cells 0.0 and dirty set, so the first pushDirtyPatternLanes writes
// every lane that has a kernel buffer.
PatternLaneMap makePatternLanes()
{
    PatternLaneMap lanes;
    for (const auto& entry : laneKernelBufferNames)
        lanes.emplace (juce::String (entry.laneId), std::make_shared<PatternLane> (juce::String (entry.kernelBufferName)));
    return lanes;
}

PatternLane* findPatternLane (const PatternLaneMap& lanes, const juce::String& laneId)
{
    auto found = lanes.find (laneId);
    // The raw pointer stays valid as long as the map holds its shared_ptr, and the map is never
    // restructured.
    return found != lanes.end() ? found->second.get() : nullptr;
}

float getPatternLaneValue (const PatternLaneMap& lanes, const juce::String& laneId, int row, int step)
{
    auto* lane = findPatternLane (lanes, laneId);
    // An unknown lane reads 0.0, the same as an out-of-range cell, so a caller cannot tell the two
    // apart.
    return lane != nullptr ? lane->getValue (row, step) : 0.0f;
}

void setPatternLaneValue (const PatternLaneMap& lanes, const juce::String& laneId, int row, int step, float value)
{
    if (auto* lane = findPatternLane (lanes, laneId))
        lane->setValue (row, step, value);
}

void markAllPatternLanesDirty (const PatternLaneMap& lanes)
{
    // This release store pairs with the acq_rel exchange in pushDirtyPatternLanes. prepareToPlay
    // calls it so a new kernel receives every lane again.
    for (const auto& entry : lanes)
        entry.second->dirty.store (true, std::memory_order_release);
}

//==============================================================================
namespace StepSlots
{
// The unsigned cast folds negatives into the same test: -1 becomes a huge value that is not below
// 16.
static bool inRange (int step) { return (unsigned) step < (unsigned) numStepSlots; }

// The old pointer comes back out, so the caller releases it after the lock is let go.
static SharedStepSlot swapIn (StepSlotArray& slots, const juce::SpinLock& lock, int step, SharedStepSlot slot)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // After the swap, `slot` holds the old pointer. It is released only when the caller drops the
    // return value, which happens after this hold has ended.
    slots.slots[(size_t) step].swap (slot);
    // The version is bumped while the lock is still held, so a reader that sees the new version
    // also sees the new pointer.
    slots.version.fetch_add (1, std::memory_order_release);
    return slot;
}

SharedStepSlot share (const StepSlotArray& slots, const juce::SpinLock& lock, int step)
{
    if (! inRange (step))
        return {};
    const juce::SpinLock::ScopedLockType hold (lock);
    // Copying the shared_ptr under the lock raises its count, so the contents outlive any later
    // swap.
    return slots.slots[(size_t) step];
}

StepSlot copy (const StepSlotArray& slots, const juce::SpinLock& lock, int step)
{
    const auto slot = share (slots, lock, step);
    // An empty or out-of-range slot copies as a default StepSlot: named "Empty", with no lane
    // values.
    return slot != nullptr ? *slot : StepSlot {};
}

// Built once, so reading an empty slot's name allocates nothing (the window reads them each tick).
static const juce::String emptyStepSlotName (PresetNames::emptyStepName);

juce::String getPresetName (const StepSlotArray& slots, const juce::SpinLock& lock, int step)
{
    const auto slot = share (slots, lock, step);
    return slot != nullptr ? slot->presetName : emptyStepSlotName;
}

bool isEmpty (const StepSlotArray& slots, const juce::SpinLock& lock, int step)
{
    if (! inRange (step))
        return true;
    const juce::SpinLock::ScopedLockType hold (lock);
    // This reads through the raw pointer under the lock without copying the shared_ptr, so no
    // count changes.
    return isEmptyStepSlot (slots.slots[(size_t) step].get());
}

void setPresetName (StepSlotArray& slots, const juce::SpinLock& lock, int step, const juce::String& name)
{
    if (! inRange (step))
        return;
    // The copy keeps the lane values. Renaming an empty slot gives a named slot with no lane
    // values.
    auto renamed = std::make_shared<StepSlot> (copy (slots, lock, step));
    renamed->presetName = name;
    swapIn (slots, lock, step, std::move (renamed));
}

void assign (StepSlotArray& slots, const juce::SpinLock& lock, int step,
             const juce::String& name, StepSlotLaneValues laneValues)
{
    if (! inRange (step))
        return;
    // Unlike setPresetName, this ignores the old contents completely.
    auto slot = std::make_shared<StepSlot>();
    slot->presetName = name;
    slot->laneValues = std::move (laneValues);
    swapIn (slots, lock, step, std::move (slot));
}
} // namespace StepSlots
