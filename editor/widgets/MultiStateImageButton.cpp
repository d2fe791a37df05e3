/*
 * A button that shows one of several images, chosen by an index. setImages decodes the images from
 * raw data, setStateIndex sets the index from outside, and a click only calls onStateClick, so the
 * owner decides the next state.
 */
#include "editor/widgets/MultiStateImageButton.h"
#include "editor/widgets/Icons.h"

MultiStateImageButton::MultiStateImageButton() : juce::Button ({}) {}

MultiStateImageButton::~MultiStateImageButton() = default;

void MultiStateImageButton::setImages (const ImageList& images)
{
    drawables.clear();
    for (const auto& [data, size] : images)
        drawables.push_back (data != nullptr && size > 0 ? juce::Drawable::createFromImageData (data, (size_t) size)
                                                         : nullptr);
    repaint();
}

void MultiStateImageButton::setStateIndex (int index)
{
    // Out-of-range or unchanged indexes are ignored and keep the current image.
    if (index < 0 || index >= getNumStates() || index == stateIndex)
        return;

    stateIndex = index;
    repaint();
}

void MultiStateImageButton::clicked()
{
    if (onStateClick)
        onStateClick();
}

void MultiStateImageButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Checked again here because setImages replaces the list without resetting stateIndex.
    if (stateIndex >= 0 && stateIndex < getNumStates())
        Icons::drawCentred (g, drawables[(size_t) stateIndex].get(), getLocalBounds().toFloat());
}
