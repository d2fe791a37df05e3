#pragma once
#include <JuceHeader.h>
#include <optional>
#include <utility>
#include <vector>

// The window's layout as a plain function: window size and view state in, rectangles out.
// Controls are named after the editor's members ("dropoutPowerButton"); a knob group is named
// after its knob ("dropoutDepth") and gets three rectangles. Controls the current view does not
// place are absent, so the editor leaves them where they were. At every size, controls shown
// together do not overlap: where a small window leaves too little room, a control shrinks to it.
struct EditorViewState
{
    bool snapshotViewActive = false;
    int currentPage = 0;                 // 0 pitch, 1 bend, 2 vibrato, 3 FM; anything else places no page
    bool reverbPanelOpen = false;
    bool patternPanelVisible = false;
    bool presetBrowserVisible = false;
};

struct KnobCell
{
    juce::Rectangle<int> caption, slider, value;
};

struct EditorLayout
{
    juce::Rectangle<int> dropoutBounds, jumpBounds, stutterBounds, tapeBounds, outputBounds, displayBounds;

    std::vector<std::pair<juce::String, juce::Rectangle<int>>> components;
    std::vector<std::pair<juce::String, KnobCell>> knobs;

    void place (const juce::String& name, juce::Rectangle<int> bounds);
    void placeKnob (const juce::String& name, KnobCell cell);

    std::optional<juce::Rectangle<int>> find (const juce::String& name) const;
    std::optional<KnobCell> findKnob (const juce::String& name) const;
};

EditorLayout layoutEditor (int width, int height, const EditorViewState& view);

// One knob group in one cell: caption on top, value at the bottom, the knob in between.
KnobCell layoutKnobCell (juce::Rectangle<int> cell);
