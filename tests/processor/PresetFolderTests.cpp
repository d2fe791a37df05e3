// The file side of the preset store: which names may become files, listing, atomic
// replacement, capped reads of regular files only, and the disabled store.
#include <gtest/gtest.h>
#include "processor/PresetFileIo.h"
#include "processor/PresetFolder.h"
#include "processor/PresetNames.h"
#include "processor/UntrustedXml.h"
#include "tests/processor/RefusedNameCases.h"
#include "tests/processor/StateTestSupport.h"

#include <cstdlib>
#include <sys/stat.h>

using namespace StateTestSupport;

namespace
{
// Builds a bare root element that carries a marker attribute. Tests write it under a name and read
// the marker back to tell which of several writes ended up on disk, for example "first" versus
// "second" after two saves to Lead. The element is returned by value, so each call gives an
// independent document.
juce::XmlElement makeDocument (const juce::String& tag, const juce::String& marker)
{
    juce::XmlElement root (tag);
    root.setAttribute ("marker", marker);
    return root;
}

// Passes the string's UTF-8 bytes and their exact byte count to UntrustedXml::parse. The NUL and
// bad-UTF-8 cases call that same raw-buffer entry point directly, so text tests and byte tests go
// through one path.
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    return UntrustedXml::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Lists only plain files directly inside the folder whose names begin with a dot. The temporary
// name form used in the listing test (".Lead.xml.tmp-1234") starts that way, so an empty result
// after a save means no temporary or hidden file was left beside the preset.
juce::StringArray hiddenAndTemporaryFilesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        if (f.getFileName().startsWith ("."))
            names.add (f.getFileName());
    return names;
}
}

//==============================================================================
struct NameCase { const char* name; bool validPreset; bool validPattern; };

// Each row gives the expected answer of both validators. The two differ only for "Empty", which a
// pattern name may not use while lowercase "empty" passes, so the pattern check is case-sensitive.
TEST (PresetNames, AcceptsOrdinaryNamesAndRefusesAnythingThatIsNotAPortableFileName)
{
    // Each "a" is one UTF-8 byte, so longName is exactly maxNameBytes bytes and tooLong is one
    // byte over; the pair fixes the limit as inclusive.
    const juce::String longName = juce::String::repeatedString ("a", PresetNames::maxNameBytes);
    const juce::String tooLong = longName + "a";

    // The table pins edges both ways. A leading space or tilde is allowed but a trailing space or
    // dot is not, and a leading dot is refused. Reserved device words are refused bare or with an
    // extension ("nul.txt"), while "COM" with no digit passes.
    const NameCase cases[] = {
        { "Lead", true, true },
        { "My.Lead", true, true },
        { "Bass 01 (dark)", true, true },
        { "~Lead", true, true },
        { " Pad", true, true },
        { "Empty", true, false },
        { "empty", true, true },
        { "", false, false },
        { ".", false, false },
        { "..", false, false },
        { "../x", false, false },
        { "../../x", false, false },
        { "/etc/passwd", false, false },
        { "a/b", false, false },
        { "a\\b", false, false },
        { "C:x", false, false },
        { "line\nbreak", false, false },
        { "tab\there", false, false },
        { "bell\x07", false, false },
        { "star*", false, false },
        { "what?", false, false },
        { "\"quoted\"", false, false },
        { "<angle>", false, false },
        { "pi|pe", false, false },
        { "trailing.", false, false },
        { "trailing ", false, false },
        { ".hidden", false, false },
        { "CON", false, false },
        { "nul.txt", false, false },
        { "com1", false, false },
        { "LPT9", false, false },
        { "COM", true, true },
    };

    // Every name goes through both validators, and the streamed name labels any failing row.
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetNames::isValidPresetName (c.name), c.validPreset) << "name: " << c.name;
        EXPECT_EQ (PresetNames::isValidPatternPresetName (c.name), c.validPattern) << "name: " << c.name;
    }

    EXPECT_TRUE (PresetNames::isValidPresetName (longName));
    EXPECT_FALSE (PresetNames::isValidPresetName (tooLong));
    // A name made of multi-byte UTF-8 characters is accepted, so the rules do not limit names to
    // ASCII.
    EXPECT_TRUE (PresetNames::isValidPresetName (juce::String::fromUTF8 ("Gl\xc3\xa4nzend \xe2\x9c\xa8")));
    EXPECT_FALSE (PresetNames::isValidPresetName (juce::String::fromUTF8 ("c1\xc2\x85")));   // C1 control
}

