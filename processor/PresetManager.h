#pragma once
#include <JuceHeader.h>
#include <map>
#include <vector>
#include "processor/PatternLanes.h"
#include "processor/PresetFolder.h"

class VexaAudioProcessor;

// The preset files: global presets (every parameter, all 24 lanes, the snapshot pads) in
// base/Halvane/Vexa/Presets and pattern presets (the 21 lanes that shape the steps) in its
// "Patterns" subfolder. Every operation works on the files directly and reports whether it
// worked; a failed operation changes nothing, on disk or in the processor. Names are checked
// (PresetNames) before they come near the file system.
//
// Threads: message thread, except readPatternPreset, which the host's state restore may
// call from its own thread. Loads and the documents saves write are made under the
// processor's state lock, so none interleaves with a host's state save or restore; files are
// read and written outside it.
class PresetManager
{
public:
    // Folders under the user's application-data folder; disabled when there is none.
    PresetManager (juce::AudioProcessorValueTreeState& valueTreeState, VexaAudioProcessor& processor);

    // Folders under an explicit presets folder (an empty File disables the store).
    PresetManager (juce::AudioProcessorValueTreeState& valueTreeState, VexaAudioProcessor& processor,
                   const juce::File& presetsFolder);

    bool isEnabled() const { return presets.isEnabled(); }
    const juce::File& getPresetsFolder() const { return presets.getFolder(); }
    const juce::File& getPatternsFolder() const { return patterns.getFolder(); }

    //==============================================================================
    juce::StringArray getPresetList() const;
    bool savePreset (const juce::String& name);
    // Parameters, lanes and snapshot pads from the file; false (nothing changed) when the
    // file is missing, unreadable, malformed or not rooted at "Parameters". As a state
    // restore, it selects the preset's pad without recalling it or firing a stutter pad.
    bool loadPreset (const juce::String& name);
    bool deletePreset (const juce::String& name);

    // What stands where a preset or pattern preset of this name would be saved.
    PresetFolder::Occupant presetOccupant (const juce::String& name) const         { return presets.occupantOf (name); }
    PresetFolder::Occupant patternPresetOccupant (const juce::String& name) const  { return patterns.occupantOf (name); }

    juce::StringArray getPatternPresetList() const;
    bool savePatternPreset (const juce::String& name);
    // The file's lanes into the processor's lanes (sequencer lanes excepted); false (nothing
    // changed) unless the file is a readable "VexaPattern" with a "Patterns" block.
    bool loadPatternPreset (const juce::String& name);
    bool deletePatternPreset (const juce::String& name);

    // The file's lanes, lane id to values (every comma piece, so 337 for a file this store
    // wrote), sequencer lanes left out, values sanitised; empty when the file cannot be read.
    std::map<juce::String, std::vector<float>> readPatternPreset (const juce::String& name) const;
    // As above, telling an unreadable file apart from one without lanes.
    bool readPatternPreset (const juce::String& name, std::map<juce::String, std::vector<float>>& lanes) const;

    //==============================================================================
    static bool isSequencerLane (const juce::String& laneId);
    // The preset-file text of a lane's 336 values ("v0,v1,...,v335,").
    static juce::String laneText (const PatternLane& lane);

    // A step slot's lane map from a pattern preset's lanes: the lanes the processor knows
    // (sequencer lanes excepted), each its first 16 values padded with 0.
    static StepSlotLaneValues makeStepLaneValues (const std::map<juce::String, std::vector<float>>& lanes);

    // The documents savePreset / savePatternPreset write.
    std::unique_ptr<juce::XmlElement> createPresetXml() const;
    std::unique_ptr<juce::XmlElement> createPatternPresetXml() const;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    VexaAudioProcessor& processor;
    PresetFolder presets, patterns;

    void applyLanes (const juce::XmlElement& patternsBlock, bool skipSequencerLanes) const;
    // A pattern file's document when it is a readable "VexaPattern" with a "Patterns" block.
    std::unique_ptr<juce::XmlElement> readPatternDocument (const juce::String& name,
                                                           const juce::XmlElement*& patternsBlock) const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
