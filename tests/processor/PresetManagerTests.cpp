// The preset store on a real processor: global and pattern presets written, listed, loaded
// and deleted in the test HOME's preset folders.
#include <gtest/gtest.h>
#include "tests/processor/StateTestFixtures.h"
#include "processor/PresetNames.h"

#include <sys/stat.h>

using namespace StateTestSupport;

namespace
{
// Names this file's fixture; all of its behaviour comes from FreshPresetFolders.
struct PresetStore : FreshPresetFolders {};

// Builds one Lane element from an id and comma-separated text. Neither is escaped, so callers pass
// plain ids and numbers.
juce::String laneXml (const juce::String& id, const juce::String& text)
{
    return "<Lane id=\"" + id + "\">" + text + "</Lane>";
}
}

//==============================================================================
TEST_F (PresetStore, ConstructionCreatesBothFoldersUnderTheUsersConfigFolder)
{
    // Constructing a processor is enough; no call to the store is needed to create its folders.
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();

    // The store is enabled, both folders match the fixture's expected paths, and the patterns
    // folder already exists as a directory.
    EXPECT_TRUE (store.isEnabled());
    EXPECT_EQ (store.getPresetsFolder(), presetsFolder());
    EXPECT_EQ (store.getPatternsFolder(), patternsFolder());
    EXPECT_TRUE (patternsFolder().isDirectory());
}

TEST_F (PresetStore, GlobalPresetRoundTripsIntoANewInstanceAndSavesAgainByteForByte)
{
    // A fixed seed makes the randomised parameters, lanes and snapshots repeat on every run.
    juce::Random random (81);
    VexaAudioProcessor a;
    randomiseParameters (a, random);
    randomiseLanes (a, random);
    captureSomeSnapshots (a, random);
    // a saves, a fresh b loads, and b saves under another name. Comparing the two files proves
    // that a load followed by a save reproduces every byte.
    ASSERT_TRUE (a.getPresetManager().savePreset ("Sound"));

    VexaAudioProcessor b;
    ASSERT_TRUE (b.getPresetManager().loadPreset ("Sound"));
    ASSERT_TRUE (b.getPresetManager().savePreset ("Copy"));

    auto original = presetsFolder().getChildFile ("Sound.xml").loadFileAsString();
    // An empty firstDifference marks the two files as identical.
    EXPECT_EQ (firstDifference (original, presetsFolder().getChildFile ("Copy.xml").loadFileAsString()), "");

    for (auto* param : a.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            EXPECT_EQ (parameterValue (b, ranged->paramID),
                       ranged->paramID == "in_trig" ? 0.0f : parameterValue (a, ranged->paramID)) << ranged->paramID;   // momentary: never restored held

    // All 16 snapshot slots must agree on whether they hold data and on their values.
    for (int slot = 0; slot < 16; ++slot)
    {
        auto sa = a.getSnapshotSystem().getSlot (slot), sb = b.getSnapshotSystem().getSlot (slot);
        EXPECT_EQ (sa.hasData, sb.hasData) << slot;
        EXPECT_EQ (sa.values, sb.values) << slot;
    }

    // Lane values pass through text, so each cell is compared with a relative tolerance of 1e-5
    // plus 1e-6 absolute. A cell of 19980, for example, may differ by about 0.2.
    for (auto& [laneId, lane] : a.patternLanes)
    {
        auto ca = laneCells (a, laneId), cb = laneCells (b, laneId);
        for (size_t i = 0; i < ca.size(); ++i)
            ASSERT_NEAR (cb[i], ca[i], std::abs (ca[i]) * 1.0e-5f + 1.0e-6f) << laneId << " " << i;
    }
}

TEST_F (PresetStore, GlobalPresetFileHoldsOneBlockOfEachKindAfterLoadAndSaveAgain)
{
    // Save, load and save again, to show that loading does not add a second copy of any block to
    // what is saved next.
    juce::Random random (5);
    VexaAudioProcessor p;
    ASSERT_TRUE (p.getPresetManager().savePreset ("First"));
    ASSERT_TRUE (p.getPresetManager().loadPreset ("First"));
    randomiseLanes (p, random);
    // A snapshot is captured after the load so that the snapshot block has content.
    p.getSnapshotSystem().captureSnapshot (1, 2);
    ASSERT_TRUE (p.getPresetManager().savePreset ("Second"));

    auto doc = juce::XmlDocument::parse (presetsFolder().getChildFile ("Second.xml"));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "Parameters");
    EXPECT_EQ (countChildren (*doc, "Patterns"), 1);
    EXPECT_EQ (countChildren (*doc, "SNAPSHOT_SYSTEM"), 1);
    // 72 parameter elements plus one Patterns block and one SNAPSHOT_SYSTEM block make 74
    // children, with the two blocks last and in that order.
    EXPECT_EQ (countChildren (*doc, "PARAM"), 72);
    EXPECT_EQ (doc->getNumChildElements(), 74);
    EXPECT_EQ (doc->getChildElement (72)->getTagName(), "Patterns");
    EXPECT_EQ (doc->getChildElement (73)->getTagName(), "SNAPSHOT_SYSTEM");

    auto* patterns = doc->getChildByName ("Patterns");
    // The global preset holds 24 lanes, and the joined ids show they are written in alphabetical
    // order of id.
    ASSERT_EQ (patterns->getNumChildElements(), 24);
    juce::StringArray ids;
    for (auto* lane : patterns->getChildIterator())
        ids.add (lane->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (" "), "bend bias cutoff depth direction dist_mix dist_type duration filter fm interval pan "
                                         "pitch preset q reps reverb size source start trigger v_depth v_rate vowel");

    // Every value in lane text is followed by a comma, so the text ends with one. The split yields
    // exactly 337 pieces, a count fixed here.
    auto text = patterns->getChildElement (0)->getAllSubText();
    EXPECT_TRUE (text.endsWithChar (','));
    juce::StringArray pieces;
    pieces.addTokens (text, ",", "");
    EXPECT_EQ (pieces.size(), 337);
}

