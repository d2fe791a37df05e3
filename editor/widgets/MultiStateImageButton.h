#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A button showing one of N icons, picked by a state index its owner sets. A click only
// reports itself through onStateClick; the owner decides the next state.
class MultiStateImageButton : public juce::Button
{
public:
    // One (SVG bytes, byte count) pair per state, in state order.
    using ImageList = std::vector<std::pair<const char*, int>>;

    MultiStateImageButton();
    ~MultiStateImageButton() override;

    // Replaces the icons; data that cannot be read leaves that state without an icon.
    // The state index is kept.
    void setImages (const ImageList& images);
    // Ignored when outside 0 .. number of states - 1 or equal to the current state.
    void setStateIndex (int index);

    int getStateIndex() const noexcept     { return stateIndex; }
    int getNumStates() const noexcept      { return (int) drawables.size(); }

    std::function<void()> onStateClick;

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int stateIndex = 0;
    std::vector<std::unique_ptr<juce::Drawable>> drawables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStateImageButton)
};
