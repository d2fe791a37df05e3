/*
 * Builds one SnapshotPad for each engine and slot, wires their callbacks back to itself, and turns
 * presses into capture, recall or clear calls on the snapshot store. Pads are stored engine by
 * engine, so vector index i is engine i / padsPerEngine and pad i % padsPerEngine. Every change to
 * the store ends with refreshPads, so the pads show current occupancy. A recall also sets the
 * "active_snapshot" parameter inside a host change gesture.
 */
#include "editor/panels/SnapshotPanel.h"
#include "processor/SnapshotSystem.h"

namespace
{
bool isPad (int engine, int pad)
{
    return engine >= 0 && engine < SnapshotSystem::numEngines && pad >= 0 && pad < SnapshotSystem::padsPerEngine;
}
}

SnapshotPanel::SnapshotPanel (SnapshotSystem& store, juce::AudioProcessorValueTreeState& parameters,
                              std::function<void()> armPulse)
    : snapshotSystem (store), valueTreeState (parameters), armStutterPadPulse (std::move (armPulse))
{
    for (int engine = 0; engine < SnapshotSystem::numEngines; ++engine)
    {
        for (int pad = 0; pad < SnapshotSystem::padsPerEngine; ++pad)
        {
            auto padComponent = std::make_unique<SnapshotPad> (engine, pad, SnapshotPad::lookOf (engine).colour);
            padComponent->onPadClicked = [this] (int e, int p, bool shift) { padClicked (e, p, shift); };
            padComponent->onClearRequested = [this] (int e, int p) { padClearRequested (e, p); };
            addAndMakeVisible (*padComponent);
            pads.push_back (std::move (padComponent));
        }
    }
    refreshPads();
}

SnapshotPanel::~SnapshotPanel() = default;

void SnapshotPanel::refreshPads()
{
    // With padsPerEngine 4, index 6 maps to engine 1, pad 2.
    for (int i = 0; i < (int) pads.size(); ++i)
        pads[(size_t) i]->setOccupied (snapshotSystem.hasSnapshot (i / SnapshotSystem::padsPerEngine,
                                                                   i % SnapshotSystem::padsPerEngine));
}

void SnapshotPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x33000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void SnapshotPanel::resized()
{
    // Eight pads per row in two rows with 4 px gaps: nine horizontal gaps make the 36 and three
    // vertical gaps make the 12. A 360x100 panel gives 40x44 pads, with indices 0..7 on the top
    // row at y 4 and the rest at y 52.
    const auto padWidth = (getWidth() - 36) / 8;
    const auto padHeight = (getHeight() - 12) / 2;

    for (int i = 0; i < (int) pads.size(); ++i)
        pads[(size_t) i]->setBounds (4 + (i % 8) * (padWidth + 4), i < 8 ? 4 : padHeight + 8, padWidth, padHeight);
}

void SnapshotPanel::padClicked (int engine, int pad, bool shift)
{
    if (! isPad (engine, pad))
        return;

    // Flat slot index: with four pads per engine, engine 2 pad 1 is slot 9. It is the value stored
    // as activeSnapshot and sent to the parameter.
    const auto slot = engine * SnapshotSystem::padsPerEngine + pad;

    if (shift || ! snapshotSystem.hasSnapshot (engine, pad))
    {
        snapshotSystem.captureSnapshot (engine, pad);
    }
    else
    {
        snapshotSystem.activeSnapshot.store (slot);
        snapshotSystem.recallSnapshot (engine, pad);

        if (auto* parameter = valueTreeState.getParameter ("active_snapshot"))
        {
            const auto& range = parameter->getNormalisableRange();
            // The slot is snapped into the parameter's legal range and normalised to 0..1. The
            // comparison must come before the set, because afterwards every press would look
            // unchanged.
            const auto value = range.convertTo0to1 (range.snapToLegalValue ((float) slot));
            const bool unchanged = parameter->getValue() == value;

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();

            // An unchanged value notifies no listener, so the processor would not fire the pulse.
            if (unchanged && engine == stutterEngine && armStutterPadPulse)
                armStutterPadPulse();
        }
    }

    refreshPads();
}

void SnapshotPanel::padClearRequested (int engine, int pad)
{
    const auto slot = engine * SnapshotSystem::padsPerEngine + pad;
    if (slot > SnapshotSystem::numSlots - 1)
        return;

    snapshotSystem.clearSnapshot (engine, pad);
    refreshPads();
}
