/*
 * Polls the processor every 33 ms, about 30 times a second, copies its window shape into a local
 * vector and repaints. The shape is drawn as a polyline across the full width, with value 1 at the
 * top edge and 0 at the bottom.
 */
#include "editor/widgets/EnvelopeVisualizer.h"
#include "editor/widgets/Palette.h"
#include "processor/PluginProcessor.h"

EnvelopeVisualizer::EnvelopeVisualizer (VexaAudioProcessor& p) : processor (p)
{
    windowShape.reserve (VexaAudioProcessor::windowDisplayCapacity);
    startTimer (33);
}

EnvelopeVisualizer::~EnvelopeVisualizer()
{
    stopTimer();
}

void EnvelopeVisualizer::resized() {}

void EnvelopeVisualizer::timerCallback()
{
    processor.copyWindowDisplayBuffer (windowShape);
    repaint();
}

void EnvelopeVisualizer::paint (juce::Graphics& g)
{
    g.setColour (Palette::cyan);
    // Fewer than two points cannot make a line, and last would be zero in the division below.
    if (windowShape.size() < 2)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto last = (float) (windowShape.size() - 1);

    juce::Path shape;
    shape.preallocateSpace (3 * (int) windowShape.size() + 3);
    shape.startNewSubPath (0.0f, (1.0f - windowShape[0]) * h);
    // The points are spread evenly: with 5 values on a 200 px width, x steps by 50.
    for (size_t i = 1; i < windowShape.size(); ++i)
        shape.lineTo ((float) i * w / last, (1.0f - windowShape[i]) * h);

    g.strokePath (shape, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
