#include "editor/dialogs/DialogHolder.h"

DialogHolder::~DialogHolder()
{
    dialog.reset();
    closed.reset();
}

void DialogHolder::open (std::unique_ptr<DialogBox> newDialog)
{
    close();
    dialog = std::move (newDialog);
    auto& window = findPluginWindow (owner);
    window.addAndMakeVisible (*dialog);
    dialog->setBounds (window.getLocalBounds());
    dialog->toFront (true);
}

MessageDialog& DialogHolder::showMessage (const juce::String& title, const juce::String& message)
{
    auto& box = show (std::make_unique<MessageDialog> (title, message));
    box.onResult = [this] (int) { close(); };
    return box;
}

void DialogHolder::close()
{
    if (dialog == nullptr)
        return;
    dialog->setVisible (false);
    if (auto* parent = dialog->getParentComponent())
        parent->removeChildComponent (dialog.get());
    closed = std::move (dialog);
}
