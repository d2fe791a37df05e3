#pragma once
// Names the preset store takes or refuses, each with the reason the user is told: one table for
// the store's own tests and for the two save dialogs'. The reasons are written out here, not
// taken from the code, so a reason given for the wrong rule (or mistyped) is caught.
#include <JuceHeader.h>
#include <vector>

namespace RefusedNames
{
namespace Reason
{
    inline const juce::String none;
    inline const juce::String empty = "The name is empty.";
    inline const juce::String tooLong = "The name is too long: at most 200 bytes (in UTF-8).";
    inline const juce::String leadingDot = "The name cannot start with a dot.";
    inline const juce::String separator = "The name cannot contain a slash (/) or a backslash (\\).";
    inline const juce::String control = "The name cannot contain control characters such as tabs or line breaks.";
    inline const juce::String reserved = "The name cannot contain : * ? \" < > or |.";
    inline const juce::String trailing = "The name cannot end with a space or a dot.";
    inline const juce::String device = "The name cannot be a device name (CON, PRN, AUX, NUL, COM0 to COM9, "
                                       "LPT0 to LPT9), alone or before a dot.";
    inline const juce::String emptyStep = "\"Empty\" marks a step without a pattern preset, so no pattern preset can use it.";

    inline const juce::StringArray all { empty, tooLong, leadingDot, separator, control, reserved, trailing, device, emptyStep };
}

struct Case
{
    juce::String name;
    juce::String presetReason;     // empty: a preset may have this name
    juce::String patternReason;    // the same for a pattern preset
};

inline std::vector<Case> cases()
{
    using namespace Reason;
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto aTimes = [] (int n) { return juce::String::repeatedString ("a", n); };

    return {
        { "Warm Tape", none, none },
        { "My.Lead", none, none },
        { "~Lead", none, none },
        { " Pad", none, none },
        { "COM", none, none },
        { "COM10", none, none },
        { "empty", none, none },
        { utf8 ("Gl\xc3\xa4nzend \xe2\x9c\xa8"), none, none },
        { aTimes (200), none, none },
        { "Empty", none, emptyStep },

        { "", empty, empty },
        { aTimes (199) + utf8 ("\xc3\xa4"), tooLong, tooLong },   // 200 characters, 201 bytes
        { aTimes (201), tooLong, tooLong },
        { ".hidden", leadingDot, leadingDot },
        { "..", leadingDot, leadingDot },
        { "../x", leadingDot, leadingDot },
        { ".hidden.", leadingDot, leadingDot },
        { "a/b", separator, separator },
        { "/etc/passwd", separator, separator },
        { "back\\slash", separator, separator },
        { "a/b?", separator, separator },
        { "tab\there", control, control },
        { "line\nbreak", control, control },
        { "bell\x07", control, control },
        { utf8 ("c1\xc2\x85"), control, control },
        { "Verse: A", reserved, reserved },
        { "Why?", reserved, reserved },
        { "a|b", reserved, reserved },
        { "star*", reserved, reserved },
        { "\"quoted\"", reserved, reserved },
        { "<angle>", reserved, reserved },
        { "trailing.", trailing, trailing },
        { "trailing ", trailing, trailing },
        { "CON.", trailing, trailing },
        { "CON", device, device },
        { "con.backup", device, device },
        { "Aux .x", device, device },
        { "nul.txt", device, device },
        { "com1", device, device },
        { "LPT9", device, device },
    };
}

// How a name shows in a failure message: control characters and long names made readable.
inline std::string describe (const juce::String& name)
{
    auto shown = name.replace ("\t", "\\t").replace ("\n", "\\n").replace ("\x07", "\\a");
    if (shown.length() > 24)
        shown = shown.substring (0, 12) + "... (" + juce::String ((int) name.getNumBytesAsUTF8()) + " bytes)";
    return "\"" + shown.toStdString() + "\"";
}
}
