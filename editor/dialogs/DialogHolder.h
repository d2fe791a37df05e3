#pragma once
#include "editor/dialogs/DialogBox.h"
#include "editor/dialogs/MessageDialog.h"
#include "editor/window/PluginWindow.h"


// Owns the one dialog a widget has open. The dialog is shown over the plug-in window but
// belongs to the widget alone, so it goes with the widget. A closed dialog is hidden at once
// and deleted at the next close or with the holder, never inside its own button's click.
//
// While it is up the dialog holds the keyboard, however it was raised (a click in a combo box's
// list, a menu, a key, a timer): the focus is taken back whenever a control of its own window
// gets it (a list that closes hands the focus back to its box), so no key reaches a control
// behind the backdrop. Every other window, another instance's, goes on working.
class DialogHolder : private juce::FocusChangeListener
{
public:
    explicit DialogHolder (juce::Component& ownerToUse) : owner (ownerToUse) {}
    ~DialogHolder() override;

    // Replaces any open dialog, shows this one and gives it the keyboard focus.
    template <typename Dialog>
    Dialog& show (std::unique_ptr<Dialog> newDialog)
    {
        auto& shown = *newDialog;
        open (std::move (newDialog));
        return shown;
    }

    // Hides the dialog and gives the keyboard focus back to where it was when it opened.
    void close();

    // A message with one OK button that closes it. The holder owns the dialog, so the dialog's
    // own click can always reach the holder.
    MessageDialog& showMessage (const juce::String& title, const juce::String& message);

    DialogBox* get() const noexcept     { return dialog.get(); }
    bool isOpen() const noexcept        { return dialog != nullptr; }

private:
    juce::Component& owner;
    std::unique_ptr<DialogBox> dialog, closed;
    juce::Component::SafePointer<juce::Component> focusBefore;

    void open (std::unique_ptr<DialogBox>);
    void retire();
    juce::Component* focusedInWindow() const;
    void globalFocusChanged (juce::Component* focused) override;

    JUCE_DECLARE_NON_COPYABLE (DialogHolder)
};