TEST_F (PresetStore, LaneTextUsesTheFrameworksShortNumberForm)
{
    VexaAudioProcessor p;
    // Writes six chosen values into the first cells of the cutoff lane.
    auto& lane = *p.patternLanes.at ("cutoff");
    const float values[] = { 0.0f, 0.5f, -12.0f, 19980.0f, 1.0f / 3.0f, 1.2e6f };
    for (size_t i = 0; i < std::size (values); ++i)
        lane.values[i].store (values[i]);

    // Whole numbers print without a decimal point, one third prints as 0.333333 and 1.2e6 prints
    // in exponent form. The untouched seventh cell prints 0, and every value is followed by a
    // comma.
    EXPECT_TRUE (PresetManager::laneText (lane).startsWith ("0,0.5,-12,19980,0.333333,1.2e+06,0,"));
}

TEST_F (PresetStore, PatternPresetRoundTripsWithoutTheSequencerLanes)
{
    juce::Random random (17);
    VexaAudioProcessor a;
    randomiseLanes (a, random);
    // Only the pattern preset is written, from an instance whose lanes were randomised.
    ASSERT_TRUE (a.getPresetManager().savePatternPreset ("Groove"));

    VexaAudioProcessor b;
    ASSERT_TRUE (b.getPresetManager().loadPatternPreset ("Groove"));
    ASSERT_TRUE (b.getPresetManager().savePatternPreset ("Groove Copy"));
    EXPECT_EQ (firstDifference (patternsFolder().getChildFile ("Groove.xml").loadFileAsString(),
                                patternsFolder().getChildFile ("Groove Copy.xml").loadFileAsString()), "");

    // The sequencer lanes trigger, preset and reps stay zero in b, so no values for them came
    // through the pattern file.
    for (auto id : { "trigger", "preset", "reps" })
        for (auto v : laneCells (b, id))
            ASSERT_EQ (v, 0.0f) << id;

    auto doc = juce::XmlDocument::parse (patternsFolder().getChildFile ("Groove.xml"));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "VexaPattern");
    // The pattern file holds 21 lanes, three fewer than the 24 of a global preset.
    EXPECT_EQ (doc->getChildByName ("Patterns")->getNumChildElements(), 21);
}

