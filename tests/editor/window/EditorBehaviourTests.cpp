// How the window reacts to clicks: views, pages and panels show the right controls, the manual
// trigger writes only on press and release, the help line follows the mouse, the title link.
#include "tests/editor/window/WindowTestSupport.h"

using namespace editortest;

namespace
{
    // Sends a press and a release straight to the component's handlers at its centre, without a
    // real mouse. Both events share one position, so no drag is seen.
    void click (juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto centre = component.getLocalBounds().getCentre().toFloat();
        component.mouseDown (mouseEvent (component, centre, centre, mods));
        component.mouseUp (mouseEvent (component, centre, centre, mods));
    }

    // Press and release are split so a test can check the parameter while the button is held.
    void press (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (mouseEvent (c, centre, centre));
    }

    void release (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        c.mouseUp (mouseEvent (c, centre, centre));
    }

    // Drives a toggle to the wanted state, clicking only when it differs, so it can be called any
    // number of times. The check afterwards fails if a click does not flip the button.
    void clickTo (Window& w, const char* toggle, bool on)
    {
        auto& button = w.as<juce::Button> (toggle);
        if (button.getToggleState() != on)
            click (button);
        EXPECT_EQ (button.getToggleState(), on) << toggle;
    }

    // One view state: whether the snapshot view is on, the page from 0 to 3, whether the reverb
    // and LFO panels are open, and whether stutter and tape sync are on.
    struct ViewCase
    {
        bool snapshot;
        int page;
        bool reverb, lfo, stutterSync, tapeSync;
    };

    // What a musician expects to see for a view state; every control not named is visible.
    std::map<juce::String, bool> expectedVisibility (const ViewCase& v)
    {
        // Many controls show only outside the snapshot view. For example, page 1 with the LFO
        // closed, tape sync on and the normal view gives rampUpDivision and bendTarget visible,
        // but rampUpMs and pitchFixed hidden. biasSlider and vowelShape are expected hidden in
        // every case here.
        const bool normal = ! v.snapshot;
        std::map<juce::String, bool> e {
            { "snapshotPanel", v.snapshot },
            { "dualSourceButton", normal }, { "captureModeButton", normal }, { "patternModeButton", normal },
            { "sequencerViewButton", normal }, { "pageComboBox", normal },
            { "triggerSourceButton", true }, { "stutterPowerButton", true }, { "stutterSyncButton", true },
            { "manualTriggerButton", true }, { "windowShapeSlider", true },
            { "distortionTypeButton", normal }, { "distortionKnobModeButton", normal }, { "filterTypeButton", normal },
            { "vowelKnobModeButton", normal }, { "rerandButton", normal }, { "filterRandomButton", normal },
            { "biasSlider", false }, { "pitchDirectionButton", normal && v.page == 0 },
            { "tapeModeButton", ! v.lfo }, { "lfoPowerButton", v.lfo }, { "reverseButton", ! v.reverb },
            { "lfoSettingsButton", true }, { "reverbSettingsButton", true },
            // knobs
            { "sourceMix", normal }, { "jumpTarget", normal }, { "pan", normal }, { "cutoff", normal },
            { "resonance", normal }, { "distortion", normal }, { "vowelShape", false },
            { "pitchFixed", normal && v.page == 0 }, { "pitchSpread", normal && v.page == 0 },
            { "bendTarget", normal && v.page == 1 }, { "bendDuration", normal && v.page == 1 }, { "bendDelay", normal && v.page == 1 },
            { "vibratoRate", normal && v.page == 2 }, { "vibratoDepth", normal && v.page == 2 },
            { "fmRate", normal && v.page == 3 }, { "fmDepth", normal && v.page == 3 },
            { "stutterRepeats", true }, { "reverseChance", true },
            { "stutterDensity", ! v.stutterSync }, { "stutterLengthMs", ! v.stutterSync },
            { "stutterRhythmDivision", v.stutterSync }, { "stutterLengthDivision", v.stutterSync },
            { "rampUpMs", ! v.lfo && ! v.tapeSync }, { "rampDownMs", ! v.lfo && ! v.tapeSync },
            { "rampUpDivision", ! v.lfo && v.tapeSync }, { "rampDownDivision", ! v.lfo && v.tapeSync },
            { "lfoRateMode", v.lfo }, { "lfoRateHz", v.lfo && ! v.tapeSync }, { "lfoRateDivision", v.lfo && v.tapeSync },
            { "outputGain", ! v.reverb }, { "dryWet", ! v.reverb },
            { "reverbDecay", v.reverb }, { "reverbDamping", v.reverb }, { "reverbSize", v.reverb },
            { "dropoutDepth", true }, { "jumpRange", true }, { "dropoutDensity", true }, { "jumpDensity", true },
        };
        return e;
    }

