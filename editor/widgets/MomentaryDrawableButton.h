#pragma once
#include <JuceHeader.h>
#include <memory>

// The manual trigger: shows its pressed icon only while held down. The owner reacts to
// presses through onStateChange.
class MomentaryDrawableButton : public juce::Button
{
public:
    MomentaryDrawableButton();
    ~MomentaryDrawableButton() override;

    // The white trigger icon while up, the cyan one while held.
    void setIcons();

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> normalDrawable;
    std::unique_ptr<juce::Drawable> pressedDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MomentaryDrawableButton)
};
