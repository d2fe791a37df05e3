#pragma once
#include <JuceHeader.h>
#include <functional>

// One snapshot pad: a slot of one engine. Left (or middle) presses report through
// onPadClicked; a right press on an occupied pad offers "Clear Snapshot".
class SnapshotPad : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    // Colour, label prefix and tooltip word of one engine.
    struct EngineLook
    {
        juce::Colour colour;
        const char* labelPrefix;
        const char* tooltipWord;
    };
    // Engines 0..3 (dropout, jump, tape, stutter); any other number has no prefix or word.
    static EngineLook lookOf (int engine);

    SnapshotPad (int engine, int pad, juce::Colour colour);
    ~SnapshotPad() override;

    void setOccupied (bool shouldBeOccupied);
    bool isOccupied() const noexcept    { return occupied; }
    int getEngine() const noexcept      { return engine; }
    int getPadIndex() const noexcept    { return padIndex; }
    juce::String getLabelText() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The right-click menu: item 1 "Clear Snapshot".
    static juce::PopupMenu createPadMenu();
    // The menu's completion: item 1 asks the owner to clear this slot; 0 (dismissed) does nothing.
    void padMenuChosen (int result);
    // The completion as the menu holds it: it does nothing once the pad is gone.
    std::function<void (int)> createMenuCompletion();

    std::function<void (int engine, int pad, bool shift)> onPadClicked;
    std::function<void (int engine, int pad)> onClearRequested;

private:
    void updateTooltip();

    int engine;
    int padIndex;
    juce::Colour padColour;
    bool occupied = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotPad)
};
