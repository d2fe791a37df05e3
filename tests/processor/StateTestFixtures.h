/*
 * Helpers that fill a processor with random but legal content and then read it back, so state
 * tests can compare a save against a restore. FreshPresetFolders points HOME at a new temporary
 * folder for each test, and presetsRoot asks for the home folder on every call, so preset files
 * written during a test land in that folder. fillEverything sets everything in one fixed order:
 * snapshot pads, parameters, two saved pattern presets, step slots loaded from those presets, and
 * a final random fill of every lane. The readers (laneCells, stepSlot, stateOf, stateXmlOf,
 * parameterValue) give values to compare, while restore and wrap feed a saved block or
 * hand-written XML back in.
 */
#pragma once
// Processor-level helpers for the preset and state tests: fill an instance with random but
// legal content (parameters, every lane row, snapshot pads, step slots) and read it back.
#include "tests/processor/StateTestSupport.h"
#include "processor/LaneValues.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetManager.h"

namespace StateTestSupport
{
inline juce::File presetsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Halvane");
}

inline juce::File presetsFolder()   { return presetsRoot().getChildFile ("Vexa/Presets"); }
inline juce::File patternsFolder()  { return presetsFolder().getChildFile ("Patterns"); }

// Every test starts from empty preset folders in a HOME of its own (test programs may run
// side by side), and puts the previous HOME back at the end.
struct FreshPresetFolders : ::testing::Test
{
    // The old HOME is saved before anything changes it, so TearDown can put it back. If the folder
    // cannot be made, the ASSERT ends SetUp before HOME is overwritten, and the test body does not
    // run.
    void SetUp() override
    {
        previousHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home = makeUniqueFolder (juce::File::getSpecialLocation (juce::File::tempDirectory), "vexa-state-home");
        ASSERT_TRUE (home.isDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // Read-only marks left by a test are cleared through the whole tree first, so
        // deleteRecursively can remove locked folders.
        home.setReadOnly (false, true);
        home.deleteRecursively();
        setenv ("HOME", previousHome.getFullPathName().toRawUTF8(), 1);
    }

    juce::File previousHome, home;
};

inline void randomiseParameters (VexaAudioProcessor& p, juce::Random& random)
{
    // Every ranged parameter except active_snapshot gets a normalised value in [0, 1), and any
    // such value is legal for any range.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (ranged->paramID != "active_snapshot")
                ranged->setValueNotifyingHost (random.nextFloat());
}

inline float randomLaneValue (const juce::String& laneId, juce::Random& random)
{
    auto range = LaneValues::rangeFor (laneId);
    // Maps a uniform draw onto the lane's range. For example, a range of 0 to 20 and a draw of
    // 0.25 give 0 + 0.25 × 20 = 5.
    return range.getStart() + random.nextFloat() * range.getLength();
}

inline void randomiseLanes (VexaAudioProcessor& p, juce::Random& random, bool sequencerLanesToo = true)
{
    // When sequencerLanesToo is false, lanes that LaneValues reports as sequencer lanes keep their
    // current cells.
    for (auto& [laneId, lane] : p.patternLanes)
        if (sequencerLanesToo || ! LaneValues::isSequencerLane (laneId))
            for (auto& cell : lane->values)
                cell.store (randomLaneValue (laneId, random));
}

inline void captureSomeSnapshots (VexaAudioProcessor& p, juce::Random& random)
{
    // This covers 4 engines × 4 pads, and each pad is captured on a coin toss. The parameters are
    // randomised again before each capture, so the captured pads differ from one another.
    for (int engine = 0; engine < 4; ++engine)
        for (int pad = 0; pad < 4; ++pad)
            if (random.nextBool())
            {
                randomiseParameters (p, random);
                p.getSnapshotSystem().captureSnapshot (engine, pad);
            }
}

inline std::vector<float> laneCells (VexaAudioProcessor& p, const juce::String& laneId)
{
    std::vector<float> cells;
    for (auto& cell : p.patternLanes.at (laneId)->values)
        cells.push_back (cell.load());
    return cells;
}

inline StepSlot stepSlot (VexaAudioProcessor& p, int step)
{
    // Returns a copy taken under stepSlotLock, so the caller never reads the shared slot while
    // another thread changes it.
    return StepSlots::copy (p.stepSlots, p.stepSlotLock, step);
}

inline void clearDirtyFlags (const PatternLaneMap& lanes)
{
    for (auto& entry : lanes)
        entry.second->dirty.store (false);
}

inline void clearDirtyFlags (VexaAudioProcessor& p)
{
    clearDirtyFlags (p.patternLanes);
}

inline juce::MemoryBlock stateOf (VexaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXmlOf (VexaAudioProcessor& p)
{
    auto block = stateOf (p);
    // getXmlFromBinary returns nullptr when the block does not hold XML in the layout it expects.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline void restore (VexaAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Builds the same layout that stateXmlOf reads: a fixed marker, the UTF-8 byte count, the text and
// a terminating zero. Tests can then hand any XML text to setStateInformation.
inline juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The length is the UTF-8 byte count, not the character count, so text with non-ASCII
    // characters is still sized right.
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

// An instance with everything set: parameters, every row of every lane, snapshot pads and
// step slots taken from real pattern-preset files.
inline void fillEverything (VexaAudioProcessor& p, juce::Random& random)
{
    captureSomeSnapshots (p, random);
    randomiseParameters (p, random);

    // Each preset is saved after its own random fill of the non-sequencer lanes, so Groove A and
    // Groove B hold different rows.
    for (auto name : { "Groove A", "Groove B" })
    {
        randomiseLanes (p, random, false);
        EXPECT_TRUE (p.getPresetManager().savePatternPreset (name));
    }

    // Even steps get Groove A and odd steps get Groove B. So step 0 gets A, while steps 3, 7 and
    // 15 get B.
    for (int step : { 0, 3, 7, 15 })
        EXPECT_TRUE (p.loadPatternPresetIntoStep (step, step % 2 == 0 ? "Groove A" : "Groove B"));

    // The last fill includes the sequencer lanes, so the live lanes match neither saved preset.
    randomiseLanes (p, random);
}

inline float parameterValue (VexaAudioProcessor& p, const juce::String& id)
{
    // Returns the plain value, not the normalised one. getRawParameterValue gives nullptr for an
    // unknown id.
    return p.getValueTreeState().getRawParameterValue (id)->load();
}
}
