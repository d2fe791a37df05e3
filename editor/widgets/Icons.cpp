/*
 * Wraps the generated IconData resource table: it looks up data by name, decodes it into
 * Drawables, lists the names and draws icons centred.
 */
#include "editor/widgets/Icons.h"
#include <IconData.h>

namespace Icons
{
Data find (const juce::String& resourceName)
{
    int size = 0;
    const auto* bytes = IconData::getNamedResource (resourceName.toRawUTF8(), size);
    // A null pointer maps to the default Data, whatever size the lookup left behind.
    return bytes != nullptr ? Data { bytes, size } : Data {};
}

std::unique_ptr<juce::Drawable> create (const juce::String& resourceName)
{
    const auto data = find (resourceName);
    if (data.bytes == nullptr)
        return {};
    // Unknown names return null before any decoding is tried.
    return juce::Drawable::createFromImageData (data.bytes, (size_t) data.size);
}

juce::StringArray allNames()
{
    juce::StringArray names;
    // Names come in the table's own order.
    for (int i = 0; i < IconData::namedResourceListSize; ++i)
        names.add (IconData::namedResourceList[i]);
    return names;
}
}

namespace Icons
{
void drawCentred (juce::Graphics& g, const juce::Drawable* icon, juce::Rectangle<float> area)
{
    if (icon != nullptr)
        icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
}
