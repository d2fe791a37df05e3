// The snapshot store on its own, over a small processor that holds the engines' parameters
// (plus one parameter that no engine snapshots).
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
#include "processor/SnapshotSystem.h"

namespace
{
// Minimal processor that owns every parameter the engines snapshot plus dry_wet, which no engine
// lists. stutter_trigger_source is a bool defaulting to off; the rest are floats from 0 to 1
// defaulting to 0.25.
class SnapshotHost : public juce::AudioProcessor
{
public:
    // SnapshotSystem gets the state and the lock. Because stateLock and state are declared before
    // snapshots, both exist by the time snapshots is built.
    SnapshotHost() : state (*this, nullptr, "Parameters", makeLayout()), snapshots (state, stateLock) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (int engine = 0; engine < SnapshotSystem::numEngines; ++engine)
            for (auto& id : SnapshotSystem::getParameterIdsForEngine (engine))
            {
                if (id == "stutter_trigger_source")
                    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, id, false));
                else
                    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, id,
                                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f));
            }
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "dry_wet", 0 }, "dry_wet",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f));
        return layout;
    }

    // Returns the normalised value in 0 to 1, which is what the snapshot store keeps.
    float valueOf (const juce::String& id) { return state.getParameter (id)->getValue(); }
    void set (const juce::String& id, float normalised) { state.getParameter (id)->setValueNotifyingHost (normalised); }

    // Every parameter gets a distinct value, so a recall that touches the wrong id shows.
    void setAll (float base)
    {
        int i = 0;
        // Neighbouring parameters differ by 0.013 and wrap at 1.0. For example, base 0.1 gives
        // 0.1, 0.113, 0.126 and so on.
        for (auto* p : getParameters())
            p->setValueNotifyingHost (std::fmod (base + 0.013f * (float) i++, 1.0f));
    }

    // Normalised values keyed by parameter id, so two states can be compared whole with ==.
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    // Stub overrides: the host never processes audio or saves state and exists only to own the
    // parameter tree.
    const juce::String getName() const override { return "SnapshotHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::CriticalSection stateLock;
    juce::AudioProcessorValueTreeState state;
    SnapshotSystem snapshots;
};

// Fails the current test on malformed XML but still returns the null result, so callers must not
// assume a document.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    auto xml = juce::parseXML (juce::String (text));
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}
} // namespace

TEST (SnapshotStore, StartsWithSixteenEmptySlotsAndNoRequests)
{
    SnapshotHost host;
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_FALSE (host.snapshots.hasSnapshot (slot / 4, slot % 4));
    // -1 means no snapshot is active and no recall is pending.
    EXPECT_EQ (host.snapshots.activeSnapshot.load(), -1);
    EXPECT_EQ (host.snapshots.pendingRecall.load(), -1);
    EXPECT_FALSE (host.snapshots.triggerOnRequested.load());
    EXPECT_FALSE (host.snapshots.triggerOffRequested.load());
}

TEST (SnapshotStore, EngineParameterListsHaveTheirSizesAndOtherEnginesHaveNone)
{
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (0).size(), 7u);
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (1).size(), 7u);
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (2).size(), 11u);
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (3).size(), 34u);
    // Engine indices outside 0 to 3, such as 4 or -1, give empty lists rather than failing.
    // Likewise dry_wet belongs to no engine and maps to -1.
    EXPECT_TRUE (SnapshotSystem::getParameterIdsForEngine (4).empty());
    EXPECT_TRUE (SnapshotSystem::getParameterIdsForEngine (-1).empty());
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (0).front(), "dropout_enable");
    EXPECT_EQ (SnapshotSystem::getParameterIdsForEngine (3).back(), "stutter_fm_depth_st");
    EXPECT_EQ (SnapshotSystem::getEngineForParameterId ("dist_bias"), 3);
    EXPECT_EQ (SnapshotSystem::getEngineForParameterId ("dry_wet"), -1);
}

