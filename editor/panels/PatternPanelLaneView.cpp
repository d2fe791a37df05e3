#include "editor/panels/PatternPanelLaneView.h"
#include "processor/PluginProcessor.h"
#include <cstring>

PatternPanelLaneView PatternPanelLaneView::read (VexaAudioProcessor& processor, const juce::String& laneId, int row,
                                                 PatternLaneMapping::SizeTiming sizeTiming, juce::int64 emptySlotNameHash)
{
    PatternPanelLaneView view;
    view.lane = findPatternLane (processor.patternLanes, laneId);
    view.row = row;

    if (laneId == "preset")
    {
        // Slots are replaced, never changed in place: a shared reference reads the name without
        // copying it, and an empty slot shows the same "Empty" as one renamed to it.
        for (int step = 0; step < numSteps; ++step)
        {
            const auto slot = StepSlots::share (processor.stepSlots, processor.stepSlotLock, step);
            view.slotNameHashes[(size_t) step] = slot != nullptr ? slot->presetName.hashCode64() : emptySlotNameHash;
        }
        return view;
    }

    // Bit patterns, so a NaN cell compares equal to itself.
    if (view.lane != nullptr)
        for (int step = 0; step < numSteps; ++step)
        {
            const auto value = view.lane->getValue (row, step);
            std::memcpy (&view.valueBits[(size_t) step], &value, sizeof (value));
        }

    if (laneId == "size")
        view.sizeTiming = sizeTiming;
    return view;
}

bool PatternPanelLaneView::operator== (const PatternPanelLaneView& other) const noexcept
{
    return lane == other.lane && row == other.row && valueBits == other.valueBits
        && sizeTiming.synced == other.sizeTiming.synced && sizeTiming.tempo == other.sizeTiming.tempo
        && slotNameHashes == other.slotNameHashes;
}
