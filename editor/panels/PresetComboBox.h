#pragma once
#include <JuceHeader.h>
#include "editor/widgets/NameListComboBox.h"

class PresetManager;

// The header's preset selector: a box of the preset names that a right-click offers to delete
// the shown preset from. It deletes nothing itself: onDeleteRequested gets the name.
class PresetComboBox : public NameListComboBox
{
public:
    PresetComboBox();
    ~PresetComboBox() override;

    std::function<void (const juce::String&)> onDeleteRequested;

    void setPresetManager (PresetManager* store) noexcept   { presetManager = store; }

    void mouseDown (const juce::MouseEvent&) override;

    // True when a right-click would offer the delete menu.
    bool canOfferDelete() const;
    void showDeleteMenu();
    // The menu's completion: it keeps the name shown when the menu opened.
    std::function<void (int)> deleteMenuCompletion();
    void deleteMenuChosen (int result, const juce::String& name);

private:
    PresetManager* presetManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};
