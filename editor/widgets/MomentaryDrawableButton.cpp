/*
 * A non-toggling button that paints one of two Drawables, depending on whether it is held down,
 * centred in its bounds.
 */
#include "editor/widgets/MomentaryDrawableButton.h"
#include "editor/widgets/Icons.h"

MomentaryDrawableButton::MomentaryDrawableButton() : juce::Button ("Trig")
{
    setButtonText ("Trig");
    // Clicks leave the toggle state alone, so only the held-down state decides which icon shows.
    setClickingTogglesState (false);
}

MomentaryDrawableButton::~MomentaryDrawableButton() = default;

void MomentaryDrawableButton::setIcons()
{
    normalDrawable = Icons::create ("T0_svg");
    pressedDrawable = Icons::create ("T1_svg");
}

void MomentaryDrawableButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // Until setIcons runs, both Drawables are null and nothing is painted.
    Icons::drawCentred (g, (shouldDrawButtonAsDown ? pressedDrawable : normalDrawable).get(), getLocalBounds().toFloat());
}
