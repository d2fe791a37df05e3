// The window's 25 Hz refresh with blocks running on a second thread: the waveform display gets
// the processor's stutter history, the pads follow captures made elsewhere, and the snapshot
// pads' own help texts reach the help line.
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/support/AudioBlockThread.h"
#include <thread>

using namespace editortest;

namespace
{
    // A tone with the stutter firing, as a host's audio, with a short pause between blocks.
    void toneBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&, int64_t block)
    {
        std::this_thread::sleep_for (std::chrono::microseconds (500));
        for (int i = 0; i < 512; ++i)
        {
            const float v = 0.5f * std::sin (0.05f * (float) (block * 512 + i));
            audio.setSample (0, i, v);
            audio.setSample (1, i, v);
        }
    }
}

TEST (EditorRefresh, TheWaveformDisplayShowsTheStutterHistoryWhileBlocksRun)
{
    Window w;
    w.processor->setRateAndBufferSizeDetails (48000.0, 512);
    w.processor->prepareToPlay (48000.0, 512);
    w.open();
    auto& display = w.as<WaveformVisualizer> ("waveformVisualizer");

    {
        AudioBlockThread audio (*w.processor, 512, toneBlock);
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            if (audio.blocksPlayed() < 40 || display.samples.size() != 192000)
                return false;
            return std::any_of (display.samples.begin(), display.samples.end(), [] (float v) { return std::abs (v) > 0.01f; });
        }, 5000));
    }

    EXPECT_EQ (display.samples.size(), 192000u);
    EXPECT_TRUE (std::all_of (display.samples.begin(), display.samples.end(), [] (float v) { return std::isfinite (v) && std::abs (v) <= 2.0f; }));
}

TEST (EditorRefresh, PadsFollowCapturesMadeElsewhereWhileTheSnapshotViewIsShown)
{
    Window w;
    w.open();
    w.as<juce::Button> ("viewToggleButton").setToggleState (true, juce::sendNotificationSync);
    auto& panel = w.as<SnapshotPanel> ("snapshotPanel");
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.getPad (5).isOccupied());

    w.processor->getSnapshotSystem().captureSnapshot (1, 1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.getPad (5).isOccupied(); }, 1000));

    // A pad's own help text reaches the help line.
    const auto padCentre = panel.getPad (5).getBounds().getCentre() + panel.getPosition();
    w.editor->updateHelpLine (padCentre);
    EXPECT_TRUE (w.as<juce::Label> ("statusLabel").getText().startsWith (">> RECALL SNAPSHOT: CLICK TO LOAD JUMP SLOT 2."));
}
