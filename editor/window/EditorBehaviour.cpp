// What the window shows in each view, page and panel, and how its own controls react.
#include "editor/window/PluginEditor.h"
#include "processor/PluginProcessor.h"

//==============================================================================
// Visibility updaters.

void VexaAudioProcessorEditor::updateViewMode()
{
    // The snapshot panel shows only in snapshot view; the rest of this method picks which editor
    // controls go with it.
    snapshotPanel.setVisible (snapshotViewActive);

    if (snapshotViewActive)
    {
        // Hides both distortion knobs, filterRandomButton and the page knobs regardless of their
        // mode buttons or the current page.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &dualSourceButton, &captureModeButton, &patternModeButton, &sequencerViewButton, &pageComboBox,
                 &pitchDirectionButton, &distortionTypeButton, &distortionKnobModeButton, &biasSlider,
                 &distortion.slider, &distortion.label, &distortion.valueLabel, &filterTypeButton,
                 &vowelKnobModeButton, &filterRandomButton, &rerandButton })
            c->setVisible (false);

        for (auto* k : { &sourceMix, &jumpTarget, &pitchFixed, &pitchSpread, &bendTarget, &bendDuration, &bendDelay,
                         &vibratoRate, &vibratoDepth, &fmRate, &fmDepth, &pan, &cutoff, &resonance, &vowelShape })
            k->setVisible (false);

        // Only the stutter engine's own power, trigger, sync, source and window-shape controls
        // stay, plus the repeats and reverse knobs. The sync update then chooses between the rate
        // knobs and the division knobs.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &stutterPowerButton, &manualTriggerButton, &stutterSyncButton, &triggerSourceButton, &windowShapeSlider })
            c->setVisible (true);

        stutterRepeats.setVisible (true);
        reverseChance.setVisible (true);
        updateStutterSyncVisibility();
        // Returning here skips runKnobModeClicks and the page update, so the mode- and
        // page-dependent controls hidden above stay hidden.
        return;
    }

    // Back in the main view, the controls that never depend on a mode or page return first.
    // biasSlider, the distortion slider, filterRandomButton, vowelShape and the page knobs are
    // left to the calls below.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &dualSourceButton, &captureModeButton, &patternModeButton, &sequencerViewButton, &triggerSourceButton,
             &pageComboBox, &distortionTypeButton, &distortionKnobModeButton, &distortion.label, &distortion.valueLabel,
             &filterTypeButton, &vowelKnobModeButton, &rerandButton })
        c->setVisible (true);

    for (auto* k : { &sourceMix, &jumpTarget, &pan, &cutoff, &resonance, &reverseChance })
        k->setVisible (true);

    // Replays both knob-mode handlers so that distortion or bias, and filter-random or vowel
    // shape, follow their mode buttons' toggle states. The sync and page updates then show the
    // right rate knobs and page knobs, including the pitch direction button.
    runKnobModeClicks();
    updateStutterSyncVisibility();
    updatePageVisibility();
}

void VexaAudioProcessorEditor::updateReverbPanel()
{
    // The reverb knobs take the place of reverse, gain and mix; the settings button is the one
    // control shown in both states.
    reverbSettingsButton.setVisible (true);
    reverseButton.setVisible (! reverbPanelOpen);
    outputGain.setVisible (! reverbPanelOpen);
    dryWet.setVisible (! reverbPanelOpen);
    reverbDecay.setVisible (reverbPanelOpen);
    reverbDamping.setVisible (reverbPanelOpen);
    reverbSize.setVisible (reverbPanelOpen);
}

void VexaAudioProcessorEditor::updateTapeSection()
{
    // Two flags give four layouts. With the LFO panel closed, the tape mode and ramp times show,
    // in ms or divisions by sync. With it open, the LFO power, rate mode and one rate knob show.
    // For example, LFO open with sync off shows lfoRateHz and hides lfoRateDivision.
    const bool sync = tapeSyncButton.getToggleState();
    const bool lfo = lfoPanelOpen;

    // Keeps the settings button in step with lfoPanelOpen when this runs from the sync toggle or
    // from set-up rather than from a click.
    lfoSettingsButton.setToggleState (lfo, juce::dontSendNotification);
    tapeModeButton.setVisible (! lfo);
    rampUpMs.setVisible (! lfo && ! sync);
    rampDownMs.setVisible (! lfo && ! sync);
    rampUpDivision.setVisible (! lfo && sync);
    rampDownDivision.setVisible (! lfo && sync);
    lfoPowerButton.setVisible (lfo);
    lfoRateMode.setVisible (lfo);
    lfoRateHz.setVisible (lfo && ! sync);
    lfoRateDivision.setVisible (lfo && sync);
}

