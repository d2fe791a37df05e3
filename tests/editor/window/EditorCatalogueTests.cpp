// Every control of the window: bound to its parameter both ways, its caption, value text and
// help text; the sync toggles follow their parameters; the multi-state buttons write one
// gesture per click and follow the parameter from any thread.
#include "tests/editor/window/WindowTestSupport.h"
#include <thread>

using namespace editortest;

namespace
{
    // One row per labelled knob: the component name, its expected caption, the parameter it binds
    // to and its tooltip.
    struct KnobRow { const char* name; const char* caption; const char* parameterID; const char* help; };

    // Captions repeat between a free knob and its synced counterpart, such as Density for both
    // stutterDensity and stutterRhythmDivision, so only the name identifies a knob. The help texts
    // are compared exactly against the tooltips.
    const KnobRow knobs[] {
        { "dropoutDepth", "Depth", "dropout_depth", "DROP DEPTH: CONTROLS HOW MUCH THE VOLUME DROPS DURING AN EVENT" },
        { "dropoutDensity", "Density", "dropout_density", "DROP DENSITY: DETERMINES HOW FREQUENTLY DROPOUT EVENTS OCCUR" },
        { "dropoutRhythmDivision", "Density", "dropout_rhythm_division", "DROP DENSITY: SETS THE SYNCED FREQUENCY OF DROPOUT EVENTS" },
        { "dropoutDurationMs", "Size", "dropout_duration_ms", "DROP SIZE: SETS THE DURATION (MS) OF EACH VOLUME DROPOUT" },
        { "dropoutDurationDivision", "Size", "dropout_duration_division", "DROP SIZE: SETS THE SYNCED DURATION OF EACH VOLUME DROPOUT" },
        { "jumpRange", "Range", "jump_range", "JUMP RANGE: CONTROLS HOW FAR THE PLAYHEAD JUMPS WITHIN THE BUFFER" },
        { "jumpDensity", "Density", "jump_density", "JUMP DENSITY: CONTROLS HOW OFTEN THE READ HEAD JUMPS" },
        { "jumpRhythmDivision", "Density", "jump_rhythm_division", "JUMP DENSITY: SETS THE SYNCED FREQUENCY OF PLAYHEAD JUMPS" },
        { "jumpDurationMs", "Size", "jump_duration_ms", "JUMP SIZE: DURATION OF PLAYBACK FROM THE JUMPED POSITION" },
        { "jumpDurationDivision", "Size", "jump_duration_division", "JUMP SIZE: SYNCED DURATION OF PLAYBACK FROM THE JUMPED POSITION" },
        { "rampUpMs", "Up", "ramp_up_ms", "RAMP UP: SETS THE TIME FOR THE TAPE TO REACH NORMAL SPEED" },
        { "rampUpDivision", "Up", "ramp_up_division", "RAMP UP: SETS THE SYNCED TIME FOR THE TAPE TO REACH NORMAL SPEED" },
        { "rampDownMs", "Down", "ramp_down_ms", "RAMP DOWN: SETS THE TIME FOR THE TAPE TO REACH A FULL STOP" },
        { "rampDownDivision", "Down", "ramp_down_division", "RAMP DOWN: SETS THE SYNCED TIME FOR THE TAPE TO REACH A FULL STOP" },
        { "lfoRateHz", "Rate", "tape_lfo_rate_hz", "LFO RATE: SETS THE MODULATION SPEED IN HERTZ" },
        { "lfoRateDivision", "Rate", "tape_lfo_rate_division", "LFO RATE: SETS THE MODULATION SPEED IN TEMPO DIVISIONS" },
        { "lfoRateMode", "Mode", "tape_lfo_rate_mode", "RATE MODE: DEFINES THREE MODULATION MODES FOR THE LFO RATE" },
        { "stutterDensity", "Density", "stutter_density_per_min", "DENSITY: CONTROLS HOW OFTEN STUTTERS ARE AUTOMATICALLY TRIGGERED" },
        { "stutterRhythmDivision", "Density", "stutter_rhythm_division", "DENSITY: CONTROLS HOW OFTEN STUTTERS ARE AUTOMATICALLY TRIGGERED" },
        { "stutterLengthMs", "Size", "stutter_length_ms", "SLICE SIZE: SETS THE DURATION OF THE CAPTURED AUDIO SLICE" },
        { "stutterLengthDivision", "Size", "stutter_length_division", "SLICE SIZE: SETS THE SYNCED DURATION OF THE CAPTURED AUDIO SLICE" },
        { "stutterRepeats", "Reps", "stutter_repeats", "REPEATS: NUMBER OF TIMES THE CAPTURED SLICE REPEATS" },
        { "pitchFixed", "Pitch", "stutter_pitch_fixed", "FIXED PITCH: TRANSPOSE ALL REPEATS TO A FIXED VALUE" },
        { "pitchSpread", "Spread", "stutter_pitch_random_range", "PITCH SPREAD: DEFINES RANDOM PITCH VARIATION RANGE PER REPEAT" },
        { "reverseChance", "Reverse", "stutter_reverse_chance", "REVERSE: PROBABILITY (0-100%) OF A REPEAT PLAYING BACKWARDS" },
        { "sourceMix", "Src Mix", "stutter_source_mix", "SOURCE MIX: BLEND THE AUDIO SOURCE FOR THE STUTTER ENGINE" },
        { "jumpTarget", "Jump", "stutter_jump_target", "BUFFER JUMP: OFFSET THE PLAYHEAD POSITION WITHIN THE AUDIO BUFFER" },
        { "pan", "Pan", "stutter_pan", "PAN: SETS THE STEREO POSITION OF THE STUTTERED AUDIO" },
        { "distortion", "Distort", "stutter_distortion", "DISTORTION AMOUNT: SETS THE INTENSITY OF THE SELECTED DISTORTION" },
        { "cutoff", "Cutoff", "stutter_filter_cutoff_hz", "CUTOFF: ADJUSTS THE FREQUENCY OF THE SELECTED FILTER" },
        { "resonance", "Reso", "stutter_filter_resonance", "RESONANCE: SETS THE PEAK FEEDBACK OF THE SELECTED FILTER" },
        { "vowelShape", "Shape", "stutter_filter_vowel_shape", "VOWEL SHAPE: MORPH CHARACTER OF THE FORMANT FILTERS" },
        { "bendTarget", "Target", "stutter_bend_target_st", "BEND TARGET: DEFINES THE PITCH BEND RANGE FOR EACH REPEAT" },
        { "bendDuration", "Dur", "stutter_bend_duration_norm", "BEND DURATION: CONTROLS HOW QUICKLY THE BEND REACHES THE TARGET" },
        { "bendDelay", "Delay", "stutter_bend_delay_norm", "BEND START: SETS THE DELAY BEFORE THE BEND BEGINS IN EACH REPEAT" },
        { "vibratoRate", "Rate", "stutter_vibrato_rate_hz", "VIBRATO RATE: CONTROLS THE SPEED OF THE PITCH WOBBLE" },
        { "vibratoDepth", "Depth", "stutter_vibrato_depth_st", "VIBRATO DEPTH: CONTROLS THE INTENSITY OF THE PITCH WOBBLE" },
        { "fmRate", "Rate", "stutter_fm_rate_hz", "FM RATE: CONTROLS THE MODULATOR FREQUENCY" },
        { "fmDepth", "Depth", "stutter_fm_depth_st", "FM DEPTH: CONTROLS THE INTENSITY OF FM MODULATION" },
        { "outputGain", "Gain", "output_gain", "OUTPUT GAIN: ADJUSTS THE FINAL OUTPUT LEVEL OF THE PLUGIN" },
        { "dryWet", "Mix", "dry_wet", "DRY/WET: SETS THE BALANCE BETWEEN ORIGINAL AND PROCESSED SIGNAL" },
        { "reverbDecay", "Decay", "decay_time_s", "REVERB DECAY: SETS TAIL LENGTH (LOW = TIGHT SPACES, HIGH = LARGE HALLS)" },
        { "reverbDamping", "Damp", "damping", "DAMPING: CONTROLS HIGH-FREQUENCY ABSORPTION IN THE REVERB TAIL" },
        { "reverbSize", "Size", "size_factor", "REVERB SIZE: SETS THE SCALE AND WIDTH OF THE VIRTUAL SPACE" },
    };

