#pragma once
#include <JuceHeader.h>

namespace Fonts
{
    // "Consolas" where it is installed, else the platform's monospaced face: a face that is
    // missing draws no glyphs at all.
    juce::String monospacedTypefaceName();
    juce::Font monospaced (float height, int styleFlags = juce::Font::plain);
}
