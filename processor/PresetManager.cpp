/*
 * Saves and loads two kinds of preset document through two PresetFolder stores, with the pattern
 * store kept in a "Patterns" child of the presets folder. A global document is the parameter
 * tree's XML plus a "Patterns" block holding one "Lane" element per lane, then the snapshot
 * system's XML. A pattern document is a "VexaPattern" root holding only the non-sequencer lanes.
 * Loads read and check the whole file first, and only then take the processor's state lock to
 * change anything. readPatternDocument is the one gate both pattern readers pass through.
 */
#include "processor/PresetManager.h"
#include "processor/LaneValues.h"
#include "processor/ParameterTree.h"
#include "processor/PluginProcessor.h"
#include "processor/XmlTags.h"

namespace
{
juce::File patternsFolderOf (const juce::File& presetsFolder)
{
    // Comparing against the default File keeps the pattern store disabled whenever the presets
    // store is.
    return presetsFolder == juce::File() ? juce::File() : presetsFolder.getChildFile ("Patterns");
}

void addLaneElement (juce::XmlElement& patternsBlock, const juce::String& laneId, const PatternLane& lane)
{
    // Each lane becomes an element with the lane id in its "id" attribute and the comma text as
    // its content; applyLanes and readPatternPreset read back exactly these two parts.
    auto* element = patternsBlock.createNewChildElement ("Lane");
    element->setAttribute ("id", laneId);
    element->addTextElement (LaneValues::toCommaText (lane));
}
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, VexaAudioProcessor& owner)
    : PresetManager (state, owner, PresetFolder::defaultPresetsFolder())
{
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, VexaAudioProcessor& owner,
                              const juce::File& presetsFolder)
    : valueTreeState (state),
      processor (owner),
      presets (presetsFolder, PresetFolder::Kind::global),
      patterns (patternsFolderOf (presets.getFolder()), PresetFolder::Kind::pattern)
{
    // Failures here are not final: every save tries again.
    presets.createIfMissing();
    patterns.createIfMissing();
}

//==============================================================================
juce::StringArray PresetManager::getPresetList() const          { return presets.list(); }
juce::StringArray PresetManager::getPatternPresetList() const   { return patterns.list(); }
bool PresetManager::deletePreset (const juce::String& name)     { return presets.remove (name); }
bool PresetManager::deletePatternPreset (const juce::String& name) { return patterns.remove (name); }

bool PresetManager::isSequencerLane (const juce::String& laneId)
{
    return LaneValues::isSequencerLane (laneId);
}

juce::String PresetManager::laneText (const PatternLane& lane)
{
    return LaneValues::toCommaText (lane);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml() const
{
    // The lock is held while parameters, lanes and snapshots are copied, so all three come from
    // the same moment relative to a host's state save or restore.
    const juce::ScopedLock stateHold (processor.getStateLock());
    auto root = ParameterTree::toXml (processor.copyParameterState());

    // With no parameter document there is nothing to save; savePreset then reports failure and
    // writes no file.
    if (root == nullptr)
        return {};

    auto* patternsBlock = root->createNewChildElement ("Patterns");

    for (const auto& [laneId, lane] : processor.patternLanes)
        addLaneElement (*patternsBlock, laneId, *lane);

    // release() passes ownership of the snapshot element to root.
    root->addChildElement (processor.getSnapshotSystem().createXml().release());
    return root;
}

std::unique_ptr<juce::XmlElement> PresetManager::createPatternPresetXml() const
{
    // The root is built before the lock is taken, because only reading the lanes needs it.
    auto root = std::make_unique<juce::XmlElement> ("VexaPattern");
    auto* patternsBlock = root->createNewChildElement ("Patterns");
    const juce::ScopedLock stateHold (processor.getStateLock());

    // Sequencer lanes are left out here, and loadPatternPreset skips them on reading as well.
    for (const auto& [laneId, lane] : processor.patternLanes)
        if (! isSequencerLane (laneId))
            addLaneElement (*patternsBlock, laneId, *lane);

    return root;
}

bool PresetManager::savePreset (const juce::String& name)
{
    if (! presets.isValidName (name))
        return false;

    auto document = createPresetXml();
    // Short-circuit: a null document is never written and the save reports false.
    return document != nullptr && presets.writeXml (name, *document);
}

bool PresetManager::savePatternPreset (const juce::String& name)
{
    if (! patterns.isValidName (name))
        return false;

    // createPatternPresetXml always returns an element, so it is dereferenced without a check.
    return patterns.writeXml (name, *createPatternPresetXml());
}

//==============================================================================
void PresetManager::applyLanes (const juce::XmlElement& patternsBlock, bool skipSequencerLanes) const
{
    // Any child counts, whatever its tag; children without "id" are skipped, and ids for which
    // findPatternLane finds no lane are ignored, so unknown lanes in a file change nothing.
    for (auto* element : patternsBlock.getChildIterator())
    {
        if (! element->hasAttribute ("id"))
            continue;

        auto laneId = element->getStringAttribute ("id");

        if (skipSequencerLanes && isSequencerLane (laneId))
            continue;

        if (auto* lane = findPatternLane (processor.patternLanes, laneId))
            LaneValues::store (*lane, laneId, LaneValues::fromCommaText (element->getAllSubText()));
    }
}

bool PresetManager::loadPreset (const juce::String& name)
{
    auto document = presets.readXml (name);

    // The root tag is compared ignoring case; the file has already been read and parsed in full,
    // so a rejected file leaves all state untouched.
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (ParameterTree::stateType))
        return false;

    // A host may restore its state on another thread meanwhile: the load is one step for it.
    const juce::ScopedLock stateHold (processor.getStateLock());

    {
        // Only known parameters with finite values enter the parameter state; the blocks and
        // anything else in the file stay out of it. The preset's pad is selected, not recalled
        // over the knobs the preset sets, and a stutter pad does not fire.
        const VexaAudioProcessor::ScopedQuietSnapshotSelection quiet (processor);
        // The quiet selection ends at the closing brace, so lanes and snapshots below are applied
        // without it.
        valueTreeState.replaceState (ParameterTree::fromXml (*document, valueTreeState, processor));
    }

    // A missing block is tolerated: that part keeps its current values and the load still returns
    // true; sequencer lanes are applied too (false).
    if (auto* patternsBlock = XmlTags::firstChild (*document, "Patterns"))
        applyLanes (*patternsBlock, false);

    if (auto* snapshots = XmlTags::firstChild (*document, "SNAPSHOT_SYSTEM"))
        processor.getSnapshotSystem().restoreFromXml (snapshots);

    return true;
}

