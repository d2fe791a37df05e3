#pragma once
#include <JuceHeader.h>

// Filling a combo box with a list of names (item ids from 1) without losing its place.
namespace ComboBoxNames
{
    // Replaces the items with these names. The name shown before stays shown when it is still
    // among them; otherwise nothing is shown, so the box never shows a name it does not hold.
    // Sends no change: refilling loads nothing.
    void refill (juce::ComboBox& combo, const juce::StringArray& names);
}
