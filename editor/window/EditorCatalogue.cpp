// The window's controls, set up from one table in the order they are added (later ones lie in
// front): knobs, toggles, multi-state buttons, and the few special controls set up by hand.
#include "editor/window/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include <IconData.h>
#include "editor/widgets/Palette.h"

using Editor = VexaAudioProcessorEditor;

// One entry of the control table. kind picks which member pointer setUpRow uses, and name is the
// key registerControls stores. The string fields feed captions, attachments, tooltips and
// component ids. Rows are built only through the helper functions below, and each helper fills
// just the member pointer its kind needs.
struct VexaAudioProcessorEditor::CatalogueRow
{
    // knob, toggle and multiState rows bind an editor member to a parameter or handler. special
    // rows only call their setUp method at their place in the table.
    enum class Kind { knob, toggle, multiState, special };

    Kind kind;
    const char* name;                                   // member name, as the layout knows it
    const char* caption = "";                           // knobs
    // For toggles, setUpRow tests the first character, so an empty string means no attachment and
    // no parameter component id. Knob and multi-state rows always use it as given.
    const char* parameterID = "";                       // empty: no parameter
    const char* help = "";
    // Read for knob rows only: false adds the slider and both labels hidden, for knobs that a
    // panel or mode reveals later.
    bool shown = true;
    // setUpRow reads icons[0] and icons[1] for every toggle row; the toggle helpers always supply
    // exactly those two.
    std::vector<Icon> icons;                            // toggles: off, on; multi-state: in state order

    // Pointers to members, bound with this->* when the table is used, so the one static table
    // serves whichever editor instance sets itself up.
    KnobGroup Editor::* knob = nullptr;
    StatefulDrawableButton Editor::* toggle = nullptr;
    MultiStateImageButton Editor::* multiState = nullptr;
    std::unique_ptr<ParameterListener> Editor::* listener = nullptr;
    // Wired to the button's onClick, which runs after the click has toggled the button, so the
    // handler reads the new toggle state.
    void (Editor::* onClick)() = nullptr;               // toggles without a parameter
    // Wired to onStateChange, which fires on any button state change, hover and press included, so
    // these handlers must be cheap and must not depend on being called once per toggle.
    void (Editor::* onStateChange)() = nullptr;         // visibility only
    // Called once, in table order, for controls that need their own set-up or for a visibility
    // refresh at that point.
    void (Editor::* setUp)() = nullptr;                 // special rows
};

namespace
{
    using Row = VexaAudioProcessorEditor::CatalogueRow;
    using Icon = std::pair<const char*, int>;

   // Expands an icon name into the pair of its IconData array and that array's size.
   #define VEXA_ICON(name) Icon { IconData::name##_svg, IconData::name##_svgSize }

    Row knob (const char* name, KnobGroup Editor::* member, const char* caption, const char* parameterID,
              const char* help, bool shown = true)
    {
        // Brace order follows the struct's fields up to icons; every member pointer starts null
        // and only knob is set here.
        Row r { Row::Kind::knob, name, caption, parameterID, help, shown, {} };
        r.knob = member;
        return r;
    }

    Row toggle (const char* name, StatefulDrawableButton Editor::* member, const char* parameterID,
                const char* help, Icon off, Icon on, void (Editor::* onStateChange)() = nullptr)
    {
        // Off first, on second, matching the argument order setDrawables takes through
        // setToggleIcons.
        Row r { Row::Kind::toggle, name, "", parameterID, help, true, { off, on } };
        r.toggle = member;
        r.onStateChange = onStateChange;
        return r;
    }

    Row viewToggle (const char* name, StatefulDrawableButton Editor::* member, void (Editor::* onClick)(),
                    const char* help, Icon off, Icon on)
    {
        // An empty parameter id means setUpRow attaches nothing, so the button only toggles itself
        // and calls onClick.
        Row r { Row::Kind::toggle, name, "", "", help, true, { off, on } };
        r.toggle = member;
        r.onClick = onClick;
        return r;
    }

    Row multiState (const char* name, MultiStateImageButton Editor::* member,
                    std::unique_ptr<ParameterListener> Editor::* listener, const char* parameterID,
                    const char* help, std::vector<Icon> icons)
    {
        // The icons move into the row in state order, so icon i is the one shown for parameter
        // state i.
        Row r { Row::Kind::multiState, name, "", parameterID, help, true, std::move (icons) };
        r.multiState = member;
        r.listener = listener;
        return r;
    }

