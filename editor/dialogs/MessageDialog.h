#pragma once
#include "editor/dialogs/DialogBox.h"

// A message with one "OK" button (Return and Escape press it too); onResult gets 0.
class MessageDialog : public DialogBox
{
public:
    MessageDialog (const juce::String& title, const juce::String& message, Icon iconKind = Icon::warning);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageDialog)
};