    // Knobs without caption or value label of their own.
    struct BareKnobRow { const char* name; const char* parameterID; const char* help; };
    // These two are checked through the slider alone, with no caption or value label.
    const BareKnobRow bareKnobs[] {
        { "windowShapeSlider", "window_meta_shaper", "WINDOW SHAPE: DEFINES THE AMPLITUDE ENVELOPE OF EACH REPEAT" },
        { "biasSlider", "dist_bias", "FOLD BIAS: ADJUSTS THE SYMMETRY OF THE WAVEFOLDING CURVE" },
    };

    // A toggle's component name, the parameter it writes and its tooltip.
    struct ToggleRow { const char* name; const char* parameterID; const char* help; };
    // Most tooltips are in capitals, but those of stutterPowerButton and stutterSyncButton are
    // mixed case. Each tooltip is checked as written; the help line upper-cases it when shown.
    const ToggleRow toggles[] {
        { "dropoutPowerButton", "dropout_enable", "DROP ON/OFF: MASTER SWITCH FOR THE DROPOUT ENGINE" },
        { "dropoutSyncButton", "dropout_sync_mode", "DROP SYNC: TOGGLE BETWEEN FREE RATE AND TEMPO-SYNCED DIVISIONS" },
        { "jumpPowerButton", "jump_enable", "JUMP ON/OFF: MASTER SWITCH FOR THE PLAYHEAD JUMP ENGINE" },
        { "jumpSyncButton", "jump_sync_mode", "JUMP SYNC: TOGGLE BETWEEN FREE RATE AND TEMPO-SYNCED DIVISIONS" },
        { "tapePowerButton", "tape_enable", "TAPE ON/OFF: MASTER SWITCH FOR THE TAPE START/STOP ENGINE" },
        { "tapeModeButton", "tape_mode", "TAPE MODE: TOGGLE BETWEEN TAPE START (RAMP UP) AND TAPE STOP (RAMP DOWN)" },
        { "tapeSyncButton", "tape_sync_mode", "TAPE SYNC: TOGGLE BETWEEN FREE RAMP TIMES AND TEMPO-SYNCED RAMPS" },
        { "lfoPowerButton", "tape_lfo_on", "LFO POWER: TURNS THE TAPE RAMP MODULATION LFO ON OR OFF" },
        { "stutterPowerButton", "stutter_enable", "Enable/Disable the main Stutter engine." },
        { "dualSourceButton", "second_source_enable", "DUAL SOURCE: USE TWO AUDIO SOURCES FOR MULTI-SOURCE STUTTERING" },
        { "captureModeButton", "stutter_capture_mode", "CAPTURE MODE: DEFAULT (STATIC SLICE) OR FOLLOW (SLICES NEWEST INCOMING AUDIO)" },
        { "patternModeButton", "stutter_pattern_mode", "PATTERN MODE: ENABLE SEQUENCER TO CONTROL STUTTER EVENTS" },
        { "triggerSourceButton", "stutter_trigger_source", "EXTERNAL TRIGGER: ENABLE STUTTER VIA MANUAL TRIGGER OR SEQUENCER" },
        { "filterRandomButton", "stutter_filter_random", "FILTER RANDOM: TOGGLES RANDOM CUTOFF VARIATION PER REPEAT" },
        { "stutterSyncButton", "stutter_sync_mode", "Toggle between Milliseconds and Tempo-synced divisions." },
        { "reverseButton", "reverse", "GLOBAL PLAYBACK: SWITCH BETWEEN NORMAL AND REVERSED GLOBAL PLAYBACK" },
    };

