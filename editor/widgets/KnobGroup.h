#pragma once
#include <JuceHeader.h>
#include <memory>
#include "editor/window/EditorLayout.h"

// One knob of the window: the rotary slider, its caption, its value label and its parameter
// attachment. The attachment is declared last so it goes before the slider it drives.
struct KnobGroup
{
    juce::Slider slider;
    juce::Label label;
    juce::Label valueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    void setVisible (bool shouldBeVisible)
    {
        slider.setVisible (shouldBeVisible);
        label.setVisible (shouldBeVisible);
        valueLabel.setVisible (shouldBeVisible);
    }

    void setBounds (const KnobCell& cell)
    {
        label.setBounds (cell.caption);
        slider.setBounds (cell.slider);
        valueLabel.setBounds (cell.value);
    }
};
