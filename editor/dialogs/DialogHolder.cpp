#include "editor/dialogs/DialogHolder.h"

DialogHolder::~DialogHolder()
{
    dialog.reset();
    closed.reset();
}

void DialogHolder::open (std::unique_ptr<DialogBox> newDialog)
{
    // A dialog that follows another (a question after the name) gives the keys back to where
    // they were before the first.
    if (dialog == nullptr)
        focusBefore = juce::Component::getCurrentlyFocusedComponent();
    retire();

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
    retire();

    // Hiding the dialog handed the focus to some control of the window (a Return there would
    // press it); it goes back to where it was, or nowhere, so the keys reach the host again.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (auto* previous = focusBefore.getComponent(); previous != nullptr && previous->isShowing())
        previous->grabKeyboardFocus();
    else if (focused != nullptr && findPluginWindow (owner).isParentOf (focused))
        focused->giveAwayKeyboardFocus();
    focusBefore = nullptr;
}

void DialogHolder::retire()
{
    if (dialog == nullptr)
        return;
    dialog->setVisible (false);
    if (auto* parent = dialog->getParentComponent())
        parent->removeChildComponent (dialog.get());
    closed = std::move (dialog);
}