TEST_F (PresetStore, ReadPatternPresetGivesEveryPieceOfEveryNonSequencerLane)
{
    VexaAudioProcessor p;
    ASSERT_TRUE (p.getPresetManager().savePatternPreset ("Groove"));

    // readPatternPreset returns a map from lane id to values. Every lane in it is a non-sequencer
    // lane holding 337 values, the last of them zero.
    auto lanes = p.getPresetManager().readPatternPreset ("Groove");
    EXPECT_EQ (lanes.size(), 21u);
    for (auto& [id, values] : lanes)
    {
        EXPECT_FALSE (PresetManager::isSequencerLane (id));
        ASSERT_EQ (values.size(), 337u) << id;
        EXPECT_EQ (values.back(), 0.0f);
    }

    // A missing name gives an empty map, and the overload that fills an out map reports the
    // failure by returning false.
    EXPECT_TRUE (p.getPresetManager().readPatternPreset ("Missing").empty());
    std::map<juce::String, std::vector<float>> out;
    EXPECT_FALSE (p.getPresetManager().readPatternPreset ("Missing", out));
}

TEST_F (PresetStore, ListsBothKindsSortedIgnoringCase)
{
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();
    for (auto name : { "beta", "Alpha", "gamma" })
    {
        // Each name is saved once as a global preset and once, with " pattern" appended, as a
        // pattern preset, in unsorted order.
        ASSERT_TRUE (store.savePreset (name));
        ASSERT_TRUE (store.savePatternPreset (juce::String (name) + " pattern"));
    }

    // Both lists come back sorted ignoring case, with "Alpha" ahead of "beta".
    EXPECT_EQ (store.getPresetList(), juce::StringArray ({ "Alpha", "beta", "gamma" }));
    EXPECT_EQ (store.getPatternPresetList(), juce::StringArray ({ "Alpha pattern", "beta pattern", "gamma pattern" }));

    EXPECT_TRUE (store.deletePreset ("beta"));
    // A delete returns true only the first time; the second call finds no file.
    EXPECT_FALSE (store.deletePreset ("beta"));
    EXPECT_TRUE (store.deletePatternPreset ("gamma pattern"));
    EXPECT_EQ (store.getPresetList(), juce::StringArray ({ "Alpha", "gamma" }));
    // Each delete touched only its own kind: "beta pattern" remains after the global preset beta
    // is gone, and the reverse holds for gamma.
    EXPECT_EQ (store.getPatternPresetList(), juce::StringArray ({ "Alpha pattern", "beta pattern" }));
}

TEST_F (PresetStore, HostileNamesAreRefusedAndTouchNothingOnDisk)
{
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Bait: files a name escaping the folders would hit.
    writeFile (home.getChildFile ("x.xml"), "<Parameters/>");
    writeFile (presetsRoot().getChildFile ("Vexa/x.xml"), "<Parameters/>");
    writeFile (presetsFolder().getChildFile ("Kept.xml"), "<Parameters/>");
    // The snapshot covers all of HOME, so a write or delete anywhere reachable is caught, not just
    // one in the preset folders.
    auto before = snapshotTree (home);

    // The list mixes climbing, absolute and backslash paths, a line break, a reserved device word
    // and "?". It also holds names such as "Kept/../Kept", "Kept " and "Kept." that sit close to
    // the existing Kept.xml; all must be refused.
    const char* hostile[] = { "", ".", "..", "../x", "../../x", "../../../../x", "Patterns/../../x", "/x",
                              "Kept/../Kept", "..\\x", "a\nb", "nul", "x?", "Kept ", "Kept." };

    for (auto name : hostile)
    {
        EXPECT_FALSE (store.savePreset (name)) << name;
        EXPECT_FALSE (store.loadPreset (name)) << name;
        EXPECT_FALSE (store.deletePreset (name)) << name;
        EXPECT_FALSE (store.savePatternPreset (name)) << name;
        EXPECT_FALSE (store.loadPatternPreset (name)) << name;
        EXPECT_FALSE (store.deletePatternPreset (name)) << name;
        EXPECT_TRUE (store.readPatternPreset (name).empty()) << name;
        // Assigning a pattern preset to a step is refused by name too, so the step keeps its
        // default.
        EXPECT_FALSE (p.loadPatternPresetIntoStep (0, name)) << name;
    }

    auto absolute = home.getChildFile ("x").getFullPathName();
    EXPECT_FALSE (store.savePreset (absolute));
    EXPECT_FALSE (store.deletePreset (absolute));
    // "Empty" is refused as a pattern preset name, even though it is accepted as a global name.
    EXPECT_FALSE (store.savePatternPreset ("Empty"));

    EXPECT_EQ (snapshotTree (home), before);
    // Step 0 still holds "Empty", the name a step has here before any assignment.
    EXPECT_EQ (stepSlot (p, 0).presetName, "Empty");
}

