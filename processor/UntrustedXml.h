#pragma once
#include <JuceHeader.h>

// Parses XML that came from outside (a preset file, a host's saved state). The framework's
// parser recurses once per nesting level and expands entities declared in a document type
// definition, so a hostile or damaged document could exhaust the stack. None of this
// system's documents nests deeper than a few levels or declares anything, so such text is
// refused before it reaches the parser.
namespace UntrustedXml
{
    constexpr int maxNestingDepth = 16;

    // The document element, or null when the text is not valid UTF-8, holds a zero byte, has
    // a document type declaration, nests deeper than maxNestingDepth or does not parse.
    std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes);
}
