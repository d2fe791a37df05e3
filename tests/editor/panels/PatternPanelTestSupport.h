#pragma once
// A pattern panel on a real processor, with fresh preset folders, for the pattern panel's
// test programs: lanes chosen through their buttons and positions on the steps.
#include "tests/editor/PanelTestSupport.h"
#include "editor/panels/PatternPanel.h"

namespace paneltest
{
struct PatternPanelFixture : StateTestSupport::FreshPresetFolders
{
    void SetUp() override
    {
        FreshPresetFolders::SetUp();
        makePanel();
    }

    void TearDown() override
    {
        panel.reset();
        processor.reset();
        FreshPresetFolders::TearDown();
    }

    // A new processor with a new panel on it: step area (90, 40, 320, 181), steps 20 wide,
    // rows 1/180 apart.
    void makePanel()
    {
        panel.reset();
        processor = std::make_unique<VexaAudioProcessor>();
        panel = std::make_unique<PatternPanel> (*processor, store());
        panel->setSize (420, 231);
    }

    PresetManager& store()      { return processor->getPresetManager(); }
    VexaAudioProcessor& proc()  { return *processor; }

    void selectLane (const juce::String& id)
    {
        for (size_t i = 0; i < panel->getLanes().size(); ++i)
            if (panel->getLanes()[i].id == id)
                click (*panel->getLaneButtons()[i]);
        ASSERT_EQ (panel->getCurrentLaneId(), id);
    }

    // The middle of step s on the row that draws proportion p (1 the top row, 0 the bottom row).
    juce::Point<float> at (int step, float proportion)
    {
        const auto area = panel->getStepArea().toFloat();
        return { area.getX() + ((float) step + 0.5f) * area.getWidth() / 16.0f,
                 area.getY() + (1.0f - proportion) * (area.getHeight() - 1.0f) };
    }

    std::unique_ptr<VexaAudioProcessor> processor;
    std::unique_ptr<PatternPanel> panel;
};
} // namespace paneltest
