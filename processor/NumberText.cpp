/*
 * Formats and parses numbers for saved documents without any locale. Formatting uses
 * std::to_chars; parsing uses strtod_l with a classic "C" locale created once, or a digit-by-digit
 * scan for integers. general is plain six-digit %g style. attribute chooses scientific form for
 * very large or tiny magnitudes and one decimal for whole numbers. Otherwise it uses a fixed form
 * whose decimal count shrinks as the integer part grows, and shorten trims the padding that
 * to_chars leaves.
 */
#include "processor/NumberText.h"
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <cmath>

namespace NumberText
{
namespace
{
    enum class Form { general, fixed, scientific };

    // to_chars never depends on the locale; if it fails, for example because the buffer is too
    // small, the text is "0".
    std::string format (double value, Form form, int precision)
    {
        char buffer[400];
        auto style = form == Form::general ? std::chars_format::general
                   : form == Form::fixed   ? std::chars_format::fixed
                                           : std::chars_format::scientific;
        auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, style, precision);
        return result.ec == std::errc() ? std::string (buffer, result.ptr) : std::string ("0");
    }

    // Trailing zeros of the fraction go (one digit stays after the point); the exponent
    // loses its '+' and leading zeros, and goes entirely when it is zero.
    std::string shorten (const std::string& text)
    {
        auto ePos = text.find_first_of ("eE");
        auto mantissa = text.substr (0, ePos);
        auto exponent = ePos == std::string::npos ? std::string() : text.substr (ePos + 1);

        auto point = mantissa.find ('.');

        if (point != std::string::npos)
        {
            // Trace: "1.200000000000000e+06" keeps mantissa "1.2", cut after the last non-zero
            // digit but never before the first fraction digit, and exponent "6", giving "1.2e6".
            // "1.000000000000000e+00" gives "1.0".
            auto last = mantissa.find_last_not_of ('0');
            mantissa.erase (std::max (last, point + 1) + 1);
        }

        if (ePos == std::string::npos)
            return mantissa;

        std::string sign;
        size_t i = 0;

        if (i < exponent.size() && (exponent[i] == '-' || exponent[i] == '+'))
        {
            if (exponent[i] == '-')
                sign = "-";
            ++i;
        }

        while (i < exponent.size() && exponent[i] == '0')
            ++i;

        if (i == exponent.size())
            return mantissa;

        return mantissa + text[ePos] + sign + exponent.substr (i);
    }

    // Picks the decimal places for the fixed form, fewer as the integer part grows. For example
    // 0.5 gets 16 places, "0.5000000000000000", which shorten trims to "0.5"; 123.4 gets 13.
    int decimalPlacesFor (double magnitude)
    {
        if (magnitude < 1.0)
        {
            if (magnitude >= 1.0e-1) return 16;
            if (magnitude >= 1.0e-2) return 17;
            if (magnitude >= 1.0e-3) return 18;
            if (magnitude >= 1.0e-4) return 19;
            return 20;
        }

        if (magnitude < 1.0e1) return 15;
        if (magnitude < 1.0e2) return 14;
        if (magnitude < 1.0e3) return 13;
        if (magnitude < 1.0e4) return 12;
        if (magnitude < 1.0e5) return 11;
        return 10;
    }
}

juce::String general (double value)
{
    return juce::String (format (value, Form::general, 6));
}

juce::String attribute (double value)
{
    if (! std::isfinite (value))
        return juce::String (format (value, Form::general, 6));

    auto magnitude = std::abs (value);

    // Zero also takes this branch; its scientific text shortens to "0.0".
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return juce::String (shorten (format (value, Form::scientific, 15)));

    // Whole values print as "12.0". The int cast is in range because the magnitude is below 1e6
    // here.
    if ((double) (int) value == value)
        return juce::String (format (value, Form::fixed, 1));

    return juce::String (shorten (format (value, Form::fixed, decimalPlacesFor (magnitude))));
}

double toDouble (const juce::String& text)
{
    // Created on the first call only, as a static local; if creation fails, every parse returns 0.
    static const locale_t classic = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    const char* start = text.toRawUTF8();

    if (classic == (locale_t) nullptr)
        return 0.0;

    char* end = nullptr;
    const double value = strtod_l (start, &end, classic);
    // strtod skips leading whitespace. An end still at start means no number was read, so "abc"
    // reads 0.
    return end == start ? 0.0 : value;
}

int toInt (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    long long magnitude = 0;
    // The negative limit is one larger than int's maximum, so the most negative int can be
    // reached. Because magnitude never exceeds the limit, magnitude*10+9 stays inside long long.
    // For example "99999999999" stops growing at 2147483647.
    const long long limit = negative ? -(long long) std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (limit, magnitude * 10 + (*p - '0'));

    return (int) (negative ? -magnitude : magnitude);
}
}
