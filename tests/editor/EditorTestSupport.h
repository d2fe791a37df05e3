#pragma once
// Helpers for editor tests: render components without a window, probe pixels, and send
// synthetic mouse events straight to a component.
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "tests/support/Artefacts.h"

namespace juce
{
    // The framework's own step of its message loop (Linux); modal loops are compiled out.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace EditorTest
{
// The component and its children painted over a solid background.
inline juce::Image render (juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

using Artefacts::writePng;

// Cyan-like: blue and green well above red.
inline bool isCyanish (juce::Colour c)
{
    return c.getBlue() > 120 && c.getGreen() > 120 && c.getRed() + 60 < c.getGreen();
}

inline bool isRoughly (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// The brightest pixel within `reach` pixels of a point: thin anti-aliased lines rarely cover
// one exact pixel fully.
inline juce::Colour brightestNear (const juce::Image& image, juce::Point<float> point, int reach = 1)
{
    const auto centre = point.roundToInt();
    auto best = juce::Colours::transparentBlack;
    for (int y = centre.y - reach; y <= centre.y + reach; ++y)
        for (int x = centre.x - reach; x <= centre.x + reach; ++x)
            if (image.getBounds().contains (x, y) && image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

// Pixels in the area whose colour passes the test.
template <typename Test>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Test&& test)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods, bool down)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, down ? position : juce::Point<float>(), now, 1, false);
}

inline void mouseDown (juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (mouseEvent (component, component.getLocalBounds().getCentre().toFloat(), mods, true));
}

inline void mouseUp (juce::Component& component)
{
    component.mouseUp (mouseEvent (component, component.getLocalBounds().getCentre().toFloat(), {}, false));
}

inline void click (juce::Component& component, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    mouseDown (component, mods);
    mouseUp (component);
}

// A click on a row of a list box, on the row's own component as the list receives it.
inline void clickRow (juce::ListBox& list, int row)
{
    auto* content = list.getViewport()->getViewedComponent();
    auto* rowComponent = content->getComponentAt (5, row * list.getRowHeight() + list.getRowHeight() / 2);
    if (rowComponent == nullptr || rowComponent == content)
    {
        ADD_FAILURE() << "no row " << row << " to click";
        return;
    }
    click (*rowComponent);
}

// Runs the message loop until the condition holds or the time is up.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

// A one-colour square SVG icon of the given canvas size.
inline juce::String solidIcon (const juce::String& colour, int width = 48, int height = 48)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\""
         + juce::String (width) + "px\" height=\"" + juce::String (height) + "px\" viewBox=\"0 0 " + juce::String (width) + " "
         + juce::String (height) + "\">\r\n<rect x=\"0\" y=\"0\" width=\"" + juce::String (width) + "\" height=\""
         + juce::String (height) + "\" fill=\"" + colour + "\"/>\r\n</svg>";
}
}
