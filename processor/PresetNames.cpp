/*
 * Decides which strings may name preset files, and maps between names and "<name>.xml" files. A
 * single ordered table of rules drives both the yes-or-no checks and the refusal messages, so the
 * two always agree. Each rule holds a test, the user-facing reason and a pattern-only flag.
 * firstBrokenRule walks the table: the isValid functions test its result for null, and the why
 * functions turn it into text. fileForName and nameForFileName both apply the global preset rules.
 */
#include "processor/PresetNames.h"

namespace PresetNames
{
namespace
{
    bool isControlCharacter (juce::juce_wchar c)
    {
        // C0 controls below space, DEL, and the C1 range 0x80 to 0x9f.
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }

    bool isPathSeparator (juce::juce_wchar c)
    {
        // Both separators are refused on every platform, so a name saved on one system stays valid
        // on another.
        return c == '/' || c == '\\';
    }

    // The characters Windows refuses in a file name, apart from the separators and controls.
    bool isReservedCharacter (juce::juce_wchar c)
    {
        // Separators and control characters are checked by their own rules, so each gets its own
        // message.
        switch (c)
        {
            case ':': case '*': case '?': case '"': case '<': case '>': case '|':
                return true;
            default:
                return false;
        }
    }

    template <typename Predicate>
    bool containsAny (const juce::String& name, Predicate predicate)
    {
        // Walks the string character by character until the terminating zero.
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            if (predicate (*p))
                return true;
        return false;
    }

    // Windows opens a device for these whatever extension follows ("nul.xml", "COM1.txt").
    bool isDeviceName (const juce::String& name)
    {
        // The stem is the text before the first dot, with trailing spaces trimmed and upper-cased:
        // "com3 .txt" gives "COM3" and "Nul.Lead" gives "NUL".
        auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        // A length of exactly four means "COM10" or "LPT12" pass, while "COM0" to "COM9" and
        // "LPT0" to "LPT9" are refused.
        if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        {
            auto digit = stem.getLastCharacter();
            return digit >= '0' && digit <= '9';
        }

        return false;
    }

    struct Rule
    {
        // True when the name breaks the rule.
        bool (*breaks) (const juce::String&);
        const char* reason;
        // Rules with this flag are skipped when a global preset name is checked.
        bool patternsOnly;
    };

    static_assert (maxNameBytes == 200, "the reason below names the limit");

    // Checked in this order; a name is accepted when it breaks none. The reasons are shown to
    // the user under the name field, so each says what to change.
    constexpr Rule rules[] =
    {
        { [] (const juce::String& n) { return n.isEmpty(); },
          "The name is empty.", false },
        { [] (const juce::String& n) { return n.getNumBytesAsUTF8() > (size_t) maxNameBytes; },
          "The name is too long: at most 200 bytes (in UTF-8).", false },
        // A leading dot would hide the file and covers "." and ".."; the store's temporary
        // files start with one, so they can never be mistaken for presets.
        { [] (const juce::String& n) { return n[0] == '.'; },
          "The name cannot start with a dot.", false },
        { [] (const juce::String& n) { return containsAny (n, isPathSeparator); },
          "The name cannot contain a slash (/) or a backslash (\\).", false },
        { [] (const juce::String& n) { return containsAny (n, isControlCharacter); },
          "The name cannot contain control characters such as tabs or line breaks.", false },
        { [] (const juce::String& n) { return containsAny (n, isReservedCharacter); },
          "The name cannot contain : * ? \" < > or |.", false },
        { [] (const juce::String& n) { auto last = n.getLastCharacter(); return last == ' ' || last == '.'; },
          "The name cannot end with a space or a dot.", false },
        { isDeviceName,
          "The name cannot be a device name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9), "
          "alone or before a dot.", false },
        { [] (const juce::String& n) { return n == emptyStepName; },
          "\"Empty\" marks a step without a pattern preset, so no pattern preset can use it.", true },
    };

    // Table order decides which reason is shown: "a/b." breaks both the separator rule and the
    // trailing-dot rule, but only the separator reason is reported.
    const Rule* firstBrokenRule (const juce::String& name, bool patternPreset)
    {
        for (const auto& rule : rules)
            if ((patternPreset || ! rule.patternsOnly) && rule.breaks (name))
                return &rule;
        return nullptr;
    }

    juce::String reasonOf (const Rule* rule)
    {
        // The reason text is read as UTF-8; no broken rule gives an empty string, which is how the
        // why functions signal acceptance.
        return rule != nullptr ? juce::String (juce::CharPointer_UTF8 (rule->reason)) : juce::String();
    }
}

bool isValidPresetName (const juce::String& name)
{
    return firstBrokenRule (name, false) == nullptr;
}

bool isValidPatternPresetName (const juce::String& name)
{
    // The comparison with "Empty" is case-sensitive, so "empty" is accepted.
    return firstBrokenRule (name, true) == nullptr;
}

juce::String whyPresetNameRefused (const juce::String& name)
{
    return reasonOf (firstBrokenRule (name, false));
}

juce::String whyPatternPresetNameRefused (const juce::String& name)
{
    return reasonOf (firstBrokenRule (name, true));
}

juce::File fileForName (const juce::File& folder, const juce::String& name)
{
    auto folderPath = folder.getFullPathName();

    // The pattern-only rule is not applied here; an empty or relative folder path yields an empty
    // File.
    if (folderPath.isEmpty() || ! juce::File::isAbsolutePath (folderPath) || ! isValidPresetName (name))
        return {};

    // Joined by hand: getChildFile would treat a leading '~' as someone's home folder.
    auto fileName = name + fileExtension;
    // Trailing separators are trimmed before exactly one is added, so "/x/Presets/" and
    // "/x/Presets" give the same file.
    auto file = juce::File (folderPath.trimCharactersAtEnd (juce::File::getSeparatorString())
                            + juce::File::getSeparatorString() + fileName);

    // If File's own handling of the joined path changes the parent or the file name in any way,
    // the name is refused instead of being placed elsewhere.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::String nameForFileName (const juce::String& fileName)
{
    // The extension match is case-sensitive, so "Lead.XML" stands for no preset.
    if (! fileName.endsWith (fileExtension))
        return {};

    // Names left after the extension is removed still go through the rules: ".xml" leaves an empty
    // name, and "x..xml" leaves "x.", which is refused for its trailing dot.
    auto name = fileName.dropLastCharacters ((int) std::strlen (fileExtension));
    return isValidPresetName (name) ? name : juce::String();
}
}
