#pragma once
#include <JuceHeader.h>

// Numbers as text for saved documents, independent of any locale the host sets. The
// framework's own number-to-text conversion formats through a stream that takes the global
// C++ locale, so under a host that installs a comma-decimal locale it writes "0,5".
namespace NumberText
{
    // Six significant digits in the shorter of plain and exponent form, as printf's %g:
    // 0, 0.5, -12, 19980, 0.333333, 1.2e+06.
    juce::String general (double value);

    // The framework's numeric attribute form (what XmlElement::setAttribute and ValueTree
    // write for a double in the classic locale): 1.0, 0.5, 0.3333333333333333, 1.2e6.
    juce::String attribute (double value);

    // Text from files, host states and typed values, read the way the framework's
    // getDoubleValue/getIntValue read it (leading number, else 0), in the classic locale and
    // without their undefined behaviour on overlong digit strings: a number too large for a
    // double reads as +-infinity, an integer beyond int's range is held at its limit.
    double toDouble (const juce::String& text);
    int toInt (const juce::String& text);
}