TEST (SnapshotStore, StutterCaptureSwitchesTheTriggerSourceOnAndStoresIt)
{
    SnapshotHost host;
    ASSERT_EQ (host.valueOf ("stutter_trigger_source"), 0.0f);
    // Capturing engine 3 turns the trigger source on before the values are stored. The stored copy
    // in slot 12 (3 × 4 + 0) therefore holds 1.
    host.snapshots.captureSnapshot (3, 0);

    EXPECT_EQ (host.valueOf ("stutter_trigger_source"), 1.0f);
    auto slot = host.snapshots.getSlot (12);
    EXPECT_TRUE (slot.hasData);
    EXPECT_EQ (slot.values.size(), 34u);
    EXPECT_EQ (slot.values["stutter_trigger_source"], 1.0f);
}

TEST (SnapshotStore, CaptureAndRecallPerEngineRestoreExactlyThatEnginesParameters)
{
    for (int engine = 0; engine < 4; ++engine)
    {
        SCOPED_TRACE (engine);
        SnapshotHost host;
        host.setAll (0.1f);
        const auto pad = engine % 4;
        host.snapshots.captureSnapshot (engine, pad);
        const auto captured = host.allValues();

        host.setAll (0.6f);
        const auto before = host.allValues();
        // The recall must restore only the ids in this engine's list; every other parameter keeps
        // its post-scatter value.
        host.snapshots.recallSnapshot (engine, pad);
        const auto after = host.allValues();

        const auto ids = SnapshotSystem::getParameterIdsForEngine (engine);
        for (const auto& [id, value] : after)
        {
            const bool inEngine = std::find (ids.begin(), ids.end(), id) != ids.end();
            if (inEngine)
                EXPECT_EQ (value, captured.at (id)) << id;
            else
                EXPECT_EQ (value, before.at (id)) << id;
        }
    }
}

TEST (SnapshotStore, RecallingAnEmptySlotChangesNothing)
{
    SnapshotHost host;
    host.setAll (0.3f);
    const auto before = host.allValues();
    // Slot 6 (engine 1, pad 2) was never captured.
    host.snapshots.recallSnapshot (1, 2);
    EXPECT_EQ (host.allValues(), before);
}

TEST (SnapshotStore, OutOfRangeEnginesAndPadsAreIgnored)
{
    SnapshotHost host;
    host.setAll (0.2f);
    const auto before = host.allValues();

    // An engine of 4 or -1, or a pad of 4, stores nothing, and the recall of pad 4 changes no
    // parameter.
    host.snapshots.captureSnapshot (4, 0);
    host.snapshots.captureSnapshot (0, 4);
    host.snapshots.captureSnapshot (-1, 0);
    host.snapshots.recallSnapshot (0, 4);
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_FALSE (host.snapshots.getSlot (slot).hasData);
    EXPECT_EQ (host.allValues(), before);
    EXPECT_FALSE (host.snapshots.getSlot (16).hasData);
    EXPECT_FALSE (host.snapshots.getSlot (-1).hasData);

    // clear and has test only the slot index engine * 4 + pad.
    host.snapshots.captureSnapshot (1, 1);
    ASSERT_TRUE (host.snapshots.hasSnapshot (1, 1));
    // clearSnapshot(0, 5) maps to index 0 × 4 + 5 = 5, which is the slot of (1, 1), so it clears
    // that slot. Only the combined index is range-checked.
    host.snapshots.clearSnapshot (0, 5);
    EXPECT_FALSE (host.snapshots.hasSnapshot (1, 1));
    EXPECT_FALSE (host.snapshots.hasSnapshot (4, 0));

    host.snapshots.captureSnapshot (3, 3);
    EXPECT_TRUE (host.snapshots.hasSnapshot (3, 3));
    EXPECT_TRUE (host.snapshots.getSlot (15).hasData);
    host.snapshots.clearSnapshot (4, 0);   // slot 16: nothing
    EXPECT_TRUE (host.snapshots.hasSnapshot (3, 3));
}

