#include "processor/PresetNames.h"

namespace PresetNames
{
namespace
{
    bool isControlCharacter (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }

    bool isRefusedCharacter (juce::juce_wchar c)
    {
        switch (c)
        {
            case '/': case '\\': case ':': case '*': case '?':
            case '"': case '<': case '>': case '|':
                return true;
            default:
                return isControlCharacter (c);
        }
    }

    // Windows opens a device for these whatever extension follows ("nul.xml", "COM1.txt").
    bool isDeviceName (const juce::String& name)
    {
        auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        {
            auto digit = stem.getLastCharacter();
            return digit >= '0' && digit <= '9';
        }

        return false;
    }
}

bool isValidPresetName (const juce::String& name)
{
    if (name.isEmpty() || name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        return false;

    // A leading dot would hide the file and covers "." and ".."; the store's temporary
    // files start with one, so they can never be mistaken for presets.
    if (name[0] == '.')
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isRefusedCharacter (*p))
            return false;

    auto last = name.getLastCharacter();

    if (last == ' ' || last == '.')
        return false;

    return ! isDeviceName (name);
}

bool isValidPatternPresetName (const juce::String& name)
{
    return isValidPresetName (name) && name != emptyStepName;
}

juce::File fileForName (const juce::File& folder, const juce::String& name)
{
    auto folderPath = folder.getFullPathName();

    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath) || ! isValidPresetName (name))
        return {};

    // Joined by hand: getChildFile would treat a leading '~' as someone's home folder.
    auto fileName = name + fileExtension;
    auto file = juce::File (folderPath.trimCharactersAtEnd (juce::File::getSeparatorString())
                            + juce::File::getSeparatorString() + fileName);

    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::String nameForFileName (const juce::String& fileName)
{
    if (! fileName.endsWith (fileExtension))
        return {};

    auto name = fileName.dropLastCharacters ((int) std::strlen (fileExtension));
    return isValidPresetName (name) ? name : juce::String();
}
}