    // Records each value written to a parameter and counts gesture begins and ends, as a host
    // would see them.
    struct TriggerWrites : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float v) override         { values.push_back (v); }
        // The conditional picks, by reference, which of the two counters to increment.
        void parameterGestureChanged (int, bool starting) override  { ++(starting ? begins : ends); }
    };
}

TEST (EditorBehaviour, EachViewStateReachedByClicksShowsExactlyItsControls)
{
    Window w;
    w.open();

    // The 128 masks cover every combination: bit 0 is the snapshot view, bits 1 and 2 the page,
    // and bits 3 to 6 reverb, LFO, stutter sync and tape sync. Mask 75 (binary 1001011) gives
    // snapshot on, page 1, reverb open and tape sync on. One window serves all cases, so each
    // starts from the previous case's state and clickTo drives every toggle to its target.
    for (int mask = 0; mask < 128; ++mask)
    {
        const ViewCase v { (mask & 1) != 0, (mask >> 1) & 3, (mask & 8) != 0, (mask & 16) != 0, (mask & 32) != 0, (mask & 64) != 0 };
        const auto context = "case " + juce::String (mask);

        // Pages are chosen in the normal view, where the page selector is.
        clickTo (w, "viewToggleButton", false);
        // Ids are 1-based, so page 0 is id 1. The synchronous notification lets the editor switch
        // pages before the next click.
        w.as<juce::ComboBox> ("pageComboBox").setSelectedId (v.page + 1, juce::sendNotificationSync);
        clickTo (w, "reverbSettingsButton", v.reverb);
        clickTo (w, "lfoSettingsButton", v.lfo);
        clickTo (w, "stutterSyncButton", v.stutterSync);
        clickTo (w, "tapeSyncButton", v.tapeSync);
        // The snapshot view is chosen last, so the page was set while its selector was available.
        clickTo (w, "viewToggleButton", v.snapshot);

        EXPECT_EQ (w.editor->getViewState().snapshotViewActive, v.snapshot) << context;
        EXPECT_EQ (w.editor->getViewState().currentPage, v.page) << context;
        EXPECT_EQ (w.editor->getViewState().reverbPanelOpen, v.reverb) << context;
        // The two sync toggles write parameters, so their result is read back from the processor,
        // with a value above 0.5 meaning on.
        EXPECT_EQ (plain (*w.processor, "stutter_sync_mode") > 0.5f, v.stutterSync) << context;
        EXPECT_EQ (plain (*w.processor, "tape_sync_mode") > 0.5f, v.tapeSync) << context;

        for (auto& [name, visible] : expectedVisibility (v))
        {
            // findKnob gives null for names that are not knobs. A knob's slider, caption and value
            // label must all share the expected visibility.
            if (auto* k = w.editor->findKnob (name))
            {
                EXPECT_EQ (k->slider.isVisible(), visible) << context << " " << name;
                EXPECT_EQ (k->label.isVisible(), visible) << context << " " << name;
                EXPECT_EQ (k->valueLabel.isVisible(), visible) << context << " " << name;
            }
            else
            {
                EXPECT_EQ (w.control (name).isVisible(), visible) << context << " " << name;
            }
        }
    }
}

TEST (EditorBehaviour, LeavingTheSnapshotViewRestoresTheKnobModesAndTheirCaption)
{
    Window w;
    w.open();
    // Both knob modes are turned on in the normal view, then the snapshot view hides both
    // alternative controls.
    clickTo (w, "distortionKnobModeButton", true);
    clickTo (w, "vowelKnobModeButton", true);
    clickTo (w, "viewToggleButton", true);
    EXPECT_FALSE (w.control ("biasSlider").isVisible());
    EXPECT_FALSE (w.knob ("vowelShape").slider.isVisible());

    // Back in the normal view, the modes return. The bias slider replaces the distortion knob's
    // slider while that knob's value label stays and its caption reads Bias. The vowel shape knob
    // shows and the filter random button is hidden.
    clickTo (w, "viewToggleButton", false);
    EXPECT_TRUE (w.control ("biasSlider").isVisible());
    EXPECT_FALSE (w.knob ("distortion").slider.isVisible());
    EXPECT_TRUE (w.knob ("distortion").valueLabel.isVisible());
    EXPECT_EQ (w.knob ("distortion").label.getText(), "Bias");
    EXPECT_TRUE (w.knob ("vowelShape").slider.isVisible());
    EXPECT_FALSE (w.control ("filterRandomButton").isVisible());
}