    // Toggles that open or close a view and write no parameter.
    const ToggleRow viewToggles[] {
        { "viewToggleButton", "", "TOGGLE VIEW: SWITCH BETWEEN REAL-TIME MODULES AND THE SNAPSHOT PAD SYSTEM" },
        { "lfoSettingsButton", "", "LFO SETTINGS: OPEN THE SETTINGS PANEL FOR START/STOP TIME MODULATION" },
        { "sequencerViewButton", "", "SEQUENCER VIEW: TOGGLE BETWEEN MAIN CONTROLS AND PATTERN PANEL" },
        { "reverbSettingsButton", "", "REVERB SETTINGS: CLICK TO SHOW OR HIDE THE INTERNAL REVERB CONTROLS" },
        { "distortionKnobModeButton", "", "" },
        { "vowelKnobModeButton", "", "" },
        { "presetsButton", "", "" },
    };

    // states is how many values the button cycles through. The tests read the parameter's plain
    // values as 0 to states - 1.
    struct MultiStateRow { const char* name; const char* parameterID; int states; const char* help; };
    const MultiStateRow multiStates[] {
        { "rerandButton", "stutter_rerand_on_repeat", 3, "RERAND: RANDOMIZE PITCH, REVERSE, FILTER, DIST, AND SIZE PER REPEAT" },
        { "pitchDirectionButton", "pitch_rand_mode", 3, "PITCH DIRECTION: SETS DIRECTION FOR RANDOM PITCH SPREAD" },
        { "distortionTypeButton", "distortion_type", 4, "DIST TYPE: 1:TANH, 2:HARD CLIP, 3:WAVEFOLDER, 4:BITCRUSHER" },
        { "filterTypeButton", "stutter_filter_type", 7, "FILTER TYPE: CHOOSE FROM 6 FILTER MODELS TO SHAPE THE TIMBRE" },
    };

