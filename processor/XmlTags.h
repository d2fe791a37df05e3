#pragma once
#include <JuceHeader.h>

// Saved documents are matched by tag without regard to letter case.
namespace XmlTags
{
    inline const juce::XmlElement* firstChild (const juce::XmlElement& parent, juce::StringRef tag)
    {
        for (auto* child : parent.getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
                return child;

        return nullptr;
    }
}
