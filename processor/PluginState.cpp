// Saving and restoring one instance for the host: the parameter state's document with the
// "PATTERNS", "STEP_ASSIGNMENTS" and "SNAPSHOT_SYSTEM" blocks, in the framework's
// XML-to-binary wrapper. A restore checks the whole document before it changes anything.
#include "processor/PluginProcessor.h"
#include "processor/LaneValues.h"
#include "processor/ParameterTree.h"
#include "processor/PresetNames.h"
#include "processor/UntrustedXml.h"
#include "processor/XmlTags.h"

namespace
{
constexpr juce::uint32 xmlBinaryMagic = 0x21324356;   // the framework's copyXmlToBinary marker

// The wrapper's document: magic, a length that fits the data, then the UTF-8 text. The
// framework's own reader quietly cuts an overlong length short; a damaged block is refused.
std::unique_ptr<juce::XmlElement> unwrapState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != xmlBinaryMagic)
        return {};

    auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length == 0 || length > (size_t) sizeInBytes - 8)
        return {};

    return UntrustedXml::parse (static_cast<const char*> (data) + 8, length);
}

bool isPlainStepIndex (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 2 && text.containsOnly ("0123456789")
        && text.getIntValue() < numStepSlots;
}

StepSlotLaneValues stepValuesFromXml (const juce::XmlElement& step)
{
    StepSlotLaneValues values;

    for (auto* lane : step.getChildIterator())
    {
        auto laneId = lane->getStringAttribute ("id");

        if (! lane->getTagName().equalsIgnoreCase ("LANE") || LaneValues::isSequencerLane (laneId))
            continue;

        bool known = false;
        for (const auto& entry : laneKernelBufferNames)
            known = known || laneId == entry.laneId;

        if (! known || values.count (laneId) != 0)
            continue;

        auto read = LaneValues::fromSpaceText (lane->getStringAttribute ("val"));
        std::array<float, PatternLane::numSteps> cells {};

        for (size_t i = 0; i < cells.size() && i < read.size(); ++i)
            cells[i] = LaneValues::sanitise (laneId, read[i]);

        values[laneId] = cells;
    }

    return values;
}

struct RestoredStep
{
    juce::String name { PresetNames::emptyStepName };
    StepSlotLaneValues laneValues;
};
}

//==============================================================================
void VexaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // One moment of the whole state, never half a restore or a preset load.
    const juce::ScopedLock stateHold (stateLock);
    auto root = ParameterTree::toXml (copyParameterState());

    if (root == nullptr)
        return;

    auto* patterns = root->createNewChildElement ("PATTERNS");

    for (const auto& [laneId, lane] : patternLanes)
    {
        std::array<float, PatternLane::numCells> cells;

        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = lane->values[i].load (std::memory_order_relaxed);

        auto* element = patterns->createNewChildElement ("LANE");
        element->setAttribute ("id", laneId);
        element->setAttribute ("val", LaneValues::toSpaceText (cells.data(), (int) cells.size()));
    }

    // Each assigned step carries its lane values too, so the session keeps its steps when the
    // pattern file is later edited, renamed or deleted.
    auto* steps = root->createNewChildElement ("STEP_ASSIGNMENTS");

    for (int i = 0; i < numStepSlots; ++i)
    {
        // A reference only: the slot is read after the lock is let go.
        const auto slot = StepSlots::share (stepSlots, stepSlotLock, i);

        if (slot == nullptr || slot->presetName == PresetNames::emptyStepName)
        {
            steps->setAttribute ("s" + juce::String (i), PresetNames::emptyStepName);
            continue;
        }

        steps->setAttribute ("s" + juce::String (i), slot->presetName);

        auto* step = new juce::XmlElement ("STEP");
        step->setAttribute ("index", i);

        for (const auto& [laneId, cells] : slot->laneValues)
        {
            auto* lane = step->createNewChildElement ("LANE");
            lane->setAttribute ("id", laneId);
            lane->setAttribute ("val", LaneValues::toSpaceText (cells.data(), (int) cells.size()));
        }

        steps->addChildElement (step);
    }

    root->addChildElement (snapshotSystem.createXml().release());
    copyXmlToBinary (*root, destData);
}

void VexaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto document = unwrapState (data, sizeInBytes);

    // Another document type is not ours to apply: nothing changes.
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (ParameterTree::stateType))
        return;

    // Steps are worked out (pattern files read) before anything changes or any lock is held.
    std::array<RestoredStep, numStepSlots> restoredSteps;
    auto* stepBlock = XmlTags::firstChild (*document, "STEP_ASSIGNMENTS");

    if (stepBlock != nullptr)
    {
        std::array<const juce::XmlElement*, numStepSlots> stepElements {};

        for (auto* step : stepBlock->getChildIterator())
        {
            auto index = step->getStringAttribute ("index");

            if (step->getTagName().equalsIgnoreCase ("STEP") && isPlainStepIndex (index)
                && stepElements[(size_t) index.getIntValue()] == nullptr)
                stepElements[(size_t) index.getIntValue()] = step;
        }

        for (int i = 0; i < numStepSlots; ++i)
        {
            auto name = stepBlock->getStringAttribute ("s" + juce::String (i), PresetNames::emptyStepName);
            auto& restored = restoredSteps[(size_t) i];

            if (name == PresetNames::emptyStepName || ! PresetNames::isValidPatternPresetName (name))
                continue;

            restored.name = name;

            if (auto* step = stepElements[(size_t) i])
            {
                restored.laneValues = stepValuesFromXml (*step);
            }
            else
            {
                // Older states name the pattern only: read it again from its file. A missing
                // file keeps the step's name with no lane values.
                std::map<juce::String, std::vector<float>> lanes;

                if (presetManager.readPatternPreset (name, lanes))
                    restored.laneValues = PresetManager::makeStepLaneValues (lanes);
            }
        }
    }

    // Hosts may restore on a thread of their own while the window loads a preset: the whole
    // restore is one step for every other whole-state operation.
    const juce::ScopedLock stateHold (stateLock);

    {
        // Restoring selects the saved pad without recalling it over the restored knobs.
        const ScopedQuietSnapshotSelection quiet (*this);
        valueTreeState.replaceState (ParameterTree::fromXml (*document, valueTreeState, *this));
    }

    if (auto* patterns = XmlTags::firstChild (*document, "PATTERNS"))
    {
        for (auto* element : patterns->getChildIterator())
        {
            if (! element->hasAttribute ("id"))
                continue;

            auto laneId = element->getStringAttribute ("id");

            if (auto* lane = findPatternLane (patternLanes, laneId))
                LaneValues::store (*lane, laneId, LaneValues::fromSpaceText (element->getStringAttribute ("val")));
        }
    }

    if (stepBlock != nullptr)
        for (int i = 0; i < numStepSlots; ++i)
            StepSlots::assign (stepSlots, stepSlotLock, i, restoredSteps[(size_t) i].name,
                               std::move (restoredSteps[(size_t) i].laneValues));

    if (auto* snapshots = XmlTags::firstChild (*document, "SNAPSHOT_SYSTEM"))
        snapshotSystem.restoreFromXml (snapshots);
}

//==============================================================================
bool VexaAudioProcessor::loadPatternPresetIntoStep (int step, const juce::String& presetName)
{
    if ((unsigned) step >= (unsigned) numStepSlots)
        return false;

    // Read and build outside the lock; the slot changes only when the file gave something.
    std::map<juce::String, std::vector<float>> lanes;

    if (! presetManager.readPatternPreset (presetName, lanes))
        return false;

    auto laneValues = PresetManager::makeStepLaneValues (lanes);
    const juce::ScopedLock stateHold (stateLock);
    StepSlots::assign (stepSlots, stepSlotLock, step, presetName, std::move (laneValues));
    return true;
}
