#include "processor/PresetFolder.h"
#include "processor/PresetFileIo.h"
#include "processor/PresetNames.h"
#include "processor/UntrustedXml.h"

// Tells pattern presets from ordinary presets by name rules and keeps every file path inside one
// absolute folder. A relative folder is replaced with an empty File. Every name is checked by
// fileFor before any file access, and an empty File is what callers receive for a rejected name.
// Reads, writes and deletes all go through PresetFileIo.
PresetFolder::PresetFolder (const juce::File& folderToUse, Kind kindToUse)
    : folder (juce::File::isAbsolutePath (folderToUse.getFullPathName()) ? folderToUse : juce::File()),
      kind (kindToUse)
{
}

juce::File PresetFolder::defaultPresetsFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // With HOME empty the framework resolves "~/.config" to "/.config": never write there.
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // An empty or root home folder means there is no usable user folder, so no default is given.
    if (home.getFullPathName().isEmpty() || home.isRoot())
        return {};
   #endif

    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base.getFullPathName().isEmpty() || base.isRoot()
        || ! juce::File::isAbsolutePath (base.getFullPathName()))
        return {};

    return base.getChildFile ("Halvane").getChildFile ("Vexa").getChildFile ("Presets");
}

bool PresetFolder::createIfMissing() const
{
    if (! isEnabled())
        return false;

    // The directory check is repeated after createDirectory, so a folder created meanwhile by
    // someone else also counts as success.
    if (! folder.isDirectory())
        folder.createDirectory();

    return folder.isDirectory();
}

bool PresetFolder::isValidName (const juce::String& name) const
{
    return kind == Kind::pattern ? PresetNames::isValidPatternPresetName (name)
                                 : PresetNames::isValidPresetName (name);
}

juce::File PresetFolder::fileFor (const juce::String& name) const
{
    if (! isEnabled() || ! isValidName (name))
        return {};

    return PresetNames::fileForName (folder, name);
}

juce::StringArray PresetFolder::list() const
{
    juce::StringArray names;

    if (! isEnabled() || ! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        auto name = PresetNames::nameForFileName (file.getFileName());

        // Leftover temporary files and links to non-files are left out of the list.
        if (name.isNotEmpty() && isValidName (name) && PresetFileIo::isRegularFile (file))
            names.add (name);
    }

    std::sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        auto byCase = a.compareIgnoreCase (b);
        // Sorts by case first and breaks ties by code point, so "bass", "Alpha", "Bass" sort as
        // "Alpha", "Bass", "bass".
        return byCase != 0 ? byCase < 0 : a.compare (b) < 0;
    });

    return names;
}

std::unique_ptr<juce::XmlElement> PresetFolder::readXml (const juce::String& name) const
{
    auto file = fileFor (name);
    juce::MemoryBlock contents;

    if (file == juce::File() || ! PresetFileIo::readRegularFile (file, PresetFileIo::maxPresetFileBytes, contents))
        return {};

    return UntrustedXml::parse (static_cast<const char*> (contents.getData()), contents.getSize());
}

bool PresetFolder::writeXml (const juce::String& name, const juce::XmlElement& element) const
{
    auto file = fileFor (name);

    // The folder is created only for a write, never for a read or a listing.
    if (file == juce::File() || ! createIfMissing())
        return false;

    auto text = element.toString (juce::XmlElement::TextFormat());
    return PresetFileIo::writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool PresetFolder::remove (const juce::String& name) const
{
    auto file = fileFor (name);
    return file != juce::File() && PresetFileIo::deleteRegularFile (file);
}

PresetFolder::Occupant PresetFolder::occupantOf (const juce::String& name) const
{
    auto file = fileFor (name);

    if (file == juce::File())
        return Occupant::nothing;

    if (PresetFileIo::isRegularFile (file))
        return Occupant::presetFile;

    // isRegularFile follows links, so a dangling link fails that check and does not count for
    // exists(). isSymbolicLink still reports it as occupied.
    return file.exists() || file.isSymbolicLink() ? Occupant::somethingElse : Occupant::nothing;
}