TEST (SnapshotStore, CreateXmlWritesOccupiedSlotsInOrderWithFrameworkNumbers)
{
    SnapshotHost host;
    host.set ("dropout_enable", 0.5f);
    host.set ("dropout_depth", 1.0f);
    // Slot 14 is captured before slot 2, yet the XML lists slot 2 first, so the output follows
    // slot order rather than capture order.
    host.snapshots.captureSnapshot (3, 2);
    host.snapshots.captureSnapshot (0, 2);

    auto xml = host.snapshots.createXml();
    ASSERT_TRUE (xml->hasTagName ("SNAPSHOT_SYSTEM"));
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "2");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("id"), "14");

    auto* dropout = xml->getChildElement (0);
    ASSERT_EQ (dropout->getNumChildElements(), 7);
    juce::StringArray names;
    for (auto* param : dropout->getChildIterator())
    {
        names.add (param->getStringAttribute ("name"));
        if (param->getStringAttribute ("name") == "dropout_enable")
            EXPECT_EQ (param->getStringAttribute ("val"), "0.5");
        if (param->getStringAttribute ("name") == "dropout_depth")
            EXPECT_EQ (param->getStringAttribute ("val"), "1.0");
    }
    auto sorted = names;
    // With sort(false), the comparison is case-sensitive. Matching the sorted copy shows the PARAM
    // children are written in ascending id order.
    sorted.sort (false);
    EXPECT_EQ (names, sorted);
}

TEST (SnapshotStore, XmlRoundTripKeepsEverySlotExactly)
{
    SnapshotHost source;
    source.setAll (0.0f);
    source.set ("dropout_depth", 1.0f / 3.0f);
    for (int slot : { 0, 5, 10, 13 })
        source.snapshots.captureSnapshot (slot / 4, slot % 4);
    auto xml = source.snapshots.createXml();

    SnapshotHost target;
    // The restore replaces every slot, so this slot, absent from the source, must come back empty.
    target.snapshots.captureSnapshot (2, 3);   // replaced by the restore
    target.snapshots.restoreFromXml (xml.get());
    for (int slot = 0; slot < 16; ++slot)
    {
        auto expected = source.snapshots.getSlot (slot);
        auto actual = target.snapshots.getSlot (slot);
        EXPECT_EQ (actual.hasData, expected.hasData) << slot;
        EXPECT_EQ (actual.values, expected.values) << slot;
    }
    EXPECT_EQ (target.snapshots.getSlot (0).values["dropout_depth"], 1.0f / 3.0f);
}

TEST (SnapshotStore, RestoreWithWrongTagOrNullChangesNothing)
{
    SnapshotHost host;
    host.snapshots.captureSnapshot (1, 0);
    host.snapshots.restoreFromXml (nullptr);
    auto other = parse ("<PATTERNS><SNAPSHOT id=\"2\"/></PATTERNS>");
    host.snapshots.restoreFromXml (other.get());
    EXPECT_TRUE (host.snapshots.hasSnapshot (1, 0));
    EXPECT_FALSE (host.snapshots.hasSnapshot (0, 2));

    // Tag names in lowercase are still accepted. The restore also clears slot 4, which it does not
    // mention, and fills slot 2.
    auto lowerCase = parse ("<snapshot_system><snapshot id=\"2\"><param name=\"dropout_depth\" val=\"0.25\"/></snapshot></snapshot_system>");
    host.snapshots.restoreFromXml (lowerCase.get());
    EXPECT_FALSE (host.snapshots.hasSnapshot (1, 0));
    EXPECT_EQ (host.snapshots.getSlot (2).values["dropout_depth"], 0.25f);
}

