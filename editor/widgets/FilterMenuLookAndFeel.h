#pragma once
#include <JuceHeader.h>

// Combo boxes and their pop-up menus in black and cyan with a bold monospaced caption.
class FilterMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FilterMenuLookAndFeel();

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    // The list opens inside the plug-in window, as every menu of the window does.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
};
