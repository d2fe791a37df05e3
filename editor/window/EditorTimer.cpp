// The 25 Hz refresh (pads, waveform, help line) and the title link.
#include "editor/window/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "editor/window/WaveformHistoryCopy.h"

void VexaAudioProcessorEditor::timerCallback()
{
    if (snapshotViewActive)
        snapshotPanel.refreshPads();

    // Nothing published (no block yet, or a prepare): the display keeps what it shows. Same size
    // every tick, so the visualiser's vector reuses its storage.
    if (copyWaveformHistory (audioProcessor, waveformHistory))
    {
        waveformVisualizer.samples = waveformHistory;
        waveformVisualizer.repaint();
    }

    // Off the window (or a window on no desktop), a point no control lies under: the help line
    // goes idle.
    updateHelpLine (pointerOverWindow.find (*this).value_or (juce::Point<int> { -1, -1 }));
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

// Only a plain left click on the title opens the page: not the end of a drag, not a right click.
void VexaAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != &titleLabel || ! event.mods.isLeftButtonDown() || event.mods.isPopupMenu()
        || event.mouseWasDraggedSinceMouseDown() || ! titleLabel.getLocalBounds().contains (event.getPosition()))
        return;

    if (openLink)
        openLink (websiteUrl);
}
