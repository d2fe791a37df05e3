#include "editor/dialogs/SaveNameFlow.h"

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

    auto name = result == 1 ? dialog->getText() : juce::String();
    if (rules.trimName)
        name = name.trim();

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

    if (rules.exists (name))
    {
        pendingName = name;
        return &dialogs.show (std::make_unique<ConfirmationDialog> (
            rules.replaceTitle, "A " + rules.kindName + " named \"" + name + "\" already exists. Replace it?", "Replace"));
    }

    finish();
    rules.save (name);
    return nullptr;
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