    Row special (const char* name, void (Editor::* setUp)())
    {
        // All member pointers stay null, so registerControls adds nothing for these rows. The
        // named ones are listed by hand there.
        Row r { Row::Kind::special, name, "", "", "", true, {} };
        r.setUp = setUp;
        return r;
    }
}

const std::vector<VexaAudioProcessorEditor::CatalogueRow>& VexaAudioProcessorEditor::catalogue()
{
    // Built once, on the first call, and shared by every editor. Row order is both the child
    // order, with later rows in front, and the order of set-up side effects. A refresh row must
    // therefore come after the controls it reads. updateTapeSection runs once the tape sync toggle
    // exists and again after the LFO knobs, resetPatternView after the pattern panel and its view
    // button, and runKnobModeClicks after both mode buttons have handlers.
    static const std::vector<CatalogueRow> rows {
        // Dropout column.
        toggle ("dropoutPowerButton", &Editor::dropoutPowerButton, "dropout_enable",
                "DROP ON/OFF: MASTER SWITCH FOR THE DROPOUT ENGINE", VEXA_ICON (power_off), VEXA_ICON (power_on)),
        knob ("dropoutDepth", &Editor::dropoutDepth, "Depth", "dropout_depth", "DROP DEPTH: CONTROLS HOW MUCH THE VOLUME DROPS DURING AN EVENT"),
        knob ("dropoutDensity", &Editor::dropoutDensity, "Density", "dropout_density", "DROP DENSITY: DETERMINES HOW FREQUENTLY DROPOUT EVENTS OCCUR"),
        knob ("dropoutRhythmDivision", &Editor::dropoutRhythmDivision, "Density", "dropout_rhythm_division", "DROP DENSITY: SETS THE SYNCED FREQUENCY OF DROPOUT EVENTS"),
        knob ("dropoutDurationMs", &Editor::dropoutDurationMs, "Size", "dropout_duration_ms", "DROP SIZE: SETS THE DURATION (MS) OF EACH VOLUME DROPOUT"),
        knob ("dropoutDurationDivision", &Editor::dropoutDurationDivision, "Size", "dropout_duration_division", "DROP SIZE: SETS THE SYNCED DURATION OF EACH VOLUME DROPOUT"),
        toggle ("dropoutSyncButton", &Editor::dropoutSyncButton, "dropout_sync_mode",
                "DROP SYNC: TOGGLE BETWEEN FREE RATE AND TEMPO-SYNCED DIVISIONS", VEXA_ICON (sync_icon_off), VEXA_ICON (sync_icon_on),
                &Editor::updateDropoutSyncVisibility),

        // Jump column.
        toggle ("jumpPowerButton", &Editor::jumpPowerButton, "jump_enable",
                "JUMP ON/OFF: MASTER SWITCH FOR THE PLAYHEAD JUMP ENGINE", VEXA_ICON (power_off), VEXA_ICON (power_on)),
        knob ("jumpRange", &Editor::jumpRange, "Range", "jump_range", "JUMP RANGE: CONTROLS HOW FAR THE PLAYHEAD JUMPS WITHIN THE BUFFER"),
        knob ("jumpDensity", &Editor::jumpDensity, "Density", "jump_density", "JUMP DENSITY: CONTROLS HOW OFTEN THE READ HEAD JUMPS"),
        knob ("jumpRhythmDivision", &Editor::jumpRhythmDivision, "Density", "jump_rhythm_division", "JUMP DENSITY: SETS THE SYNCED FREQUENCY OF PLAYHEAD JUMPS"),
        knob ("jumpDurationMs", &Editor::jumpDurationMs, "Size", "jump_duration_ms", "JUMP SIZE: DURATION OF PLAYBACK FROM THE JUMPED POSITION"),
        knob ("jumpDurationDivision", &Editor::jumpDurationDivision, "Size", "jump_duration_division", "JUMP SIZE: SYNCED DURATION OF PLAYBACK FROM THE JUMPED POSITION"),
        toggle ("jumpSyncButton", &Editor::jumpSyncButton, "jump_sync_mode",
                "JUMP SYNC: TOGGLE BETWEEN FREE RATE AND TEMPO-SYNCED DIVISIONS", VEXA_ICON (sync_icon_off), VEXA_ICON (sync_icon_on),
                &Editor::updateJumpSyncVisibility),

        // Tape column and its LFO panel.
        toggle ("tapePowerButton", &Editor::tapePowerButton, "tape_enable",
                "TAPE ON/OFF: MASTER SWITCH FOR THE TAPE START/STOP ENGINE", VEXA_ICON (power_off), VEXA_ICON (power_on)),
        toggle ("tapeModeButton", &Editor::tapeModeButton, "tape_mode",
                "TAPE MODE: TOGGLE BETWEEN TAPE START (RAMP UP) AND TAPE STOP (RAMP DOWN)", VEXA_ICON (stop), VEXA_ICON (start)),
        knob ("rampUpMs", &Editor::rampUpMs, "Up", "ramp_up_ms", "RAMP UP: SETS THE TIME FOR THE TAPE TO REACH NORMAL SPEED"),
        knob ("rampUpDivision", &Editor::rampUpDivision, "Up", "ramp_up_division", "RAMP UP: SETS THE SYNCED TIME FOR THE TAPE TO REACH NORMAL SPEED"),
        knob ("rampDownMs", &Editor::rampDownMs, "Down", "ramp_down_ms", "RAMP DOWN: SETS THE TIME FOR THE TAPE TO REACH A FULL STOP"),
        knob ("rampDownDivision", &Editor::rampDownDivision, "Down", "ramp_down_division", "RAMP DOWN: SETS THE SYNCED TIME FOR THE TAPE TO REACH A FULL STOP"),
        toggle ("tapeSyncButton", &Editor::tapeSyncButton, "tape_sync_mode",
                "TAPE SYNC: TOGGLE BETWEEN FREE RAMP TIMES AND TEMPO-SYNCED RAMPS", VEXA_ICON (sync_icon_off), VEXA_ICON (sync_icon_on),
                &Editor::updateTapeSection),
        special ("", &Editor::updateTapeSection),
        viewToggle ("lfoSettingsButton", &Editor::lfoSettingsButton, &Editor::lfoSettingsClicked,
                    "LFO SETTINGS: OPEN THE SETTINGS PANEL FOR START/STOP TIME MODULATION", VEXA_ICON (lfo0), VEXA_ICON (lfo1)),
        toggle ("lfoPowerButton", &Editor::lfoPowerButton, "tape_lfo_on",
                "LFO POWER: TURNS THE TAPE RAMP MODULATION LFO ON OR OFF", VEXA_ICON (power_off), VEXA_ICON (power_on)),
        knob ("lfoRateHz", &Editor::lfoRateHz, "Rate", "tape_lfo_rate_hz", "LFO RATE: SETS THE MODULATION SPEED IN HERTZ"),
        knob ("lfoRateDivision", &Editor::lfoRateDivision, "Rate", "tape_lfo_rate_division", "LFO RATE: SETS THE MODULATION SPEED IN TEMPO DIVISIONS"),
        knob ("lfoRateMode", &Editor::lfoRateMode, "Mode", "tape_lfo_rate_mode", "RATE MODE: DEFINES THREE MODULATION MODES FOR THE LFO RATE"),
        special ("", &Editor::updateTapeSection),

        // Stutter column: engine row and pattern panel.
        toggle ("stutterPowerButton", &Editor::stutterPowerButton, "stutter_enable",
                "Enable/Disable the main Stutter engine.", VEXA_ICON (stutter_power_off), VEXA_ICON (stutter_power_on)),
        toggle ("dualSourceButton", &Editor::dualSourceButton, "second_source_enable",
                "DUAL SOURCE: USE TWO AUDIO SOURCES FOR MULTI-SOURCE STUTTERING", VEXA_ICON (second_source_0), VEXA_ICON (second_source_1)),
        toggle ("captureModeButton", &Editor::captureModeButton, "stutter_capture_mode",
                "CAPTURE MODE: DEFAULT (STATIC SLICE) OR FOLLOW (SLICES NEWEST INCOMING AUDIO)", VEXA_ICON (capture_mode0), VEXA_ICON (capture_mode1)),
        toggle ("patternModeButton", &Editor::patternModeButton, "stutter_pattern_mode",
                "PATTERN MODE: ENABLE SEQUENCER TO CONTROL STUTTER EVENTS", VEXA_ICON (power_off), VEXA_ICON (power_on)),
        special ("patternPanel", &Editor::setUpPatternPanel),
        viewToggle ("sequencerViewButton", &Editor::sequencerViewButton, &Editor::sequencerViewClicked,
                    "SEQUENCER VIEW: TOGGLE BETWEEN MAIN CONTROLS AND PATTERN PANEL", VEXA_ICON (pattern_panel_0), VEXA_ICON (pattern_panel_1)),
        special ("", &Editor::resetPatternView),
        toggle ("triggerSourceButton", &Editor::triggerSourceButton, "stutter_trigger_source",
                "EXTERNAL TRIGGER: ENABLE STUTTER VIA MANUAL TRIGGER OR SEQUENCER", VEXA_ICON (trigger_source_off), VEXA_ICON (trigger_source_on)),
        toggle ("filterRandomButton", &Editor::filterRandomButton, "stutter_filter_random",
                "FILTER RANDOM: TOGGLES RANDOM CUTOFF VARIATION PER REPEAT", VEXA_ICON (filter_random_off), VEXA_ICON (filter_random_on)),

        // Stutter column: knobs and per-repeat controls.
        knob ("stutterDensity", &Editor::stutterDensity, "Density", "stutter_density_per_min", "DENSITY: CONTROLS HOW OFTEN STUTTERS ARE AUTOMATICALLY TRIGGERED"),
        knob ("stutterRhythmDivision", &Editor::stutterRhythmDivision, "Density", "stutter_rhythm_division", "DENSITY: CONTROLS HOW OFTEN STUTTERS ARE AUTOMATICALLY TRIGGERED"),
        knob ("stutterLengthMs", &Editor::stutterLengthMs, "Size", "stutter_length_ms", "SLICE SIZE: SETS THE DURATION OF THE CAPTURED AUDIO SLICE"),
        knob ("stutterLengthDivision", &Editor::stutterLengthDivision, "Size", "stutter_length_division", "SLICE SIZE: SETS THE SYNCED DURATION OF THE CAPTURED AUDIO SLICE"),
        knob ("stutterRepeats", &Editor::stutterRepeats, "Reps", "stutter_repeats", "REPEATS: NUMBER OF TIMES THE CAPTURED SLICE REPEATS"),
        multiState ("rerandButton", &Editor::rerandButton, &Editor::rerandListener, "stutter_rerand_on_repeat",
                    "RERAND: RANDOMIZE PITCH, REVERSE, FILTER, DIST, AND SIZE PER REPEAT",
                    { VEXA_ICON (stutter_rerand_off), VEXA_ICON (stutter_rerand_on_1), VEXA_ICON (stutter_rerand_on_2) }),
        special ("windowShapeSlider", &Editor::setUpWindowShapeSlider),
        knob ("pitchFixed", &Editor::pitchFixed, "Pitch", "stutter_pitch_fixed", "FIXED PITCH: TRANSPOSE ALL REPEATS TO A FIXED VALUE"),
        knob ("pitchSpread", &Editor::pitchSpread, "Spread", "stutter_pitch_random_range", "PITCH SPREAD: DEFINES RANDOM PITCH VARIATION RANGE PER REPEAT"),
        knob ("reverseChance", &Editor::reverseChance, "Reverse", "stutter_reverse_chance", "REVERSE: PROBABILITY (0-100%) OF A REPEAT PLAYING BACKWARDS"),
        toggle ("stutterSyncButton", &Editor::stutterSyncButton, "stutter_sync_mode",
                "Toggle between Milliseconds and Tempo-synced divisions.", VEXA_ICON (sync_icon_off), VEXA_ICON (sync_icon_on),
                &Editor::updateStutterSyncVisibility),
        knob ("sourceMix", &Editor::sourceMix, "Src Mix", "stutter_source_mix", "SOURCE MIX: BLEND THE AUDIO SOURCE FOR THE STUTTER ENGINE"),
        multiState ("pitchDirectionButton", &Editor::pitchDirectionButton, &Editor::pitchDirectionListener, "pitch_rand_mode",
                    "PITCH DIRECTION: SETS DIRECTION FOR RANDOM PITCH SPREAD",
                    { VEXA_ICON (pitch_spread_both), VEXA_ICON (pitch_spread_up), VEXA_ICON (pitch_spread_down) }),
        knob ("jumpTarget", &Editor::jumpTarget, "Jump", "stutter_jump_target", "BUFFER JUMP: OFFSET THE PLAYHEAD POSITION WITHIN THE AUDIO BUFFER"),
        knob ("pan", &Editor::pan, "Pan", "stutter_pan", "PAN: SETS THE STEREO POSITION OF THE STUTTERED AUDIO"),
        special ("biasSlider", &Editor::setUpBiasSlider),
        viewToggle ("distortionKnobModeButton", &Editor::distortionKnobModeButton, &Editor::distortionKnobModeClicked,
                    "", VEXA_ICON (settingr), VEXA_ICON (settingc)),
        multiState ("distortionTypeButton", &Editor::distortionTypeButton, &Editor::distortionTypeListener, "distortion_type",
                    "DIST TYPE: 1:TANH, 2:HARD CLIP, 3:WAVEFOLDER, 4:BITCRUSHER",
                    { VEXA_ICON (dist_type_0), VEXA_ICON (dist_type_1), VEXA_ICON (dist_type_2), VEXA_ICON (dist_type_3) }),
        knob ("distortion", &Editor::distortion, "Distort", "stutter_distortion", "DISTORTION AMOUNT: SETS THE INTENSITY OF THE SELECTED DISTORTION"),
        multiState ("filterTypeButton", &Editor::filterTypeButton, &Editor::filterTypeListener, "stutter_filter_type",
                    "FILTER TYPE: CHOOSE FROM 6 FILTER MODELS TO SHAPE THE TIMBRE",
                    { VEXA_ICON (filter_type0), VEXA_ICON (filter_type1), VEXA_ICON (filter_type2), VEXA_ICON (filter_type3),
                      VEXA_ICON (filter_type4), VEXA_ICON (filter_type5), VEXA_ICON (filter_type6) }),
        knob ("cutoff", &Editor::cutoff, "Cutoff", "stutter_filter_cutoff_hz", "CUTOFF: ADJUSTS THE FREQUENCY OF THE SELECTED FILTER"),
        knob ("resonance", &Editor::resonance, "Reso", "stutter_filter_resonance", "RESONANCE: SETS THE PEAK FEEDBACK OF THE SELECTED FILTER"),

        // Pages, vowel shape and the page selector.
        knob ("vowelShape", &Editor::vowelShape, "Shape", "stutter_filter_vowel_shape", "VOWEL SHAPE: MORPH CHARACTER OF THE FORMANT FILTERS", false),
        viewToggle ("vowelKnobModeButton", &Editor::vowelKnobModeButton, &Editor::vowelKnobModeClicked,
                    "", VEXA_ICON (settingw), VEXA_ICON (settingc)),
        special ("", &Editor::runKnobModeClicks),
        knob ("bendTarget", &Editor::bendTarget, "Target", "stutter_bend_target_st", "BEND TARGET: DEFINES THE PITCH BEND RANGE FOR EACH REPEAT"),
        knob ("bendDuration", &Editor::bendDuration, "Dur", "stutter_bend_duration_norm", "BEND DURATION: CONTROLS HOW QUICKLY THE BEND REACHES THE TARGET"),
        knob ("bendDelay", &Editor::bendDelay, "Delay", "stutter_bend_delay_norm", "BEND START: SETS THE DELAY BEFORE THE BEND BEGINS IN EACH REPEAT"),
        knob ("vibratoRate", &Editor::vibratoRate, "Rate", "stutter_vibrato_rate_hz", "VIBRATO RATE: CONTROLS THE SPEED OF THE PITCH WOBBLE"),
        knob ("vibratoDepth", &Editor::vibratoDepth, "Depth", "stutter_vibrato_depth_st", "VIBRATO DEPTH: CONTROLS THE INTENSITY OF THE PITCH WOBBLE"),
        knob ("fmRate", &Editor::fmRate, "Rate", "stutter_fm_rate_hz", "FM RATE: CONTROLS THE MODULATOR FREQUENCY"),
        knob ("fmDepth", &Editor::fmDepth, "Depth", "stutter_fm_depth_st", "FM DEPTH: CONTROLS THE INTENSITY OF FM MODULATION"),
        special ("pageComboBox", &Editor::setUpPageComboBox),

        // Manual trigger, output column and reverb panel.
        special ("manualTriggerButton", &Editor::setUpManualTrigger),
        toggle ("reverseButton", &Editor::reverseButton, "reverse",
                "GLOBAL PLAYBACK: SWITCH BETWEEN NORMAL AND REVERSED GLOBAL PLAYBACK", VEXA_ICON (reverse_icon_off), VEXA_ICON (reverse_icon_on)),
        knob ("outputGain", &Editor::outputGain, "Gain", "output_gain", "OUTPUT GAIN: ADJUSTS THE FINAL OUTPUT LEVEL OF THE PLUGIN"),
        knob ("dryWet", &Editor::dryWet, "Mix", "dry_wet", "DRY/WET: SETS THE BALANCE BETWEEN ORIGINAL AND PROCESSED SIGNAL"),
        viewToggle ("reverbSettingsButton", &Editor::reverbSettingsButton, &Editor::reverbSettingsClicked,
                    "REVERB SETTINGS: CLICK TO SHOW OR HIDE THE INTERNAL REVERB CONTROLS", VEXA_ICON (settingw), VEXA_ICON (settingc)),
        knob ("reverbDecay", &Editor::reverbDecay, "Decay", "decay_time_s", "REVERB DECAY: SETS TAIL LENGTH (LOW = TIGHT SPACES, HIGH = LARGE HALLS)", false),
        knob ("reverbDamping", &Editor::reverbDamping, "Damp", "damping", "DAMPING: CONTROLS HIGH-FREQUENCY ABSORPTION IN THE REVERB TAIL", false),
        knob ("reverbSize", &Editor::reverbSize, "Size", "size_factor", "REVERB SIZE: SETS THE SCALE AND WIDTH OF THE VIRTUAL SPACE", false),
    };
    // Returns a reference to the static, so callers never copy the table.
    return rows;
}

