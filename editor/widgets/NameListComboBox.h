#pragma once
#include <JuceHeader.h>

// A combo box of names kept on disk (presets, pattern presets). The names are read again each
// time its list opens, so the list offers what another window or a file manager put there
// since. Stepping with the keys through the closed box uses the names as last read.
class NameListComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    // Where the names come from; unset, the box keeps the items it was given.
    std::function<juce::StringArray()> readNames;

    // Refills from readNames, keeping the shown name when it is still there.
    void rereadNames();

    void showPopup() override;
};
