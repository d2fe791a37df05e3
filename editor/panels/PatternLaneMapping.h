#pragma once
#include <JuceHeader.h>
#include <array>

// How the pattern panel turns a mouse position into a lane value and back. The mouse gives a
// proportion p (0 bottom .. 1 top); quantise snaps it to the lane's grid (q); the lane stores
// q in its own unit (ms, semitones, Hz, codes ...); the panel draws a stored value back as a
// proportion and shows q as text.
namespace PatternLaneMapping
{
    struct StepSize
    {
        const char* name;
        float beats;
    };

    // The synced size lane's divisions (beats written to three places, as stored presets expect).
    extern const std::array<StepSize, 7> stepSizeTable;

    // What the size lane needs to know about the stutter's timing.
    struct SizeTiming
    {
        bool synced = false;
        double tempo = 120.0;
    };

    float quantise (float p, const juce::String& laneId, bool sizeSynced);
    float storedValue (float q, const juce::String& laneId, SizeTiming timing);
    // Clamped to 0..1. The synced size lane is drawn on the division scale it is edited on: a
    // division's length at the tempo draws where that division was drawn, lengths between two
    // divisions in between.
    float drawnProportion (float v, const juce::String& laneId, SizeTiming timing = {});
    juce::String text (float q, const juce::String& laneId, bool sizeSynced);

    // The value CLEAR writes.
    float baseValue (const juce::String& laneId);
}