TEST (EditorBehaviour, OverlaysOpenOnTopFollowTheStutterColumnAndCloseWithTheirToggles)
{
    Window w;
    w.open();
    auto& panel = w.control ("patternPanel");
    auto& browser = w.control ("presetBrowser");

    clickTo (w, "sequencerViewButton", true);
    EXPECT_TRUE (panel.isVisible());
    // The panel must be the last child, which puts it on top of the others.
    EXPECT_EQ (w.editor->getIndexOfChildComponent (&panel), w.editor->getNumChildComponents() - 1);
    // After a resize, the panel must sit exactly where layoutEditor places the stutter column for
    // 800 by 300.
    w.editor->setSize (800, 300);
    EXPECT_EQ (panel.getBounds(), layoutEditor (800, 300, {}).stutterBounds);
    clickTo (w, "sequencerViewButton", false);
    EXPECT_FALSE (panel.isVisible());

    clickTo (w, "presetsButton", true);
    EXPECT_TRUE (browser.isVisible());
    // The editor is still 800 by 300, and the browser is inset 50 px on each side: 800 - 2 * 50 =
    // 700 wide and 300 - 2 * 50 = 200 high.
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (50, 50, 700, 200));
    clickTo (w, "presetsButton", false);
    EXPECT_FALSE (browser.isVisible());
}