TEST_F (PresetStore, FailedSaveIntoAReadOnlyFolderReportsFailureAndKeepsTheFile)
{
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();
    ASSERT_TRUE (store.savePreset ("Lead"));
    ASSERT_TRUE (store.savePatternPreset ("Groove"));
    // The raw bytes are taken before the state changes, so the later comparison shows the failed
    // saves changed nothing.
    auto lead = readBytes (presetsFolder().getChildFile ("Lead.xml"));
    auto groove = readBytes (patternsFolder().getChildFile ("Groove.xml"));

    // The state is randomised, so a save that wrongly went through would write different bytes.
    juce::Random random (3);
    randomiseParameters (p, random);
    randomiseLanes (p, random);

    ::chmod (presetsFolder().getFullPathName().toRawUTF8(), 0555);
    ::chmod (patternsFolder().getFullPathName().toRawUTF8(), 0555);
    {
        // Without the ability to drop permission overrides, the saves below could succeed, so the
        // test skips rather than report false failures.
        ScopedPermissionChecks checks;
        if (! checks.isActive())
            GTEST_SKIP() << "cannot drop the right to override permissions";

        EXPECT_FALSE (store.savePreset ("Lead"));
        EXPECT_FALSE (store.savePatternPreset ("Groove"));
        EXPECT_FALSE (store.deletePreset ("Lead"));
    }
    ::chmod (presetsFolder().getFullPathName().toRawUTF8(), 0755);
    ::chmod (patternsFolder().getFullPathName().toRawUTF8(), 0755);

    // With permissions restored, both files are byte-identical and Lead is still the only global
    // preset.
    EXPECT_EQ (readBytes (presetsFolder().getChildFile ("Lead.xml")), lead);
    EXPECT_EQ (readBytes (patternsFolder().getChildFile ("Groove.xml")), groove);
    EXPECT_EQ (store.getPresetList(), juce::StringArray ({ "Lead" }));
}

TEST_F (PresetStore, AFolderInPlaceOfAPresetFileIsNeitherLoadedNorReplaced)
{
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();
    // Directories take the place of both preset files before any operation.
    presetsFolder().getChildFile ("Lead.xml").createDirectory();
    patternsFolder().getChildFile ("Groove.xml").createDirectory();
    // The processor's state before the calls is compared at the end, to show the failed loads
    // changed nothing.
    auto stateBefore = stateOf (p);

    EXPECT_FALSE (store.savePreset ("Lead"));
    EXPECT_FALSE (store.loadPreset ("Lead"));
    EXPECT_FALSE (store.deletePreset ("Lead"));
    EXPECT_FALSE (store.savePatternPreset ("Groove"));
    EXPECT_FALSE (store.loadPatternPreset ("Groove"));
    // Both directories survive the refused saves and delete, and a directory is never listed as a
    // preset.
    EXPECT_TRUE (presetsFolder().getChildFile ("Lead.xml").isDirectory());
    EXPECT_TRUE (patternsFolder().getChildFile ("Groove.xml").isDirectory());
    EXPECT_TRUE (store.getPresetList().isEmpty());
    EXPECT_EQ (stateOf (p), stateBefore);
}

TEST_F (PresetStore, AFileInPlaceOfThePresetsFolderDisablesSavingAndStaysUntouched)
{
    // A plain file is written where the presets folder goes before the processor is built, so
    // construction meets it.
    writeFile (presetsFolder(), "not a folder");
    VexaAudioProcessor p;
    auto& store = p.getPresetManager();

    EXPECT_FALSE (store.savePreset ("Lead"));
    // Saving a pattern fails too, because the patterns folder would sit beneath that file.
    EXPECT_FALSE (store.savePatternPreset ("Groove"));
    EXPECT_TRUE (store.getPresetList().isEmpty());
    EXPECT_TRUE (store.getPatternPresetList().isEmpty());
    // Construction and the failed calls left the file's content as written.
    EXPECT_EQ (presetsFolder().loadFileAsString(), "not a folder");
}

