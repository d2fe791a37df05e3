#pragma once
// Pictures tests leave under the build folder for a person to look at.
#include <juce_graphics/juce_graphics.h>

namespace Artefacts
{
inline juce::File file (const juce::String& name)
{
    const juce::File folder (VEXA_ARTEFACT_DIR);
    folder.createDirectory();
    return folder.getChildFile (name);
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const auto target = file (name);
    target.deleteFile();
    juce::FileOutputStream out (target);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}
