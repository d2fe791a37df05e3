// Every lane of the pattern panel: a mouse proportion snapped to the lane's grid, the value
// stored in the processor's lane, the proportion it is drawn at and the bubble's text; and the
// synced size lane converted at the tempo the kernel actually plays.
#include "tests/editor/PanelTestSupport.h"
#include "editor/panels/PatternPanel.h"

using namespace paneltest;

namespace
{
struct LaneCase
{
    const char* lane;
    float proportion;
    float stored;
    float drawn;
    const char* text;
};

struct LaneMapping : StateTestSupport::FreshPresetFolders
{
    void setSizeSync (VexaAudioProcessor& p, bool on)
    {
        auto* sync = p.getValueTreeState().getParameter ("stutter_sync_mode");
        ASSERT_NE (sync, nullptr);
        sync->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
};

// Lanes not named in the mapping store q itself and show a percentage.
const LaneCase laneCases[] {
    { "size", 1.0f, 2000.0f, 1.0f, "2000 ms" },
    { "size", 0.0f, 10.0f, 0.0f, "10 ms" },
    { "size", 0.5f, 1005.0f, 0.5f, "1005 ms" },
    { "interval", 0.25f, 250.0f, 0.25f, "250 ms" },
    { "pitch", 1.0f, 12.0f, 1.0f, "+12 st" },
    { "pitch", 0.5f, 0.0f, 0.5f, "0 st" },
    { "pitch", 0.0f, -12.0f, 0.0f, "-12 st" },
    { "bend", 0.75f, 6.0f, 0.75f, "+6 st" },
    { "duration", 0.42f, 0.42f, 0.42f, "42%" },
    { "start", 0.125f, 0.125f, 0.125f, "12%" },          // 12.5 rounds to even
    { "v_rate", 0.5f, 10.0f, 0.5f, "10 Hz" },
    { "v_depth", 0.5f, 6.0f, 0.5f, "6.0 st" },
    { "source", 0.5f, 0.0f, 0.0f, "Source 1" },          // exactly a half is the first source
    { "source", 0.51f, 1.0f, 1.0f, "Source 2" },
    { "direction", 0.5f, 0.0f, 0.0f, "Forward" },
    { "direction", 0.9f, 1.0f, 1.0f, "Reverse" },
    { "pan", 0.5f, 0.0f, 0.5f, "Center" },
    { "pan", 0.485f, -0.03f, 0.485f, "Left 3%" },
    { "pan", 1.0f, 1.0f, 1.0f, "Right 100%" },
    { "dist_type", 1.0f, 3.0f, 1.0f, "Bitcrush" },
    { "dist_type", 0.3f, 1.0f, 1.0f / 3.0f, "Hard Clip" },
    { "dist_type", 0.0f, 0.0f, 0.0f, "Tanh" },
    { "dist_mix", 1.0f, 1.0f, 1.0f, "100%" },
    { "filter", 0.5f, 3.0f, 0.5f, "BP" },
    { "filter", 1.0f, 6.0f, 1.0f, "Comb" },
    { "cutoff", 0.0f, 20.0f, 0.0f, "20 Hz" },
    { "cutoff", 980.0f / 19980.0f, 1000.0f, 980.0f / 19980.0f, "1.0 kHz" },
    { "cutoff", 1.0f, 20000.0f, 1.0f, "20.0 kHz" },
    { "q", 0.3f, 0.3f, 0.3f, "30%" },
    { "vowel", 0.7f, 0.7f, 0.7f, "70%" },
    { "fm", 0.2f, 1000.0f, 0.2f, "1000 Hz" },
    { "depth", 0.25f, 12.0f, 0.25f, "12.0 st" },
    { "reverb", 0.6f, 0.6f, 0.6f, "60%" },
    { "trigger", 1.0f, 7.0f, 1.0f, "64 bars" },
    { "trigger", 0.0f, 0.0f, 0.0f, "1 bar" },
    { "trigger", 0.5f, 3.0f, 3.0f / 7.0f, "6 bars" },
    { "reps", 1.0f, 14.0f, 1.0f, "16 Reps" },
    { "reps", 0.0f, 0.0f, 0.0f, "2 Reps" },
};
} // namespace

TEST_F (LaneMapping, EveryLaneMapsPositionToStoredValueDrawnProportionAndText)
{
    VexaAudioProcessor p;
    PatternPanel panel (p, p.getPresetManager());

    std::set<juce::String> covered;
    for (const auto& c : laneCases)
    {
        SCOPED_TRACE (juce::String (c.lane) + " at " + juce::String (c.proportion));
        const auto q = panel.quantiseLaneValue (c.proportion, c.lane);
        const auto v = panel.laneValueFor (q, c.lane);
        EXPECT_NEAR (v, c.stored, 1.0e-3f);
        EXPECT_NEAR (PatternLaneMapping::drawnProportion (v, c.lane), c.drawn, 1.0e-4f);
        EXPECT_EQ (panel.formatLaneValue (q, c.lane), c.text);
        covered.insert (c.lane);
    }

    // Every editable lane of the list has at least one case.
    for (const auto& entry : panel.getLanes())
        if (entry.id != "preset")
            EXPECT_EQ (covered.count (entry.id), 1u) << entry.id;
}

TEST_F (LaneMapping, DrawnProportionsAreHeldToTheLaneHeight)
{
    EXPECT_EQ (PatternLaneMapping::drawnProportion (5000.0f, "size"), 1.0f);
    EXPECT_EQ (PatternLaneMapping::drawnProportion (0.0f, "cutoff"), 0.0f);
    EXPECT_EQ (PatternLaneMapping::drawnProportion (-20.0f, "pitch"), 0.0f);
    EXPECT_EQ (PatternLaneMapping::drawnProportion (2.0f, "reverb"), 1.0f);
}

TEST_F (LaneMapping, AnIndexOutsideANameListGivesNoText)
{
    VexaAudioProcessor p;
    PatternPanel panel (p, p.getPresetManager());
    EXPECT_EQ (panel.formatLaneValue (1.5f, "filter"), "");
    EXPECT_EQ (panel.formatLaneValue (-1.0f, "trigger"), "");
    EXPECT_EQ (panel.formatLaneValue (2.0f, "dist_type"), "");
}

TEST_F (LaneMapping, ClearWritesEachLanesBaseValue)
{
    EXPECT_EQ (PatternPanel::getLaneBaseValue ("cutoff"), 20.0f);
    EXPECT_EQ (PatternPanel::getLaneBaseValue ("size"), 10.0f);
    for (auto* lane : { "pitch", "pan", "trigger", "preset", "reverb" })
        EXPECT_EQ (PatternPanel::getLaneBaseValue (lane), 0.0f) << lane;
}

TEST_F (LaneMapping, SyncedSizeSnapsToTheDivisionTable)
{
    VexaAudioProcessor p;
    setSizeSync (p, true);
    PatternPanel panel (p, p.getPresetManager());
    ASSERT_TRUE (panel.isSizeSynced());

    struct { float proportion; const char* text; float stored; } cases[] {
        { 1.0f, "1/4", 500.0f }, { 0.0f, "1/32", 62.5f }, { 0.2f, "1/16T", 83.0f },
        { 0.5f, "1/8T", 166.5f }, { 0.85f, "1/4T", 333.0f },
    };
    for (const auto& c : cases)
    {
        const auto q = panel.quantiseLaneValue (c.proportion, "size");
        EXPECT_EQ (panel.formatLaneValue (q, "size"), c.text) << c.proportion;
        EXPECT_NEAR (panel.laneValueFor (q, "size"), c.stored, 1.0e-3f) << c.proportion;
    }
}

// The size lane converts with the tempo the kernel plays at: the host's whenever the last
// block had a position (120 when the position carries no tempo, as the kernel gets then), the
// "host_tempo" parameter only when the host gives no position.
TEST_F (LaneMapping, SyncedSizeUsesTheHostsTempoAndTheParameterOnlyWithoutOne)
{
    struct TempoCase { bool hasPosition; std::optional<double> hostBpm; float parameterBpm; float quarterMs; };
    const TempoCase cases[] {
        { false, std::nullopt, 120.0f, 500.0f },
        { false, std::nullopt, 140.0f, 60000.0f / 140.0f },
        { true,  120.0,        140.0f, 500.0f },
        { true,  140.0,        120.0f, 60000.0f / 140.0f },
        { true,  std::nullopt, 140.0f, 500.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("host " + (! c.hasPosition ? juce::String ("silent") : c.hostBpm ? juce::String (*c.hostBpm) : juce::String ("no tempo"))
                      + ", parameter " + juce::String (c.parameterBpm));
        VexaAudioProcessor p;
        blocktest::FakePlayHead head;
        head.hasPosition = c.hasPosition;
        head.bpm = c.hostBpm;
        p.setPlayHead (&head);
        blocktest::prepare (p, 48000.0, 512);
        setSizeSync (p, true);
        blocktest::setParameter (p, "host_tempo", c.parameterBpm);
        runBlock (p);

        PatternPanel panel (p, p.getPresetManager());
        panel.setSize (420, 230);
        const auto top = panel.getStepArea().toFloat().getTopLeft() + juce::Point<float> (2.0f, 0.0f);
        press (panel, top);
        release (panel, top);
        EXPECT_NEAR (p.getLaneValue ("size", 0, 0), c.quarterMs, 1.0e-2f);
        p.setPlayHead (nullptr);
    }
}

// The synced size lane is drawn on the division scale it is edited on: each division's length
// at the tempo draws at its row (i / 6), lengths between divisions between their rows, and
// anything shorter or longer at the ends.
TEST_F (LaneMapping, SyncedSizeIsDrawnOnTheDivisionScaleAtAnyTempo)
{
    for (double tempo : { 20.0, 60.0, 120.0, 137.5, 200.0, 300.0 })
    {
        SCOPED_TRACE (juce::String (tempo) + " bpm");
        const PatternLaneMapping::SizeTiming timing { true, tempo };
        for (int row = 0; row <= 6; ++row)
        {
            const auto q = (float) row / 6.0f;
            const auto stored = PatternLaneMapping::storedValue (q, "size", timing);
            EXPECT_NEAR (PatternLaneMapping::drawnProportion (stored, "size", timing), q, 1.0e-5f) << row;
        }

        const auto msPerBeat = (float) (60000.0 / tempo);
        struct { float beats; float drawn; } cases[] {
            { 0.1875f, (1.0f + (0.1875f - 0.166f) / (0.25f - 0.166f)) / 6.0f },   // between 1/16T and 1/16
            { 0.75f, (5.0f + (0.75f - 0.666f) / (1.0f - 0.666f)) / 6.0f },       // between 1/4T and 1/4
            { 0.05f, 0.0f }, { 4.0f, 1.0f }, { 0.0f, 0.0f }, { -1.0f, 0.0f },
        };
        for (auto c : cases)
            EXPECT_NEAR (PatternLaneMapping::drawnProportion (c.beats * msPerBeat, "size", timing), c.drawn, 1.0e-5f) << c.beats;
    }

    EXPECT_EQ (PatternLaneMapping::drawnProportion (std::numeric_limits<float>::quiet_NaN(), "size", { true, 120.0 }), 0.0f);
    // Unsynced, and every other lane, keep their own scale whatever the timing says.
    EXPECT_NEAR (PatternLaneMapping::drawnProportion (1005.0f, "size", { false, 60.0 }), 0.5f, 1.0e-6f);
    EXPECT_NEAR (PatternLaneMapping::drawnProportion (500.0f, "interval", { true, 60.0 }), 0.5f, 1.0e-6f);
}