#undef VEXA_ICON

//==============================================================================
void VexaAudioProcessorEditor::registerControls()
{
    // Controls that are not in the table, or are set up by special rows, are named by hand; the
    // table then adds its knob, toggle and multi-state rows.
    namedControls = {
        { "resizer", &resizer },                   { "titleLabel", &titleLabel },
        { "versionLabel", &versionLabel },         { "viewToggleButton", &viewToggleButton },
        { "savePresetButton", &savePresetButton }, { "presetsButton", &presetsButton },
        { "presetComboBox", &presetComboBox },     { "statusLabel", &statusLabel },
        { "envelopeVisualizer", &envelopeVisualizer }, { "waveformVisualizer", &waveformVisualizer },
        { "snapshotPanel", &snapshotPanel },       { "patternPanel", &patternPanel },
        { "presetBrowser", &presetBrowser },       { "windowShapeSlider", &windowShapeSlider },
        { "biasSlider", &biasSlider },             { "pageComboBox", &pageComboBox },
        { "manualTriggerButton", &manualTriggerButton },
    };

    // Knob groups go to their own list and receive no component id here. Special rows have no
    // member pointer and add nothing. setUpRow later sets the parameter id as the component id of
    // bound toggles and multi-state buttons, so whichever of the two runs last decides their id.
    for (auto& row : catalogue())
    {
        if (row.knob != nullptr)
            namedKnobs.emplace_back (row.name, &(this->*row.knob));
        else if (row.toggle != nullptr)
            namedControls.emplace_back (row.name, &(this->*row.toggle));
        else if (row.multiState != nullptr)
            namedControls.emplace_back (row.name, &(this->*row.multiState));
    }

    // Ids for tests and accessibility: the parameter where there is one, else the member name.
    for (auto& [name, control] : namedControls)
        control->setComponentID (name);
}

