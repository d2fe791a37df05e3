#pragma once
#include <JuceHeader.h>

// Draws every rotary knob of the editor: track arc, glowing value arc, shaded body with a drop
// shadow, and a pointer.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