// Each shared refusal case carries one expected reason for a global name and one for a pattern
// name, and an empty reason means the name is accepted. The reason text, both validators and a
// real write are all checked against that one table.
TEST (PresetNames, ARefusedNameGetsTheReasonOfTheFirstRuleItBreaksAndTheStoreTakesExactlyTheNamesWithNone)
{
    TempFolder temp;
    const PresetFolder presets (temp.folder.getChildFile ("Presets"), PresetFolder::Kind::global);
    const PresetFolder patterns (temp.folder.getChildFile ("Patterns"), PresetFolder::Kind::pattern);
    // Both folders must exist first; otherwise an accepted name could fail to write and be
    // mistaken for a refusal.
    ASSERT_TRUE (presets.createIfMissing());
    ASSERT_TRUE (patterns.createIfMissing());
    juce::StringArray reasonsSeen;

    for (const auto& c : RefusedNames::cases())
    {
        // Tags every failure in this iteration with describe's rendering of the name, so the
        // failing case can be identified.
        SCOPED_TRACE (RefusedNames::describe (c.name));
        EXPECT_EQ (PresetNames::whyPresetNameRefused (c.name), c.presetReason);
        EXPECT_EQ (PresetNames::whyPatternPresetNameRefused (c.name), c.patternReason);

        // The store's own acceptance: its name check and a real write.
        EXPECT_EQ (PresetNames::isValidPresetName (c.name), c.presetReason.isEmpty());
        EXPECT_EQ (PresetNames::isValidPatternPresetName (c.name), c.patternReason.isEmpty());
        // writeXml must succeed exactly when the name has no refusal reason. A write that succeeds
        // for a refused name, or fails for an accepted one, breaks the equality.
        EXPECT_EQ (presets.writeXml (c.name, makeDocument ("Parameters", "case")), c.presetReason.isEmpty());
        EXPECT_EQ (patterns.writeXml (c.name, makeDocument ("VexaPattern", "case")), c.patternReason.isEmpty());

        // Collects each distinct reason once, including the empty one from accepted names.
        reasonsSeen.addIfNotAlreadyThere (c.presetReason);
        reasonsSeen.addIfNotAlreadyThere (c.patternReason);
    }

    // Every rule is in the table, each with its own reason, written cleanly.
    for (const auto& reason : RefusedNames::Reason::all)
    {
        // Every reason in Reason::all must be produced by some case, must contain no doubled
        // space, and must appear only once in the list, so no two rules share a message.
        EXPECT_TRUE (reasonsSeen.contains (reason)) << reason;
        EXPECT_FALSE (reason.contains ("  ")) << reason;
        EXPECT_EQ (std::count (RefusedNames::Reason::all.begin(), RefusedNames::Reason::all.end(), reason), 1) << reason;
    }
    // The extra one is the empty reason gathered from accepted names. Any reason outside
    // Reason::all would also raise the count and fail here.
    EXPECT_EQ (reasonsSeen.size(), RefusedNames::Reason::all.size() + 1);   // and none

    // What was written is what the folders list: nothing else reached the disk.
    juce::StringArray taken, takenAsPattern;
    for (const auto& c : RefusedNames::cases())
    {
        if (c.presetReason.isEmpty())
            taken.add (c.name);
        if (c.patternReason.isEmpty())
            takenAsPattern.add (c.name);
    }
    // Files and directories are counted together, so a stray directory or temporary file from a
    // refused write would push the count past the number of accepted names.
    EXPECT_EQ (presets.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), taken.size());
    EXPECT_EQ (patterns.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), takenAsPattern.size());
    // Each accepted name must also appear in the folder's own listing, so whatever was written
    // under it can be found again.
    for (const auto& name : taken)
        EXPECT_TRUE (presets.list().contains (name)) << RefusedNames::describe (name);
    for (const auto& name : takenAsPattern)
        EXPECT_TRUE (patterns.list().contains (name)) << RefusedNames::describe (name);
}

