#pragma once
#include <JuceHeader.h>
#include <vector>

class VexaAudioProcessor;

// The stutter window shape, copied from the processor every 33 ms.
class EnvelopeVisualizer : public juce::Component,
                           private juce::Timer
{
public:
    explicit EnvelopeVisualizer (VexaAudioProcessor& processor);
    ~EnvelopeVisualizer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Takes the processor's latest shape and repaints (the timer's work).
    void timerCallback() override;

    const std::vector<float>& getWindowShape() const noexcept    { return windowShape; }

private:
    VexaAudioProcessor& processor;
    std::vector<float> windowShape;   // values 0..1; empty until the processor publishes one

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeVisualizer)
};
