/*
 * Builds a dialog with the given icon and a single OK button reporting 0.
 */
#include "MessageDialog.h"

MessageDialog::MessageDialog (const juce::String& title, const juce::String& message, Icon icon)
    : DialogBox (title, message, icon)
{
    addButton ("OK", 0);
}