// fileForName appends ".xml" and keeps the file directly inside the folder. A name that would
// climb out, or an unset folder, yields a default-constructed File rather than a path.
TEST (PresetNames, FileForNameStaysDirectlyInsideTheFolder)
{
    TempFolder temp;
    auto folder = temp.folder.getChildFile ("Presets");

    EXPECT_EQ (PresetNames::fileForName (folder, "Lead"), folder.getChildFile ("Lead.xml"));
    EXPECT_EQ (PresetNames::fileForName (folder, "~Lead").getParentDirectory(), folder);
    EXPECT_EQ (PresetNames::fileForName (folder, "~Lead").getFileName(), "~Lead.xml");
    EXPECT_EQ (PresetNames::fileForName (folder, "../Lead"), juce::File());
    EXPECT_EQ (PresetNames::fileForName (juce::File(), "Lead"), juce::File());
}

// Only the final ".xml" is dropped, as "Lead.xml.xml" giving "Lead.xml" shows. An empty result
// means the file name maps to no loadable preset, as for a bare ".xml", a dot-prefixed temporary
// name or another extension.
TEST (PresetNames, NameForFileNameDropsOnlyTheExtensionAndRefusesWhatCouldNotBeLoaded)
{
    EXPECT_EQ (PresetNames::nameForFileName ("My.Lead.xml"), "My.Lead");
    EXPECT_EQ (PresetNames::nameForFileName ("Lead.xml"), "Lead");
    EXPECT_EQ (PresetNames::nameForFileName (".xml"), "");
    EXPECT_EQ (PresetNames::nameForFileName (".Lead.xml.tmp-12ab"), "");
    EXPECT_EQ (PresetNames::nameForFileName ("Lead.xml.xml"), "Lead.xml");
    EXPECT_EQ (PresetNames::nameForFileName ("notes.txt"), "");
}

//==============================================================================
TEST (PresetFolder, ListsOnlyLoadablePresetFilesSortedIgnoringCase)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);

    // Valid presets sit next to files that must be skipped: a bare ".xml", a text file, and
    // dot-prefixed and temporary names. Two directories follow, one of them ending in ".xml".
    for (auto name : { "beta.xml", "Alpha.xml", "gamma.xml", "My.Lead.xml", ".xml", "notes.txt",
                       ".hidden.xml", ".Lead.xml.tmp-1234", "alpha.xml" })
        writeFile (temp.folder.getChildFile (name), "<Parameters/>");

    temp.folder.getChildFile ("Patterns").createDirectory();
    temp.folder.getChildFile ("folder.xml").createDirectory();

    auto names = folder.list();
    // Case-insensitive sorting puts "Alpha" and "alpha" together ahead of "beta", with "My.Lead"
    // last. The two spellings are distinct files and both are listed.
    EXPECT_EQ (names, juce::StringArray ({ "Alpha", "alpha", "beta", "gamma", "My.Lead" }));

    // Listing and reading agree: no name is listed that readXml would then refuse.
    for (const auto& name : names)
        EXPECT_NE (folder.readXml (name), nullptr) << "listed but not loadable: " << name;
}

TEST (PresetFolder, PatternFolderDoesNotListTheWordThatMarksAnEmptyStep)
{
    TempFolder temp;
    writeFile (temp.folder.getChildFile ("Empty.xml"), "<VexaPattern/>");
    writeFile (temp.folder.getChildFile ("Groove.xml"), "<VexaPattern/>");

    EXPECT_EQ (PresetFolder (temp.folder, PresetFolder::Kind::pattern).list(), juce::StringArray ({ "Groove" }));
    // The global folder lists "Empty" like any other name; only the pattern kind hides it.
    EXPECT_EQ (PresetFolder (temp.folder, PresetFolder::Kind::global).list(), juce::StringArray ({ "Empty", "Groove" }));
}

