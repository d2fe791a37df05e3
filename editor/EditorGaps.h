#pragma once
// GAP (temporary): stand-ins for the widgets and panels that other branches are building.
// They have the interfaces the window uses and just enough behaviour for its tests. This file
// goes away when those branches land; the editor then includes the real headers.
#include <JuceHeader.h>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class VexaAudioProcessor;
class PresetManager;
class SnapshotSystem;

namespace editorgap
{
    // Icons: the real ones come as compiled-in SVG data (name_svg, name_svgSize).
    namespace icons
    {
       #define VEXA_GAP_ICON(name) inline const char* const name##_svg = nullptr; inline constexpr int name##_svgSize = 0;
        VEXA_GAP_ICON (Modes) VEXA_GAP_ICON (Modes2) VEXA_GAP_ICON (power_off) VEXA_GAP_ICON (power_on)
        VEXA_GAP_ICON (sync_icon_off) VEXA_GAP_ICON (sync_icon_on) VEXA_GAP_ICON (stop) VEXA_GAP_ICON (start)
        VEXA_GAP_ICON (lfo0) VEXA_GAP_ICON (lfo1) VEXA_GAP_ICON (stutter_power_off) VEXA_GAP_ICON (stutter_power_on)
        VEXA_GAP_ICON (second_source_0) VEXA_GAP_ICON (second_source_1) VEXA_GAP_ICON (capture_mode0)
        VEXA_GAP_ICON (capture_mode1) VEXA_GAP_ICON (pattern_panel_0) VEXA_GAP_ICON (pattern_panel_1)
        VEXA_GAP_ICON (trigger_source_off) VEXA_GAP_ICON (trigger_source_on) VEXA_GAP_ICON (filter_random_off)
        VEXA_GAP_ICON (filter_random_on) VEXA_GAP_ICON (stutter_rerand_off) VEXA_GAP_ICON (stutter_rerand_on_1)
        VEXA_GAP_ICON (stutter_rerand_on_2) VEXA_GAP_ICON (pitch_spread_both) VEXA_GAP_ICON (pitch_spread_up)
        VEXA_GAP_ICON (pitch_spread_down) VEXA_GAP_ICON (settingr) VEXA_GAP_ICON (settingc) VEXA_GAP_ICON (settingw)
        VEXA_GAP_ICON (dist_type_0) VEXA_GAP_ICON (dist_type_1) VEXA_GAP_ICON (dist_type_2) VEXA_GAP_ICON (dist_type_3)
        VEXA_GAP_ICON (filter_type0) VEXA_GAP_ICON (filter_type1) VEXA_GAP_ICON (filter_type2) VEXA_GAP_ICON (filter_type3)
        VEXA_GAP_ICON (filter_type4) VEXA_GAP_ICON (filter_type5) VEXA_GAP_ICON (filter_type6)
        VEXA_GAP_ICON (reverse_icon_off) VEXA_GAP_ICON (reverse_icon_on) VEXA_GAP_ICON (Presets)
       #undef VEXA_GAP_ICON
    }

    inline void drawPlaceholder (juce::Graphics& g, juce::Rectangle<int> bounds, bool on)
    {
        g.setColour (on ? juce::Colour (0xff00ffff) : juce::Colour (0xff808080));
        g.drawEllipse (bounds.toFloat().reduced (3.0f), 2.0f);
    }

    class StatefulDrawableButton : public juce::Button
    {
    public:
        StatefulDrawableButton() : juce::Button ({}) {}
        void setDrawables (const char*, int, const char*, int) {}
        void paintButton (juce::Graphics& g, bool, bool) override   { drawPlaceholder (g, getLocalBounds(), getToggleState()); }
    };

    class MultiStateImageButton : public juce::Button
    {
    public:
        MultiStateImageButton() : juce::Button ({}) {}
        std::function<void()> onStateClick;
        void setImages (const std::vector<std::pair<const char*, int>>& images)  { numStates = (int) images.size(); repaint(); }
        void setStateIndex (int index)
        {
            if (index < 0 || index >= numStates || index == stateIndex)
                return;
            stateIndex = index;
            repaint();
        }
        int getStateIndex() const noexcept     { return stateIndex; }
        void clicked() override                { if (onStateClick) onStateClick(); }
        void paintButton (juce::Graphics& g, bool, bool) override  { drawPlaceholder (g, getLocalBounds(), stateIndex > 0); }
    private:
        int stateIndex = 0, numStates = 0;
    };

    class MomentaryDrawableButton : public juce::Button
    {
    public:
        MomentaryDrawableButton() : juce::Button ("Trig")  { setClickingTogglesState (false); }
        void setIcons() {}
        void paintButton (juce::Graphics& g, bool, bool down) override  { drawPlaceholder (g, getLocalBounds(), down); }
    };

    class ParameterListener : private juce::AudioProcessorValueTreeState::Listener, private juce::AsyncUpdater
    {
    public:
        ParameterListener (juce::AudioProcessorValueTreeState& s, const juce::String& id, std::function<void (float)> cb)
            : state (s), parameterID (id), callback (std::move (cb))   { state.addParameterListener (parameterID, this); }
        ~ParameterListener() override   { state.removeParameterListener (parameterID, this); cancelPendingUpdate(); }
    private:
        void parameterChanged (const juce::String&, float value) override
        {
            latest.store (value);
            if (juce::MessageManager::existsAndIsCurrentThread()) handleAsyncUpdate(); else triggerAsyncUpdate();
        }
        void handleAsyncUpdate() override   { callback (latest.load()); }
        juce::AudioProcessorValueTreeState& state;
        juce::String parameterID;
        std::function<void (float)> callback;
        std::atomic<float> latest { 0.0f };
    };

    class CustomLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        CustomLookAndFeel()
        {
            setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff00f0ff));
            setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000));
            setColour (juce::Slider::thumbColourId, juce::Colour (0xff18191b));
        }
    };

    class FilterMenuLookAndFeel : public juce::LookAndFeel_V4 {};

    class WaveformVisualizer : public juce::Component
    {
    public:
        std::vector<float> samples;
        void paint (juce::Graphics& g) override   { g.setColour (juce::Colour (0xff060608)); g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f); }
    };

    class EnvelopeVisualizer : public juce::Component
    {
    public:
        explicit EnvelopeVisualizer (VexaAudioProcessor&) {}
    };

    class SnapshotPanel : public juce::Component
    {
    public:
        SnapshotPanel (SnapshotSystem&, juce::AudioProcessorValueTreeState&) {}
        void refreshPads() {}
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0x33000000)); }
    };

    class PatternPanel : public juce::Component
    {
    public:
        PatternPanel (VexaAudioProcessor&, PresetManager&) {}
        std::function<void()> onClose;
        void resetView() {}
        void refreshPatternPresetCombo() {}
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::black); }
    };

    class PresetBrowserPanel : public juce::Component
    {
    public:
        explicit PresetBrowserPanel (PresetManager&) {}
        std::function<void()> onClose, onPresetsChanged;
        void setupListModels() {}
        void refreshLists() {}
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colour (0xe6000000)); }
    };

    class PresetComboBox : public juce::ComboBox
    {
    public:
        std::function<void (const juce::String&)> onDeleteRequested;
        void setPresetManager (PresetManager* store)   { presetManager = store; }
    private:
        PresetManager* presetManager = nullptr;
    };
}
