#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>
#include "editor/panels/SnapshotPad.h"

class SnapshotSystem;

// The 16 snapshot pads, four per engine, over the processor's snapshot store.
class SnapshotPanel : public juce::Component
{
public:
    // parameters: the store's parameter state (for "active_snapshot").
    // armStutterPadPulse: fires a stutter pad's trigger pulse (the processor's
    // armSnapshotTriggerPulse); used when the already active stutter pad is pressed again,
    // which changes no parameter and so fires nothing by itself.
    SnapshotPanel (SnapshotSystem& snapshotSystem, juce::AudioProcessorValueTreeState& parameters,
                   std::function<void()> armStutterPadPulse);
    ~SnapshotPanel() override;

    // Shows each slot's occupancy as the store has it now.
    void refreshPads();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Empty slot or Shift: capture; otherwise recall and select the slot as "active_snapshot".
    void padClicked (int engine, int pad, bool shift);
    void padClearRequested (int engine, int pad);

    SnapshotPad& getPad (int slot)    { return *pads[(size_t) slot]; }

private:
    SnapshotSystem& snapshotSystem;
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::function<void()> armStutterPadPulse;
    std::vector<std::unique_ptr<SnapshotPad>> pads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotPanel)
};