    using MultiStateButton = MultiStateImageButton;

    // Counts the change gestures the host would see.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // changes counts every value write, so a test can check that nothing at all was written,
        // not only that no gesture began.
        int begins = 0, ends = 0, changes = 0;
        void parameterValueChanged (int, float) override       { ++changes; }
        void parameterGestureChanged (int, bool starting) override  { ++(starting ? begins : ends); }
    };
}

TEST (EditorCatalogue, EveryKnobMovesItsParameterFollowsItBackAndShowsItsText)
{
    Window w;
    w.open();

    for (auto& row : knobs)
    {
        // Each knob is found both by name and by its parameter id, and both lookups must give the
        // same slider.
        auto& k = w.knob (row.name);
        auto& param = parameter (*w.processor, row.parameterID);
        EXPECT_EQ (w.byId (row.parameterID), &k.slider) << row.name;
        EXPECT_EQ (k.label.getText(), row.caption) << row.name;
        EXPECT_EQ (k.slider.getTooltip(), row.help) << row.name;
        EXPECT_EQ (k.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << row.name;
        EXPECT_EQ (k.slider.getTextBoxPosition(), juce::Slider::NoTextBox) << row.name;
        // The value label must show the parameter's own text for its current value, limited to 20
        // characters.
        EXPECT_EQ (k.valueLabel.getText(), param.getText (param.getValue(), 20)) << row.name;
        // Only the slider carries help; its caption must have no tooltip.
        EXPECT_TRUE (k.label.getTooltip().isEmpty()) << row.name;

        // The knob writes the parameter ...
        const auto target = param.convertFrom0to1 (0.75f);
        // Moving the slider to the plain value at normalised 0.75, with the synchronous
        // notification a drag would send, must write the parameter. The comparisons go through a
        // round trip of the range conversion, so a range that snaps to steps still matches.
        k.slider.setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (param.convertFrom0to1 (param.getValue()), k.slider.getValue(), 1e-4) << row.name;
        EXPECT_NEAR (param.getValue(), param.convertTo0to1 (param.convertFrom0to1 (0.75f)), 1e-4) << row.name;
        // The value label must update with the write.
        EXPECT_EQ (k.valueLabel.getText(), param.getText (param.getValue(), 20)) << row.name;

        // ... and follows it when the host moves it.
        param.setValueNotifyingHost (0.25f);
        // A host write at normalised 0.25 must move the slider and update its value label without
        // any click.
        EXPECT_NEAR (k.slider.getValue(), param.convertFrom0to1 (param.getValue()), 1e-4) << row.name;
        EXPECT_EQ (k.valueLabel.getText(), param.getText (param.getValue(), 20)) << row.name;
    }

    // The bare knobs get the same two-way check, at 0.6 from the slider and 0.1 from the host.
    for (auto& row : bareKnobs)
    {
        auto& slider = w.as<juce::Slider> (row.name);
        auto& param = parameter (*w.processor, row.parameterID);
        EXPECT_EQ (w.byId (row.parameterID), &slider) << row.name;
        EXPECT_EQ (slider.getTooltip(), row.help) << row.name;
        slider.setValue (param.convertFrom0to1 (0.6f), juce::sendNotificationSync);
        EXPECT_NEAR (param.getValue(), param.convertTo0to1 (param.convertFrom0to1 (0.6f)), 1e-4) << row.name;
        param.setValueNotifyingHost (0.1f);
        EXPECT_NEAR (slider.getValue(), param.convertFrom0to1 (param.getValue()), 1e-4) << row.name;
    }
}

TEST (EditorCatalogue, TheBiasKnobSharesTheDistortionCaptionWhoseValueLabelAlwaysShowsDistortion)
{
    Window w;
    w.open();
    auto& mode = w.as<juce::Button> ("distortionKnobModeButton");
    auto& distortion = w.knob ("distortion");

    // Setting the mode with a synchronous notification runs the same reactions a click would.
    mode.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (distortion.label.getText(), "Bias");
    EXPECT_TRUE (w.control ("biasSlider").isVisible());
    EXPECT_FALSE (distortion.slider.isVisible());
    EXPECT_TRUE (distortion.valueLabel.isVisible());

    // Moving the bias must leave the shared value label on the distortion parameter's text, not
    // the bias value.
    setPlain (*w.processor, "dist_bias", 0.4f);
    const auto& param = parameter (*w.processor, "stutter_distortion");
    EXPECT_EQ (distortion.valueLabel.getText(), param.getText (param.getValue(), 20));

    mode.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (distortion.label.getText(), "Distort");
    EXPECT_FALSE (w.control ("biasSlider").isVisible());
    EXPECT_TRUE (distortion.slider.isVisible());
}

TEST (EditorCatalogue, EveryParameterToggleIsBoundBothWaysWithItsHelpText)
{
    Window w;
    w.open();

    for (auto& row : toggles)
    {
        auto& button = w.as<juce::Button> (row.name);
        auto& param = parameter (*w.processor, row.parameterID);
        EXPECT_EQ (w.byId (row.parameterID), &button) << row.name;
        EXPECT_EQ (button.getTooltip(), row.help) << row.name;
        EXPECT_TRUE (button.getClickingTogglesState()) << row.name;
        // A toggle counts as on when its normalised parameter value is at least 0.5.
        EXPECT_EQ (button.getToggleState(), param.getValue() >= 0.5f) << row.name;

        // Flipping the button with a notification must write the parameter within exactly one
        // begin and one end.
        GestureCounter gestures;
        param.addListener (&gestures);
        const bool before = button.getToggleState();
        button.setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (param.getValue() >= 0.5f, ! before) << row.name;
        EXPECT_EQ (gestures.begins, 1) << row.name;
        EXPECT_EQ (gestures.ends, 1) << row.name;
        param.removeListener (&gestures);

        // The host writes the old value back, and the button must follow. This also leaves the
        // parameter on its starting side before the next row.
        param.setValueNotifyingHost (before ? 1.0f : 0.0f);
        EXPECT_EQ (button.getToggleState(), before) << row.name;
    }

    // View toggles write no parameter, so the only checks are their tooltip, that clicking toggles
    // them, and that they start off. An empty help string means no tooltip.
    for (auto& row : viewToggles)
    {
        auto& button = w.as<juce::Button> (row.name);
        EXPECT_EQ (button.getTooltip(), row.help) << row.name;
        EXPECT_TRUE (button.getClickingTogglesState()) << row.name;
        EXPECT_FALSE (button.getToggleState()) << row.name;
    }
}

// The sync toggles follow their parameter when automation, a preset or a snapshot changes it,
// and hovering them writes nothing back.
TEST (EditorCatalogue, SyncTogglesFollowHostChangesAndOnlyTheirClicksWrite)
{
    // Each sync toggle, with the knob shown when free and the knob shown when synced.
    struct SyncCase { const char* button; const char* parameterID; const char* freeKnob; const char* divisionKnob; };
    const SyncCase cases[] {
        { "dropoutSyncButton", "dropout_sync_mode", "dropoutDensity", "dropoutRhythmDivision" },
        { "jumpSyncButton", "jump_sync_mode", "jumpDurationMs", "jumpDurationDivision" },
        { "tapeSyncButton", "tape_sync_mode", "rampDownMs", "rampDownDivision" },
        { "stutterSyncButton", "stutter_sync_mode", "stutterLengthMs", "stutterLengthDivision" },
    };

    Window w;
    w.open();

    for (auto& c : cases)
    {
        auto& button = w.as<juce::Button> (c.button);
        auto& param = parameter (*w.processor, c.parameterID);

        // A host write of 1 must turn the toggle on and swap the free knob for the division knob.
        param.setValueNotifyingHost (1.0f);
        EXPECT_TRUE (button.getToggleState()) << c.button;
        EXPECT_TRUE (w.knob (c.divisionKnob).slider.isVisible()) << c.button;
        EXPECT_FALSE (w.knob (c.freeKnob).slider.isVisible()) << c.button;

        // Hover and press states change the button's state without a click: nothing is written.
        GestureCounter writes;
        param.addListener (&writes);
        // setState changes only the button's visual state, as hovering or pressing does. No value
        // may be written, and the parameter must stay at 1.
        button.setState (juce::Button::buttonOver);
        button.setState (juce::Button::buttonNormal);
        EXPECT_EQ (writes.changes, 0) << c.button;
        param.removeListener (&writes);
        EXPECT_EQ (param.getValue(), 1.0f) << c.button;

        // A host write of 0 must swap the knobs back.
        param.setValueNotifyingHost (0.0f);
        EXPECT_FALSE (button.getToggleState()) << c.button;
        EXPECT_TRUE (w.knob (c.freeKnob).slider.isVisible()) << c.button;
        EXPECT_FALSE (w.knob (c.divisionKnob).slider.isVisible()) << c.button;
    }
}

TEST (EditorCatalogue, MultiStateButtonsCycleFromTheParameterWithOneGesturePerClick)
{
    Window w;
    w.open();

    for (auto& row : multiStates)
    {
        auto& button = w.as<MultiStateButton> (row.name);
        // Each multi-state button must be reachable through its parameter id and carry its help as
        // tooltip.
        auto& param = parameter (*w.processor, row.parameterID);
        EXPECT_EQ (w.byId (row.parameterID), &button) << row.name;
        EXPECT_EQ (button.getTooltip(), row.help) << row.name;

        GestureCounter gestures;
        param.addListener (&gestures);
        // The loop takes the parameter to start at plain 0. Click n then expects n modulo the
        // state count, so a four-state button reads 1, 2, 3 and then wraps to 0, with one gesture
        // per click.
        for (int click = 1; click <= row.states; ++click)
        {
            const int expected = click % row.states;
            // onStateClick is called directly, as a click on the button would call it.
            button.onStateClick();
            EXPECT_EQ (juce::roundToInt (plain (*w.processor, row.parameterID)), expected) << row.name << " click " << click;
            EXPECT_EQ (button.getStateIndex(), expected) << row.name;
        }
        EXPECT_EQ (gestures.begins, row.states) << row.name;
        EXPECT_EQ (gestures.ends, row.states) << row.name;
        param.removeListener (&gestures);

        // After automation the next click continues from the automated value.
        setPlain (*w.processor, row.parameterID, (float) (row.states - 1));
        // An automated write of the last state must move the button there. The next click then
        // wraps to 0 from that state rather than from the button's earlier count.
        EXPECT_EQ (button.getStateIndex(), row.states - 1) << row.name;
        button.onStateClick();
        EXPECT_EQ (juce::roundToInt (plain (*w.processor, row.parameterID)), 0) << row.name;
    }

    // The rerand button writes the Part's normalised halves.
    auto& rerand = w.as<MultiStateButton> ("rerandButton");
    auto& rerandParam = parameter (*w.processor, "stutter_rerand_on_repeat");
    // After the loop above, the rerand button sits at 0. With three states the normalised values
    // are index / 2, so successive clicks give 0.5, 1 and back to 0.
    for (float expected : { 0.5f, 1.0f, 0.0f })
    {
        rerand.onStateClick();
        EXPECT_FLOAT_EQ (rerandParam.getValue(), expected);
    }
}

TEST (EditorCatalogue, MultiStateButtonsFollowParameterChangesMadeOnTheAudioThread)
{
    Window w;
    w.open();
    auto& button = w.as<MultiStateButton> ("distortionTypeButton");

    // The write comes from another thread, so the button must reach state 2 only once queued
    // messages are pumped.
    std::thread audio ([&] { setPlain (*w.processor, "distortion_type", 2.0f); });
    audio.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return button.getStateIndex() == 2; }));
}

