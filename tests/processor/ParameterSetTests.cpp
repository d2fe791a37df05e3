/*
 * Checks the processor's parameter set against parameterSpecs and its text functions: count and
 * host order, kinds, defaults, ranges and skews, labels, shown texts, and reading typed texts
 * back. The helpers convert between plain values and the normalised 0 to 1 values that getText and
 * getValueForText work on, so each check goes plain to normalised to text, or text to normalised
 * to plain. A fresh, unprepared processor is enough, since only the parameter objects are
 * examined.
 */
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
#include "processor/ParameterTexts.h"
#include <locale>

namespace
{
    // Looks a parameter up by id and records a failure naming the id when none exists.
    juce::RangedAudioParameter& parameter (VexaAudioProcessor& processor, const char* id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The text a parameter shows for a plain value (snapped as the framework snaps it).
    juce::String textFor (VexaAudioProcessor& processor, const char* id, float plainValue, int maximumLength = 1024)
    {
        auto& p = parameter (processor, id);
        return p.getText (p.convertTo0to1 (plainValue), maximumLength);
    }

    // Reverse of textFor: the text is parsed to a normalised value, which is then turned back into
    // a plain value on the parameter's range.
    float plainValueForText (VexaAudioProcessor& processor, const char* id, const juce::String& text)
    {
        auto& p = parameter (processor, id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    struct Fixture : ::testing::Test
    {
        VexaAudioProcessor processor;
    };
}

using ParameterSet = Fixture;

TEST_F (ParameterSet, HasThe72ParametersInHostOrderEachWithVersionHintZero)
{
    const auto& parameters = processor.getParameters();
    // 72 parameters; the loop below checks each one against parameterSpecs at the same index,
    // which fixes the host order.
    ASSERT_EQ (parameters.size(), 72);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, parameterSpecs[(size_t) i].id);
        EXPECT_EQ (ranged->getName (1024), parameterSpecs[(size_t) i].name);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }

    // The first and last ids pin the two ends of the order. The final line checks the type name of
    // the value tree state's tree.
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters.getFirst())->paramID, "dropout_density");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters.getLast())->paramID, "active_snapshot");
    EXPECT_EQ (processor.getValueTreeState().state.getType().toString(), "Parameters");
}

TEST_F (ParameterSet, DropoutEnableIsTheOnlyBoolThatStartsOnAndTheSelectionStartsAtMinusOne)
{
    // Each bool parameter must be on exactly when its id is "dropout_enable", so any other bool
    // that starts on fails.
    for (auto* p : processor.getParameters())
        if (auto* flag = dynamic_cast<juce::AudioParameterBool*> (p))
            EXPECT_EQ (flag->get(), flag->paramID == "dropout_enable") << flag->paramID;

    // The int defaults: -1 means no pad is selected.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (processor, "active_snapshot")).get(), -1);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (processor, "tape_mode")).get(), 1);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (processor, "stutter_length_division")).get(), 11);
}

TEST_F (ParameterSet, KindsRangesAndSkewsFollowTheTable)
{
    // A skew of 1 is linear. Below 1, as with 0.3 for the cutoff, more of the knob's travel goes
    // to the low end of the range.
    struct Case { const char* id; float minimum, maximum, step, skew; };
    const Case cases[] {
        { "dropout_density", 0.0f, 5.0f, 0.01f, 1.0f },
        { "ramp_up_ms", 10.0f, 5000.0f, 1.0f, 0.5f },
        { "tape_lfo_rate_hz", 0.1f, 40.0f, 0.1f, 0.5f },
        { "stutter_filter_cutoff_hz", 20.0f, 20000.0f, 1.0f, 0.3f },
        { "stutter_fm_rate_hz", 0.1f, 5000.0f, 1.0f, 0.3f },
        { "jump_range", 0.01f, 1.0f, 0.01f, 1.0f },
        { "in_trig", 0.0f, 1.0f, 0.01f, 1.0f },
        { "decay_time_s", 0.5f, 60.0f, 0.1f, 0.5f },
        { "size_factor", 0.1f, 20.0f, 0.1f, 0.5f },
        { "stutter_length_division", 5.0f, 17.0f, 1.0f, 1.0f },
        { "jump_rhythm_division", 0.0f, 10.0f, 1.0f, 1.0f },
        { "stutter_rhythm_division", 0.0f, 5.0f, 1.0f, 1.0f },
        { "dropout_rhythm_division", 0.0f, 19.0f, 1.0f, 1.0f },
        { "tape_lfo_rate_division", 0.0f, 23.0f, 1.0f, 1.0f },
        { "tape_lfo_rate_mode", -1.0f, 1.0f, 1.0f, 1.0f },
        { "active_snapshot", -1.0f, 15.0f, 1.0f, 1.0f },
    };

    for (auto& c : cases)
    {
        const auto& range = parameter (processor, c.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.minimum) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.maximum) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.step) << c.id;
        EXPECT_FLOAT_EQ (range.skew, c.skew) << c.id;
        // A symmetric skew would be measured from the centre of the range; here each skew runs
        // from the start.
        EXPECT_FALSE (range.symmetricSkew) << c.id;
    }

    // in_trig has a 0 to 1 range but is a float with a 0.01 step, not a bool.
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&parameter (processor, "in_trig")), nullptr);
}