TEST (PresetFolder, SavingTheSameNameTwiceLeavesOneFileWithTheSecondContentAndNoTemporaryFiles)
{
    TempFolder temp;
    PresetFolder folder (temp.folder.getChildFile ("Presets"), PresetFolder::Kind::global);

    ASSERT_TRUE (folder.writeXml ("Lead", makeDocument ("Parameters", "first")));
    // The second write to the same name succeeds and replaces the first file.
    ASSERT_TRUE (folder.writeXml ("Lead", makeDocument ("Parameters", "second")));

    EXPECT_EQ (folder.list(), juce::StringArray ({ "Lead" }));
    auto loaded = folder.readXml ("Lead");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getStringAttribute ("marker"), "second");
    // No dot-prefixed file remains, so the replacement left no temporary file behind.
    EXPECT_TRUE (hiddenAndTemporaryFilesIn (folder.getFolder()).isEmpty());

    // Default text format: XML declaration, blank line, CR LF line ends.
    auto text = folder.fileFor ("Lead").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Parameters"));
}

TEST (PresetFolder, RemoveDeletesOnlyARegularFileAndReportsWhetherItDid)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);
    writeFile (temp.folder.getChildFile ("Lead.xml"), "<Parameters/>");
    temp.folder.getChildFile ("Dir.xml").createDirectory();

    // remove returns true only when it actually deleted a regular file. A second remove of the
    // same name, a directory named like a preset and an empty name all return false, and the
    // directory survives.
    EXPECT_TRUE (folder.remove ("Lead"));
    EXPECT_FALSE (temp.folder.getChildFile ("Lead.xml").exists());
    EXPECT_FALSE (folder.remove ("Lead"));
    EXPECT_FALSE (folder.remove ("Dir"));
    EXPECT_TRUE (temp.folder.getChildFile ("Dir.xml").isDirectory());
    EXPECT_FALSE (folder.remove (""));
}

TEST (PresetFolder, HostileNamesCreateReadAndDeleteNothingAnywhere)
{
    TempFolder temp;
    // The store sits three levels deep, so names climbing one, two or three levels out land on
    // real bait files rather than on nothing.
    auto presets = temp.folder.getChildFile ("a").getChildFile ("b").getChildFile ("Presets");
    presets.createDirectory();
    PresetFolder folder (presets, PresetFolder::Kind::global);

    // Bait files where an escaping name would land.
    writeFile (temp.folder.getChildFile ("x.xml"), "<Parameters marker=\"bait\"/>");
    writeFile (temp.folder.getChildFile ("a").getChildFile ("x.xml"), "<Parameters marker=\"bait\"/>");
    writeFile (presets.getParentDirectory().getChildFile ("Presets.xml"), "<Parameters marker=\"bait\"/>");
    // This tree snapshot is compared after the hostile calls, which catches any file created,
    // changed or removed anywhere under the temporary folder.
    auto before = snapshotTree (temp.folder);

    const char* hostile[] = { "", ".", "..", "../x", "../../x", "../../../x", "/tmp/x", "a/../x",
                              "..\\x", "x\n", "x\r", "CON", "x:y", ".", "...", " ", "x/", "/" };
    // A full path to a sibling of the bait files. Passed as a name, it must not be taken as a path
    // to write to or remove.
    const auto absolute = temp.folder.getChildFile ("x").getFullPathName();

    for (auto name : hostile)
    {
        EXPECT_FALSE (folder.writeXml (name, makeDocument ("Parameters", "evil"))) << name;
        EXPECT_EQ (folder.readXml (name), nullptr) << name;
        EXPECT_FALSE (folder.remove (name)) << name;
    }

    EXPECT_FALSE (folder.writeXml (absolute, makeDocument ("Parameters", "evil")));
    EXPECT_FALSE (folder.remove (absolute));
    // The unchanged tree shows that the hostile writes, reads and removes touched nothing.
    EXPECT_EQ (snapshotTree (temp.folder), before);
}

