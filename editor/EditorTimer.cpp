// The 25 Hz refresh (pads, waveform, help line), the header's preset actions and the title link.
#include "PluginEditor.h"
#include "../processor/PluginProcessor.h"

void VexaAudioProcessorEditor::timerCallback()
{
    if (snapshotViewActive)
        snapshotPanel.refreshPads();

    // GAP: the waveform history copy arrives with the display hand-off branch.

    updateHelpLine (getMouseXYRelative());
}

juce::String VexaAudioProcessorEditor::helpTextAt (juce::Point<int> position)
{
    for (auto* c = getComponentAt (position); c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            const auto tip = client->getTooltip();
            if (tip.isNotEmpty())
                return tip;
        }

    return {};
}

// Builds the help text only when the tooltip under the mouse changes, so a tick allocates nothing.
void VexaAudioProcessorEditor::updateHelpLine (juce::Point<int> mousePosition)
{
    const auto tip = helpTextAt (mousePosition);
    if (tip == helpLineTooltip)
        return;
    helpLineTooltip = tip;

    if (tip.isNotEmpty())
    {
        const auto text = ">> " + tip.toUpperCase() + " <<";
        if (statusLabel.getText() != text)
        {
            statusLabel.setText (text, juce::dontSendNotification);
            statusLabel.setAlpha (1.0f);
            statusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
        }
    }
    else if (statusLabel.getText() != "SYSTEM READY")
    {
        statusLabel.setText ("SYSTEM READY", juce::dontSendNotification);
        statusLabel.setAlpha (0.4f);
        statusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    }
}

//==============================================================================
void VexaAudioProcessorEditor::refreshPresetList()
{
    const auto names = audioProcessor.getPresetManager().getPresetList();
    presetComboBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        presetComboBox.addItem (names[i], i + 1);
}

void VexaAudioProcessorEditor::presetComboChanged()
{
    const auto name = presetComboBox.getText();
    if (name.isNotEmpty())
        audioProcessor.getPresetManager().loadPreset (name);
}

void VexaAudioProcessorEditor::presetDeleteRequested (const juce::String& name)
{
    const auto shown = presetComboBox.getText();
    audioProcessor.getPresetManager().deletePreset (name);
    refreshPresetList();
    if (name != shown)
        presetComboBox.setText (shown, juce::dontSendNotification);
}

void VexaAudioProcessorEditor::presetsChanged()
{
    refreshPresetList();
    patternPanel.refreshPatternPresetCombo();
}

void VexaAudioProcessorEditor::saveButtonClicked()
{
    // GAP: the in-window save dialog arrives with the panels branch.
}

// Only a plain left click on the title opens the page: not the end of a drag, not a right click.
void VexaAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != &titleLabel || ! event.mods.isLeftButtonDown() || event.mods.isPopupMenu()
        || event.mouseWasDraggedSinceMouseDown() || ! titleLabel.getLocalBounds().contains (event.getPosition()))
        return;

    if (openLink)
        openLink (websiteUrl);
}