namespace
{
    // Exactly one of the two sets shows: the free knobs when sync is off, the division knobs when
    // it is on.
    void showSyncKnobs (bool sync, std::initializer_list<KnobGroup*> free, std::initializer_list<KnobGroup*> divisions)
    {
        for (auto* k : free)
            k->setVisible (! sync);
        for (auto* k : divisions)
            k->setVisible (sync);
    }
}

void VexaAudioProcessorEditor::updateDropoutSyncVisibility()
{
    showSyncKnobs (dropoutSyncButton.getToggleState(), { &dropoutDensity, &dropoutDurationMs },
                   { &dropoutRhythmDivision, &dropoutDurationDivision });
}

void VexaAudioProcessorEditor::updateJumpSyncVisibility()
{
    showSyncKnobs (jumpSyncButton.getToggleState(), { &jumpDensity, &jumpDurationMs },
                   { &jumpRhythmDivision, &jumpDurationDivision });
}

void VexaAudioProcessorEditor::updateStutterSyncVisibility()
{
    showSyncKnobs (stutterSyncButton.getToggleState(), { &stutterDensity, &stutterLengthMs },
                   { &stutterRhythmDivision, &stutterLengthDivision });
}

void VexaAudioProcessorEditor::updatePageVisibility()
{
    // Page index i, from 0 to 3, matches combo id i + 1: pitch, bend, vibrato, FM.
    const std::initializer_list<KnobGroup*> pages[] {
        { &pitchFixed, &pitchSpread },
        { &bendTarget, &bendDuration, &bendDelay },
        { &vibratoRate, &vibratoDepth },
        { &fmRate, &fmDepth },
    };

    // Every page's knobs are set on each call, so no record of the previous page is needed. A
    // currentPage outside 0 to 3, such as -1, hides them all.
    for (int page = 0; page < 4; ++page)
        for (auto* k : pages[page])
            k->setVisible (currentPage == page);

    pitchDirectionButton.setVisible (currentPage == 0);
}

//==============================================================================
// Callbacks of the view toggles and panels.

void VexaAudioProcessorEditor::viewToggleClicked()
{
    // Reads the button rather than flipping the flag, so the two cannot drift apart. resized
    // re-runs the layout for the newly visible set of controls.
    snapshotViewActive = viewToggleButton.getToggleState();
    updateViewMode();
    resized();
    repaint();
}

void VexaAudioProcessorEditor::sequencerViewClicked()
{
    // Only opening brings the panel to the front and re-lays out; unchecking the button just hides
    // the panel.
    patternPanel.setVisible (sequencerViewButton.getToggleState());
    if (patternPanel.isVisible())
    {
        patternPanel.toFront (true);
        resized();
        repaint();
    }
}

void VexaAudioProcessorEditor::patternPanelClosed()
{
    patternPanel.setVisible (false);
    // Unchecks the button without notification, so sequencerViewClicked does not run again and
    // reopen the panel.
    sequencerViewButton.setToggleState (false, juce::dontSendNotification);
    resized();
    repaint();
}

void VexaAudioProcessorEditor::presetBrowserToggleClicked()
{
    presetBrowser.setVisible (presetsButton.getToggleState());
    if (presetBrowser.isVisible())
    {
        // The lists are re-read before the browser is shown, so files saved since the last opening
        // appear.
        presetBrowser.refreshLists();
        presetBrowser.toFront (true);
        resized();
        repaint();
    }
}

void VexaAudioProcessorEditor::presetBrowserClosed()
{
    presetBrowser.setVisible (false);
    // Unchecks the button without notification, so presetBrowserToggleClicked does not run; only a
    // repaint follows, with no re-layout.
    presetsButton.setToggleState (false, juce::dontSendNotification);
    repaint();
}

void VexaAudioProcessorEditor::reverbSettingsClicked()
{
    // The flag is flipped and the button is then set to match it, so the flag decides what the
    // panel shows, even though the click has already toggled the button.
    reverbPanelOpen = ! reverbPanelOpen;
    reverbSettingsButton.setToggleState (reverbPanelOpen, juce::dontSendNotification);
    updateReverbPanel();
    resized();
}