void VexaAudioProcessorEditor::setUpCatalogue()
{
    // Sets up every row in table order, so each row's side effects happen at its place in the
    // table.
    for (auto& row : catalogue())
        setUpRow (row);
}

void VexaAudioProcessorEditor::setUpRow (const CatalogueRow& row)
{
    // Every attachment and listener made below binds to this one state object of the processor.
    auto& state = audioProcessor.getValueTreeState();

    switch (row.kind)
    {
        case CatalogueRow::Kind::knob:
        {
            // Caption and style first, then the parts are added as children, then the value label
            // is bound. The attachment comes last, after bindValueLabel has set onValueChange, so
            // every value the attachment later pushes into the slider also updates the label.
            auto& k = this->*row.knob;
            setupKnobCaption (k.slider, k.label, row.caption);
            // row.shown decides between visible and hidden adding; either way all three parts
            // become children.
            for (juce::Component* c : { (juce::Component*) &k.slider, (juce::Component*) &k.label, (juce::Component*) &k.valueLabel })
                row.shown ? addAndMakeVisible (c) : addChildComponent (c);
            styleValueLabel (k.valueLabel);
            // Runs before the attachment exists, so the label's first text comes from the
            // parameter's current value rather than the slider's default.
            bindValueLabel (state, k.slider, k.valueLabel, row.parameterID);
            k.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, row.parameterID, k.slider);
            // Component ids use the parameter id for the slider, with .caption and .value suffixes
            // for the two labels.
            k.slider.setTooltip (row.help);
            k.slider.setComponentID (row.parameterID);
            k.label.setComponentID (juce::String (row.parameterID) + ".caption");
            k.valueLabel.setComponentID (juce::String (row.parameterID) + ".value");
            break;
        }

        case CatalogueRow::Kind::toggle:
        {
            auto& button = this->*row.toggle;
            // Toggles are always added visible; the update methods hide the ones that a view,
            // panel or sync mode does not use.
            addAndMakeVisible (button);
            setToggleIcons (button, row.icons[0].first, row.icons[0].second, row.icons[1].first, row.icons[1].second);
            // parameterID is never null here, so testing the first character separates the empty
            // string from a real id.
            if (*row.parameterID != 0)
            {
                // Every parameter-bound toggle follows its parameter both ways, the sync ones too.
                attachButton (button, row.parameterID);
                button.setComponentID (row.parameterID);
            }
            if (row.onClick != nullptr)
                button.onClick = [this, f = row.onClick] { (this->*f)(); };
            if (row.onStateChange != nullptr)
                button.onStateChange = [this, f = row.onStateChange] { (this->*f)(); };
            button.setTooltip (row.help);
            break;
        }

        case CatalogueRow::Kind::multiState:
        {
            auto& button = this->*row.multiState;
            addAndMakeVisible (button);
            // Icons are set first, so the initial state index below has an image to show.
            button.setImages (row.icons);
            const juce::String parameterID (row.parameterID);
            // The initial index comes from the parameter's real value: a normalised 0.5 on a 0 to
            // 2 range gives 1. A missing parameter leaves the current index as it is.
            if (auto* parameter = state.getParameter (parameterID))
                button.setStateIndex (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
            // Copies the id into the lambda, so later clicks do not depend on the row's string
            // pointer.
            button.onStateClick = [this, &button, parameterID] { multiStateButtonClicked (button, parameterID); };
            // The listener keeps the button in step with host and automation changes, which may
            // arrive on another thread and are delivered on the message thread. The editor keeps
            // it in the member the row names.
            this->*row.listener = std::make_unique<ParameterListener> (state, parameterID,
                                                                       [this, &button] (float value) { multiStateParameterChanged (button, value); });
            button.setTooltip (row.help);
            button.setComponentID (parameterID);
            break;
        }

        case CatalogueRow::Kind::special:
            (this->*row.setUp)();
            break;
    }
}

