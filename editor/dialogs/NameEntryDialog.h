#pragma once
#include "editor/dialogs/DialogBox.h"

// A DialogBox with one line of text to enter (a preset name, say) and room under it for
// telling the user why a name was refused. The field holds the keyboard focus while the dialog
// is open; Return in it presses the first button, Escape the last.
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
    void focusGained (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&) override;
    void colourChanged() override;

private:
    juce::Label fieldLabel;
    juce::TextEditor field;
    juce::Label errorLabel;

    static constexpr float errorFontHeight = 13.0f;
    // The field's row, then room for a reason of two lines.
    int getContentHeight() const override       { return 24 + 4 + 2 * (int) errorFontHeight + 8; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameEntryDialog)
};