TEST (PresetFolder, ReadOnlyFolderFailsTheSaveAndLeavesTheExistingFileByteIdentical)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);
    ASSERT_TRUE (folder.writeXml ("Lead", makeDocument ("Parameters", "original")));
    auto file = folder.fileFor ("Lead");
    // The raw bytes are kept rather than parsed XML, so the check after the failed saves catches
    // any change down to whitespace.
    auto before = readBytes (file);

    // Mode 0555 drops write permission on the folder, so no file can be created, renamed or
    // removed inside it.
    ASSERT_EQ (::chmod (temp.folder.getFullPathName().toRawUTF8(), 0555), 0);
    {
        // As the skip message says, when this process cannot drop its right to override
        // permissions, the failing-save expectations cannot hold, so the test skips instead.
        ScopedPermissionChecks checks;
        if (! checks.isActive())
            GTEST_SKIP() << "cannot drop the right to override permissions";

        EXPECT_FALSE (folder.writeXml ("Lead", makeDocument ("Parameters", "replacement")));
        EXPECT_FALSE (folder.writeXml ("New", makeDocument ("Parameters", "new")));
        EXPECT_FALSE (folder.remove ("Lead"));
    }
    ::chmod (temp.folder.getFullPathName().toRawUTF8(), 0755);

    // With write permission restored, the original file is byte-identical, still listed alone, and
    // the refused saves left no temporary file.
    EXPECT_EQ (readBytes (file), before);
    EXPECT_EQ (folder.list(), juce::StringArray ({ "Lead" }));
    EXPECT_TRUE (hiddenAndTemporaryFilesIn (temp.folder).isEmpty());
}

TEST (PresetFolder, AFolderWhereThePresetFileShouldBeIsNeitherReadNorReplaced)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);
    auto dir = temp.folder.getChildFile ("Lead.xml");
    // A directory takes the preset's file name and holds a file of its own, so both a replace and
    // a delete would have something to destroy.
    dir.createDirectory();
    writeFile (dir.getChildFile ("inside.txt"), "keep");
    auto before = snapshotTree (temp.folder);

    EXPECT_FALSE (folder.writeXml ("Lead", makeDocument ("Parameters", "x")));
    EXPECT_EQ (folder.readXml ("Lead"), nullptr);
    EXPECT_FALSE (folder.remove ("Lead"));
    EXPECT_TRUE (folder.list().isEmpty());
    // Writing, reading and removing are all refused, the directory is not listed, and the whole
    // tree, inside.txt included, is unchanged.
    EXPECT_EQ (snapshotTree (temp.folder), before);
}

// What a save would meet in a name's place: the window asks before replacing a preset file and
// refuses at once what is no preset, so the two must never be mistaken for each other.
TEST (PresetFolder, TellsAPresetFileInANamesPlaceFromSomethingElseThatIsInTheWay)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);
    writeFile (temp.folder.getChildFile ("Lead.xml"), "<Parameters/>");
    temp.folder.getChildFile ("Dir.xml").createDirectory();
    // createSymbolicLink is called on the target and creates the named link, so LinkToLead.xml
    // points at Lead.xml. The next two lines link to a directory and to a path that does not
    // exist.
    temp.folder.getChildFile ("Lead.xml").createSymbolicLink (temp.folder.getChildFile ("LinkToLead.xml"), true);
    temp.folder.getChildFile ("Dir.xml").createSymbolicLink (temp.folder.getChildFile ("LinkToDir.xml"), true);
    temp.folder.getChildFile ("gone").createSymbolicLink (temp.folder.getChildFile ("Dangling.xml"), true);

    using Occupant = PresetFolder::Occupant;
    // A link to a regular preset file counts as a preset file, while links to a directory or to
    // nothing count as something else. A refused name reports nothing, because no path is formed
    // for it.
    const std::pair<const char*, Occupant> cases[] {
        { "Lead", Occupant::presetFile },       { "LinkToLead", Occupant::presetFile },
        { "Dir", Occupant::somethingElse },     { "LinkToDir", Occupant::somethingElse },
        { "Dangling", Occupant::somethingElse }, { "Free", Occupant::nothing },
        { "../Lead", Occupant::nothing },       // refused: no file is ever looked at
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (folder.occupantOf (name), expected) << name;
    // A default-constructed folder is disabled and reports nothing for any name.
    EXPECT_EQ (PresetFolder().occupantOf ("Lead"), Occupant::nothing) << "a disabled folder";
}