//==============================================================================
void VexaAudioProcessorEditor::setupKnobCaption (juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    // Rotary drag with no text box: the separate value label shows the formatted value instead.
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
}

void VexaAudioProcessorEditor::styleValueLabel (juce::Label& label)
{
    label.setColour (juce::Label::textColourId, Palette::valueText);
    label.setFont (juce::Font (12.0f));
    label.setJustificationType (juce::Justification::centred);
}

void VexaAudioProcessorEditor::bindValueLabel (juce::AudioProcessorValueTreeState& state, juce::Slider& knob,
                                               juce::Label& label, const juce::String& parameterID)
{
    // Without the parameter, the label keeps its text and the knob gets no onValueChange.
    auto* parameter = state.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    // Captures the knob and label by reference, along with the parameter pointer. The slider's
    // real value is converted back to normalised form, because getText takes a normalised value;
    // the text is limited to 20 characters.
    knob.onValueChange = [&knob, &label, parameter]
    {
        const auto normalised = parameter->convertTo0to1 ((float) knob.getValue());
        label.setText (parameter->getText (normalised, 20), juce::dontSendNotification);
    };
    // getValue is already normalised, so it goes to getText without conversion.
    label.setText (parameter->getText (parameter->getValue(), 20), juce::dontSendNotification);
}

