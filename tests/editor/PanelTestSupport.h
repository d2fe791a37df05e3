// Helpers for the pattern panel, preset browser and dialog tests: presses and drags at chosen
// points on real components, snapshots kept as PNG artefacts, and processor blocks.
#pragma once
#include <gtest/gtest.h>
#include "tests/editor/EditorTestSupport.h"
#include "tests/processor/BlockTestSupport.h"
#include "tests/processor/StateTestFixtures.h"
#include "editor/dialogs/DialogBox.h"

namespace paneltest
{
using EditorTest::click;
using EditorTest::clickRow;
using EditorTest::isRoughly;

inline void press (juce::Component& target, juce::Point<float> at,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    target.mouseDown (EditorTest::mouseEvent (target, at, mods, true));
}

inline void drag (juce::Component& target, juce::Point<float> to)
{
    target.mouseDrag (EditorTest::mouseEvent (target, to, juce::ModifierKeys::leftButtonModifier, true));
}

inline void release (juce::Component& target, juce::Point<float> at)
{
    target.mouseUp (EditorTest::mouseEvent (target, at, juce::ModifierKeys(), false));
}

// The component as it draws itself, over nothing.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Image saveArtefact (juce::Component& component, const juce::String& name)
{
    auto image = snapshot (component);
    EXPECT_TRUE (EditorTest::writePng (image, name + ".png")) << name;
    return image;
}

// Runs one block, so the processor counts the sequencer and records the host's tempo.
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