// Nothing is painted here, so the tap is quicker than a repaint: the case where the framework
// would flash the pressed state again after the release.
TEST (EditorBehaviour, TheManualTriggerWritesOnPressAndReleaseOnlyAsOneGesture)
{
    Window w;
    w.open();
    auto& trigger = w.as<juce::Button> ("manualTriggerButton");
    auto& param = parameter (*w.processor, "in_trig");
    TriggerWrites writes;
    param.addListener (&writes);

    // Hover states are set before the press and after the release. These state changes alone must
    // write nothing, so the listener sees exactly 1 then 0 within a single gesture.
    trigger.setState (juce::Button::buttonOver);                      // hover in
    press (trigger);
    // The value must already be 1 while the button is held, before any release.
    EXPECT_EQ (param.getValue(), 1.0f);
    release (trigger);
    trigger.setState (juce::Button::buttonNormal);                    // hover out

    EXPECT_EQ (writes.values, (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (writes.begins, 1);
    EXPECT_EQ (writes.ends, 1);
    param.removeListener (&writes);
}

TEST (EditorBehaviour, HoveringTheManualTriggerLeavesAHeldTriggerAlone)
{
    Window w;
    w.open();
    auto& trigger = w.as<juce::Button> ("manualTriggerButton");
    auto& param = parameter (*w.processor, "in_trig");
    param.setValueNotifyingHost (1.0f);   // held from elsewhere (a host lane, a controller)

    TriggerWrites writes;
    param.addListener (&writes);
    // Hovering in and out twice must neither write nor reset the held value to 0.
    for (auto state : { juce::Button::buttonOver, juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonNormal })
        trigger.setState (state);
    param.removeListener (&writes);

    EXPECT_TRUE (writes.values.empty());
    EXPECT_EQ (param.getValue(), 1.0f);
}

TEST (EditorBehaviour, ClosingTheWindowWhileTheTriggerIsHeldReleasesIt)
{
    Window w;
    w.open();
    auto& trigger = w.as<juce::Button> ("manualTriggerButton");
    auto& param = parameter (*w.processor, "in_trig");
    TriggerWrites writes;
    param.addListener (&writes);

    // The trigger is pressed and never released. Closing the window must write 0 and end the
    // gesture begun by the press, giving one begin and one end.
    press (trigger);
    EXPECT_EQ (param.getValue(), 1.0f);
    w.close();

    EXPECT_EQ (param.getValue(), 0.0f);
    EXPECT_EQ (writes.begins, 1);
    EXPECT_EQ (writes.ends, 1);
    param.removeListener (&writes);
}

TEST (EditorBehaviour, TheHelpLineShowsTheHelpTextUnderTheMouse)
{
    Window w;
    w.open();
    auto& editor = *w.editor;
    auto& status = w.as<juce::Label> ("statusLabel");
    // Gives a control's centre in its parent's coordinates, the form in which helpTextAt and
    // updateHelpLine receive positions here.
    const auto centreOf = [&] (juce::Component& c) { return c.getBoundsInParent().getCentre(); };

    // Nothing with help under the mouse yet: the opening text stays as it is.
    editor.updateHelpLine ({ -10, -10 });
    EXPECT_EQ (status.getText(), "SYSTEM READY");
    // The opening text shows at alpha 0.6, help text at 1.0, and the fallback after hovering
    // something without help at 0.4, so the three states can be told apart.
    EXPECT_FLOAT_EQ (status.getAlpha(), 0.6f);

    struct Hover { juce::Component* component; const char* expected; };
    const Hover hovers[] {
        { &w.control ("stutterPowerButton"), ">> ENABLE/DISABLE THE MAIN STUTTER ENGINE. <<" },
        { &w.control ("stutterSyncButton"), ">> TOGGLE BETWEEN MILLISECONDS AND TEMPO-SYNCED DIVISIONS. <<" },
        { &w.knob ("dropoutDepth").slider, ">> DROP DEPTH: CONTROLS HOW MUCH THE VOLUME DROPS DURING AN EVENT <<" },
        { &w.control ("windowShapeSlider"), ">> WINDOW SHAPE: DEFINES THE AMPLITUDE ENVELOPE OF EACH REPEAT <<" },
    };
    for (auto& h : hovers)
    {
        // helpTextAt returns the tooltip as written, while the help line shows it upper-cased
        // between >> and << markers. The comparison strips the markers and upper-cases the
        // tooltip, so the stutter power button's mixed-case tooltip still appears fully in
        // capitals.
        EXPECT_EQ (editor.helpTextAt (centreOf (*h.component)).toUpperCase(), juce::String (h.expected).fromFirstOccurrenceOf (">> ", false, false).upToLastOccurrenceOf (" <<", false, false));
        editor.updateHelpLine (centreOf (*h.component));
        EXPECT_EQ (status.getText(), h.expected);
        EXPECT_FLOAT_EQ (status.getAlpha(), 1.0f);
    }

    // Captions, value labels, the page selector and the header carry none.
    for (auto* c : { (juce::Component*) &w.knob ("dropoutDepth").label, (juce::Component*) &w.knob ("dropoutDepth").valueLabel,
                     &w.control ("pageComboBox"), &w.control ("titleLabel"), &w.control ("savePresetButton") })
    {
        // Components without help put the opening text back, at the lower alpha of 0.4.
        editor.updateHelpLine (centreOf (*c));
        EXPECT_EQ (status.getText(), "SYSTEM READY") << c->getComponentID();
        EXPECT_FLOAT_EQ (status.getAlpha(), 0.4f);
    }

    // The help line itself lets the mouse through to what lies under it.
    EXPECT_TRUE (editor.helpTextAt (centreOf (status)).isEmpty());
}

TEST (EditorBehaviour, OnlyAPlainLeftClickOnTheTitleOpensTheMakersPage)
{
    Window w;
    w.open();
    int opened = 0;
    // openLink is replaced, so nothing is opened during the test. Each call is counted and its URL
    // checked against getWebsiteUrl.
    w.editor->openLink = [&] (const juce::URL& url) { ++opened; EXPECT_EQ (url.toString (true), w.editor->getWebsiteUrl().toString (true)); };
    auto& title = w.control ("titleLabel");
    const juce::Point<float> at { 10, 10 };

    // A right click must not open the link.
    w.editor->mouseUp (mouseEvent (title, at, at, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (opened, 0) << "right click";
    // The two positions differ by 40 px, which the editor must treat as a drag.
    w.editor->mouseUp (mouseEvent (title, at + juce::Point<float> (40, 0), at));
    EXPECT_EQ (opened, 0) << "after a drag";
    auto& other = w.control ("versionLabel");
    // A plain click on another label is ignored.
    w.editor->mouseUp (mouseEvent (other, at, at));
    EXPECT_EQ (opened, 0) << "elsewhere";

    w.editor->mouseUp (mouseEvent (title, at, at));
    EXPECT_EQ (opened, 1);
    // The link must use the https scheme.
    EXPECT_TRUE (w.editor->getWebsiteUrl().toString (false).startsWith ("https://"));
}
