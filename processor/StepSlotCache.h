#pragma once
#include "processor/PatternLanes.h"

// The audio thread's own copy of what the sequencer needs from the 16 step slots: whether each
// plays nothing, and the row-0 values of every lane it names. The audio thread never waits for
// the slots' lock: it refreshes this copy only when the slots have changed since and one try of
// the lock succeeds; otherwise it plays on with the copy it has and a later block refreshes it.
// All storage is part of the object, so nothing here allocates after construction.
class StepSlotCache
{
public:
    // The lanes the slots write into; they must outlive the cache.
    explicit StepSlotCache (const PatternLaneMap& laneMap) noexcept : lanes (laneMap) {}

    // Audio thread. True when this call took a newer copy of the slots.
    bool refresh (const StepSlotArray& slots, const juce::SpinLock& lock) noexcept;

    // Audio thread: a writer has changed the slots since the last refresh.
    bool isBehind (const StepSlotArray& slots) const noexcept;

    // Audio thread, from the copy. Out-of-range steps are empty and name no lane.
    bool isEmpty (int step) const noexcept;

    // Audio thread: row 0 of every lane the slot names := its 16 values, then that lane is
    // marked dirty. Lanes the slot does not name keep their values.
    void applyToLanes (int step) const noexcept;

private:
    // Every lane there is: a slot names each at most once.
    static constexpr int maxLanesPerSlot = (int) std::tuple_size_v<std::decay_t<decltype (laneKernelBufferNames)>>;

    struct LaneRow
    {
        PatternLane* lane = nullptr;
        std::array<float, PatternLane::numSteps> values {};
    };

    struct Slot
    {
        bool empty = true;
        int numLanes = 0;
        std::array<LaneRow, maxLanesPerSlot> lanes;
    };

    void copySlot (Slot& destination, const StepSlot* source) noexcept;

    const PatternLaneMap& lanes;
    std::array<Slot, numStepSlots> copies;
    uint32_t version = 0;   // of the slots this copy was taken from

    JUCE_DECLARE_NON_COPYABLE (StepSlotCache)
};
