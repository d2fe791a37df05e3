// Locale-proof number texts must match what the framework writes in the classic locale.
#include <gtest/gtest.h>
#include <JuceHeader.h>
#include "processor/NumberText.h"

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
