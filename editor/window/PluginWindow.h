#pragma once
#include <JuceHeader.h>

// Where menus and dialogs of a widget appear: the plug-in window (the nearest editor above
// it), or its top-level component when it has no editor above it.
juce::Component& findPluginWindow (juce::Component& component);
