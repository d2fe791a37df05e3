#pragma once
#include "editor/dialogs/DialogBox.h"

// A DialogBox with one line of text to enter (a preset name, say) and a line under it for
// telling the user why a name was refused. Return presses the first button, Escape the last.
class NameEntryDialog : public DialogBox
{
public:
    NameEntryDialog (const juce::String& title, const juce::String& message,
                     const juce::String& fieldName, const juce::String& fieldLabel);

    juce::String getText() const                { return field.getText(); }
    void setText (const juce::String& text)     { field.setText (text, false); }

    // Shown under the field until the text changes; empty hides it.
    void setErrorText (const juce::String& text);
    juce::String getErrorText() const           { return errorLabel.getText(); }

    juce::TextEditor& getField() noexcept       { return field; }

    void resized() override;
    void visibilityChanged() override;
    void colourChanged() override;

private:
    juce::Label fieldLabel;
    juce::TextEditor field;
    juce::Label errorLabel;

    int getContentHeight() const override       { return 24 + 20; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameEntryDialog)
};
