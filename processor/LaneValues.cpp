#include "processor/LaneValues.h"
#include "processor/NumberText.h"
#include <cmath>
#include <limits>

namespace LaneValues
{
namespace
{
    // One row of the range table; rangeFor compares laneId as text.
    struct LaneRange
    {
        const char* laneId;
        float minimum, maximum;
    };

    // What the pattern panel can write into each lane, widened where the kernel parameter the
    // lane stands for allows more, and always including 0 (a new lane's value).
    constexpr LaneRange laneRanges[] = {
        { "bend",      -24.0f,    24.0f },
        { "bias",        0.0f,     1.0f },
        { "cutoff",      0.0f, 20000.0f },
        { "depth",       0.0f,    48.0f },
        { "direction",   0.0f,     1.0f },
        { "dist_mix",    0.0f,     1.0f },
        { "dist_type",   0.0f,     3.0f },
        { "duration",    0.0f,     1.0f },
        { "filter",      0.0f,     6.0f },
        { "fm",          0.0f,  5000.0f },
        { "interval",    0.0f,  1000.0f },
        { "pan",        -1.0f,     1.0f },
        { "pitch",     -24.0f,    24.0f },
        { "preset",      0.0f,    16.0f },
        { "q",           0.0f,     1.0f },
        { "reps",        0.0f,    14.0f },
        { "reverb",      0.0f,     1.0f },
        { "size",        0.0f,  3000.0f },   // synced: up to a quarter note at 20 bpm
        { "source",      0.0f,     1.0f },
        { "start",       0.0f,     1.0f },
        { "trigger",     0.0f,     7.0f },
        { "v_depth",     0.0f,    12.0f },
        { "v_rate",      0.0f,    20.0f },
        { "vowel",       0.0f,     1.0f },
    };

    // Shared by both text forms. Tokens are split at `separator` with no quote characters, so a
    // trailing separator yields one more, empty, piece that reads 0.
    std::vector<double> readPieces (const juce::String& text, const char* separator)
    {
        std::vector<double> values;

        if (text.isEmpty())
            return values;

        juce::StringArray pieces;
        pieces.addTokens (text, separator, "");
        values.reserve ((size_t) pieces.size());

        for (const auto& piece : pieces)
            values.push_back (NumberText::toDouble (piece));

        return values;
    }
}

// Linear search over the 24 rows in which the first exact id match wins. For example "pan" gives
// -1..1, while "pans" matches nothing and gets the unbounded range.
juce::Range<float> rangeFor (const juce::String& laneId)
{
    for (const auto& r : laneRanges)
        if (laneId == r.laneId)
            return { r.minimum, r.maximum };

    return { std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max() };
}

float sanitise (const juce::String& laneId, double value)
{
    // NaN and infinities become 0 before clamping, because a NaN would pass through jlimit's
    // comparisons unchanged. For "pan", 3.7 becomes 1.0 and -inf becomes 0.0.
    if (! std::isfinite (value))
        value = 0.0;

    auto range = rangeFor (laneId);
    return (float) juce::jlimit ((double) range.getStart(), (double) range.getEnd(), value);
}

bool isSequencerLane (const juce::String& laneId)
{
    return laneId == "trigger" || laneId == "preset" || laneId == "reps";
}

juce::String toCommaText (const PatternLane& lane)
{
    juce::String text;
    // Reserves about ten bytes per cell, so appending each number and its comma rarely
    // reallocates.
    text.preallocateBytes ((size_t) PatternLane::numCells * 10);

    for (const auto& cell : lane.values)
        text << NumberText::general ((double) cell.load (std::memory_order_relaxed)) << ",";

    return text;
}

std::vector<double> fromCommaText (const juce::String& text)
{
    return readPieces (text, ",");
}

juce::String toSpaceText (const float* values, int numValues)
{
    juce::String text;
    text.preallocateBytes ((size_t) numValues * 10);

    for (int i = 0; i < numValues; ++i)
    {
        if (i > 0)
            text << " ";

        text << NumberText::general ((double) values[i]);
    }

    return text;
}

std::vector<double> fromSpaceText (const juce::String& text)
{
    return readPieces (text, " ");
}

void store (PatternLane& lane, const juce::String& laneId, const std::vector<double>& values)
{
    // Values beyond the cell count are ignored; when there are fewer values, the remaining cells
    // keep what they held.
    auto count = std::min (values.size(), (size_t) PatternLane::numCells);

    for (size_t i = 0; i < count; ++i)
        lane.values[i].store (sanitise (laneId, values[i]), std::memory_order_relaxed);

    // Release order: a reader that sees dirty with acquire also sees every cell stored above.
    lane.dirty.store (true, std::memory_order_release);
}
}
