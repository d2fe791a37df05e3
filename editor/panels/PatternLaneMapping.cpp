/*
 * Turns a lane's 0..1 mouse proportion into a snapped proportion, a stored value and display text,
 * and turns a stored value back into a drawn proportion. Each lane id is looked up in a fixed
 * table that gives its offset, scale, snapping levels and formatter. Ids not in the table fall
 * back to a plain percentage. The size lane is handled apart when synced: its proportion picks a
 * row of the division table and stores that row's length in ms at the tempo. It is drawn back by
 * placing that length between two rows.
 */
#include "editor/panels/PatternLaneMapping.h"
#include <cmath>

namespace PatternLaneMapping
{
// Beats are lengths in quarter notes (1/4 is 1.0), and row i sits at i / 6 on the lane.
const std::array<StepSize, 7> stepSizeTable { {
    { "1/32", 0.125f }, { "1/16T", 0.166f }, { "1/16", 0.25f }, { "1/8T", 0.333f },
    { "1/8", 0.5f }, { "1/4T", 0.666f }, { "1/4", 1.0f },
} };

namespace
{
using Names = std::initializer_list<const char*>;

juce::String nameAt (Names names, int index)
{
    // The unsigned casts turn a negative index into a huge one, so one comparison rejects both
    // ends; an index out of range gives an empty string.
    return (unsigned) index < (unsigned) names.size() ? juce::String (*(names.begin() + index)) : juce::String();
}

juce::String oneDecimal (float value)   { return juce::String (value, 1); }

juce::String semitoneText (float q)
{
    // q 0..1 covers -12..+12 semitones: q 0.75 gives round(18) - 12 = +6, shown "+6 st". Zero gets
    // no sign.
    const auto s = juce::roundToInt (24.0f * q) - 12;
    return (s > 0 ? "+" : "") + juce::String (s) + " st";
}

juce::String panText (float q)
{
    // q 0.25 gives position -0.5 and "Left 50%"; anything that rounds to 0% reads Center.
    const auto position = 2.0f * q - 1.0f;
    const auto m = juce::roundToInt (std::abs (position) * 100.0f);
    if (m == 0)
        return "Center";
    return (position > 0.0f ? "Right " : "Left ") + juce::String (m) + "%";
}

juce::String cutoffText (float q)
{
    // Covers 20 Hz to 20 kHz and switches to kHz with one decimal from 1000: q 0.5 gives 10010,
    // shown "10.0 kHz".
    const auto f = juce::roundToInt (19980.0f * q) + 20;
    return f >= 1000 ? juce::String ((double) f / 1000.0, 1) + " kHz" : juce::String (f) + " Hz";
}
// One row per lane with its own mapping. Lanes without a row are percentages stored as q.
struct Mapping
{
    const char* id;
    int levels;          // 0 continuous; 1 two states split above a half; n: floor((n + 0.99) p) / n
    float offset;        // stored = offset + scale * q ...
    float scale;
    bool roundStored;    // ... rounded to a whole number (the stepped lanes)
    // Formats q, not the stored value, for the value bubble.
    juce::String (*text) (float q);
};

// Each row's offset and scale match the numbers its formatter uses, so the stored value and the
// text agree: pitch q 0.75 stores -12 + round(18) = 6 and shows "+6 st".
const Mapping mappings[] {
    { "size",      0,  10.0f,  1990.0f,  false, [] (float q) { return juce::String (juce::roundToInt (1990.0f * q + 10.0f)) + " ms"; } },
    { "interval",  0,  0.0f,   1000.0f,  false, [] (float q) { return juce::String (juce::roundToInt (1000.0f * q)) + " ms"; } },
    { "pitch",     24, -12.0f, 24.0f,    true,  semitoneText },
    { "bend",      24, -12.0f, 24.0f,    true,  semitoneText },
    { "v_rate",    0,  0.0f,   20.0f,    false, [] (float q) { return juce::String (juce::roundToInt (20.0f * q)) + " Hz"; } },
    { "v_depth",   0,  0.0f,   12.0f,    false, [] (float q) { return oneDecimal (12.0f * q) + " st"; } },
    { "source",    1,  0.0f,   1.0f,     false, [] (float q) { return juce::String (q > 0.5f ? "Source 2" : "Source 1"); } },
    { "direction", 1,  0.0f,   1.0f,     false, [] (float q) { return juce::String (q > 0.5f ? "Reverse" : "Forward"); } },
    { "pan",       0,  -1.0f,  2.0f,     false, panText },
    { "dist_type", 3,  0.0f,   3.0f,     true,  [] (float q) { return nameAt ({ "Tanh", "Hard Clip", "WaveFold", "Bitcrush" }, juce::roundToInt (3.0f * q)); } },
    { "filter",    6,  0.0f,   6.0f,     true,  [] (float q) { return nameAt ({ "Bypass", "LP", "HP", "BP", "Formant", "Analog", "Comb" }, juce::roundToInt (6.0f * q)); } },
    { "cutoff",    0,  20.0f,  19980.0f, false, cutoffText },
    { "fm",        0,  0.0f,   5000.0f,  false, [] (float q) { return juce::String (juce::roundToInt (5000.0f * q)) + " Hz"; } },
    { "depth",     0,  0.0f,   48.0f,    false, [] (float q) { return oneDecimal (48.0f * q) + " st"; } },
    { "trigger",   7,  0.0f,   7.0f,     true,  [] (float q) { return nameAt ({ "1 bar", "2 bars", "4 bars", "6 bars", "8 bars", "16 bars", "32 bars", "64 bars" }, juce::roundToInt (7.0f * q)); } },
    { "reps",      14, 0.0f,   14.0f,    true,  [] (float q) { return juce::String (juce::roundToInt (14.0f * q) + 2) + " Reps"; } },
};

// Offset 0 and scale 1 store q as it is and draw it back unchanged.
const Mapping percentage { "", 0, 0.0f, 1.0f, false, [] (float q) { return juce::String (juce::roundToInt (100.0f * q)) + "%"; } };

// Linear search where the first match wins; ids without a row, such as duration or start, get the
// percentage mapping.
const Mapping& mappingFor (const juce::String& laneId)
{
    for (const auto& mapping : mappings)
        if (laneId == mapping.id)
            return mapping;
    return percentage;
}

// With 6 levels and p 0.4: floor(6.99 * 0.4) = floor(2.796) = 2, giving 2/6. The 0.99 spreads
// levels 0..n almost evenly over the range and still lets p 1 reach n / n.
float snap (float p, int levels)
{
    if (levels == 1)
        return p > 0.5f ? 1.0f : 0.0f;
    if (levels > 1)
        return std::floor (((float) levels + 0.99f) * p) / (float) levels;
    return p;
}

const StepSize& syncedStep (float q)
{
    // Rounds q to the nearest of the seven rows and clamps, so a q outside 0..1 still picks an end
    // row.
    return stepSizeTable[(size_t) juce::jlimit (0, 6, juce::roundToInt (6.0f * q))];
}

double tempoOf (SizeTiming timing)
{
    // A tempo of zero or below falls back to 120.
    return timing.tempo > 0.0 ? timing.tempo : 120.0;
}

// The proportion a synced size in ms is drawn at: its length in beats placed on the division
// table, whose row i is drawn at i / 6.
float syncedSizeProportion (float v, double tempo)
{
    // ms times beats per minute over 60000 gives beats: 250 ms at 120 bpm is 0.5.
    const auto beats = (double) v * tempo / 60000.0;
    if (! (beats > (double) stepSizeTable.front().beats))   // NaN too
        return 0.0f;

    constexpr auto lastRow = (int) stepSizeTable.size() - 1;
    // Takes the first row not shorter than beats and interpolates from the row before it: 0.5
    // beats stops at row 4 (1/8) with fraction 1, giving 4/6, where that row is drawn.
    for (int row = 1; row <= lastRow; ++row)
    {
        const auto below = (double) stepSizeTable[(size_t) row - 1].beats;
        const auto above = (double) stepSizeTable[(size_t) row].beats;
        if (beats <= above)
            return (float) (((double) row - 1.0 + (beats - below) / (above - below)) / (double) lastRow);
    }
    // Anything longer than the last division draws at the top.
    return 1.0f;
}

} // namespace

float quantise (float p, const juce::String& laneId, bool sizeSynced)
{
    // Synced size snaps to the six steps between the seven divisions; unsynced size stays
    // continuous.
    if (laneId == "size")
        return sizeSynced ? snap (p, 6) : p;
    return snap (p, mappingFor (laneId).levels);
}

float storedValue (float q, const juce::String& laneId, SizeTiming timing)
{
    if (laneId == "size" && timing.synced)
    {
        // q picks a division, and its beats times the ms per beat give the length: q 0.5 at 120
        // bpm is row 3, so 500 * 0.333 = 166.5 ms.
        return (float) (60000.0 / tempoOf (timing) * (double) syncedStep (q).beats);
    }
    const auto& mapping = mappingFor (laneId);
    const auto scaled = mapping.scale * q;
    // Stepped lanes round the scaled value before adding the offset: dist_type q 0.5 gives
    // round(1.5) = 2.
    return mapping.offset + (mapping.roundStored ? (float) juce::roundToInt (scaled) : scaled);
}

float drawnProportion (float v, const juce::String& laneId, SizeTiming timing)
{
    if (laneId == "size" && timing.synced)
        return syncedSizeProportion (v, tempoOf (timing));

    const auto& mapping = mappingFor (laneId);
    // The inverse of storedValue: pan -1..1 draws at (v + 1) / 2, so 0 sits in the middle.
    return juce::jlimit (0.0f, 1.0f, (v - mapping.offset) / mapping.scale);
}

juce::String text (float q, const juce::String& laneId, bool sizeSynced)
{
    // Synced size shows the division name instead of milliseconds.
    if (laneId == "size" && sizeSynced)
        return syncedStep (q).name;
    return mappingFor (laneId).text (q);
}

float baseValue (const juce::String& laneId)
{
    // cutoff and size clear to their lowest stored value, so a cleared lane draws empty. Every
    // other lane clears to 0, which for pitch, bend and pan is the middle of the range.
    if (laneId == "cutoff")
        return 20.0f;
    if (laneId == "size")
        return 10.0f;
    return 0.0f;
}
} // namespace PatternLaneMapping