TEST (EditorCatalogue, ThePageComboOffersFourPagesAndShowsOnlyTheChosenOne)
{
    Window w;
    w.open();
    auto& combo = w.as<juce::ComboBox> ("pageComboBox");
    // Four items with ids 1 to 4, for pages 0 to 3.
    ASSERT_EQ (combo.getNumItems(), 4);
    const char* names[] { "PITCH", "BEND", "VIB", "FM" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (combo.getItemText (i), names[i]);
        EXPECT_EQ (combo.getItemId (i), i + 1);
    }
    EXPECT_TRUE (combo.getTooltip().isEmpty());

    const std::vector<std::vector<const char*>> pages {
        { "pitchFixed", "pitchSpread" }, { "bendTarget", "bendDuration", "bendDelay" },
        { "vibratoRate", "vibratoDepth" }, { "fmRate", "fmDepth" },
    };
    for (int page = 0; page < 4; ++page)
    {
        // Selecting each page must show that page's knobs and hide every other page's. The pitch
        // direction button belongs to page 0.
        combo.setSelectedId (page + 1, juce::sendNotificationSync);
        for (int other = 0; other < 4; ++other)
            for (auto* name : pages[(size_t) other])
                EXPECT_EQ (w.knob (name).slider.isVisible(), other == page) << page << " " << name;
        EXPECT_EQ (w.control ("pitchDirectionButton").isVisible(), page == 0);
    }
}

