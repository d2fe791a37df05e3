#pragma once
#include <JuceHeader.h>
#include <vector>
#include "processor/PatternLanes.h"

// Lane values as they travel through files and saved states: each lane's legal range, the
// two text forms (comma-terminated in preset files, space-separated in the plug-in state)
// and storing read values into a lane. Numbers are written and read independently of the
// host's locale.
namespace LaneValues
{
    // The values a lane can legitimately hold, in its own units, always including the 0.0 a
    // new lane starts with. Unknown ids get the whole finite float range.
    juce::Range<float> rangeFor (const juce::String& laneId);

    // A value read from outside: not finite counts as no number (0), then held to the range.
    float sanitise (const juce::String& laneId, double value);

    // "trigger", "preset" and "reps": read by the sequencer only, never in pattern presets.
    bool isSequencerLane (const juce::String& laneId);

    // Preset-file form: every value with six significant digits (the framework's default
    // number text), each followed by a comma ("0,0.5,-12,...,").
    juce::String toCommaText (const PatternLane& lane);

    // Splits at every comma and reads each piece (an empty or non-numeric piece reads 0), so
    // a text written by toCommaText gives 337 values, the last 0. Empty text: no values.
    std::vector<double> fromCommaText (const juce::String& text);

    // State form: values in %g with six significant digits, single spaces, no trailing space.
    juce::String toSpaceText (const float* values, int numValues);

    // Splits at every single space (two spaces give an empty token) and reads each token's
    // leading number, 0 when it has none. Empty text: no values.
    std::vector<double> fromSpaceText (const juce::String& text);

    // Stores the first min(336, count) values (sanitised for this lane) into the lane's
    // cells, leaves the rest, then marks the lane dirty (also for no values).
    void store (PatternLane& lane, const juce::String& laneId, const std::vector<double>& values);
}
