#include "processor/UntrustedXml.h"
#include <cstring>

namespace UntrustedXml
{
namespace
{
    bool startsWith (const char* p, const char* end, const char* prefix)
    {
        auto n = std::strlen (prefix);
        return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
    }

    // Position just past the first occurrence of marker at or after p, or null when the
    // marker never comes (the text was cut short).
    const char* skipPast (const char* p, const char* end, const char* marker)
    {
        auto n = std::strlen (marker);

        for (; (size_t) (end - p) >= n; ++p)
            if (std::memcmp (p, marker, n) == 0)
                return p + n;

        return nullptr;
    }

    // Walks the markup the way the parser will: one complete document element, nesting at
    // most maxNestingDepth deep, nothing cut short (the framework's parser quietly accepts a
    // document whose closing tags are missing). Quoted attribute values are skipped so a '/'
    // or '>' inside them cannot fool the count.
    bool hasAcceptableStructure (const char* p, const char* end)
    {
        int depth = 0;
        bool rootClosed = false;

        while (p != nullptr && p < end)
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (startsWith (p, end, "<!--"))            { p = skipPast (p + 4, end, "-->"); continue; }
            if (startsWith (p, end, "<![CDATA["))       { p = skipPast (p + 9, end, "]]>"); continue; }
            if (startsWith (p, end, "<!"))              return false;   // DOCTYPE, ENTITY and the like
            if (startsWith (p, end, "<?"))              { p = skipPast (p + 2, end, "?>"); continue; }

            if (startsWith (p, end, "</"))
            {
                if (--depth < 0)
                    return false;

                rootClosed = depth == 0;
                p = skipPast (p + 2, end, ">");
                continue;
            }

            if (rootClosed)
                return false;   // a second document element

            // An opening tag: find its end outside quotes.
            ++p;
            char quote = 0;
            char previous = 0;
            bool complete = false;

            while (p < end)
            {
                auto c = *p++;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    complete = true;

                    if (previous == '/')
                        rootClosed = depth == 0;
                    else if (++depth > maxNestingDepth)
                        return false;

                    break;
                }

                previous = c;
            }

            if (! complete)
                return false;
        }

        return p != nullptr && depth == 0 && rootClosed;
    }
}

std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    if (std::memchr (utf8, 0, numBytes) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (utf8, (int) numBytes))
        return {};

    if (! hasAcceptableStructure (utf8, utf8 + numBytes))
        return {};

    return juce::XmlDocument::parse (juce::String::fromUTF8 (utf8, (int) numBytes));
}
}
