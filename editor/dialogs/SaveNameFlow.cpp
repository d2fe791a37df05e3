#include "editor/dialogs/SaveNameFlow.h"
#include "processor/PresetNames.h"

NameEntryDialog* SaveNameFlow::show()
{
    if (open)
        return nullptr;
    open = true;

    auto& dialog = dialogs.show (std::make_unique<NameEntryDialog> (rules.dialogTitle, rules.prompt,
                                                                    "presetName", rules.fieldLabel));
    dialog.addButton ("Save", 1);
    dialog.addButton ("Cancel", 0);
    return &dialog;
}

ConfirmationDialog* SaveNameFlow::nameChosen (int result)
{
    // The field hands its Return and Escape on through the message queue, so a key typed twice
    // quickly can answer after the name dialog has gone: that late answer is not for the replace
    // question or the message that may stand in its place.
    auto* dialog = dynamic_cast<NameEntryDialog*> (dialogs.get());
    if (! open || dialog == nullptr)
        return nullptr;

    const auto name = result == 1 ? dialog->getText() : juce::String();
    if (name.isEmpty())
    {
        finish();
        return nullptr;
    }

    if (const auto reason = rules.whyRefused (name); reason.isNotEmpty())
    {
        dialog->setErrorText (reason);
        return nullptr;
    }

    const auto occupant = rules.occupant (name);
    if (occupant == PresetFolder::Occupant::somethingElse)
    {
        dialog->setErrorText (whyInTheWay (name, rules.kindName));
        return nullptr;
    }

    if (occupant == PresetFolder::Occupant::presetFile)
    {
        pendingName = name;
        return &dialogs.show (std::make_unique<ConfirmationDialog> (
            rules.replaceTitle, "A " + rules.kindName + " named \"" + name + "\" already exists. Replace it?", "Replace"));
    }

    finish();
    rules.save (name);
    return nullptr;
}

juce::String SaveNameFlow::whyInTheWay (const juce::String& name, const juce::String& kindName)
{
    return "Something that is not a " + kindName + " file is in the way: \"" + name + PresetNames::fileExtension
         + "\" is a folder or another kind of item.";
}

void SaveNameFlow::replaceAnswered (int result)
{
    const auto name = std::exchange (pendingName, {});
    finish();
    if (result == ConfirmationDialog::confirmed && name.isNotEmpty())
        rules.save (name);
}

void SaveNameFlow::finish()
{
    dialogs.close();
    open = false;
}