TEST (SnapshotStore, HostileSlotIdsAreSkipped)
{
    struct Case { const char* id; int expectedSlot; };
    // Only decimal digits giving 0 to 15 are accepted, with surrounding spaces or leading zeros
    // allowed. Trailing text, exponents, hex, a sign, an empty string and overflow all skip the
    // SNAPSHOT.
    const Case cases[] = {
        { "16", -1 }, { "x", -1 }, { "-1", -1 }, { "3abc", -1 }, { "", -1 }, { "99999999999999999999", -1 },
        { "1e1", -1 }, { "0x3", -1 }, { "3", 3 }, { " 7 ", 7 }, { "007", 7 }, { "15", 15 }, { "0", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        SnapshotHost host;
        juce::XmlElement root ("SNAPSHOT_SYSTEM");
        root.createNewChildElement ("SNAPSHOT")->setAttribute ("id", c.id);
        host.snapshots.restoreFromXml (&root);
        for (int slot = 0; slot < 16; ++slot)
            EXPECT_EQ (host.snapshots.getSlot (slot).hasData, slot == c.expectedSlot) << slot;
    }

    SnapshotHost host;
    // A SNAPSHOT with no id is skipped even though its PARAM is valid.
    auto noId = parse ("<SNAPSHOT_SYSTEM><SNAPSHOT><PARAM name=\"dropout_depth\" val=\"0.5\"/></SNAPSHOT></SNAPSHOT_SYSTEM>");
    host.snapshots.restoreFromXml (noId.get());
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_FALSE (host.snapshots.getSlot (slot).hasData);
}

TEST (SnapshotStore, HostileValuesAreFilteredPerSlot)
{
    struct Case { const char* name; const char* val; bool kept; float expected; };
    // Slot 1 is engine 0. Finite values are clamped into 0 to 1, while NaN, infinities and
    // overflow are dropped. A missing val reads as 0, and any id outside engine 0's list is
    // dropped.
    const Case cases[] = {
        { "dropout_depth", "0.75", true, 0.75f },
        { "dropout_depth", "1.5", true, 1.0f },
        { "dropout_depth", "-2", true, 0.0f },
        { "dropout_depth", "nan", false, 0.0f },
        { "dropout_depth", "inf", false, 0.0f },
        { "dropout_depth", "-inf", false, 0.0f },
        { "dropout_depth", "1e999", false, 0.0f },
        { "dropout_depth", nullptr, true, 0.0f },        // no "val": 0
        { "jump_range", "0.5", false, 0.0f },            // another engine's id
        { "dry_wet", "0.5", false, 0.0f },               // in no snapshot
        { "no_such_parameter", "0.5", false, 0.0f },
        { "", "0.5", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " = " + (c.val != nullptr ? c.val : "(none)"));
        SnapshotHost host;
        juce::XmlElement root ("SNAPSHOT_SYSTEM");
        auto* snapshot = root.createNewChildElement ("SNAPSHOT");
        snapshot->setAttribute ("id", 1);
        auto* param = snapshot->createNewChildElement ("PARAM");
        // An empty name in the table means the PARAM has no name attribute at all.
        if (*c.name != 0)
            param->setAttribute ("name", c.name);
        if (c.val != nullptr)
            param->setAttribute ("val", c.val);
        host.snapshots.restoreFromXml (&root);

        auto slot = host.snapshots.getSlot (1);
        // The slot counts as occupied even when every PARAM was dropped.
        EXPECT_TRUE (slot.hasData);
        EXPECT_EQ (slot.values.size(), c.kept ? 1u : 0u);
        if (c.kept)
            EXPECT_EQ (slot.values[c.name], c.expected);
        for (const auto& [id, value] : slot.values)
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f);
    }
}

TEST (SnapshotStore, DuplicatesTakeTheLast)
{
    SnapshotHost host;
    // Slot 4 is engine 1. The second SNAPSHOT with the same id replaces the first whole, so
    // jump_density is lost, and the later of the two jump_range entries wins. The OTHER element is
    // ignored.
    auto xml = parse ("<SNAPSHOT_SYSTEM>"
                      "<SNAPSHOT id=\"4\"><PARAM name=\"jump_range\" val=\"0.1\"/><PARAM name=\"jump_density\" val=\"0.2\"/></SNAPSHOT>"
                      "<SNAPSHOT id=\"4\"><PARAM name=\"jump_range\" val=\"0.3\"/><PARAM name=\"jump_range\" val=\"0.4\"/></SNAPSHOT>"
                      "<OTHER id=\"5\"/>"
                      "</SNAPSHOT_SYSTEM>");
    host.snapshots.restoreFromXml (xml.get());
    auto slot = host.snapshots.getSlot (4);
    ASSERT_TRUE (slot.hasData);
    EXPECT_EQ (slot.values.size(), 1u);
    EXPECT_EQ (slot.values["jump_range"], 0.4f);
    EXPECT_FALSE (host.snapshots.getSlot (5).hasData);
}