TEST_F (ParameterSet, OnlyTheSixUnitParametersCarryALabel)
{
    // Any parameter outside these six must have an empty label.
    const std::map<juce::String, juce::String> labels {
        { "dropout_density", "Hz" }, { "tape_lfo_rate_hz", "Hz" }, { "dropout_depth", "%" },
        { "dropout_duration_ms", "ms" }, { "ramp_up_ms", "ms" }, { "ramp_down_ms", "ms" },
    };

    for (auto* p : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        auto found = labels.find (ranged.paramID);
        EXPECT_EQ (ranged.getLabel(), found == labels.end() ? juce::String() : found->second) << ranged.paramID;
    }
}

TEST_F (ParameterSet, FmRateDefaultReadsBackOnItsStepGrid)
{
    // The grid starts at 0.1 with a step of 1, so 0.1 + 100 × 1 = 100.1 lies on it and reads back
    // unchanged.
    EXPECT_FLOAT_EQ (processor.getValueTreeState().getRawParameterValue ("stutter_fm_rate_hz")->load(), 100.1f);
}

TEST_F (ParameterSet, ShowsTheValueTextsOfTheTable)
{
    struct Case { const char* id; float value; const char* text; };
    // Hz values show two decimals and ms values one. A 0 to 1 depth shows as whole percent, and
    // division indices show by name from their tables.
    const Case cases[] {
        { "dropout_density", 0.5f, "0.50 Hz" },
        { "tape_lfo_rate_hz", 8.0f, "8.00 Hz" },
        { "dropout_duration_ms", 20.0f, "20.0 ms" },
        { "ramp_up_ms", 500.0f, "500.0 ms" },
        { "ramp_down_ms", 10.0f, "10.0 ms" },
        { "dropout_depth", 0.7f, "70 %" },
        { "dropout_depth", 1.0f, "100 %" },
        { "dropout_depth", 0.0f, "0 %" },
        { "dropout_depth", 0.6f, "60 %" },
        { "dropout_depth", 0.05f, "5 %" },
        { "dropout_depth", 0.99f, "99 %" },
        { "stutter_rhythm_division", 5.0f, "1 Bar" },
        { "stutter_rhythm_division", 0.0f, "32 Bars" },
        { "jump_rhythm_division", 10.0f, "1/4" },
        { "dropout_rhythm_division", 19.0f, "1/32" },
        { "tape_lfo_rate_division", 23.0f, "1/64 T" },
        { "tape_lfo_rate_division", 6.0f, "1/2 D" },
        { "stutter_length_division", 5.0f, "1/4" },
        { "stutter_length_division", 11.0f, "1/16" },
        { "dropout_duration_division", 17.0f, "1/64" },
        { "jump_duration_division", 17.0f, "1/64" },
        { "ramp_up_division", 0.0f, "1 Bar" },
        { "ramp_down_division", 12.0f, "1/16 T" },
        // the framework's own texts
        { "stutter_filter_cutoff_hz", 6000.0f, "6000" },
        { "stutter_filter_resonance", 0.5f, "0.50" },
        { "decay_time_s", 5.0f, "5.0" },
        { "dropout_enable", 1.0f, "On" },
        { "jump_enable", 0.0f, "Off" },
        { "active_snapshot", -1.0f, "-1" },
    };

    for (auto& c : cases)
        EXPECT_EQ (textFor (processor, c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST_F (ParameterSet, PercentShowsTheNearestWholePercentAtEveryStep)
{
    // percent × 0.01f is not exact in float, so each of the 101 steps checks that the text rounds
    // to the nearest whole percent rather than cutting the fraction off.
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ (textFor (processor, "dropout_depth", (float) percent * 0.01f), juce::String (percent) + " %");
}

TEST_F (ParameterSet, TextsWithAUnitOrNameIgnoreAShortMaximumLength)
{
    // Lengths of 3, 1 and 2 would cut these texts; the custom text functions return the full text
    // regardless.
    EXPECT_EQ (textFor (processor, "ramp_up_ms", 500.0f, 3), "500.0 ms");
    EXPECT_EQ (textFor (processor, "dropout_depth", 0.7f, 1), "70 %");
    EXPECT_EQ (textFor (processor, "tape_lfo_rate_division", 23.0f, 2), "1/64 T");
}

TEST_F (ParameterSet, DivisionTablesNameEveryIndexAndDurationsAreTheRhythmsFromOneBar)
{
    // 24 rhythm names and 18 duration names. Each duration is the rhythm five places further on,
    // for example duration 0 is rhythm 5, "1 Bar", and duration 5 is rhythm 10, "1/4".
    ASSERT_EQ (rhythmDivisionNames.size(), 24u);
    ASSERT_EQ (durationDivisionNames.size(), 18u);
    EXPECT_STREQ (rhythmDivisionNames.front(), "32 Bars");
    EXPECT_STREQ (rhythmDivisionNames.back(), "1/64 T");
    EXPECT_STREQ (durationDivisionNames.front(), "1 Bar");
    EXPECT_STREQ (durationDivisionNames.back(), "1/64");

    for (size_t i = 0; i < durationDivisionNames.size(); ++i)
        EXPECT_STREQ (durationDivisionNames[i], rhythmDivisionNames[i + 5]) << i;
}

// Every legal value of every parameter with a text function: the text it shows, typed back
// in, gives the same value.
TEST_F (ParameterSet, EveryShownTextReadsBackToTheSameValue)
{
    int checkedParameters = 0;

    for (auto& spec : parameterSpecs)
    {
        // Standard texts come from the framework and are skipped. The 15 parameters with their own
        // text function are checked.
        if (spec.text == ParameterText::standard)
            continue;

        ++checkedParameters;
        auto& p = parameter (processor, spec.id);
        const auto& range = p.getNormalisableRange();
        // The number of grid steps; for example stutter_length_division runs from 5 to 17 in steps
        // of 1, giving 12 steps and 13 values.
        const int steps = juce::roundToInt ((range.end - range.start) / range.interval);

        for (int step = 0; step <= steps; ++step)
        {
            // snapToLegalValue removes the float error that start + interval × step builds up, so
            // the value is exactly on the grid.
            const auto value = range.snapToLegalValue (range.start + range.interval * (float) step);
            const auto text = p.getText (p.convertTo0to1 (value), 1024);
            // The shown text goes back through getValueForText and is converted to a plain value,
            // which must equal the value it was made from.
            const auto back = p.convertFrom0to1 (p.getValueForText (text));
            ASSERT_FLOAT_EQ (back, value) << spec.id << " shows " << text;
        }
    }

    EXPECT_EQ (checkedParameters, 15);
}

TEST_F (ParameterSet, ReadsWhatAUserTypesWithOrWithoutTheUnit)
{
    struct Case { const char* id; const char* typed; float value; };
    // The unit is optional and its case is ignored. "1.5 s" is read as seconds and becomes 1500
    // ms, "250 %" is held at the 1.0 maximum, "1/8 d" names index 7, and a bare number on a
    // division is taken as an index.
    const Case cases[] {
        { "dropout_depth", "70 %", 0.7f },
        { "dropout_depth", "70%", 0.7f },
        { "dropout_depth", " 45 ", 0.45f },
        { "dropout_depth", "250 %", 1.0f },
        { "dropout_density", "1.5hz", 1.5f },
        { "dropout_density", "3", 3.0f },
        { "tape_lfo_rate_hz", "12 Hz", 12.0f },
        { "dropout_duration_ms", "250", 250.0f },
        { "dropout_duration_ms", "250ms", 250.0f },
        { "ramp_up_ms", "1.5 s", 1500.0f },
        { "ramp_down_ms", "750 MS", 750.0f },
        { "stutter_rhythm_division", "1 bar", 5.0f },
        { "jump_duration_division", "1/8 d", 7.0f },
        { "jump_duration_division", "1/8D", 7.0f },
        { "dropout_rhythm_division", "1/16", 16.0f },
        { "stutter_length_division", "1/4", 5.0f },
        { "stutter_length_division", "1 Bar", 5.0f },   // below its range: held at the minimum
        { "ramp_up_division", "3", 3.0f },              // a bare index
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (plainValueForText (processor, c.id, c.typed), c.value) << c.id << " typed \"" << c.typed << "\"";
}

// A host may install a comma-decimal C++ locale; the framework then shows "0,50 Hz", and what it
// shows must still read back (and a comma typed by the user is a decimal comma).
TEST_F (ParameterSet, ShownTextsWithAUnitReadBackUnderACommaDecimalLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    struct Case { const char* id; float value; };
    const Case cases[] {
        { "dropout_density", 0.5f }, { "dropout_density", 3.75f }, { "tape_lfo_rate_hz", 12.3f },
        { "dropout_depth", 0.45f }, { "dropout_duration_ms", 250.0f }, { "ramp_up_ms", 1234.0f },
    };

    // The comma locale is active only while texts are made, parsed and "1,5" is typed. The
    // previous locale comes back before any expectation runs, so a failure cannot leave the locale
    // in place for later tests.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    std::vector<std::pair<juce::String, float>> readBack;

    for (auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        const auto text = p.getText (p.convertTo0to1 (c.value), 1024);
        readBack.emplace_back (text, p.convertFrom0to1 (p.getValueForText (text)));
    }

    const auto typed = plainValueForText (processor, "dropout_density", "1,5");
    std::locale::global (previous);

    for (size_t i = 0; i < readBack.size(); ++i)
    {
        auto& p = parameter (processor, cases[i].id);
        // The expected value is the case value snapped by the parameter's own conversions,
        // computed once the classic locale is back.
        EXPECT_FLOAT_EQ (readBack[i].second, p.convertFrom0to1 (p.convertTo0to1 (cases[i].value)))
            << cases[i].id << " shows " << readBack[i].first;
    }

    EXPECT_FLOAT_EQ (typed, 1.5f);
}
