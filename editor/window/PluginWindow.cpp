/*
 * Returns the component itself if it is an editor, otherwise the nearest editor above it,
 * otherwise its top-level component.
 */
#include "editor/window/PluginWindow.h"

juce::Component& findPluginWindow (juce::Component& component)
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
        return *editor;
    if (auto* editor = component.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return *editor;
    return *component.getTopLevelComponent();
}
