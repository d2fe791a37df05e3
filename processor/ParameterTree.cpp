#include "processor/ParameterTree.h"
#include "processor/NumberText.h"
#include <cmath>
#include <map>

namespace ParameterTree
{
static bool isMomentary (const juce::String& id) { return id == "in_trig"; }

juce::ValueTree fromXml (const juce::XmlElement& document,
                         juce::AudioProcessorValueTreeState& state,
                         juce::AudioProcessor& processor)
{
    std::map<juce::String, double> saved;

    for (auto* child : document.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM") || ! child->hasAttribute ("id"))
            continue;

        auto id = child->getStringAttribute ("id");

        if (saved.count (id) != 0 || ! child->hasAttribute ("value"))
            continue;

        auto value = NumberText::toDouble (child->getStringAttribute ("value"));

        if (std::isfinite (value))
            saved.emplace (id, value);
    }

    // Same order as the parameter state's own tree, so a restored instance saves the same
    // document again. Read from a copy: the state's timer writes into the live tree under the
    // state's own lock.
    const auto current = state.copyState();
    juce::ValueTree tree (current.getType());
    juce::StringArray ids;

    for (const auto& child : current)
        if (child.hasProperty ("id"))
            ids.addIfNotAlreadyThere (child.getProperty ("id").toString());

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ids.addIfNotAlreadyThere (ranged->paramID);

    for (const auto& id : ids)
    {
        auto* ranged = state.getParameter (id);

        if (ranged == nullptr)
            continue;

        const auto& range = ranged->getNormalisableRange();
        double value = ranged->convertFrom0to1 (ranged->getValue());

        auto found = saved.find (id);

        // The value the parameter will really hold (in range, on its step grid): the framework
        // leaves a tree value alone when the parameter does not move, so an off-grid value
        // would otherwise be saved again though the parameter never took it.
        if (found != saved.end())
            value = ranged->convertFrom0to1 (ranged->convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, found->second)));

        // A momentary control is never restored held, or loading would fire it (older states
        // saved it as a note or pad held it).
        if (isMomentary (id))
            value = 0.0;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

namespace
{
    // As ValueTree::createXml, but doubles in the locale-proof form.
    std::unique_ptr<juce::XmlElement> treeToXml (const juce::ValueTree& tree)
    {
        auto element = std::make_unique<juce::XmlElement> (tree.getType().toString());

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            element->setAttribute (name, value.isDouble() ? NumberText::attribute ((double) value) : value.toString());
        }

        for (const auto& child : tree)
            element->addChildElement (treeToXml (child).release());

        return element;
    }
}

std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& state)
{
    return treeToXml (state);
}
}
