// Locale-proof number texts must match what the framework writes in the classic locale.
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include "processor/NumberText.h"
#include <clocale>
#include <cmath>
#include <limits>

TEST (NumberText, MatchesTheFrameworksTextsInTheClassicLocale)
{
    juce::Random random (99);
    std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.5, 5.0, -12.0, 19980.0, 1.0 / 3.0, 1.2e6, 999999.5, 1.0e6,
                                   1.0e-5, 1.5e-5, 2.0e-6, -7.25e-9, 100.1f, 0.1f, 0.01f, 0.001f, 0.0001f, 12345.678,
                                   123456.78, 5000.0f, 20000.0, 1.0e300, -3.0e-300, 2147483647.0, 65536.25 };

    for (int i = 0; i < 20000; ++i)
    {
        auto magnitude = std::pow (10.0, random.nextDouble() * 16.0 - 8.0);
        auto v = (random.nextBool() ? 1.0 : -1.0) * magnitude * random.nextDouble();
        values.push_back (v);
        values.push_back ((double) (float) v);
        values.push_back (std::round (v));
    }

    for (auto v : values)
    {
        ASSERT_EQ (NumberText::general (v), juce::String (v)) << v;
        ASSERT_EQ (NumberText::attribute (v), juce::var (v).toString()) << v;
    }
}

TEST (NumberText, WritesPointsUnderACommaDecimalLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    auto general = NumberText::general (0.5);
    auto attribute = NumberText::attribute (0.25);
    std::locale::global (previous);

    EXPECT_EQ (general, "0.5");
    EXPECT_EQ (attribute, "0.25");
}

TEST (NumberText, ReadsNumbersAsTheFrameworkDoesWithoutItsOverflowOnLongDigitStrings)
{
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        { "0.5", 0.5 }, { "  -12", -12.0 }, { "1.2e6", 1.2e6 }, { "3abc", 3.0 }, { "abc", 0.0 }, { "", 0.0 },
        { ".25", 0.25 }, { "1e400", HUGE_VAL }, { "-1e400", -HUGE_VAL }, { "1e-400", 0.0 },
        { "1e99999999999999999999999999", HUGE_VAL }, { "0.0000000000000000000000000000001e-999999999999999", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (NumberText::toDouble (c.text), c.expected) << c.text;

    EXPECT_TRUE (std::isnan (NumberText::toDouble ("nan")));

    for (auto* text : { "0.5", "-12", "1.2e6", "0.3333333333333333", "19980" })
        EXPECT_EQ (NumberText::toDouble (text), juce::String (text).getDoubleValue()) << text;
}

TEST (NumberText, ReadsIntegersHeldAtIntsLimits)
{
    EXPECT_EQ (NumberText::toInt ("12"), 12);
    EXPECT_EQ (NumberText::toInt (" -7x"), -7);
    EXPECT_EQ (NumberText::toInt ("x"), 0);
    EXPECT_EQ (NumberText::toInt ("99999999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (NumberText::toInt ("-99999999999999999999999"), std::numeric_limits<int>::min());
}

TEST (NumberText, ReadsPointsUnderACommaDecimalLocale)
{
    const auto previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";

    for (auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" })
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
            break;

    EXPECT_EQ (NumberText::toDouble ("0.75"), 0.75);
    std::setlocale (LC_NUMERIC, saved.c_str());
}