TEST (EditorCatalogue, HeaderLabelsCarryTheirTextsAndNoHelp)
{
    Window w;
    w.open();
    // The title, version and save-button texts, the title's 28-high bold font and several colours
    // are fixed. None of the header controls carries a tooltip.
    EXPECT_EQ (w.as<juce::Label> ("titleLabel").getText(), "Vexa");
    EXPECT_EQ (w.as<juce::Label> ("versionLabel").getText(), " Halvane   v1.1.0");
    EXPECT_EQ (w.as<juce::TextButton> ("savePresetButton").getButtonText(), "Save");
    EXPECT_FLOAT_EQ (w.as<juce::Label> ("titleLabel").getFont().getHeight(), 28.0f);
    EXPECT_TRUE (w.as<juce::Label> ("titleLabel").getFont().isBold());
    EXPECT_EQ (w.as<juce::Label> ("versionLabel").findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    EXPECT_EQ (w.as<juce::TextButton> ("savePresetButton").findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff3c3c3c));
    EXPECT_EQ (w.knob ("dropoutDepth").valueLabel.findColour (juce::Label::textColourId), juce::Colour (0xffdcdcdc));
    EXPECT_TRUE (w.as<juce::TextButton> ("savePresetButton").getTooltip().isEmpty());
    EXPECT_TRUE (w.as<juce::ComboBox> ("presetComboBox").getTooltip().isEmpty());
}