TEST_F (PresetStore, UnreadableFilesChangeNothingAndStayUntouched)
{
    VexaAudioProcessor p;
    juce::Random random (9);
    randomiseParameters (p, random);
    randomiseLanes (p, random);
    // A real global preset with randomised content is the source for the truncated, oversized and
    // foreign-root variants.
    ASSERT_TRUE (p.getPresetManager().savePreset ("Good"));
    auto good = presetsFolder().getChildFile ("Good.xml").loadFileAsString();

    VexaAudioProcessor q;
    auto& store = q.getPresetManager();
    // Truncated cuts the text in half, and TruncatedAtEnd drops the last three characters of its
    // end-trimmed form, leaving the closing tag incomplete. Oversized pads with 5 MiB of spaces,
    // and ForeignRoot renames the root element.
    const std::pair<const char*, juce::String> cases[] = {
        { "Malformed", "<Parameters><PARAM id=\"dry_wet\" value=\"0.1\"><Patterns></Parameters>" },
        { "Truncated", good.substring (0, good.length() / 2) },
        { "TruncatedAtEnd", good.trimEnd().dropLastCharacters (3) },
        { "Empty", "" },
        { "Binary", juce::String::fromUTF8 ("\x1f\x8b\x08\x00 gzip?") },
        { "Oversized", good.replace ("<Parameters>", "<Parameters>" + juce::String::repeatedString (" ", 5 * 1024 * 1024)) },
        { "ForeignRoot", good.replace ("<Parameters>", "<Other>").replace ("</Parameters>", "</Other>") },
    };

    // Each variant is written into both folders, so global loads and pattern loads each meet it.
    for (const auto& [name, text] : cases)
    {
        writeFile (presetsFolder().getChildFile (juce::String (name) + ".xml"), text);
        writeFile (patternsFolder().getChildFile (juce::String (name) + ".xml"), text);
    }
    // First, a pattern root with no Patterns block; then a Patterns block under a global root in
    // the pattern folder.
    writeFile (patternsFolder().getChildFile ("NoPatterns.xml"), "<VexaPattern/>");
    writeFile (patternsFolder().getChildFile ("WrongRoot.xml"), "<Parameters><Patterns>" + laneXml ("size", "5,") + "</Patterns></Parameters>");

    // The folder tree and the processor's full state are captured before any load.
    auto folderBefore = snapshotTree (presetsRoot());
    auto stateBefore = stateOf (q);
    // Dirty flags are cleared so that any lane marked dirty afterwards would reveal a load that
    // partly ran.
    clearDirtyFlags (q);

    for (const auto& [name, text] : cases)
    {
        EXPECT_FALSE (store.loadPreset (name)) << name;
        EXPECT_FALSE (store.loadPatternPreset (name)) << name;
        // Assigning a bad pattern preset to a step fails just as loading it does.
        EXPECT_FALSE (q.loadPatternPresetIntoStep (2, name)) << name;
    }
    EXPECT_FALSE (store.loadPatternPreset ("NoPatterns"));
    EXPECT_FALSE (store.loadPatternPreset ("WrongRoot"));
    // A missing global preset fails the same way.
    EXPECT_FALSE (store.loadPreset ("Missing"));

    EXPECT_EQ (stateOf (q), stateBefore);
    EXPECT_EQ (snapshotTree (presetsRoot()), folderBefore);
    for (auto& entry : q.patternLanes)
        EXPECT_FALSE (entry.second->dirty.load()) << entry.first;
    // Step 2 keeps its default name after every failed assignment.
    EXPECT_EQ (stepSlot (q, 2).presetName, "Empty");
}

