/*
 * Defines every host parameter as one row of parameterSpecs and turns that table into the
 * framework's parameter layout. createVexaParameterLayout walks the rows in order, so the host
 * sees them in table order, and dispatches on each row's kind to createFloat, createInt or
 * createBool. Each builds the parameter from the row's id, under the shared version hint, with its
 * name, range, default and label. It attaches value-text functions from ParameterTexts when the
 * row's text kind calls for them. The ids are also the keys routeParameterChange looks up, so an
 * id missing from its route table has its changes ignored.
 */
#include "processor/ParameterLayout.h"
#include "processor/ParameterTexts.h"

namespace
{
    // Short names for the kind column keep each table row on one line; the kind decides which of
    // the three create functions builds the row.
    constexpr auto F = ParameterKind::floatValue;
    constexpr auto I = ParameterKind::intValue;
    constexpr auto B = ParameterKind::boolValue;

    // Short names for the text column; none keeps the framework's own value text.
    constexpr auto none = ParameterText::standard;
    constexpr auto hz = ParameterText::hz;
    constexpr auto pct = ParameterText::percent;
    constexpr auto ms = ParameterText::ms;
    constexpr auto rhythm = ParameterText::rhythmDivision;
    constexpr auto duration = ParameterText::durationDivision;
}

// id, display name, kind, min, max, step, skew, default, label, text
const std::array<ParameterSpec, numParameters> parameterSpecs {{
    { "dropout_density",            "Dropout Density",       F, 0.0f,   5.0f,     0.01f, 1.0f, 0.5f,   "Hz", hz },
    { "dropout_depth",              "Dropout Depth",         F, 0.0f,   1.0f,     0.01f, 1.0f, 0.7f,   "%",  pct },
    { "dropout_duration_division",  "Dropout Dura Div",      I, 0.0f,   17.0f,    1.0f,  1.0f, 5.0f,   "",   duration },
    { "dropout_duration_ms",        "Dropout Dura MS",       F, 1.0f,   2000.0f,  1.0f,  1.0f, 20.0f,  "ms", ms },
    { "dropout_rhythm_division",    "Dropout Rhythm Div",    I, 0.0f,   19.0f,    1.0f,  1.0f, 10.0f,  "",   rhythm },
    { "dropout_enable",             "Dropout Enable",        B, 0.0f,   1.0f,     1.0f,  1.0f, 1.0f,   "",   none },
    { "dropout_mode",               "Dropout Mode",          I, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "dry_wet",                    "Dry/Wet",               F, 0.0f,   1.0f,     0.01f, 1.0f, 1.0f,   "",   none },
    { "host_tempo",                 "Host Tempo",            F, 20.0f,  300.0f,   0.01f, 1.0f, 120.0f, "",   none },
    { "jump_density",               "Jump Density",          F, 0.0f,   20.0f,    0.01f, 1.0f, 1.0f,   "",   none },
    { "jump_duration_division",     "Jump Dura Div",         I, 0.0f,   17.0f,    1.0f,  1.0f, 5.0f,   "",   duration },
    { "jump_duration_ms",           "Jump Dura MS",          F, 1.0f,   3000.0f,  0.01f, 1.0f, 50.0f,  "",   none },
    { "jump_enable",                "Jump Enable",           B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "jump_range",                 "Jump Range",            F, 0.01f,  1.0f,     0.01f, 1.0f, 0.5f,   "",   none },
    { "jump_rhythm_division",       "Jump Rhythm Div",       I, 0.0f,   10.0f,    1.0f,  1.0f, 10.0f,  "",   rhythm },
    { "jump_sync_mode",             "Jump Sync Mode",        I, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "tape_enable",                "Tape Enable",           B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "tape_sync_mode",             "Tape Sync Mode",        I, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "tape_mode",                  "Tape Mode",             I, 0.0f,   1.0f,     1.0f,  1.0f, 1.0f,   "",   none },
    { "ramp_up_ms",                 "Ramp Up MS",            F, 10.0f,  5000.0f,  1.0f,  0.5f, 500.0f, "ms", ms },
    { "ramp_up_division",           "Ramp Up Div",           I, 0.0f,   17.0f,    1.0f,  1.0f, 5.0f,   "",   duration },
    { "ramp_down_ms",               "Ramp Down MS",          F, 10.0f,  5000.0f,  1.0f,  0.5f, 500.0f, "ms", ms },
    { "ramp_down_division",         "Ramp Down Div",         I, 0.0f,   17.0f,    1.0f,  1.0f, 5.0f,   "",   duration },
    { "tape_lfo_on",                "Tape LFO On",           B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "tape_lfo_rate_hz",           "LFO Rate Hz",           F, 0.1f,   40.0f,    0.1f,  0.5f, 8.0f,   "Hz", hz },
    { "tape_lfo_rate_division",     "LFO Rate Div",          I, 0.0f,   23.0f,    1.0f,  1.0f, 10.0f,  "",   rhythm },
    { "tape_lfo_rate_mode",         "LFO Mode",              I, -1.0f,  1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "second_source_enable",       "2nd Source",            B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_capture_mode",       "Capture Mode",          B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_pattern_mode",       "Pattern Mode",          B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "pattern_channel",            "Pattern Chan",          I, 0.0f,   20.0f,    1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_trigger_source",     "Trig Source",           B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "output_gain",                "Output Gain",           F, 0.0f,   2.0f,     0.01f, 1.0f, 1.0f,   "",   none },
    { "reverse",                    "Reverse",               B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "dropout_sync_mode",          "Dropout Sync Mode",     I, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "window_meta_shaper",         "Window Meta Shaper",    F, 0.0f,   8.0f,     0.01f, 1.0f, 2.0f,   "",   none },
    { "stutter_density_per_min",    "Stutter Density",       F, 0.0f,   60.0f,    0.01f, 1.0f, 15.0f,  "",   none },
    { "stutter_distortion",         "Stutter Distortion",    F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_enable",             "Stutter Enable",        B, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_filter_random",      "Stutter Filter Rand",   F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_jump_target",        "Stutter Jump Target",   F, -1.0f,  1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_length_division",    "Stutter Len Div",       I, 5.0f,   17.0f,    1.0f,  1.0f, 11.0f,  "",   duration },
    { "stutter_length_ms",          "Stutter Len MS",        F, 10.0f,  800.0f,   0.01f, 1.0f, 100.0f, "",   none },
    { "stutter_pitch_fixed",        "Stutter Pitch",         F, -12.0f, 12.0f,    0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_pitch_random_range", "Stutter Pitch Rand",    F, 0.0f,   12.0f,    0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_repeat_interval_ms", "Stutter Repeat Int MS", F, 0.0f,   500.0f,   0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_repeats",            "Stutter Repeats",       I, 1.0f,   16.0f,    1.0f,  1.0f, 4.0f,   "",   none },
    { "stutter_rerand_on_repeat",   "Stutter Rerand",        I, 0.0f,   2.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_reverse_chance",     "Stutter Reverse Chance", F, 0.0f,  1.0f,     0.01f, 1.0f, 0.2f,   "",   none },
    { "stutter_rhythm_division",    "Stutter Rhythm Div",    I, 0.0f,   5.0f,     1.0f,  1.0f, 5.0f,   "",   rhythm },
    { "stutter_sync_mode",          "Stutter Sync Mode",     I, 0.0f,   1.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_source_mix",         "Source Mix",            F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "pitch_rand_mode",            "Pitch Rand Mode",       I, 0.0f,   2.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_pan",                "Stutter Pan",           F, -1.0f,  1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "distortion_type",            "Dist Type",             I, 0.0f,   3.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "dist_bias",                  "Bias",                  F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_filter_type",        "Filter Type",           I, 0.0f,   6.0f,     1.0f,  1.0f, 0.0f,   "",   none },
    { "stutter_filter_cutoff_hz",   "Filter Cutoff",         F, 20.0f,  20000.0f, 1.0f,  0.3f, 6000.0f, "",  none },
    { "stutter_filter_resonance",   "Filter Reso",           F, 0.0f,   1.0f,     0.01f, 1.0f, 0.5f,   "",   none },
    { "stutter_filter_vowel_shape", "Vowel",                 F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_bend_target_st",     "Bend Target",           F, -24.0f, 24.0f,    0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_bend_duration_norm", "Bend Dur",              F, 0.0f,   1.0f,     0.01f, 1.0f, 0.5f,   "",   none },
    { "stutter_bend_delay_norm",    "Bend Delay",            F, 0.0f,   1.0f,     0.01f, 1.0f, 0.5f,   "",   none },
    { "stutter_vibrato_rate_hz",    "Vib Rate",              F, 0.1f,   20.0f,    0.1f,  0.5f, 5.0f,   "",   none },
    { "stutter_vibrato_depth_st",   "Vib Depth",             F, 0.0f,   12.0f,    0.01f, 1.0f, 0.0f,   "",   none },
    { "stutter_fm_rate_hz",         "FM Rate",               F, 0.1f,   5000.0f,  1.0f,  0.3f, 100.0f, "",   none },
    { "stutter_fm_depth_st",        "FM Depth",              F, 0.0f,   48.0f,    0.01f, 1.0f, 0.0f,   "",   none },
    { "in_trig",                    "Manual Trig",           F, 0.0f,   1.0f,     0.01f, 1.0f, 0.0f,   "",   none },
    { "decay_time_s",               "Decay",                 F, 0.5f,   60.0f,    0.1f,  0.5f, 5.0f,   "",   none },
    { "damping",                    "Damping",               F, 0.0f,   1.0f,     0.01f, 1.0f, 0.4f,   "",   none },
    { "size_factor",                "Size",                  F, 0.1f,   20.0f,    0.1f,  0.5f, 1.0f,   "",   none },
    { "active_snapshot",            "Active Snapshot",       I, -1.0f,  15.0f,    1.0f,  1.0f, -1.0f,  "",   none },
}};

namespace
{
    // Float rows get their label, and for the hz, percent and ms kinds both directions of the
    // value-text conversion; any other text kind on a float row keeps the framework's default
    // text.
    std::unique_ptr<juce::RangedAudioParameter> createFloat (const ParameterSpec& spec)
    {
        // Attributes start with the label only; each branch below replaces the whole attribute
        // object with one that adds the two conversion functions.
        auto attributes = juce::AudioParameterFloatAttributes().withLabel (spec.label);

        switch (spec.text)
        {
            case ParameterText::hz:      attributes = attributes.withStringFromValueFunction (hzText).withValueFromStringFunction (hzValue); break;
            case ParameterText::percent: attributes = attributes.withStringFromValueFunction (percentText).withValueFromStringFunction (percentValue); break;
            case ParameterText::ms:      attributes = attributes.withStringFromValueFunction (msText).withValueFromStringFunction (msValue); break;
            // Listing the remaining kinds instead of writing a default keeps the switch
            // exhaustive, so a compiler can warn when a new text kind is added.
            case ParameterText::standard:
            case ParameterText::rhythmDivision:
            case ParameterText::durationDivision: break;
        }

        // Step and skew come from the row, and the skew is not symmetric. Example: ramp_up_ms
        // (10..5000, skew 0.5) puts the normalised midpoint at 10 + 4990 × 0.5² = 1257.5 ms, which
        // the 1 ms step snaps to 1258; a skew of 1 is linear.
        juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.step, spec.skew, false);
        // The default is given in the parameter's own units, not normalised.
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { spec.id, parameterVersionHint },
                                                            spec.name, range, spec.defaultValue, attributes);
    }

    // Int rows have their minimum, maximum and default truncated to int, which loses nothing
    // because every int row in the table holds whole numbers there. Only the rhythm and duration
    // division kinds get custom text, so an int row marked hz, percent or ms would show the
    // framework's default.
    std::unique_ptr<juce::RangedAudioParameter> createInt (const ParameterSpec& spec)
    {
        auto attributes = juce::AudioParameterIntAttributes().withLabel (spec.label);

        if (spec.text == ParameterText::rhythmDivision)
            attributes = attributes.withStringFromValueFunction (rhythmDivisionText).withValueFromStringFunction (rhythmDivisionValue);
        else if (spec.text == ParameterText::durationDivision)
            attributes = attributes.withStringFromValueFunction (durationDivisionText).withValueFromStringFunction (durationDivisionValue);

        // The int parameter takes whole-number bounds and a default with no step or skew, so every
        // integer between the bounds is legal; for example, stutter_repeats offers 1 through 16.
        return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { spec.id, parameterVersionHint }, spec.name,
                                                          (int) spec.minimum, (int) spec.maximum,
                                                          (int) spec.defaultValue, attributes);
    }

    // Bool rows become true by default when the row's default is 0.5 or more, so 1.0 is on and 0.0
    // is off; the minimum, maximum, step, skew and text columns are not read here.
    std::unique_ptr<juce::RangedAudioParameter> createBool (const ParameterSpec& spec)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { spec.id, parameterVersionHint }, spec.name,
                                                           spec.defaultValue >= 0.5f,
                                                           juce::AudioParameterBoolAttributes().withLabel (spec.label));
    }
}

// Builds one parameter per row in table order; reserving up front keeps the vector from
// reallocating as it grows to numParameters entries.
juce::AudioProcessorValueTreeState::ParameterLayout createVexaParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.reserve (parameterSpecs.size());

    for (auto& spec : parameterSpecs)
    {
        // The switch covers all three kinds and each row adds exactly one parameter, so positions
        // in the layout match positions in parameterSpecs.
        switch (spec.kind)
        {
            case ParameterKind::floatValue: parameters.push_back (createFloat (spec)); break;
            case ParameterKind::intValue:   parameters.push_back (createInt (spec)); break;
            case ParameterKind::boolValue:  parameters.push_back (createBool (spec)); break;
        }
    }

    // The layout is built from the whole range of created parameters, keeping their order.
    return { parameters.begin(), parameters.end() };
}
