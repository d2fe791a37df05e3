#pragma once
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/DialogHolder.h"
#include "editor/dialogs/NameEntryDialog.h"
#include <functional>

// Saving under a typed name, for presets and pattern presets alike: Cancel or an empty name
// closes the dialog; a name the store refuses keeps it open with the reason; an existing name is
// replaced only after a question. The owner wires each dialog's result to its own completions
// (through a SafePointer) and hands the results on here.
class SaveNameFlow
{
public:
    struct Rules
    {
        juce::String dialogTitle, prompt, fieldLabel;
        juce::String replaceTitle, kindName;                          // "Replace Preset", "preset"
        bool trimName = false;
        std::function<juce::String (const juce::String&)> whyRefused; // empty when the store takes it
        std::function<bool (const juce::String&)> exists;
        std::function<void (const juce::String&)> save;
    };

    SaveNameFlow (DialogHolder& dialogsToUse, Rules rulesToUse)
        : dialogs (dialogsToUse), rules (std::move (rulesToUse)) {}

    bool isOpen() const noexcept    { return open; }

    // The name dialog with Save and Cancel, or null when one is open already.
    NameEntryDialog* show();
    // The replace question when the name exists (for the owner to wire), else null.
    ConfirmationDialog* nameChosen (int result);
    void replaceAnswered (int result);

private:
    DialogHolder& dialogs;
    Rules rules;
    juce::String pendingName;   // the name waiting for the replace question
    bool open = false;

    void finish();
};
