#pragma once
#include <JuceHeader.h>

// Which names may become preset files. A name typed by a user (or found in a host's
// saved state) must never reach the file system as a path: anything that could climb out
// of the preset folder, hide itself, or fail on another platform is refused.
namespace PresetNames
{
    constexpr const char* fileExtension = ".xml";
    constexpr int maxNameBytes = 200;   // UTF-8 bytes, leaves room for ".xml" in a 255-byte file name

    // A step slot without a pattern preset carries this word, so no pattern preset may use it.
    constexpr const char* emptyStepName = "Empty";

    // Non-empty, at most maxNameBytes, no leading '.', no path separator, no control
    // character, none of the characters Windows refuses, no trailing space or dot, and not a
    // Windows device name (CON, NUL, COM1 ...).
    bool isValidPresetName (const juce::String& name);

    // As isValidPresetName, and not "Empty".
    bool isValidPatternPresetName (const juce::String& name);

    // Why a name is refused, for telling the user: the reason of the first rule above that it
    // breaks, or empty exactly when the matching isValid... function accepts it.
    juce::String whyPresetNameRefused (const juce::String& name);
    juce::String whyPatternPresetNameRefused (const juce::String& name);

    // The file "<name>.xml" directly inside folder, or an empty File when the folder is not an
    // absolute path, the name is refused or the result would lie anywhere else.
    juce::File fileForName (const juce::File& folder, const juce::String& name);

    // The preset name a file stands for ("My.Lead.xml" -> "My.Lead"), or empty when the file
    // name does not end in ".xml" or what is left is not a valid preset name.
    juce::String nameForFileName (const juce::String& fileName);
}
