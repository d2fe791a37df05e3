#pragma once
#include <JuceHeader.h>
#include <memory>

// A two-icon button that shows its off or on icon by its toggle state.
class StatefulDrawableButton : public juce::Button
{
public:
    StatefulDrawableButton();
    ~StatefulDrawableButton() override;

    // Icons that cannot be read leave that state without an icon. Does not repaint.
    void setDrawables (const char* offData, int offSize, const char* onData, int onSize);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    std::unique_ptr<juce::Drawable> offDrawable;
    std::unique_ptr<juce::Drawable> onDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatefulDrawableButton)
};