TEST_F (PresetStore, DisabledStoreFailsEveryOperationAndWritesNowhere)
{
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // HOME is emptied only while the processor is constructed; the store stays disabled afterwards
    // even with HOME restored.
    setenv ("HOME", "", 1);
    auto p = std::make_unique<VexaAudioProcessor>();
    setenv ("HOME", home.toRawUTF8(), 1);

    auto& store = p->getPresetManager();
    EXPECT_FALSE (store.isEnabled());
    EXPECT_FALSE (store.savePreset ("Lead"));
    EXPECT_FALSE (store.savePatternPreset ("Groove"));
    EXPECT_FALSE (store.loadPreset ("Lead"));
    EXPECT_FALSE (store.loadPatternPreset ("Groove"));
    EXPECT_FALSE (store.deletePreset ("Lead"));
    EXPECT_TRUE (store.getPresetList().isEmpty());
    EXPECT_TRUE (store.getPatternPresetList().isEmpty());
    // Nothing was created at the root directory as a fallback location.
    EXPECT_FALSE (juce::File ("/.config/Halvane").exists());
    EXPECT_FALSE (juce::File ("/Halvane").exists());
}

//==============================================================================
TEST_F (PresetStore, LoadedLaneTextSetsItsPiecesKeepsTheRestAndMarksTheLaneDirty)
{
    VexaAudioProcessor p;
    // Cells 0 to 335 of the interval lane hold 7, so a load that touched other cells would show.
    for (int i = 0; i < 336; ++i)
        p.patternLanes.at ("interval")->values[(size_t) i].store (7.0f);
    clearDirtyFlags (p);

    writeFile (patternsFolder().getChildFile ("Short.xml"),
               "<VexaPattern><Patterns>" + laneXml ("interval", "1,2,") + laneXml ("tempo", "9,") + "<Lane>3,</Lane></Patterns></VexaPattern>");
    ASSERT_TRUE (p.getPresetManager().loadPatternPreset ("Short"));

    auto cells = laneCells (p, "interval");
    // Cells 0 and 1 take 1 and 2, cell 2 reads 0 after the empty piece following the last comma,
    // and cell 3 onward keeps 7.
    EXPECT_EQ (cells[0], 1.0f);
    EXPECT_EQ (cells[1], 2.0f);
    EXPECT_EQ (cells[2], 0.0f);
    EXPECT_EQ (cells[3], 7.0f);
    EXPECT_EQ (cells[335], 7.0f);
    // Only the loaded lane is marked dirty; size, absent from the file, stays clean.
    EXPECT_TRUE (p.patternLanes.at ("interval")->dirty.load());
    EXPECT_FALSE (p.patternLanes.at ("size")->dirty.load());
}

TEST_F (PresetStore, NonFiniteAndOutOfRangeLaneValuesAreRejectedOrHeldToTheLanesRange)
{
    VexaAudioProcessor p;
    // The cutoff text mixes non-finite words, a huge and a negative value, a non-number and one
    // ordinary value. Pan gets a value below its range.
    writeFile (patternsFolder().getChildFile ("Wild.xml"),
               "<VexaPattern><Patterns>" + laneXml ("cutoff", "nan,inf,-inf,1e30,-5,abc,440,")
               + laneXml ("pan", "-3,0.5,") + "</Patterns></VexaPattern>");
    ASSERT_TRUE (p.getPresetManager().loadPatternPreset ("Wild"));

    auto cutoff = laneCells (p, "cutoff");
    // Non-finite and unparsable pieces become 0, 1e30 is held to 20000, -5 to 0, and 440 passes
    // unchanged. Pan's -3 is held to -1.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 20000.0f, 0.0f, 0.0f, 440.0f };
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (cutoff[i], expected[i]) << i;
    EXPECT_EQ (laneCells (p, "pan")[0], -1.0f);
    EXPECT_EQ (laneCells (p, "pan")[1], 0.5f);

    // readPatternPreset applies the same rules to the values it returns.
    auto read = p.getPresetManager().readPatternPreset ("Wild");
    EXPECT_EQ (read["cutoff"][1], 0.0f);
    EXPECT_EQ (read["cutoff"][3], 20000.0f);
}

