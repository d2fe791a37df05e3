/*
 * Adds the confirming button first and the cancelling one last, so Return, which presses the first
 * button, confirms and Escape cancels.
 */
#include "editor/dialogs/ConfirmationDialog.h"

ConfirmationDialog::ConfirmationDialog (const juce::String& dialogTitle, const juce::String& dialogMessage,
                                        const juce::String& confirmText, const juce::String& cancelText)
    : DialogBox (dialogTitle, dialogMessage, Icon::warning)
{
    addButton (confirmText, confirmed);
    addButton (cancelText, cancelled);
}
