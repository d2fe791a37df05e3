/*
 * Right-clicks on the preset box open a one-item delete menu instead of the list, while other
 * presses get the normal combo box behaviour. The menu opens only when a preset manager is set and
 * a named item is selected. Its completion hands the name captured at opening to
 * onDeleteRequested, so the delete still targets that name if the selection changes while the menu
 * is open.
 */
#include "editor/panels/PresetComboBox.h"
#include "editor/dialogs/DialogHolder.h"

PresetComboBox::PresetComboBox() : NameListComboBox (juce::String()) {}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showDeleteMenu();
        return;
    }
    juce::ComboBox::mouseDown (e);
}

bool PresetComboBox::canOfferDelete() const
{
    // Selected id 0 means no item is selected, so text typed or left over without a selection
    // offers no delete.
    return presetManager != nullptr && getSelectedId() != 0 && getText().isNotEmpty();
}

void PresetComboBox::showDeleteMenu()
{
    if (! canOfferDelete())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Delete '" + getText() + "'", true, false);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (&findPluginWindow (*this))
                            .withDeletionCheck (*this)
                            .withMousePosition(),
                        deleteMenuCompletion());
}

std::function<void (int)> PresetComboBox::deleteMenuCompletion()
{
    // The name is captured now rather than read when the menu closes, and the SafePointer turns a
    // completion after the box is destroyed into a no-op.
    return [safe = SafePointer<PresetComboBox> (this), name = getText()] (int result) {
        if (safe != nullptr)
            safe->deleteMenuChosen (result, name);
    };
}

void PresetComboBox::deleteMenuChosen (int result, const juce::String& name)
{
    if (result == 1 && onDeleteRequested != nullptr)
        onDeleteRequested (name);
}
