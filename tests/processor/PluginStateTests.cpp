// Saving and restoring a whole instance through getStateInformation / setStateInformation.
#include <gtest/gtest.h>
#include "tests/processor/StateTestFixtures.h"
#include "tests/processor/BlockTestSupport.h"

#include <clocale>
#include <locale>

using namespace StateTestSupport;

namespace
{
struct PluginState : FreshPresetFolders {};

// Renders the saved XML on a single line, for firstDifference and for the text edits done by later
// tests.
juce::String stateText (VexaAudioProcessor& p)
{
    return stateXmlOf (p)->toString (juce::XmlElement::TextFormat().singleLine());
}

juce::String replaceStepName (juce::String text, int step, const juce::String& name)
{
    auto attribute = "s" + juce::String (step) + "=\"";
    auto start = text.indexOf (attribute) + attribute.length();
    auto end = text.indexOfChar (start, '"');
    return text.replaceSection (start, end - start, name);
}

// Counts direct children by tag name, in the order the tags are given.
std::vector<int> tagCounts (const juce::XmlElement& root, std::initializer_list<const char*> tags)
{
    std::vector<int> counts;
    for (auto tag : tags)
        counts.push_back (countChildren (root, tag));
    return counts;
}
}

//==============================================================================
TEST_F (PluginState, FullStateRoundTripsIntoANewInstanceAndSavesAgainIdentically)
{
    // A fixed seed makes fillEverything repeatable.
    juce::Random random (2024);
    VexaAudioProcessor a;
    fillEverything (a, random);
    auto saved = stateOf (a);

    VexaAudioProcessor b;
    restore (b, saved);
    // Both the text and the saved blob must match, so nothing is lost or reordered on the way in
    // or out.
    EXPECT_EQ (firstDifference (stateText (a), stateText (b)), "");
    EXPECT_EQ (stateOf (b), saved);

    for (auto* param : a.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            EXPECT_EQ (parameterValue (b, ranged->paramID),
                       ranged->paramID == "in_trig" ? 0.0f : parameterValue (a, ranged->paramID)) << ranged->paramID;   // momentary: never restored held

    // Step names and lane values are compared per step. The values use float tolerance because
    // they travel as text.
    for (int step = 0; step < 16; ++step)
    {
        auto sa = stepSlot (a, step), sb = stepSlot (b, step);
        EXPECT_EQ (sb.presetName, sa.presetName) << step;
        EXPECT_EQ (sb.laneValues.size(), sa.laneValues.size()) << step;
        for (auto& [laneId, values] : sa.laneValues)
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_FLOAT_EQ (sb.laneValues[laneId][i], values[i]) << step << " " << laneId;
    }

    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ (a.getSnapshotSystem().getSlot (slot).values, b.getSnapshotSystem().getSlot (slot).values) << slot;

    // The tolerance allows for six significant digits. For a cell of 1234.567 it is about 0.0123 +
    // 1e-6.
    for (auto& [laneId, lane] : a.patternLanes)
    {
        auto ca = laneCells (a, laneId), cb = laneCells (b, laneId);
        for (size_t i = 0; i < ca.size(); ++i)
            ASSERT_NEAR (cb[i], ca[i], std::abs (ca[i]) * 1.0e-5f + 1.0e-6f) << laneId << " " << i;
    }
}

TEST_F (PluginState, SavedDocumentHoldsTheParametersThenOneBlockOfEachKind)
{
    juce::Random random (1);
    VexaAudioProcessor p;
    fillEverything (p, random);
    // Restoring into the same instance first means that a restore which appended blocks would show
    // counts above one below.
    restore (p, stateOf (p));   // a restore must not add blocks to the parameter state
    auto doc = stateXmlOf (p);
    ASSERT_NE (doc, nullptr);

    EXPECT_EQ (doc->getTagName(), "Parameters");
    // The 72 PARAM children take indices 0..71, so the three blocks follow at 72, 73 and 74, in
    // that order.
    EXPECT_EQ (tagCounts (*doc, { "PARAM", "PATTERNS", "STEP_ASSIGNMENTS", "SNAPSHOT_SYSTEM" }), (std::vector<int> { 72, 1, 1, 1 }));
    EXPECT_EQ (doc->getChildElement (72)->getTagName(), "PATTERNS");
    EXPECT_EQ (doc->getChildElement (73)->getTagName(), "STEP_ASSIGNMENTS");
    EXPECT_EQ (doc->getChildElement (74)->getTagName(), "SNAPSHOT_SYSTEM");

    auto* patterns = doc->getChildElement (72);
    ASSERT_EQ (patterns->getNumChildElements(), 24);
    // Each of the 24 lanes saves 336 cells (21 rows of 16) as space-separated tokens, with no
    // trailing space.
    for (auto* lane : patterns->getChildIterator())
    {
        auto val = lane->getStringAttribute ("val");
        juce::StringArray tokens;
        tokens.addTokens (val, " ", "");
        EXPECT_EQ (tokens.size(), 336) << lane->getStringAttribute ("id");
        EXPECT_FALSE (val.endsWithChar (' '));
    }

    auto* steps = doc->getChildElement (73);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (steps->getStringAttribute ("s" + juce::String (i)), stepSlot (p, i).presetName);
    // The step attributes are written in order, s0 first and s15 last.
    EXPECT_EQ (steps->getAttributeName (0), "s0");
    EXPECT_EQ (steps->getAttributeName (15), "s15");
    EXPECT_EQ (steps->getNumChildElements(), 4);   // lane values of the four assigned steps
}

// 0.1234567 comes back as 0.123457. 20000 has only five significant digits, so it survives
// exactly.
TEST_F (PluginState, LaneCellsKeepSixSignificantDigits)
{
    VexaAudioProcessor a, b;
    auto& cutoff = *a.patternLanes.at ("cutoff");
    cutoff.values[0].store (0.1234567f);
    cutoff.values[1].store (20000.0f);
    restore (b, stateOf (a));
    EXPECT_FLOAT_EQ (laneCells (b, "cutoff")[0], 0.123457f);
    EXPECT_EQ (laneCells (b, "cutoff")[1], 20000.0f);
}

// Every interval cell starts at 7.0 and all flags are cleared, so the test can see which cells and
// flags the restore touched.
TEST_F (PluginState, LaneEntriesSetWhatTheyHoldAndAreSanitised)
{
    VexaAudioProcessor p;
    for (auto& cell : p.patternLanes.at ("interval")->values)
        cell.store (7.0f);
    clearDirtyFlags (p);

    juce::StringArray four, ten;
    // 400 tokens for a 336-cell lane: only the first 336 are taken, so fm[335] holds 335 and the
    // rest are ignored.
    for (int i = 0; i < 400; ++i) four.add (juce::String (i % 900));
    for (int i = 0; i < 10; ++i) ten.add (juce::String (i + 1));

    // Covered here: a short list (10 tokens), a lane with no val, an unknown id, a LANE with no
    // id, and a tag other than LANE that is still read by its id.
    auto doc = "<Parameters><PATTERNS>"
               "<LANE id=\"fm\" val=\"" + four.joinIntoString (" ") + "\"/>"
               "<LANE id=\"interval\" val=\"" + ten.joinIntoString (" ") + "\"/>"
               "<LANE id=\"bias\"/>"
               "<LANE id=\"tempo\" val=\"5\"/><LANE val=\"5\"/>"
               "<ANYTHING id=\"pan\" val=\"nan inf -3 0.25x  abc\"/>"
               "</PATTERNS></Parameters>";
    restore (p, wrap (doc));

    auto fm = laneCells (p, "fm");
    EXPECT_EQ (fm[0], 0.0f);
    EXPECT_EQ (fm[335], 335.0f);
    auto interval = laneCells (p, "interval");
    // The ten tokens fill cells 0..9 with 1..10. Cell 10 keeps its earlier 7.0.
    EXPECT_EQ (interval[9], 10.0f);
    EXPECT_EQ (interval[10], 7.0f);
    // A lane entry with no values still marks its lane dirty, while a lane the document never
    // names stays clean.
    EXPECT_TRUE (p.patternLanes.at ("bias")->dirty.load());
    EXPECT_FALSE (p.patternLanes.at ("size")->dirty.load());

    // Tokens are split on single spaces, so "0.25x  abc" yields "0.25x", an empty token, then
    // "abc" for cells 3, 4 and 5.
    auto pan = laneCells (p, "pan");
    EXPECT_EQ (pan[0], 0.0f);    // nan
    EXPECT_EQ (pan[1], 0.0f);    // inf
    EXPECT_EQ (pan[2], -1.0f);   // held to the lane's range
    EXPECT_EQ (pan[3], 0.25f);   // leading number
    EXPECT_EQ (pan[4], 0.0f);    // empty token between two spaces
    EXPECT_EQ (pan[5], 0.0f);    // no number
}

//==============================================================================
TEST_F (PluginState, CorruptBlobsChangeNothing)
{
    juce::Random random (77);
    VexaAudioProcessor p;
    fillEverything (p, random);
    auto good = stateOf (p);
    auto goodText = stateText (p);

    // Overwrites the second 32-bit word of the blob, stored little-endian. In JUCE's binary XML
    // header this is the length field that follows the magic number.
    auto withLength = [&] (juce::uint32 length)
    {
        juce::MemoryBlock b (good);
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };
    auto truncated = [&] (size_t size) { return juce::MemoryBlock (good.getData(), size); };

    juce::MemoryBlock wrongMagic (good);
    // Flipping one bit of the first byte breaks the magic number.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x40;

    // Every case must be rejected as a whole: byte-level damage to the header or its length, text
    // cut short, a root other than Parameters, more than one root, a DOCTYPE with entities, very
    // deep nesting, and a byte that is not valid UTF-8.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "four bytes", truncated (4) },
        { "header only", truncated (8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "overlong length", withLength ((juce::uint32) good.getSize()) },
        { "huge length", withLength (0xfffffff0u) },
        { "truncated xml", truncated (good.getSize() / 2) },
        { "cut before closing tag", wrap (goodText.dropLastCharacters (3)) },
        { "foreign root", wrap (goodText.replace ("<Parameters", "<Settings").replace ("</Parameters>", "</Settings>")) },
        { "lower-case foreign root", wrap ("<vexa><SNAPSHOT_SYSTEM/><PATTERNS/></vexa>") },
        { "not xml", wrap ("hello world") },
        { "two roots", wrap (goodText + "<Parameters/>") },
        { "doctype", wrap ("<!DOCTYPE Parameters [<!ENTITY x \"&x;&x;\">]><Parameters>&x;</Parameters>") },
        { "deep nesting", wrap ("<Parameters>" + juce::String::repeatedString ("<a>", 50000)
                                + juce::String::repeatedString ("</a>", 50000) + "</Parameters>") },
        { "invalid utf-8", [] { juce::MemoryBlock b = wrap ("<Parameters a=\"xx\"/>"); static_cast<char*> (b.getData())[23] = (char) 0xff; return b; }() },
    };

    // Flags are cleared, so a rejected blob that still touched a lane shows up in the loop at the
    // end.
    clearDirtyFlags (p);

    for (const auto& [name, blob] : cases)
    {
        // After each case the saved state must equal the good blob byte for byte.
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (stateOf (p), good) << name;
    }

    // A null pointer with a positive size, and a negative size, must also change nothing.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.getData(), -5);
    EXPECT_EQ (stateOf (p), good);

    for (auto& entry : p.patternLanes)
        EXPECT_FALSE (entry.second->dirty.load()) << entry.first;
}

TEST_F (PluginState, RestoringBAfterAKeepsNothingOfAsSteps)
{
    juce::Random random (12);
    VexaAudioProcessor a;
    fillEverything (a, random);
    auto stateA = stateOf (a);

    VexaAudioProcessor b;
    // Saves the current lanes as a pattern file and assigns it to step 5, so B's state holds
    // exactly one assigned step.
    ASSERT_TRUE (b.getPresetManager().savePatternPreset ("Only B"));
    ASSERT_TRUE (b.loadPatternPresetIntoStep (5, "Only B"));
    auto stateB = stateOf (b);

    VexaAudioProcessor c;
    restore (c, stateA);
    // The second restore must replace A's steps rather than merge with them: every step except 5
    // ends empty with no values.
    restore (c, stateB);

    for (int step = 0; step < 16; ++step)
    {
        auto slot = stepSlot (c, step);
        EXPECT_EQ (slot.presetName, step == 5 ? "Only B" : "Empty") << step;
        if (step != 5)
            EXPECT_TRUE (slot.laneValues.empty()) << step;
    }

    EXPECT_EQ (stateOf (c), stateB);
}

TEST_F (PluginState, StepsComeBackAfterTheirPatternFileWasDeleted)
{
    juce::Random random (31);
    VexaAudioProcessor a;
    fillEverything (a, random);
    auto saved = stateOf (a);
    auto before = stepSlot (a, 3);

    // The state carries each step's lane values, so deleting the pattern files does not stop the
    // restore.
    ASSERT_TRUE (a.getPresetManager().deletePatternPreset ("Groove A"));
    ASSERT_TRUE (a.getPresetManager().deletePatternPreset ("Groove B"));

    VexaAudioProcessor b;
    restore (b, saved);
    auto after = stepSlot (b, 3);
    EXPECT_EQ (after.presetName, "Groove B");
    EXPECT_EQ (after.laneValues, before.laneValues);
    // Step 3 comes back with all 21 lane arrays it had when saved.
    EXPECT_EQ (after.laneValues.size(), 21u);
    EXPECT_EQ (stateOf (b), saved);
}

TEST_F (PluginState, StatesThatNameStepsOnlyReadThePatternFileAndKeepTheNameWhenItIsGone)
{
    VexaAudioProcessor a;
    a.patternLanes.at ("pitch")->values[2].store (5.0f);
    ASSERT_TRUE (a.getPresetManager().savePatternPreset ("Groove"));

    // This document has no STEP children, so only the names are given and lane values have to come
    // from the pattern files.
    auto doc = "<Parameters><STEP_ASSIGNMENTS s0=\"Groove\" s1=\"Gone\" s2=\"Empty\" s3=\"../../../escape\"/></Parameters>";

    VexaAudioProcessor b;
    // Steps 2 and 9 are assigned beforehand, to check that the restore replaces them.
    ASSERT_TRUE (b.loadPatternPresetIntoStep (2, "Groove"));
    ASSERT_TRUE (b.loadPatternPresetIntoStep (9, "Groove"));
    restore (b, wrap (doc));

    EXPECT_EQ (stepSlot (b, 0).presetName, "Groove");
    EXPECT_EQ (stepSlot (b, 0).laneValues["pitch"][2], 5.0f);
    // With no file named "Gone", the name is kept and the step has no values.
    EXPECT_EQ (stepSlot (b, 1).presetName, "Gone");
    EXPECT_TRUE (stepSlot (b, 1).laneValues.empty());
    EXPECT_EQ (stepSlot (b, 2).presetName, "Empty");
    // A name containing path separators is not kept, and the step reads "Empty".
    EXPECT_EQ (stepSlot (b, 3).presetName, "Empty");
    EXPECT_EQ (stepSlot (b, 9).presetName, "Empty");   // missing attribute: unassigned
}

TEST_F (PluginState, StepLaneValuesInTheStateAreSanitisedAndUnknownLanesDropped)
{
    // cutoff gets 1e9, nan and 440. tempo is not a lane, and reps is a lane but is still dropped
    // from the step. The STEP elements with index "04x" and "99" have no effect.
    auto doc = "<Parameters><STEP_ASSIGNMENTS s4=\"Kept\">"
               "<STEP index=\"4\"><LANE id=\"cutoff\" val=\"1e9 nan 440\"/><LANE id=\"tempo\" val=\"1\"/><LANE id=\"reps\" val=\"3\"/></STEP>"
               "<STEP index=\"04x\"/><STEP index=\"99\"/></STEP_ASSIGNMENTS></Parameters>";
    VexaAudioProcessor p;
    restore (p, wrap (doc));

    auto slot = stepSlot (p, 4);
    EXPECT_EQ (slot.presetName, "Kept");
    ASSERT_EQ (slot.laneValues.size(), 1u);
    // 1e9 is held to 20000, nan becomes 0, 440 is kept, and cell 3, which the list never reaches,
    // reads 0.
    EXPECT_EQ (slot.laneValues["cutoff"][0], 20000.0f);
    EXPECT_EQ (slot.laneValues["cutoff"][1], 0.0f);
    EXPECT_EQ (slot.laneValues["cutoff"][2], 440.0f);
    EXPECT_EQ (slot.laneValues["cutoff"][3], 0.0f);
}

//==============================================================================
TEST_F (PluginState, OnlyKnownFiniteParametersAreTakenAndUnknownChildrenAreNotSavedAgain)
{
    VexaAudioProcessor p;
    auto gainBefore = parameterValue (p, "output_gain");
    // The document has a nan value, a duplicate id, an unknown id, a value far below range, a
    // PARAM nested in an unknown element, and two PATTERNS blocks.
    auto doc = "<Parameters><PARAM id=\"output_gain\" value=\"nan\"/><PARAM id=\"dry_wet\" value=\"0.3\"/>"
               "<PARAM id=\"dry_wet\" value=\"0.9\"/><PARAM id=\"bogus\" value=\"1\"/><PARAM id=\"stutter_repeats\" value=\"-1e300\"/>"
               "<Extra><PARAM id=\"jump_range\" value=\"0.2\"/></Extra><PATTERNS/><PATTERNS/></Parameters>";
    restore (p, wrap (doc));

    EXPECT_EQ (parameterValue (p, "output_gain"), gainBefore);
    // Of the two dry_wet entries, the first one wins.
    EXPECT_FLOAT_EQ (parameterValue (p, "dry_wet"), 0.3f);
    // -1e300 is held to the parameter's minimum, 1.
    EXPECT_EQ (parameterValue (p, "stutter_repeats"), 1.0f);
    // Nothing unknown is added to the value tree, which keeps its 72 children.
    EXPECT_EQ (p.getValueTreeState().state.getNumChildren(), 72);

    auto saved = stateXmlOf (p);
    EXPECT_EQ (tagCounts (*saved, { "PARAM", "PATTERNS", "Extra" }), (std::vector<int> { 72, 1, 0 }));
    EXPECT_EQ (saved->getChildByAttribute ("id", "bogus"), nullptr);
}

TEST_F (PluginState, ParametersOnlyDocumentLeavesLanesStepsAndSnapshotsAlone)
{
    VexaAudioProcessor p;
    ASSERT_TRUE (p.getPresetManager().savePatternPreset ("Groove"));
    ASSERT_TRUE (p.loadPatternPresetIntoStep (1, "Groove"));
    p.patternLanes.at ("size")->values[0].store (100.0f);
    p.getSnapshotSystem().captureSnapshot (2, 2);
    clearDirtyFlags (p);

    // Lower-case parameters and param tags are still read. A document with only parameters leaves
    // lanes, their flags, steps and snapshots as they were.
    restore (p, wrap ("<parameters><param id=\"dry_wet\" value=\"0.4\"/></parameters>"));
    EXPECT_FLOAT_EQ (parameterValue (p, "dry_wet"), 0.4f);
    EXPECT_EQ (laneCells (p, "size")[0], 100.0f);
    EXPECT_FALSE (p.patternLanes.at ("size")->dirty.load());
    EXPECT_EQ (stepSlot (p, 1).presetName, "Groove");
    EXPECT_TRUE (p.getSnapshotSystem().hasSnapshot (2, 2));

    // A snapshot block, even with a lower-case tag, replaces the held snapshots: (2, 2) is gone
    // and (1, 1) is present.
    restore (p, wrap ("<Parameters><snapshot_system><snapshot id=\"5\"><param name=\"jump_range\" val=\"0.5\"/></snapshot></snapshot_system></Parameters>"));
    EXPECT_FALSE (p.getSnapshotSystem().hasSnapshot (2, 2));
    EXPECT_TRUE (p.getSnapshotSystem().hasSnapshot (1, 1));
}

TEST_F (PluginState, AHostLocaleWithACommaDecimalSeparatorChangesNoNumber)
{
    // A numpunct facet with ',' as the decimal point and '.' for grouping in threes, as some host
    // locales have.
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    juce::Random random (4);
    VexaAudioProcessor reference;
    randomiseParameters (reference, random);
    reference.getValueTreeState().getParameter ("dry_wet")->setValueNotifyingHost (0.25f);
    reference.patternLanes.at ("size")->values[0].store (1234.5f);
    reference.getSnapshotSystem().captureSnapshot (0, 0);
    ASSERT_TRUE (reference.getPresetManager().savePatternPreset ("Groove"));
    ASSERT_TRUE (reference.loadPatternPresetIntoStep (0, "Groove"));
    auto expectedState = stateOf (reference);
    ASSERT_TRUE (reference.getPresetManager().savePreset ("Reference"));

    // What a host may do: a comma locale for C++ streams, and for the C library when the
    // system has one installed.
    auto previousGlobal = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    juce::String cLocale;
    // Tries common comma-decimal C locales until setlocale accepts one. It may accept none.
    for (auto name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8" })
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
        {
            cLocale = name;
            break;
        }
    if (cLocale.isEmpty())
        std::cout << "[   NOTE   ] no comma-decimal C locale installed; only the C++ stream locale is set\n";

    // b is scoped so that it is destroyed while the comma locale is still in force.
    juce::MemoryBlock underCommaLocale;
    {
        VexaAudioProcessor b;
        restore (b, expectedState);
        underCommaLocale = stateOf (b);
        EXPECT_TRUE (b.getPresetManager().savePreset ("Comma"));
        EXPECT_TRUE (b.getPresetManager().loadPreset ("Reference"));
    }

    // Both locales are put back before any check, so a failed check does not leave them set.
    std::setlocale (LC_NUMERIC, "C");
    std::locale::global (previousGlobal);

    EXPECT_EQ (underCommaLocale, expectedState);
    // A preset saved under the comma locale must match, byte for byte, the one saved under the
    // classic locale.
    EXPECT_EQ (firstDifference (presetsFolder().getChildFile ("Reference.xml").loadFileAsString(),
                                presetsFolder().getChildFile ("Comma.xml").loadFileAsString()), "");
    auto text = presetsFolder().getChildFile ("Comma.xml").loadFileAsString();
    // In the preset file, lane values are comma-separated, so the decimal point has to stay '.'.
    EXPECT_TRUE (text.contains ("<Lane id=\"size\">1234.5,0,"));
    EXPECT_TRUE (text.contains ("id=\"dry_wet\" value=\"0.25\""));
}

TEST_F (PluginState, AnOffGridValueIsSavedAgainAsTheValueTheParameterReallyTook)
{
    VexaAudioProcessor a;
    // Both values lie off the parameters' grids. jump_density takes 4.24 and stutter_repeats takes
    // 4.
    restore (a, wrap ("<Parameters><PARAM id=\"jump_density\" value=\"4.239\"/><PARAM id=\"stutter_repeats\" value=\"3.7\"/></Parameters>"));
    EXPECT_FLOAT_EQ (parameterValue (a, "jump_density"), 4.24f);
    EXPECT_EQ (parameterValue (a, "stutter_repeats"), 4.0f);

    auto saved = stateOf (a);
    auto doc = stateXmlOf (a);
    // What is saved is the value the parameter took, not the 4.239 that was read.
    EXPECT_FLOAT_EQ ((float) doc->getChildByAttribute ("id", "jump_density")->getDoubleAttribute ("value"), 4.24f);

    VexaAudioProcessor b;
    restore (b, saved);
    EXPECT_EQ (stateOf (b), saved);
}

//==============================================================================
// The trigger is momentary: whatever held it when the state was saved, a loaded session
// starts with it released, and the next press fires at once.
namespace
{
// A prepared instance in manual trigger mode.
void prepareManualTrigger (VexaAudioProcessor& p)
{
    // Prepares for processing, turns stutter on and sets the trigger source to 1.
    blocktest::prepare (p, 48000, 512);
    blocktest::setParameter (p, "stutter_enable", 1.0f);
    blocktest::setParameter (p, "stutter_trigger_source", 1.0f);
}

void runBlock (VexaAudioProcessor& p, const juce::MidiBuffer& midi = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    blocktest::fillSignal (buffer, 0, 48000);
    // processBlock takes a non-const MidiBuffer, hence the const_cast.
    p.processBlock (buffer, const_cast<juce::MidiBuffer&> (midi));
}

// One note-on, channel 1, note 49, velocity 100, built fresh on each call.
const auto notePress = [] { return blocktest::midiOf ({ juce::MidiMessage::noteOn (1, 49, (juce::uint8) 100) }); };

// Restored, one block later: the trigger is off and no stutter was started by loading; a
// press then starts one in its block.
void expectReleasedAndReadyToFire (VexaAudioProcessor& restored)
{
    // One block with no MIDI runs before the checks, so any trigger the restore left held would
    // have reached the kernel by now.
    runBlock (restored);
    EXPECT_EQ (parameterValue (restored, "in_trig"), 0.0f);
    EXPECT_EQ (blocktest::kernel (restored).in_trig, 0.0);
    EXPECT_EQ (blocktest::kernel (restored).stutter.repeatActive, 0.0);

    // The first press after the restore must start a repeat in that same block.
    runBlock (restored, notePress());
    EXPECT_EQ (blocktest::kernel (restored).stutter.repeatActive, 1.0);
}
}

TEST_F (PluginState, AStateSavedWhileAMidiNoteHoldsTheTriggerRestoresWithItReleased)
{
    VexaAudioProcessor a;
    prepareManualTrigger (a);
    runBlock (a, notePress());
    // The note leaves the kernel's trigger held at 1.0.
    ASSERT_EQ (blocktest::kernel (a).in_trig, 1.0);

    auto saved = stateOf (a);
    auto xml = stateXmlOf (a);
    bool found = false;
    // The saved PARAM for in_trig must read 0 even though the trigger was held.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "in_trig")
        {
            found = true;
            EXPECT_EQ (param->getDoubleAttribute ("value", -1.0), 0.0);
        }
    EXPECT_TRUE (found);
    EXPECT_EQ (blocktest::kernel (a).in_trig, 1.0);   // saving leaves the held trigger alone

    VexaAudioProcessor b;
    prepareManualTrigger (b);
    restore (b, saved);
    expectReleasedAndReadyToFire (b);
}

TEST_F (PluginState, AnOlderStateCarryingTheTriggerHeldRestoresWithItReleased)
{
    VexaAudioProcessor a;
    prepareManualTrigger (a);
    auto text = stateXmlOf (a)->toString();
    // Sets in_trig to 1.0 in the saved text. The ASSERT_NE confirms the text held that exact form,
    // so the edit really happened.
    const auto held = text.replace ("id=\"in_trig\" value=\"0.0\"", "id=\"in_trig\" value=\"1.0\"");
    ASSERT_NE (held, text);

    VexaAudioProcessor b;
    prepareManualTrigger (b);
    // b runs a block before the restore, so the restore lands on an instance that is already
    // processing.
    runBlock (b);
    restore (b, wrap (held));
    expectReleasedAndReadyToFire (b);
}

TEST_F (PluginState, AGlobalPresetSavedWhileThePadTriggerIsHeldLoadsWithItReleased)
{
    VexaAudioProcessor a;
    prepareManualTrigger (a);
    runBlock (a, notePress());
    ASSERT_EQ (blocktest::kernel (a).in_trig, 1.0);
    ASSERT_TRUE (a.getPresetManager().savePreset ("Held"));
    // The saved preset file must not hold in_trig at a value starting with 1.
    EXPECT_FALSE (presetsFolder().getChildFile ("Held.xml").loadFileAsString().contains ("id=\"in_trig\" value=\"1"));

    VexaAudioProcessor b;
    prepareManualTrigger (b);
    ASSERT_TRUE (b.getPresetManager().loadPreset ("Held"));
    expectReleasedAndReadyToFire (b);
}

