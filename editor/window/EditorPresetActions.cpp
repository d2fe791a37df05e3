// The header's preset actions: the preset combo box, deleting from it, and saving under a name
// through a dialog inside the window. Every failure of the store is shown to the user.
#include "editor/window/PluginEditor.h"
#include "editor/panels/PresetRemoval.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetNames.h"

void VexaAudioProcessorEditor::refreshPresetList()
{
    presetComboBox.rereadNames();
}

void VexaAudioProcessorEditor::globalPresetsChanged()
{
    refreshPresetList();
    presetBrowser.refreshLists();
}

void VexaAudioProcessorEditor::presetComboChanged()
{
    const auto name = presetComboBox.getText();
    // An empty name loads nothing and shows no message.
    if (name.isEmpty() || audioProcessor.getPresetManager().loadPreset (name))
        return;

    dialogs.showMessage ("Load Failed", "The preset \"" + name + "\" could not be read.");
    // The file may be gone: its name must leave the lists.
    globalPresetsChanged();
}

void VexaAudioProcessorEditor::presetDeleteRequested (const juce::String& name)
{
    // The lists are reread whether or not the delete worked, so they match the store before any
    // failure message appears.
    const bool deleted = PresetRemoval::removeGlobal (audioProcessor.getPresetManager(), name);
    globalPresetsChanged();
    if (! deleted)
        dialogs.showMessage ("Delete Failed", "The preset \"" + name + "\" could not be deleted.");
}

void VexaAudioProcessorEditor::presetsChanged()
{
    refreshPresetList();
    // The browser's change callback lands here, so the pattern panel's preset combo is reread as
    // well.
    patternPanel.refreshPatternPresetCombo();
}

void VexaAudioProcessorEditor::saveButtonClicked()
{
    showSavePresetDialog();
}

//==============================================================================
void VexaAudioProcessorEditor::showSavePresetDialog()
{
    auto* dialog = presetSaving.show();
    // A null dialog leaves nothing to colour or wire up.
    if (dialog == nullptr)
        return;

    // The header's colours, not the pattern panel's.
    dialog->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff161616));
    dialog->setColour (juce::AlertWindow::textColourId, juce::Colour (0xffd3d3d3));
    dialog->setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xe600f0ff));
    // The SafePointer makes a result that arrives after the editor is deleted do nothing.
    dialog->onResult = [safe = SafePointer<VexaAudioProcessorEditor> (this)] (int result)
    {
        if (safe != nullptr)
            safe->savePresetFromDialog (result);
    };
}

void VexaAudioProcessorEditor::savePresetFromDialog (int result)
{
    // Only a replace question gets a callback here; a null result means no question was asked.
    if (auto* question = presetSaving.nameChosen (result))
        question->onResult = [safe = SafePointer<VexaAudioProcessorEditor> (this)] (int answer)
        {
            if (safe != nullptr)
                safe->overwritePresetFromDialog (answer);
        };
}

void VexaAudioProcessorEditor::overwritePresetFromDialog (int result)
{
    presetSaving.replaceAnswered (result);
}

SaveNameFlow::Rules VexaAudioProcessorEditor::presetSavingRules()
{
    SaveNameFlow::Rules rules;
    rules.dialogTitle = "Save Preset";
    rules.prompt = "Enter a name for your preset.";
    rules.fieldLabel = "Preset Name:";
    rules.replaceTitle = "Replace Preset";
    rules.kindName = "preset";
    rules.whyRefused = [] (const juce::String& name) { return PresetNames::whyPresetNameRefused (name); };
    // These lambdas capture this and are stored in presetSaving, a member of this editor, so they
    // run only while the editor exists.
    rules.occupant = [this] (const juce::String& name) { return audioProcessor.getPresetManager().presetOccupant (name); };
    rules.save = [this] (const juce::String& name) { savePresetNamed (name); };
    return rules;
}

void VexaAudioProcessorEditor::savePresetNamed (const juce::String& name)
{
    // When a save fails, the message is shown and the lists and combo are left as they were.
    if (! audioProcessor.getPresetManager().savePreset (name))
    {
        dialogs.showMessage ("Save Failed", "The preset \"" + name + "\" could not be written.");
        return;
    }
    globalPresetsChanged();
    // Set after the lists are reread; dontSendNotification keeps presetComboChanged from loading
    // the preset that was just saved.
    presetComboBox.setText (name, juce::dontSendNotification);
}

