#include "editor/widgets/ParameterListener.h"

ParameterListener::ParameterListener (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                      std::function<void (float)> cb)
    : valueTreeState (state), parameterID (id), callback (std::move (cb))
{
    jassert (callback != nullptr);
    valueTreeState.addParameterListener (parameterID, this);
}

ParameterListener::~ParameterListener()
{
    // Returns only once no parameterChanged call is in progress; then drop a pending delivery.
    valueTreeState.removeParameterListener (parameterID, this);
    cancelPendingUpdate();
}

void ParameterListener::parameterChanged (const juce::String&, float newValue)
{
    latestValue.store (newValue, std::memory_order_release);

    // A delivery still pending from another thread is left alone: it hands over whatever value
    // is latest when it runs, so the callback always ends on the newest value.
    if (juce::MessageManager::existsAndIsCurrentThread())
        callback (newValue);
    else
        triggerAsyncUpdate();
}

void ParameterListener::handleAsyncUpdate()
{
    callback (latestValue.load (std::memory_order_acquire));
}
