#include "editor/dialogs/NameEntryDialog.h"

NameEntryDialog::NameEntryDialog (const juce::String& dialogTitle, const juce::String& dialogMessage,
                                  const juce::String& fieldName, const juce::String& labelText)
    : DialogBox (dialogTitle, dialogMessage, Icon::question)
{
    fieldLabel.setText (labelText, juce::dontSendNotification);
    fieldLabel.setColour (juce::Label::textColourId, findColour (juce::AlertWindow::textColourId));
    addAndMakeVisible (fieldLabel);

    field.setName (fieldName);
    field.setColour (juce::TextEditor::backgroundColourId, findColour (juce::TextEditor::backgroundColourId));
    field.setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
    field.setColour (juce::TextEditor::outlineColourId, findColour (juce::TextEditor::outlineColourId));
    field.applyColourToAllText (findColour (juce::TextEditor::textColourId));
    field.onReturnKey = [this] { keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); };
    field.onEscapeKey = [this] { keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); };
    field.onTextChange = [this] { setErrorText ({}); };
    addAndMakeVisible (field);

    errorLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff5050));
    errorLabel.setFont (juce::Font (errorFontHeight));
    errorLabel.setJustificationType (juce::Justification::topLeft);
    addChildComponent (errorLabel);
}

void NameEntryDialog::setErrorText (const juce::String& text)
{
    errorLabel.setText (text, juce::dontSendNotification);
    errorLabel.setVisible (text.isNotEmpty());
}

void NameEntryDialog::resized()
{
    DialogBox::resized();
    auto area = getContentArea();
    auto row = area.removeFromTop (24);
    // Wide enough for the whole label ("Preset Name:" as well as "Name:").
    const auto border = fieldLabel.getBorderSize();
    const auto labelWidth = border.getLeftAndRight()
                          + (int) std::ceil (fieldLabel.getFont().getStringWidthFloat (fieldLabel.getText()));
    fieldLabel.setBounds (row.removeFromLeft (labelWidth));
    field.setBounds (row);
    errorLabel.setBounds (area);
}

// The owner may recolour the dialog after building it: the label follows its text colour.
void NameEntryDialog::colourChanged()
{
    fieldLabel.setColour (juce::Label::textColourId, findColour (juce::AlertWindow::textColourId));
}

// The dialog takes the focus when it opens (and when its backdrop is clicked): the keys belong
// in the field, whose Return and Escape stand for the dialog's own.
void NameEntryDialog::focusGained (FocusChangeType)
{
    field.grabKeyboardFocus();
}

// A character that reached the dialog while a control behind the backdrop had the focus still
// types into the field.
bool NameEntryDialog::keyPressed (const juce::KeyPress& key)
{
    const bool fieldHadKeys = field.hasKeyboardFocus (false);
    if (DialogBox::keyPressed (key))
        return true;
    if (fieldHadKeys || key.getTextCharacter() < ' ')
        return false;
    field.grabKeyboardFocus();
    return field.keyPressed (key);
}
