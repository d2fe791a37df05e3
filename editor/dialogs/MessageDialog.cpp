/*
 * One OK button reporting 0; as it is both first and last, Return and Escape both press it.
 */
#include "editor/dialogs/MessageDialog.h"

MessageDialog::MessageDialog (const juce::String& dialogTitle, const juce::String& dialogMessage, Icon iconKind)
    : DialogBox (dialogTitle, dialogMessage, iconKind)
{
    addButton ("OK", 0);
}
