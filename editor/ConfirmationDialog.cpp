/*
 * Builds a warning dialog with two buttons: the confirming one added first, reporting confirmed,
 * then the cancelling one, reporting cancelled.
 */
#include "ConfirmationDialog.h"

ConfirmationDialog::ConfirmationDialog (const juce::String& title, const juce::String& message,
                                        const juce::String& confirmText, const juce::String& cancelText)
    : DialogBox (title, message, Icon::warning)
{
    addButton (confirmText, confirmed);
    addButton (cancelText, cancelled);
}
