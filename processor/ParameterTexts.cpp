#include "processor/ParameterTexts.h"
#include "processor/NumberText.h"
#include <cmath>
#include <cstring>

const std::array<const char*, 24> rhythmDivisionNames {
    "32 Bars", "16 Bars", "8 Bars", "4 Bars", "2 Bars", "1 Bar",
    "1/2 D", "1/2", "1/2 T", "1/4 D", "1/4", "1/4 T",
    "1/8 D", "1/8", "1/8 T", "1/16 D", "1/16", "1/16 T",
    "1/32 D", "1/32", "1/32 T", "1/64 D", "1/64", "1/64 T"
};

const std::array<const char*, 18> durationDivisionNames {
    "1 Bar", "1/2 D", "1/2", "1/2 T", "1/4 D", "1/4",
    "1/4 T", "1/8 D", "1/8", "1/8 T", "1/16 D", "1/16",
    "1/16 T", "1/32 D", "1/32", "1/32 T", "1/64 D", "1/64"
};

namespace
{
    template <size_t N>
    juce::String divisionText (const std::array<const char*, N>& names, int value)
    {
        return names[(size_t) juce::jlimit (0, (int) N - 1, value)];
    }

    // Blanks and letter case do not matter: "1/4d", "1 bar" and "1/4 D" all name a division.
    juce::String divisionKey (const juce::String& text)
    {
        return text.removeCharacters (" \t\r\n").toLowerCase();
    }

    template <size_t N>
    int divisionValue (const std::array<const char*, N>& names, const juce::String& text)
    {
        auto key = divisionKey (text);

        for (size_t i = 0; i < N; ++i)
            if (key == divisionKey (names[i]))
                return (int) i;

        // Not a name: a typed index, as a plain integer parameter would take it.
        return NumberText::toInt (text);
    }

    // Reads a number followed by an optional unit; `scales` lists unit suffixes
    // (lower case, longest first) and the factor each stands for.
    struct UnitScale { const char* suffix; double factor; };

    template <size_t N>
    double numberWithUnit (const juce::String& text, const UnitScale (&scales)[N])
    {
        // Under a host's comma-decimal locale the texts show "0,50 Hz"; none holds a
        // thousands separator, so a comma is always the decimal point.
        auto trimmed = text.trim().toLowerCase().replaceCharacter (',', '.');

        for (auto& scale : scales)
            if (trimmed.endsWith (scale.suffix))
                return NumberText::toDouble (trimmed.dropLastCharacters ((int) std::strlen (scale.suffix)).trim()) * scale.factor;

        return NumberText::toDouble (trimmed);
    }
}

juce::String hzText (float value, int)
{
    return juce::String ((double) value, 2) + " Hz";
}

juce::String percentText (float value, int)
{
    // Nearest whole percent: the framework's snapped steps sit just below or above k / 100.
    return juce::String (juce::roundToInt ((double) value * 100.0)) + " %";
}

juce::String msText (float value, int)
{
    return juce::String ((double) value, 1) + " ms";
}

juce::String rhythmDivisionText (int value, int)
{
    return divisionText (rhythmDivisionNames, value);
}

juce::String durationDivisionText (int value, int)
{
    return divisionText (durationDivisionNames, value);
}

float hzValue (const juce::String& text)
{
    static const UnitScale scales[] { { "khz", 1000.0 }, { "hz", 1.0 } };
    return (float) numberWithUnit (text, scales);
}

float percentValue (const juce::String& text)
{
    static const UnitScale scales[] { { "%", 1.0 } };
    return (float) (numberWithUnit (text, scales) / 100.0);
}

float msValue (const juce::String& text)
{
    static const UnitScale scales[] { { "ms", 1.0 }, { "s", 1000.0 } };
    return (float) numberWithUnit (text, scales);
}

int rhythmDivisionValue (const juce::String& text)
{
    return divisionValue (rhythmDivisionNames, text);
}

int durationDivisionValue (const juce::String& text)
{
    return divisionValue (durationDivisionNames, text);
}