void VexaAudioProcessorEditor::setToggleIcons (StatefulDrawableButton& button, const char* offData, int offSize,
                                               const char* onData, int onSize)
{
    button.setDrawables (offData, offSize, onData, onSize);
    // Every toggle, view toggles included, flips its own state on click; the view handlers then
    // read that state.
    button.setClickingTogglesState (true);
}

void VexaAudioProcessorEditor::attachButton (juce::Button& button, const juce::String& parameterID)
{
    // The vector owns the attachments for the editor's life, and each one sets the button from its
    // parameter when it is made.
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        audioProcessor.getValueTreeState(), parameterID, button));
}

//==============================================================================
void VexaAudioProcessorEditor::setUpWindowShapeSlider()
{
    // Same rotary style as the catalogue knobs, but with no caption or value label of its own.
    windowShapeSlider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    windowShapeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (windowShapeSlider);
    // Bound to window_meta_shaper, which is also given as its component id below.
    windowShapeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.getValueTreeState(), "window_meta_shaper", windowShapeSlider);
    windowShapeSlider.setTooltip ("WINDOW SHAPE: DEFINES THE AMPLITUDE ENVELOPE OF EACH REPEAT");
    windowShapeSlider.setComponentID ("window_meta_shaper");
}

// The bias knob shares the distortion knob's caption; the distortion set-up later writes "Distort".
void VexaAudioProcessorEditor::setUpBiasSlider()
{
    setupKnobCaption (biasSlider, distortion.label, "Bias");
    // Added hidden: distortionKnobModeClicked shows it in place of the distortion knob when the
    // mode button is on.
    addChildComponent (biasSlider);
    biasAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.getValueTreeState(), "dist_bias", biasSlider);
    biasSlider.setTooltip ("FOLD BIAS: ADJUSTS THE SYMMETRY OF THE WAVEFOLDING CURVE");
    biasSlider.setComponentID ("dist_bias");
}