TEST_F (PresetStore, SequencerLanesAreSkippedInPatternPresetsButLoadedFromGlobalPresets)
{
    VexaAudioProcessor p;
    // The same trigger lane is written once into a pattern file and once into a global preset.
    auto trigger = laneXml ("trigger", "5,");
    writeFile (patternsFolder().getChildFile ("WithTrigger.xml"), "<VexaPattern><Patterns>" + trigger + "</Patterns></VexaPattern>");
    writeFile (presetsFolder().getChildFile ("WithTrigger.xml"), "<Parameters><Patterns>" + trigger + "</Patterns></Parameters>");

    // The pattern load succeeds but leaves trigger at 0. Reading the pattern returns no lanes,
    // because trigger was its only one.
    ASSERT_TRUE (p.getPresetManager().loadPatternPreset ("WithTrigger"));
    EXPECT_EQ (laneCells (p, "trigger")[0], 0.0f);
    EXPECT_TRUE (p.getPresetManager().readPatternPreset ("WithTrigger").empty());

    // Loaded from the global preset, the trigger value 5 lands in the lane.
    ASSERT_TRUE (p.getPresetManager().loadPreset ("WithTrigger"));
    EXPECT_EQ (laneCells (p, "trigger")[0], 5.0f);
}

TEST_F (PresetStore, GlobalPresetWithoutBlocksSetsParametersOnlyAndFindsBlocksInAnyLetterCase)
{
    VexaAudioProcessor p;
    // A snapshot taken beforehand shows whether a preset without a snapshot block leaves the
    // snapshot system alone.
    p.getSnapshotSystem().captureSnapshot (0, 1);
    clearDirtyFlags (p);

    writeFile (presetsFolder().getChildFile ("ParamsOnly.xml"), "<Parameters><PARAM id=\"dry_wet\" value=\"0.25\"/></Parameters>");
    // A preset holding only a parameter sets it, marks no lane dirty and keeps the existing
    // snapshot.
    ASSERT_TRUE (p.getPresetManager().loadPreset ("ParamsOnly"));
    EXPECT_FLOAT_EQ (parameterValue (p, "dry_wet"), 0.25f);
    for (auto& entry : p.patternLanes)
        EXPECT_FALSE (entry.second->dirty.load()) << entry.first;
    EXPECT_TRUE (p.getSnapshotSystem().hasSnapshot (0, 1));

    // Lowercase root and block names are still found. The snapshot block replaces the existing
    // snapshots, so (0, 1) is gone and the one with id 3 is present.
    writeFile (presetsFolder().getChildFile ("Lower.xml"),
               "<parameters><param id=\"dry_wet\" value=\"0.75\"/><patterns>" + laneXml ("size", "100,")
               + "</patterns><snapshot_system><snapshot id=\"3\"><param name=\"dropout_depth\" val=\"0.5\"/></snapshot></snapshot_system></parameters>");
    ASSERT_TRUE (p.getPresetManager().loadPreset ("Lower"));
    EXPECT_FLOAT_EQ (parameterValue (p, "dry_wet"), 0.75f);
    EXPECT_EQ (laneCells (p, "size")[0], 100.0f);
    EXPECT_FALSE (p.getSnapshotSystem().hasSnapshot (0, 1));
    EXPECT_TRUE (p.getSnapshotSystem().hasSnapshot (0, 3));
}

