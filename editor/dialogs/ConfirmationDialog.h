#pragma once
#include "editor/dialogs/DialogBox.h"

// A question with a confirming and a cancelling button: onResult gets confirmed (1) or
// cancelled (0). Return confirms, Escape cancels.
class ConfirmationDialog : public DialogBox
{
public:
    enum Result { cancelled = 0, confirmed = 1 };

    ConfirmationDialog (const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText = "Cancel");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmationDialog)
};