TEST (PresetFolder, AFileWhereTheFolderShouldBeDisablesSavingWithoutTouchingIt)
{
    TempFolder temp;
    auto notAFolder = temp.folder.getChildFile ("Presets");
    // A regular file with user content sits exactly where the presets folder should be.
    writeFile (notAFolder, "user data");
    PresetFolder folder (notAFolder, PresetFolder::Kind::global);
    // This folder's path lies beneath that file, so it cannot be created either.
    PresetFolder below (notAFolder.getChildFile ("Patterns"), PresetFolder::Kind::pattern);

    // createIfMissing refuses rather than replacing the file with a folder.
    EXPECT_FALSE (folder.createIfMissing());
    EXPECT_FALSE (folder.writeXml ("Lead", makeDocument ("Parameters", "x")));
    EXPECT_FALSE (below.writeXml ("Groove", makeDocument ("VexaPattern", "x")));
    EXPECT_TRUE (folder.list().isEmpty());
    // The user file's content is unchanged after all the failed operations.
    EXPECT_EQ (notAFolder.loadFileAsString(), "user data");
}

TEST (PresetFolder, MalformedTruncatedOversizedAndNonRegularFilesReadAsNothingAndStayUntouched)
{
    TempFolder temp;
    PresetFolder folder (temp.folder, PresetFolder::Kind::global);

    juce::String good = makeDocument ("Parameters", "ok").toString();
    // padded puts a comment of maxPresetFileBytes characters in front of the valid document. The
    // file stays well-formed but exceeds the cap by the length of the document plus the comment
    // markers.
    juce::String padded = good.replace ("<Parameters", "<!--" + juce::String::repeatedString ("x", (int) PresetFileIo::maxPresetFileBytes) + "-->\n<Parameters");

    // Each case is unreadable for a different reason: bad nesting, a cut-off end, no content,
    // non-XML bytes, size over the cap, a self-referencing entity inside a DOCTYPE, and 100000
    // levels of nesting.
    const std::pair<const char*, juce::String> cases[] = {
        { "Malformed", "<Parameters><PARAM id=\"a\" value=\"1\"></Parameters>" },
        { "Truncated", good.substring (0, good.length() - 5) },
        { "Empty", "" },
        { "Garbage", "\x01\x02\x03 not xml at all" },
        { "Oversized", padded },
        { "Doctype", "<!DOCTYPE a [<!ENTITY x \"&x;\">]><Parameters>&x;</Parameters>" },
        { "Deep", juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) },
    };

    for (const auto& [name, text] : cases)
    {
        auto file = temp.folder.getChildFile (juce::String (name) + ".xml");
        writeFile (file, text);
        auto before = readBytes (file);
        // Each file must read as nothing, and reading must leave its bytes exactly as written.
        EXPECT_EQ (folder.readXml (name), nullptr) << name;
        EXPECT_EQ (readBytes (file), before) << name;
    }

    // A pipe in a preset's place must neither hang the reader nor be listed.
    auto fifo = temp.folder.getChildFile ("Pipe.xml");
    // mkfifo creates a named pipe with no writer; a plain blocking open for reading would wait for
    // one.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (folder.readXml ("Pipe"), nullptr);
    EXPECT_FALSE (folder.list().contains ("Pipe"));
    // writeXml refuses to replace the pipe, since it is not a regular preset file.
    EXPECT_FALSE (folder.writeXml ("Pipe", makeDocument ("Parameters", "x")));
}

TEST (PresetFolder, ReadsAFileJustBelowTheCapButNotOneJustAbove)
{
    TempFolder temp;
    juce::String head = "<Parameters/>\n<!--";
    juce::String tail = "-->";
    // fill(total) gives a well-formed document exactly total characters long: head, then enough
    // x's to fill the gap, then tail. All of it is ASCII, so characters equal bytes.
    auto fill = [&] (size_t total) { return head + juce::String::repeatedString ("x", (int) (total - head.length() - tail.length())) + tail; };

    writeFile (temp.folder.getChildFile ("AtCap.xml"), fill (PresetFileIo::maxPresetFileBytes));
    writeFile (temp.folder.getChildFile ("OverCap.xml"), fill (PresetFileIo::maxPresetFileBytes + 1));

    juce::MemoryBlock data;
    // A file of exactly maxPresetFileBytes is read in full, so the cap is inclusive.
    EXPECT_TRUE (PresetFileIo::readRegularFile (temp.folder.getChildFile ("AtCap.xml"), PresetFileIo::maxPresetFileBytes, data));
    EXPECT_EQ (data.getSize(), PresetFileIo::maxPresetFileBytes);
    // A file one byte over the cap is refused. data is reused from the previous call, and its
    // contents after the refusal are not checked.
    EXPECT_FALSE (PresetFileIo::readRegularFile (temp.folder.getChildFile ("OverCap.xml"), PresetFileIo::maxPresetFileBytes, data));
}