void VexaAudioProcessorEditor::lfoSettingsClicked()
{
    lfoPanelOpen = lfoSettingsButton.getToggleState();
    updateTapeSection();
}

void VexaAudioProcessorEditor::pageComboChanged()
{
    // Combo ids 1 to 4 become pages 0 to 3. No selection (id 0) gives -1, which
    // updatePageVisibility turns into no page shown.
    currentPage = pageComboBox.getSelectedId() - 1;
    updatePageVisibility();
    resized();
}

void VexaAudioProcessorEditor::distortionKnobModeClicked()
{
    // The distortion slot holds either the amount knob or the bias knob, and the shared caption is
    // rewritten to match.
    const bool on = distortionKnobModeButton.getToggleState();
    distortion.slider.setVisible (! on);
    biasSlider.setVisible (on);
    distortion.label.setText (on ? "Bias" : "Distort", juce::dontSendNotification);
}

void VexaAudioProcessorEditor::vowelKnobModeClicked()
{
    const bool on = vowelKnobModeButton.getToggleState();
    filterRandomButton.setVisible (! on);
    vowelShape.setVisible (on);
}

//==============================================================================
// Parameter writes without a framework attachment: each click is one change gesture.

void VexaAudioProcessorEditor::multiStateButtonClicked (MultiStateImageButton& button, const juce::String& parameterID)
{
    auto* parameter = audioProcessor.getValueTreeState().getParameter (parameterID);
    // A parameter id the state does not know makes the click do nothing, leaving the button
    // unchanged.
    if (parameter == nullptr)
        return;

    // The current state comes from the parameter, so a click after automation never cycles
    // from a stale button state.
    const auto& range = parameter->getNormalisableRange();
    // The count is range end + 1, counting states from 0; for example, a 0 to 3 range gives 4
    // states.
    const int numStates = (int) range.end + 1;
    // The normalised value is clamped to 0..1, converted to real units, snapped to a legal step,
    // then truncated to an int state.
    const int current = (int) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    // Wraps after the last state: with 4 states, state 3 goes to 0.
    const int next = (current + 1) % numStates;

    // Wrapping the single write in a gesture lets the host record the click as one change.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) next)));
    parameter->endChangeGesture();
    // The listener's callback for this same write carries the same index. Whichever of the two
    // calls comes second is ignored by setStateIndex, because it equals the current state.
    button.setStateIndex (next);
}

void VexaAudioProcessorEditor::multiStateParameterChanged (MultiStateImageButton& button, float newValue)
{
    // The value arrives in the parameter's own units, so rounding gives the state index. For
    // example, 2.0 gives state 2; a result outside the button's states is ignored.
    button.setStateIndex (juce::roundToInt (newValue));
}

// Writes only when the pressed state changes: hovering must not cut a trigger held by a MIDI note.
void VexaAudioProcessorEditor::manualTriggerStateChanged()
{
    // Hover and normal both count as not down. The early return then keeps a hover change from
    // writing 0 while down was already false.
    const bool down = manualTriggerButton.getState() == juce::Button::buttonDown;
    if (down == manualTriggerDown)
        return;

    auto* parameter = audioProcessor.getValueTreeState().getParameter ("in_trig");
    if (parameter == nullptr)
        return;

    // The flag changes only after the parameter is found, so a missing parameter leaves it
    // unchanged.
    manualTriggerDown = down;
    // The gesture opens on the press and closes on the release, so a hold is one gesture carrying
    // 1 and then 0.
    if (down)
        parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (down ? 1.0f : 0.0f);
    if (! down)
        parameter->endChangeGesture();
}

// A window closed while the trigger is held must not leave it on (it would be saved that way).
void VexaAudioProcessorEditor::releaseManualTrigger()
{
    // Detaching the callback first stops any later button state change from writing in_trig again.
    manualTriggerButton.onStateChange = nullptr;
    if (! manualTriggerDown)
        return;

    // Sends the release the held press was waiting for, and closes the gesture that press opened.
    if (auto* parameter = audioProcessor.getValueTreeState().getParameter ("in_trig"))
    {
        parameter->setValueNotifyingHost (0.0f);
        parameter->endChangeGesture();
    }
    // Cleared even when the parameter is missing, so the editor no longer counts the trigger as
    // held.
    manualTriggerDown = false;
}
