#pragma once
#include <JuceHeader.h>
#include <atomic>
#include <functional>

// Passes every new value of one parameter (in the parameter's own units) to a callback on the
// message thread. A change made on another thread (host automation arrives on the audio
// thread) only stores the value and wakes the message thread: nothing is posted per change,
// the latest value wins, and nothing is delivered after destruction.
class ParameterListener : public juce::AudioProcessorValueTreeState::Listener,
                          private juce::AsyncUpdater
{
public:
    // The callback must not be empty; the parameter state must outlive this object.
    ParameterListener (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                       std::function<void (float)> callback);
    ~ParameterListener() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String parameterID;
    std::function<void (float)> callback;
    std::atomic<float> latestValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterListener)
};