TEST_F (PresetStore, OnlyKnownFiniteParametersEnterTheParameterStateAndNothingElseIsSavedAgain)
{
    VexaAudioProcessor p;
    // The value is kept from before the load, to show that a non-finite preset value leaves the
    // parameter as it was.
    auto dryWetBefore = parameterValue (p, "dry_wet");
    // The file holds non-finite values, an unknown id, an out-of-range value, an unknown element,
    // a step-assignment block and an empty PATTERNS block.
    writeFile (presetsFolder().getChildFile ("Junk.xml"),
               "<Parameters><PARAM id=\"dry_wet\" value=\"nan\"/><PARAM id=\"output_gain\" value=\"inf\"/>"
               "<PARAM id=\"no_such_param\" value=\"1\"/><PARAM id=\"jump_range\" value=\"1e9\"/>"
               "<Junk a=\"1\"/><STEP_ASSIGNMENTS s0=\"Groove\"/><PATTERNS/></Parameters>");
    ASSERT_TRUE (p.getPresetManager().loadPreset ("Junk"));

    // nan leaves dry_wet unchanged, inf still gives output_gain a finite value, and 1e9 for
    // jump_range is held at 1.
    EXPECT_EQ (parameterValue (p, "dry_wet"), dryWetBefore);
    EXPECT_TRUE (std::isfinite (parameterValue (p, "output_gain")));
    EXPECT_FLOAT_EQ (parameterValue (p, "jump_range"), 1.0f);
    // The step-assignment block in a global preset assigns nothing, so step 0 keeps "Empty".
    EXPECT_EQ (stepSlot (p, 0).presetName, "Empty");

    // Saving again writes only known blocks: the junk element, the step block and PATTERNS are
    // dropped, one Patterns block is written, and the root has 74 children as before.
    ASSERT_TRUE (p.getPresetManager().savePreset ("Clean"));
    auto doc = juce::XmlDocument::parse (presetsFolder().getChildFile ("Clean.xml"));
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getNumChildElements(), 74);
    EXPECT_EQ (countChildren (*doc, "Junk"), 0);
    EXPECT_EQ (countChildren (*doc, "STEP_ASSIGNMENTS"), 0);
    EXPECT_EQ (countChildren (*doc, "PATTERNS"), 0);
    EXPECT_EQ (countChildren (*doc, "Patterns"), 1);
    EXPECT_EQ (doc->getChildByAttribute ("id", "no_such_param"), nullptr);
    // The parameter state tree keeps exactly 72 children, so no unknown element was added to it.
    EXPECT_EQ (p.getValueTreeState().state.getNumChildren(), 72);
}

//==============================================================================
TEST_F (PresetStore, LoadingAPatternPresetIntoAStepTakesTheFirstSixteenValuesOfEachLane)
{
    VexaAudioProcessor p;
    juce::StringArray twenty, five;
    // Interval gets 20 values with no trailing comma and fm only 5. The sequencer lane reps and an
    // unknown tempo lane are added as well.
    for (int i = 0; i < 20; ++i) twenty.add (juce::String (i + 1));
    for (int i = 0; i < 5; ++i) five.add (juce::String (i + 1));

    writeFile (patternsFolder().getChildFile ("Steps.xml"),
               "<VexaPattern><Patterns>" + laneXml ("interval", twenty.joinIntoString (",")) + laneXml ("fm", five.joinIntoString (","))
               + laneXml ("reps", "3,") + laneXml ("tempo", "3,") + "</Patterns></VexaPattern>");

    // Step indices 16 and -1 are refused, while 3 is accepted.
    EXPECT_FALSE (p.loadPatternPresetIntoStep (16, "Steps"));
    EXPECT_FALSE (p.loadPatternPresetIntoStep (-1, "Steps"));
    ASSERT_TRUE (p.loadPatternPresetIntoStep (3, "Steps"));

    auto slot = stepSlot (p, 3);
    EXPECT_EQ (slot.presetName, "Steps");
    // The step keeps only interval and fm; the sequencer lane reps and the unknown tempo lane are
    // dropped.
    ASSERT_EQ (slot.laneValues.size(), 2u);
    // Each kept lane takes its first 16 values: interval's four values past 16 are dropped, and
    // fm's missing cells 5 to 15 are 0.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (slot.laneValues["interval"][(size_t) i], (float) (i + 1));
        EXPECT_EQ (slot.laneValues["fm"][(size_t) i], i < 5 ? (float) (i + 1) : 0.0f);
    }
}

TEST_F (PresetStore, AMissingPatternPresetLeavesTheStepAsItWasAndReportsFailure)
{
    VexaAudioProcessor p;
    ASSERT_TRUE (p.getPresetManager().savePatternPreset ("Groove"));
    ASSERT_TRUE (p.loadPatternPresetIntoStep (3, "Groove"));

    // A failed assignment leaves step 3 with its earlier preset name and all 21 lanes it took from
    // Groove.
    EXPECT_FALSE (p.loadPatternPresetIntoStep (3, "Missing"));
    EXPECT_EQ (stepSlot (p, 3).presetName, "Groove");
    EXPECT_EQ (stepSlot (p, 3).laneValues.size(), 21u);
}
