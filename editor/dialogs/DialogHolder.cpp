#include "editor/dialogs/DialogHolder.h"

DialogHolder::~DialogHolder()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    dialog.reset();
    closed.reset();
}

// The control of the plug-in window that has the keys, or had them last while another window
// (a combo box's list, say) held them; never a control of another window.
juce::Component* DialogHolder::focusedInWindow() const
{
    auto& window = findPluginWindow (owner);
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        return focused == &window || window.isParentOf (focused) ? focused : nullptr;
    if (auto* peer = window.getPeer())
        if (auto* last = peer->getLastFocusedSubcomponent(); last != nullptr && window.isParentOf (last))
            return last;
    return nullptr;
}

void DialogHolder::open (std::unique_ptr<DialogBox> newDialog)
{
    // A dialog that follows another (a question after the name) gives the keys back to where
    // they were before the first.
    if (dialog == nullptr)
        focusBefore = focusedInWindow();
    retire();

    dialog = std::move (newDialog);
    auto& window = findPluginWindow (owner);
    window.addAndMakeVisible (*dialog);
    dialog->setBounds (window.getLocalBounds());
    dialog->toFront (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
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
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (dialog == nullptr)
        return;
    dialog->setVisible (false);
    if (auto* parent = dialog->getParentComponent())
        parent->removeChildComponent (dialog.get());
    closed = std::move (dialog);
}

// Something behind the backdrop took the keys while the dialog did not hold them (the window had
// lost them to another): they go back to the dialog, by the dialog's own rule.
void DialogHolder::globalFocusChanged (juce::Component*)
{
    if (dialog != nullptr)
        dialog->takeKeysBackFromTheWindow();
}
