// The header's preset actions: the preset combo box, deleting from it, and saving under a name
// through a dialog inside the window. Every failure of the store is shown to the user.
#include "PluginEditor.h"
#include "../processor/PluginProcessor.h"
#include "../processor/PresetNames.h"
#include "ConfirmationDialog.h"
#include "MessageDialog.h"
#include "NameEntryDialog.h"

// Rebuilds the combo box from the store's list, with item IDs from 1 because a combo box item may
// not have ID 0: the third name gets ID 3.
void VexaAudioProcessorEditor::refreshPresetList()
{
    const auto names = audioProcessor.getPresetManager().getPresetList();
    // Cleared without notification, so no change callback fires while the list is being rebuilt.
    presetComboBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        presetComboBox.addItem (names[i], i + 1);
}

void VexaAudioProcessorEditor::presetComboChanged()
{
    const auto name = presetComboBox.getText();
    // Empty text means nothing is selected, so nothing is loaded; a load that fails is reported to
    // the user.
    if (name.isNotEmpty() && ! audioProcessor.getPresetManager().loadPreset (name))
        showMessage ("Load Failed", "The preset \"" + name + "\" could not be read.");
}

void VexaAudioProcessorEditor::presetDeleteRequested (const juce::String& name)
{
    // Read before the refresh, which clears the box's text.
    const auto shown = presetComboBox.getText();
    const bool deleted = audioProcessor.getPresetManager().deletePreset (name);
    refreshPresetList();
    // The shown text comes back unless the shown preset itself was deleted: showing "A" and
    // deleting "B" keeps "A", while deleting "A" leaves the box empty.
    if (name != shown || ! deleted)
        presetComboBox.setText (shown, juce::dontSendNotification);
    if (! deleted)
        showMessage ("Delete Failed", "The preset \"" + name + "\" could not be deleted.");
}

void VexaAudioProcessorEditor::presetsChanged()
{
    refreshPresetList();
    patternPanel.refreshPatternPresetCombo();
}

void VexaAudioProcessorEditor::saveButtonClicked()
{
    showSavePresetDialog();
}

//==============================================================================
void VexaAudioProcessorEditor::showSavePresetDialog()
{
    // Only one save dialog at a time; the flag is cleared only by finishSaveDialog, so it stays
    // set while a replace question follows.
    if (saveDialogOpen)
        return;
    saveDialogOpen = true;

    auto& dialog = dialogs.show (std::make_unique<NameEntryDialog> ("Save Preset", "Enter a name for your preset.",
                                                                    "presetName", "Preset Name:"));
    // The header's colours, not the pattern panel's.
    dialog.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff161616));
    dialog.setColour (juce::AlertWindow::textColourId, juce::Colour (0xffd3d3d3));
    dialog.setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xe600f0ff));
    dialog.addButton ("Save", 1);
    dialog.addButton ("Cancel", 0);
    // The SafePointer turns a result that arrives after the editor is gone into a no-op.
    dialog.onResult = [safe = SafePointer<VexaAudioProcessorEditor> (this)] (int result)
    {
        if (safe != nullptr)
            safe->savePresetFromDialog (result);
    };
}

void VexaAudioProcessorEditor::savePresetFromDialog (int result)
{
    auto* dialog = dynamic_cast<NameEntryDialog*> (dialogs.get());
    // The cast fails if another dialog has replaced the name dialog; a cancel (result 0) or a
    // failed cast gives an empty name, which closes the dialog.
    const auto name = dialog != nullptr && result == 1 ? dialog->getText() : juce::String();
    if (name.isEmpty())
    {
        finishSaveDialog();
        return;
    }

    // An invalid name keeps the dialog open with the error shown; typing in the field clears it.
    if (! PresetNames::isValidPresetName (name))
    {
        dialog->setErrorText ("\"" + name + "\" cannot be a preset name: no slashes or  < > : \" | ? *, "
                              "no leading dot, no trailing dot or space, at most 200 bytes.");
        return;
    }

    if (audioProcessor.getPresetManager().getPresetList().contains (name))
    {
        // Kept for overwritePresetFromDialog, because the question replaces the name dialog and
        // its text.
        pendingSaveName = name;
        auto& question = dialogs.show (std::make_unique<ConfirmationDialog> (
            "Replace Preset", "A preset named \"" + name + "\" already exists. Replace it?", "Replace"));
        question.onResult = [safe = SafePointer<VexaAudioProcessorEditor> (this)] (int answer)
        {
            if (safe != nullptr)
                safe->overwritePresetFromDialog (answer);
        };
        return;
    }

    // Closed before saving: a failure message opened by savePresetNamed would otherwise be closed
    // at once.
    finishSaveDialog();
    savePresetNamed (name);
}

void VexaAudioProcessorEditor::overwritePresetFromDialog (int result)
{
    // Cleared on every answer, so a later answer cannot save a stale name.
    const auto name = std::exchange (pendingSaveName, {});
    finishSaveDialog();
    if (result == ConfirmationDialog::confirmed && name.isNotEmpty())
        savePresetNamed (name);
}

void VexaAudioProcessorEditor::finishSaveDialog()
{
    dialogs.close();
    saveDialogOpen = false;
}

void VexaAudioProcessorEditor::savePresetNamed (const juce::String& name)
{
    if (! audioProcessor.getPresetManager().savePreset (name))
    {
        showMessage ("Save Failed", "The preset \"" + name + "\" could not be written.");
        return;
    }
    refreshPresetList();
    // Set without notification, so the saved preset is not loaded again.
    presetComboBox.setText (name, juce::dontSendNotification);
}

void VexaAudioProcessorEditor::showMessage (const juce::String& title, const juce::String& message)
{
    // The message closes itself through the holder, but only if the editor still exists.
    auto& box = dialogs.show (std::make_unique<MessageDialog> (title, message));
    box.onResult = [safe = SafePointer<VexaAudioProcessorEditor> (this)] (int)
    {
        if (safe != nullptr)
            safe->dialogs.close();
    };
}
