// Shared helpers for the panel tests: synthetic mouse events on real components, snapshots
// saved as PNG artefacts, pixel probes, and a processor that has run blocks.
#pragma once
#include <gtest/gtest.h>
#include "processor/BlockTestSupport.h"
#include "processor/StateTestFixtures.h"
#include "editor/DialogBox.h"

namespace paneltest
{
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, position, now, 1, dragged);
}

inline void press (juce::Component& target, juce::Point<float> at,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    target.mouseDown (mouseEvent (target, at, mods));
}

inline void drag (juce::Component& target, juce::Point<float> to)
{
    target.mouseDrag (mouseEvent (target, to, juce::ModifierKeys::leftButtonModifier, true));
}

inline void release (juce::Component& target, juce::Point<float> at)
{
    target.mouseUp (mouseEvent (target, at, juce::ModifierKeys()));
}

// A left click in the middle of a button, as the framework delivers it.
inline void click (juce::Component& button)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    press (button, centre);
    release (button, centre);
}

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Image saveArtefact (juce::Component& component, const juce::String& name)
{
    auto image = snapshot (component);
    const auto folder = juce::File (VEXA_ARTEFACT_DIR).getChildFile ("editor");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}

// Colours compared channel by channel within a tolerance (blending and antialiasing).
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && close (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// Runs one block with the given play head so the processor records the host's tempo.
inline void runBlock (VexaAudioProcessor& p, int numSamples = 512)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

inline juce::TextButton& dialogButton (DialogBox& dialog, const juce::String& text)
{
    auto* button = dialog.findButton (text);
    EXPECT_NE (button, nullptr) << text;
    return *button;
}
} // namespace paneltest
