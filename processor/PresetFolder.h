#pragma once
#include <JuceHeader.h>

// One folder of preset files ("<name>.xml"): listing, reading, writing and deleting by
// name, with the name rules of PresetNames and the safe file access of PresetFileIo. A
// folder built from an empty path is disabled: every operation fails and lists are empty.
class PresetFolder
{
public:
    enum class Kind { global, pattern };

    // What stands where a name's file goes: nothing, a preset file (a regular file or a link to
    // one), or something else that is no preset and must not be replaced (a folder, a device,
    // a link to neither).
    enum class Occupant { nothing, presetFile, somethingElse };

    PresetFolder() = default;
    PresetFolder (const juce::File& folder, Kind kind);

    // base / "Halvane" / "Vexa" / "Presets" under the user's application-data folder, or an
    // empty File when the platform names no such folder (or no home folder to put it in).
    static juce::File defaultPresetsFolder();

    bool isEnabled() const { return folder.getFullPathName().isNotEmpty(); }
    const juce::File& getFolder() const { return folder; }

    // Creates the folder with its parents when missing; true when it is a folder afterwards.
    bool createIfMissing() const;

    bool isValidName (const juce::String& name) const;

    // The file for a name, or an empty File when the folder is disabled or the name refused.
    juce::File fileFor (const juce::String& name) const;

    // Names of the regular "*.xml" files directly in the folder that stand for valid names,
    // sorted ignoring letter case (names equal apart from case: upper case first).
    juce::StringArray list() const;

    // The file's document element; null when the name is refused, the file is missing, not a
    // regular file, larger than the cap, or not well-formed XML.
    std::unique_ptr<juce::XmlElement> readXml (const juce::String& name) const;

    // Writes the element (framework's default text format) in place of the named file.
    bool writeXml (const juce::String& name, const juce::XmlElement& element) const;

    bool remove (const juce::String& name) const;

    // Nothing for a refused name or a disabled folder.
    Occupant occupantOf (const juce::String& name) const;

private:
    juce::File folder;
    Kind kind = Kind::global;
};
