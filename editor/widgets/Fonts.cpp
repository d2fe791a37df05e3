/*
 * Picks the monospaced face once and builds fonts from that name.
 */
#include "editor/widgets/Fonts.h"

namespace Fonts
{
juce::String monospacedTypefaceName()
{
    // The static is initialised on the first call only, so the installed fonts are scanned once
    // and later calls return the stored name.
    static const juce::String name = []
    {
        const juce::String wanted ("Consolas");
        return juce::Font::findAllTypefaceNames().contains (wanted) ? wanted
                                                                     : juce::Font::getDefaultMonospacedFontName();
    }();
    return name;
}

juce::Font monospaced (float height, int styleFlags)
{
    return juce::Font (monospacedTypefaceName(), height, styleFlags);
}
}
