#pragma once
// GAP (temporary): stand-ins for the panels that another branch is building.
// They have the interfaces the window uses and just enough behaviour for its tests. This file
// goes away when those branches land; the editor then includes the real headers.
#include <JuceHeader.h>
#include <functional>
#include <utility>
#include <vector>

class VexaAudioProcessor;
class PresetManager;

namespace editorgap
{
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
