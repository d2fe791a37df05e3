// Shared helpers for the window tests: a real processor with its editor, controls by id,
// parameter values as a host would set them, and renders without a display.
#pragma once
#include <gtest/gtest.h>
#include "tests/support/Artefacts.h"
#include "processor/PluginProcessor.h"
#include "editor/window/PluginEditor.h"
#include "editor/dialogs/NameEntryDialog.h"
#include <memory>

namespace editortest
{
    inline juce::RangedAudioParameter& parameter (VexaAudioProcessor& p, const juce::String& id)
    {
        auto* param = p.getValueTreeState().getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    // As a host's automation arrives: the plain value, normalised by the parameter itself.
    inline void setPlain (VexaAudioProcessor& p, const juce::String& id, float plainValue)
    {
        auto& param = parameter (p, id);
        param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
    }

    inline float plain (VexaAudioProcessor& p, const juce::String& id)
    {
        auto& param = parameter (p, id);
        return param.convertFrom0to1 (param.getValue());
    }

    // A processor and its window, the window made by the processor as a host asks for it.
    struct Window
    {
        std::unique_ptr<VexaAudioProcessor> processor = std::make_unique<VexaAudioProcessor>();
        std::unique_ptr<VexaAudioProcessorEditor> editor;

        Window() = default;

        void open()
        {
            editor.reset (dynamic_cast<VexaAudioProcessorEditor*> (processor->createEditor()));
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);   // as the host's view shows it (not on a desktop)
        }

        void close()
        {
            if (editor != nullptr)
                processor->editorBeingDeleted (editor.get());
            editor.reset();
        }

        ~Window()   { close(); }

        juce::Component& control (const juce::String& name) const
        {
            auto* c = editor->findControl (name);
            if (c == nullptr)
                ADD_FAILURE() << "no control " << name;
            return c != nullptr ? *c : *editor;
        }

        template <typename Type>
        Type& as (const juce::String& name) const
        {
            auto* typed = dynamic_cast<Type*> (&control (name));
            if (typed == nullptr)
                throw std::runtime_error (("wrong type: " + name).toStdString());
            return *typed;
        }

        KnobGroup& knob (const juce::String& name) const
        {
            auto* k = editor->findKnob (name);
            if (k == nullptr)
                throw std::runtime_error (("no knob " + name).toStdString());
            return *k;
        }

        juce::Component* byId (const juce::String& id) const    { return editor->findChildWithID (id); }
    };

    // The editor's own painting alone (no children), as an image.
    inline juce::Image paintOnly (VexaAudioProcessorEditor& editor)
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    inline void savePng (const juce::Image& image, const juce::String& name)
    {
        EXPECT_TRUE (Artefacts::writePng (image, name)) << name;
    }
}

namespace editortest
{
    // A mouse event on `component` at `position` (component coordinates), pressed at `downPosition`.
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::Point<float> downPosition, juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, 1,
                                 position != downPosition);
    }

    // Presses at `from` and drags by `offset`, as a hand on the mouse does, then releases.
    inline void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> offset)
    {
        component.mouseDown (mouseEvent (component, from, from));
        component.mouseDrag (mouseEvent (component, from + offset, from));
        component.mouseUp (mouseEvent (component, from + offset, from, {}));
    }
}

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace editortest
{
    // Runs the message loop until `done` holds or `milliseconds` have passed.
    template <typename Condition>
    bool pumpMessagesUntil (Condition done, int milliseconds = 2000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return done();
    }
}

namespace editortest
{
    // Presets live under the test's own HOME; each test starts and ends with none.
    inline void removeAllPresets (VexaAudioProcessor& p)
    {
        for (auto& name : p.getPresetManager().getPresetList())
            p.getPresetManager().deletePreset (name);
    }

    inline void removeAllPatternPresets (VexaAudioProcessor& p)
    {
        for (auto& name : p.getPresetManager().getPatternPresetList())
            p.getPresetManager().deletePatternPreset (name);
    }

    inline void savePresetWithDepth (VexaAudioProcessor& p, const juce::String& name, float depth)
    {
        setPlain (p, "dropout_depth", depth);
        EXPECT_TRUE (p.getPresetManager().savePreset (name)) << name;
    }

    inline juce::File presetFile (VexaAudioProcessor& p, const juce::String& name)
    {
        return p.getPresetManager().getPresetsFolder().getChildFile (name + ".xml");
    }

    // Clicks Save in the header, as a hand does, and returns the dialog it opens.
    inline NameEntryDialog& openSaveDialog (Window& w)
    {
        w.as<juce::Button> ("savePresetButton").triggerClick();
        pumpMessagesUntil ([&] { return w.editor->getOpenDialog() != nullptr; }, 1000);
        auto* dialog = dynamic_cast<NameEntryDialog*> (w.editor->getOpenDialog());
        if (dialog == nullptr)
            throw std::runtime_error ("no save dialog");
        return *dialog;
    }
}
