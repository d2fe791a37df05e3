#include "editor/panels/PatternPanelLaneView.h"
#include "processor/PluginProcessor.h"
#include <cstring>

PatternPanelLaneView PatternPanelLaneView::read (VexaAudioProcessor& processor, const juce::String& laneId, int row,
                                                 PatternLaneMapping::SizeTiming sizeTiming)
{
    PatternPanelLaneView view;
    view.lane = findPatternLane (processor.patternLanes, laneId);
    view.row = row;

    if (laneId == "preset")
    {
        // The name shares the slot's text (no allocation); an empty slot shows the same "Empty"
        // as one renamed to it.
        for (int step = 0; step < numSteps; ++step)
            view.slotNameHashes[(size_t) step]
                = StepSlots::getPresetName (processor.stepSlots, processor.stepSlotLock, step).hashCode64();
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