void VexaAudioProcessorEditor::setUpPageComboBox()
{
    addAndMakeVisible (pageComboBox);
    pageComboBox.setLookAndFeel (&filterMenuLookAndFeel);
    // Items get ids 1 to 4, which pageComboChanged turns into pages 0 to 3.
    pageComboBox.addItem ("PITCH", 1);
    pageComboBox.addItem ("BEND", 2);
    pageComboBox.addItem ("VIB", 3);
    pageComboBox.addItem ("FM", 4);
    // The asynchronous notification arrives on the message thread after onChange is set below, so
    // pageComboChanged runs then. Until that happens, updatePageVisibility applies whatever
    // currentPage holds.
    pageComboBox.setSelectedId (1, juce::sendNotificationAsync);
    pageComboBox.onChange = [this] { pageComboChanged(); };
    updatePageVisibility();
}

void VexaAudioProcessorEditor::setUpManualTrigger()
{
    addAndMakeVisible (manualTriggerButton);
    manualTriggerButton.setIcons();
    // Its state is the trigger: a release must not be followed by the framework's flash of the
    // pressed state after a tap quicker than a repaint, which would fire a second trigger.
    manualTriggerButton.setTriggeredOnMouseDown (true);
    manualTriggerButton.setTooltip ("MANUAL TRIGGER: FIRE STUTTER INSTANTLY (REQUIRES EXT TRIGGER ON)");
    // Each state change of the button goes through manualTriggerStateChanged, which writes in_trig
    // only when the pressed state flips. releaseManualTrigger clears this callback.
    manualTriggerButton.onStateChange = [this] { manualTriggerStateChanged(); };
}

void VexaAudioProcessorEditor::setUpPatternPanel()
{
    addAndMakeVisible (patternPanel);
    // Added as a child but hidden until the sequencer view button opens it.
    patternPanel.setVisible (false);
    patternPanel.onClose = [this] { patternPanelClosed(); };
    // Pattern presets saved or removed in the panel refresh the preset browser's lists.
    patternPanel.onPatternPresetsChanged = [this] { presetBrowser.refreshLists(); };
}

void VexaAudioProcessorEditor::resetPatternView()
{
    patternPanel.resetView();
}

void VexaAudioProcessorEditor::runKnobModeClicks()
{
    // Calls each mode button's handler directly rather than clicking it, so no toggle state
    // changes; the handlers apply the modes the buttons already hold. A button without a handler
    // is skipped.
    for (auto* button : { &vowelKnobModeButton, &distortionKnobModeButton })
        if (button->onClick)
            button->onClick();
}
