/*
 * Mirrors the shared step slots into fixed arrays and applies a mirrored slot to the pattern
 * lanes, without waiting or allocating. refresh checks the version counters, tries the spin lock
 * once, and rebuilds all sixteen copies; isEmpty and applyToLanes read only those copies.
 */
#include "processor/StepSlotCache.h"

namespace
{
bool inRange (int step) noexcept { return (unsigned) step < (unsigned) numStepSlots; }
}

bool StepSlotCache::isBehind (const StepSlotArray& slots) const noexcept
{
    return slots.version.load (std::memory_order_acquire) != version;
}

bool StepSlotCache::refresh (const StepSlotArray& slots, const juce::SpinLock& lock) noexcept
{
    // On a matching version or a busy lock, the version stays old, so a later block retries.
    if (! isBehind (slots) || ! lock.tryEnter())
        return false;

    // Under the lock the slots stay alive and unchanged; this thread never owns a reference.
    for (int step = 0; step < numStepSlots; ++step)
        copySlot (copies[(size_t) step], slots.slots[(size_t) step].get());
    // Read while still locked, so the version matches the copies just made.
    version = slots.version.load (std::memory_order_relaxed);

    lock.exit();
    return true;
}

void StepSlotCache::copySlot (Slot& destination, const StepSlot* source) noexcept
{
    destination.empty = isEmptyStepSlot (source);
    destination.numLanes = 0;
    if (source == nullptr)
        return;

    // Looks lanes up in place: the map is never restructured and nothing is allocated.
    for (const auto& [laneId, values] : source->laneValues)
    {
        auto* lane = findPatternLane (lanes, laneId);
        // Ids missing from the lane map are dropped, as are lanes beyond the capacity.
        if (lane == nullptr || destination.numLanes == maxLanesPerSlot)
            continue;
        auto& row = destination.lanes[(size_t) destination.numLanes++];
        row.lane = lane;
        row.values = values;
    }
}

bool StepSlotCache::isEmpty (int step) const noexcept
{
    return ! inRange (step) || copies[(size_t) step].empty;
}

void StepSlotCache::applyToLanes (int step) const noexcept
{
    if (! inRange (step))
        return;

    const auto& slot = copies[(size_t) step];
    for (int i = 0; i < slot.numLanes; ++i)
    {
        const auto& row = slot.lanes[(size_t) i];
        for (int s = 0; s < PatternLane::numSteps; ++s)
            row.lane->values[(size_t) s].store (row.values[(size_t) s], std::memory_order_relaxed);
        // The release store comes after the relaxed value stores, so an acquire reader that sees
        // dirty also sees the new values.
        row.lane->dirty.store (true, std::memory_order_release);
    }
}
