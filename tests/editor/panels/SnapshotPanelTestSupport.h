/*
 * Builds a SnapshotPanel over a real VexaAudioProcessor for the snapshot tests. PanelOnProcessor
 * owns the processor, binds its snapshot store and parameter state, and gives both to a panel
 * whose trigger callback arms the processor's snapshot trigger pulse. Helpers fetch pads by slot,
 * read and write parameters in plain units, and supply Shift and right-click modifier sets.
 * HostCalls records the begin, set and end calls the processor sends listeners for one parameter
 * index.
 */
#pragma once
// A snapshot panel over a real processor, an audio thread for it, and mouse helpers.
#include "editor/panels/SnapshotPanel.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/EditorTestSupport.h"

namespace SnapshotPanelTest
{
// Members initialise in declaration order, so the processor exists before store, state and panel
// are bound to it.
struct PanelOnProcessor
{
    VexaAudioProcessor processor;
    SnapshotSystem& store = processor.getSnapshotSystem();
    juce::AudioProcessorValueTreeState& state = processor.getValueTreeState();
    // The panel is held by pointer so a test can destroy it early while the processor and store
    // live on.
    std::unique_ptr<SnapshotPanel> panel = std::make_unique<SnapshotPanel> (store, state, [this] { processor.armSnapshotTriggerPulse(); });

    PanelOnProcessor()
    {
        // A width of 676 and a height of 100 give the pad bounds the layout test expects.
        panel->setBounds (0, 0, 676, 100);
        panel->setVisible (true);
    }

    SnapshotPad& pad (int slot) { return panel->getPad (slot); }
    // Returns the plain (unnormalised) value.
    float plain (const juce::String& id) { return state.getRawParameterValue (id)->load(); }
    void setPlain (const juce::String& id, float value)
    {
        auto* p = state.getParameter (id);
        // Converts the plain value to 0..1 before setting it, and notifies the host so listeners
        // see the change.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

// The menu is shown inside the window: a child of the panel's top-level component here.
inline bool menuOpenIn (juce::Component& window)
{
    // Any child that is not a SnapshotPad counts as an open menu.
    for (auto* child : window.getChildren())
        if (dynamic_cast<SnapshotPad*> (child) == nullptr)
            return true;
    return false;
}

inline const juce::ModifierKeys shiftClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
inline const juce::ModifierKeys rightClick (juce::ModifierKeys::rightButtonModifier);

// Records the host-facing calls for one parameter.
struct HostCalls : juce::AudioProcessorListener
{
    explicit HostCalls (int index) : watched (index) {}
    // Only calls for the watched index are recorded, in arrival order.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { if (index == watched) calls.add ("set"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { if (index == watched) calls.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { if (index == watched) calls.add ("end"); }
    int watched;
    juce::StringArray calls;
};
}
