/*
 * Keeps an off icon and an on icon parsed from image bytes, and paints the one that matches the
 * toggle state, centred in the local bounds by Icons::drawCentred.
 */
#include "editor/widgets/StatefulDrawableButton.h"
#include "editor/widgets/Icons.h"

namespace
{
std::unique_ptr<juce::Drawable> iconFrom (const char* data, int size)
{
    // A null pointer or a non-positive size gives no icon, and parsing is skipped.
    if (data == nullptr || size <= 0)
        return {};
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
}

StatefulDrawableButton::StatefulDrawableButton() : juce::Button ({}) {}

StatefulDrawableButton::~StatefulDrawableButton() = default;

void StatefulDrawableButton::setDrawables (const char* offData, int offSize, const char* onData, int onSize)
{
    offDrawable = iconFrom (offData, offSize);
    onDrawable = iconFrom (onData, onSize);
}

void StatefulDrawableButton::paintButton (juce::Graphics& g, bool, bool)
{
    Icons::drawCentred (g, (getToggleState() ? onDrawable : offDrawable).get(), getLocalBounds().toFloat());
}
