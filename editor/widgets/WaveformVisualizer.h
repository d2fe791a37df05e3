#pragma once
#include <JuceHeader.h>
#include <vector>

// The recent output history as a filled min/max envelope, one pair per pixel column.
class WaveformVisualizer : public juce::Component
{
public:
    WaveformVisualizer() = default;

    void paint (juce::Graphics& g) override;

    // For each of `columns` columns: the largest and smallest of 0 and the column's samples.
    // Each column takes max(1, n / columns) samples; columns past the end stay at 0.
    static void reduceToColumns (const std::vector<float>& samples, int columns,
                                 std::vector<float>& highs, std::vector<float>& lows);

    // History values, nominally -1..1, oldest first. The owner assigns it, then repaints.
    std::vector<float> samples;

private:
    std::vector<float> highs, lows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformVisualizer)
};
