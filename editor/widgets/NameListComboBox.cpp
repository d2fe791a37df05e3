/*
 * Refills the box from readNames each time its popup opens, so newly saved names appear.
 */
#include "editor/widgets/NameListComboBox.h"
#include "editor/widgets/ComboBoxNames.h"

void NameListComboBox::rereadNames()
{
    if (readNames != nullptr)
        ComboBoxNames::refill (*this, readNames());
}

void NameListComboBox::showPopup()
{
    rereadNames();
    juce::ComboBox::showPopup();
}
