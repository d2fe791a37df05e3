#pragma once
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/DialogHolder.h"
#include "editor/dialogs/NameEntryDialog.h"
#include "processor/PresetFolder.h"
#include <functional>

// Saving under a typed name, for presets and pattern presets alike, with the name exactly as
// typed (the store trims nothing): Cancel or an empty name closes the dialog; a name the store
// refuses, or whose file place holds something that is no preset (a folder), keeps it open with
// the reason; an existing preset is replaced only after a question. The owner wires each
// dialog's result to its own completions (through a SafePointer) and hands the results on here.
class SaveNameFlow
{
public:
    struct Rules
    {
        juce::String dialogTitle, prompt, fieldLabel;
        juce::String replaceTitle, kindName;                          // "Replace Preset", "preset"
        std::function<juce::String (const juce::String&)> whyRefused; // empty when the store takes it
        std::function<PresetFolder::Occupant (const juce::String&)> occupant;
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

    // Why a name cannot be saved over what stands in its place.
    static juce::String whyInTheWay (const juce::String& name, const juce::String& kindName);

private:
    DialogHolder& dialogs;
    Rules rules;
    juce::String pendingName;   // the name waiting for the replace question
    bool open = false;

    void finish();
};
