/*
 * Rebuilds the item list with ids 1..n and reselects the previously shown text by name, without
 * notifying listeners.
 */
#include "editor/widgets/ComboBoxNames.h"

void ComboBoxNames::refill (juce::ComboBox& combo, const juce::StringArray& names)
{
    const auto shown = combo.getText();
    combo.clear (juce::dontSendNotification);
    combo.addItemList (names, 1);

    const auto index = shown.isEmpty() ? -1 : names.indexOf (shown);
    // The id is one more than the index: names[2] is id 3.
    if (index >= 0)
        combo.setSelectedId (index + 1, juce::dontSendNotification);
}
