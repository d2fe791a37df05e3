#pragma once
#include <JuceHeader.h>
#include <memory>

// The SVG icons compiled in from assets/. A resource is named after its file with the dot
// replaced by an underscore: "sync_icon_on.svg" is "sync_icon_on_svg".
namespace Icons
{
    struct Data
    {
        const char* bytes = nullptr;
        int size = 0;
    };

    // Null bytes and size 0 for an unknown name.
    Data find (const juce::String& resourceName);
    // Null for an unknown name or data that is not a picture.
    std::unique_ptr<juce::Drawable> create (const juce::String& resourceName);
    // Every compiled-in icon's resource name.
    juce::StringArray allNames();
}

namespace Icons
{
    // Draws the icon scaled to fit the area, centred, keeping its proportions; nothing for null.
    void drawCentred (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> area);
}