namespace
{
    // Counts the pixels of a rendered control whose colour is close to `colour`.
    int pixelsNear (const juce::Image& image, juce::Colour colour)
    {
        // Counts mostly opaque pixels (alpha above 200) whose channels each differ from the colour
        // by less than 40. A channel off by 39 still counts; one off by 40 does not.
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() > 200 && std::abs (p.getRed() - colour.getRed()) < 40
                    && std::abs (p.getGreen() - colour.getGreen()) < 40 && std::abs (p.getBlue() - colour.getBlue()) < 40)
                    ++count;
            }
        return count;
    }

    // Snapshots the component with its children at scale 1, clipped to its own bounds.
    juce::Image render (juce::Component& c)   { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }
}

TEST (EditorCatalogue, TogglesAndMultiStateButtonsDrawTheIconOfTheirState)
{
    Window w;
    w.open();
    const juce::Colour grey (0xff808080), cyan (0xff00ffff), red (0xffff0000), green (0xff00ff00);

    struct IconCase { const char* toggle; juce::Colour off, on; };
    // For each toggle, the off picture must show more than three pixels of its off colour and none
    // of its on colour, and the on picture the reverse.
    for (auto& c : { IconCase { "dropoutPowerButton", grey, cyan }, IconCase { "tapeModeButton", red, green },
                     IconCase { "lfoSettingsButton", grey, cyan }, IconCase { "filterRandomButton", grey, juce::Colour (0xffffa500) },
                     IconCase { "distortionKnobModeButton", red, cyan }, IconCase { "viewToggleButton", cyan, juce::Colour (0xffff00ff) } })
    {
        auto& button = w.as<juce::Button> (c.toggle);
        // The state is set without notification, so no listener runs and only the drawing changes.
        button.setToggleState (false, juce::dontSendNotification);
        const auto off = render (button);
        button.setToggleState (true, juce::dontSendNotification);
        const auto on = render (button);
        EXPECT_GT (pixelsNear (off, c.off), 3) << c.toggle;
        EXPECT_EQ (pixelsNear (off, c.on), 0) << c.toggle;
        EXPECT_GT (pixelsNear (on, c.on), 3) << c.toggle;
        EXPECT_EQ (pixelsNear (on, c.off), 0) << c.toggle;
    }

    // The rerand button: a thin grey slash at state 0, cyan dashes at 1.
    auto& rerand = w.as<MultiStateImageButton> ("rerandButton");
    // At state 0 the rerand icon has no cyan, and at state 1 it has some.
    ASSERT_EQ (rerand.getNumStates(), 3);
    EXPECT_EQ (pixelsNear (render (rerand), cyan), 0);
    rerand.setStateIndex (1);
    EXPECT_GT (pixelsNear (render (rerand), cyan), 3);

    // The state counts must match the table above, and each of the other buttons must draw its
    // colour.
    EXPECT_EQ (w.as<MultiStateImageButton> ("pitchDirectionButton").getNumStates(), 3);
    EXPECT_EQ (w.as<MultiStateImageButton> ("distortionTypeButton").getNumStates(), 4);
    EXPECT_EQ (w.as<MultiStateImageButton> ("filterTypeButton").getNumStates(), 7);
    EXPECT_GT (pixelsNear (render (w.control ("distortionTypeButton")), red), 3);
    EXPECT_GT (pixelsNear (render (w.control ("manualTriggerButton")), juce::Colours::white), 3);
    EXPECT_GT (pixelsNear (render (w.control ("presetsButton")), cyan), 3);
}