TEST (PresetFolder, DisabledFolderFailsEveryOperationCleanly)
{
    // A default-constructed folder has no path, and every operation fails or returns empty without
    // touching the disk.
    PresetFolder disabled;
    EXPECT_FALSE (disabled.isEnabled());
    EXPECT_FALSE (disabled.createIfMissing());
    EXPECT_TRUE (disabled.list().isEmpty());
    EXPECT_FALSE (disabled.writeXml ("Lead", makeDocument ("Parameters", "x")));
    EXPECT_EQ (disabled.readXml ("Lead"), nullptr);
    EXPECT_FALSE (disabled.remove ("Lead"));

    // A folder built from a default File is disabled as well.
    PresetFolder relative (juce::File(), PresetFolder::Kind::global);
    EXPECT_FALSE (relative.isEnabled());
}

TEST (PresetFolder, DefaultFolderLiesUnderTheUsersConfigFolderAndIsDisabledWithoutAHome)
{
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The default folder is a fixed relative path under the user's home directory.
    EXPECT_EQ (PresetFolder::defaultPresetsFolder(),
               home.getChildFile (".config/Halvane/Vexa/Presets"));

    auto savedHome = home.getFullPathName();
    // HOME is emptied only around this call and restored right after, so the remaining assertions
    // and later tests see the real home.
    setenv ("HOME", "", 1);
    auto withoutHome = PresetFolder::defaultPresetsFolder();
    setenv ("HOME", savedHome.toRawUTF8(), 1);

    // Without a home, the default is a default-constructed File, and nothing was created under the
    // root directory as a fallback.
    EXPECT_EQ (withoutHome, juce::File());
    EXPECT_FALSE (juce::File ("/.config/Halvane").exists());
}

//==============================================================================
TEST (UntrustedXml, ParsesOrdinaryDocumentsAndRefusesWhatCouldExhaustTheParser)
{
    // An ordinary document parses: a declaration, CR LF, an escaped ">" inside a quoted value, a
    // comment, and a CDATA section holding tags.
    EXPECT_NE (parseText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A x=\"1/&gt;\"><B/><!-- <c> --><![CDATA[<d>]]></A>"), nullptr);
    // Nesting of exactly maxNestingDepth parses and one level more does not, so the depth limit is
    // inclusive.
    EXPECT_NE (parseText (juce::String::repeatedString ("<a>", UntrustedXml::maxNestingDepth)
                          + juce::String::repeatedString ("</a>", UntrustedXml::maxNestingDepth)), nullptr);
    EXPECT_EQ (parseText (juce::String::repeatedString ("<a>", UntrustedXml::maxNestingDepth + 1)
                          + juce::String::repeatedString ("</a>", UntrustedXml::maxNestingDepth + 1)), nullptr);
    // Quoted "/>" must not hide a level.
    EXPECT_EQ (parseText (juce::String::repeatedString ("<a x=\"/>\">", 40) + juce::String::repeatedString ("</a>", 40)), nullptr);
    // A DOCTYPE that points at an external SYSTEM file is refused, and so is an unclosed element.
    EXPECT_EQ (parseText ("<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>"), nullptr);
    EXPECT_EQ (parseText ("<a>"), nullptr);

    // sizeof minus one drops the array's terminating NUL, so only the NUL inside the element falls
    // within the length passed.
    const char withZero[] = "<a>\0</a>";
    EXPECT_EQ (UntrustedXml::parse (withZero, sizeof (withZero) - 1), nullptr);
    const char badUtf8[] = "<a>\xff\xfe</a>";
    EXPECT_EQ (UntrustedXml::parse (badUtf8, sizeof (badUtf8) - 1), nullptr);
    // A null pointer with a nonzero length returns no document.
    EXPECT_EQ (UntrustedXml::parse (nullptr, 10), nullptr);
}
