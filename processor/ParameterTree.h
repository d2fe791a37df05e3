#pragma once
#include <JuceHeader.h>

// Builds the parameter state's tree from a saved document (plug-in state or global preset).
// Only "PARAM" children with a known id and a finite value are taken; every other child is
// left behind, so nothing unknown ever enters the parameter state and gets saved again.
namespace ParameterTree
{
    // The type of the parameter state's tree and the root tag of its documents.
    inline constexpr const char* stateType = "Parameters";

    // A tree of the state's type holding one "PARAM" child per parameter of the processor,
    // in the order of the state's own tree: the document's value (first matching child, held
    // to the parameter's range) when it names the parameter with a finite value, else the
    // parameter's current value, so parameters the document does not name keep theirs.
    // The momentary "in_trig" always comes back 0 (released). It takes the current values
    // of the parameters the document does not name: build it under the processor's state
    // lock, in the same hold as the replaceState it feeds.
    juce::ValueTree fromXml (const juce::XmlElement& document,
                             juce::AudioProcessorValueTreeState& state,
                             juce::AudioProcessor& processor);

    // The parameter state as a document: root of the state's type with one "PARAM" per
    // parameter ("id", "value"), the framework's own writing of the tree.
    std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& state);
}
