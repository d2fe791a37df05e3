#pragma once
#include <JuceHeader.h>
#include "editor/panels/PatternLaneMapping.h"
#include <array>

class VexaAudioProcessor;
struct PatternLane;

// What the pattern panel's lane view shows, as read from the processor: the shown row of the
// current lane, the timing the synced size lane is drawn with, and the step slots' names on
// the preset lane. The panel reads it every refresh tick and repaints only when it differs
// from what it last showed. Fixed size: reading and comparing allocate nothing.
struct PatternPanelLaneView
{
    static constexpr int numSteps = 16;

    const PatternLane* lane = nullptr;
    int row = 0;
    std::array<juce::uint32, numSteps> valueBits {};           // not on the preset lane
    PatternLaneMapping::SizeTiming sizeTiming;                   // the size lane only
    std::array<juce::int64, numSteps> slotNameHashes {};       // the preset lane only

    // `sizeTiming` is what the size lane is drawn with; other lanes ignore it.
    static PatternPanelLaneView read (VexaAudioProcessor& processor, const juce::String& laneId, int row,
                                      PatternLaneMapping::SizeTiming sizeTiming);

    bool operator== (const PatternPanelLaneView& other) const noexcept;
    bool operator!= (const PatternPanelLaneView& other) const noexcept   { return ! operator== (other); }
};