std::unique_ptr<juce::XmlElement> PresetManager::readPatternDocument (const juce::String& name,
                                                                   const juce::XmlElement*& patternsBlock) const
{
    // Cleared first so a failed read never leaves a stale pointer; on success it points into the
    // returned document and stays valid only while the caller keeps that document.
    patternsBlock = nullptr;
    auto document = patterns.readXml (name);

    if (document == nullptr || ! document->getTagName().equalsIgnoreCase ("VexaPattern"))
        return {};

    patternsBlock = XmlTags::firstChild (*document, "Patterns");
    // A document without a "Patterns" block is freed here and reported as unreadable.
    return patternsBlock != nullptr ? std::move (document) : nullptr;
}

bool PresetManager::loadPatternPreset (const juce::String& name)
{
    const juce::XmlElement* patternsBlock = nullptr;
    const auto document = readPatternDocument (name, patternsBlock);

    if (document == nullptr)
        return false;

    // Reading and parsing happened above without the lock; only changing the lanes holds it.
    const juce::ScopedLock stateHold (processor.getStateLock());
    applyLanes (*patternsBlock, true);
    return true;
}

bool PresetManager::readPatternPreset (const juce::String& name, std::map<juce::String, std::vector<float>>& lanes) const
{
    const juce::XmlElement* patternsBlock = nullptr;
    const auto document = readPatternDocument (name, patternsBlock);

    if (document == nullptr)
        return false;

    // Filled locally and swapped in at the end, so the caller's map is replaced as a whole and
    // stays untouched when the file cannot be read.
    std::map<juce::String, std::vector<float>> result;

    for (auto* element : patternsBlock->getChildIterator())
    {
        auto laneId = element->getStringAttribute ("id");

        if (isSequencerLane (laneId))
            continue;

        auto values = LaneValues::fromCommaText (element->getAllSubText());

        // Lanes whose text yields no values are left out instead of being stored empty.
        if (values.empty())
            continue;

        std::vector<float> sanitised;
        sanitised.reserve (values.size());

        for (auto v : values)
            sanitised.push_back (LaneValues::sanitise (laneId, v));

        // When two elements share an id, the later one wins.
        result[laneId] = std::move (sanitised);
    }

    lanes.swap (result);
    return true;
}

std::map<juce::String, std::vector<float>> PresetManager::readPatternPreset (const juce::String& name) const
{
    std::map<juce::String, std::vector<float>> lanes;
    // The result is discarded: an unreadable file and a file without lanes both return an empty
    // map.
    readPatternPreset (name, lanes);
    return lanes;
}

StepSlotLaneValues PresetManager::makeStepLaneValues (const std::map<juce::String, std::vector<float>>& lanes)
{
    StepSlotLaneValues result;

    for (const auto& [laneId, values] : lanes)
    {
        bool known = false;

        // Only ids listed in laneKernelBufferNames are kept.
        for (const auto& entry : laneKernelBufferNames)
            known = known || laneId == entry.laneId;

        if (! known || isSequencerLane (laneId))
            continue;

        // Zero-initialised, so for a lane with 5 values, steps 0 to 4 are sanitised values and the
        // rest stay 0; values past numSteps, such as the rest of 337, are dropped.
        std::array<float, PatternLane::numSteps> steps {};

        for (size_t i = 0; i < steps.size() && i < values.size(); ++i)
            steps[i] = LaneValues::sanitise (laneId, values[i]);

        result[laneId] = steps;
    }

    return result;
}
