#pragma once
#include <JuceHeader.h>

class PresetManager;

// Deleting a preset at the user's request. A file removed meanwhile by something else is what
// the user asked for, so it counts as deleted; a file that is still listed afterwards (a
// read-only folder, say) is a failure.
namespace PresetRemoval
{
    // True when no global preset of that name is left.
    bool removeGlobal (PresetManager& store, const juce::String& name);
    // True when no pattern preset of that name is left.
    bool removePattern (PresetManager& store, const juce::String& name);
}