TEST (SnapshotStore, RestoredSlotRecallsIntoTheParameters)
{
    SnapshotHost host;
    host.setAll (0.9f);
    auto xml = parse ("<SNAPSHOT_SYSTEM><SNAPSHOT id=\"0\"><PARAM name=\"dropout_depth\" val=\"0.125\"/></SNAPSHOT></SNAPSHOT_SYSTEM>");
    host.snapshots.restoreFromXml (xml.get());
    const auto before = host.allValues();
    // A slot holding only dropout_depth sets just that parameter; the other engine-0 parameters
    // keep their values.
    host.snapshots.recallSnapshot (0, 0);
    auto after = host.allValues();
    EXPECT_EQ (after["dropout_depth"], 0.125f);
    after["dropout_depth"] = before.at ("dropout_depth");
    EXPECT_EQ (after, before);
}

//==============================================================================
// The same through the plug-in's own 72 parameters, with their steps, skews and kinds.
namespace
{
std::map<juce::String, float> processorValues (VexaAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

// Values 0.137 apart, wrapping at 1.0, are fed to every parameter except active_snapshot, which
// keeps its value. Stepped and skewed parameters may store something other than the value given,
// so tests compare values read back rather than the inputs.
void scatter (VexaAudioProcessor& p, float base)
{
    int i = 0;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "active_snapshot")
                ranged->setValueNotifyingHost (std::fmod (base + 0.137f * (float) i++, 1.0f));
}
} // namespace

TEST (SnapshotStoreInProcessor, EveryEngineListNamesRealParameters)
{
    VexaAudioProcessor p;
    for (int engine = 0; engine < 4; ++engine)
        for (auto& id : SnapshotSystem::getParameterIdsForEngine (engine))
            EXPECT_NE (p.getValueTreeState().getParameter (id), nullptr) << id;
}

TEST (SnapshotStoreInProcessor, CaptureAndRecallBringBackExactlyTheEnginesValues)
{
    for (int engine = 0; engine < 4; ++engine)
    {
        SCOPED_TRACE (engine);
        VexaAudioProcessor p;
        auto& snapshots = p.getSnapshotSystem();
        scatter (p, 0.05f);
        // Pad 3 - engine gives each engine a different slot, from slot 3 for engine 0 to slot 12
        // for engine 3.
        snapshots.captureSnapshot (engine, 3 - engine);
        const auto captured = processorValues (p);

        scatter (p, 0.55f);
        const auto before = processorValues (p);
        snapshots.recallSnapshot (engine, 3 - engine);
        const auto after = processorValues (p);

        const auto ids = SnapshotSystem::getParameterIdsForEngine (engine);
        int changedBack = 0;
        for (const auto& [id, value] : after)
        {
            if (std::find (ids.begin(), ids.end(), id) != ids.end())
            {
                EXPECT_EQ (value, captured.at (id)) << id;
                changedBack += value != before.at (id) ? 1 : 0;
            }
            else
            {
                EXPECT_EQ (value, before.at (id)) << id;
            }
        }
        // At least one value must actually move back, so a recall that did nothing cannot pass
        // just because the two scatters happened to match.
        EXPECT_GT (changedBack, 0);
    }
}

TEST (SnapshotStoreInProcessor, XmlRoundTripRecallsTheSameValues)
{
    VexaAudioProcessor source;
    scatter (source, 0.21f);
    source.getSnapshotSystem().captureSnapshot (2, 1);
    const auto captured = processorValues (source);
    auto xml = source.getSnapshotSystem().createXml();

    VexaAudioProcessor target;
    // Slot 9 (engine 2, pad 1) goes through XML into a fresh processor, and the recall must
    // reproduce the source's values exactly.
    target.getSnapshotSystem().restoreFromXml (xml.get());
    target.getSnapshotSystem().recallSnapshot (2, 1);
    const auto recalled = processorValues (target);
    for (auto& id : SnapshotSystem::getParameterIdsForEngine (2))
        EXPECT_EQ (recalled.at (id), captured.at (id)) << id;
}
