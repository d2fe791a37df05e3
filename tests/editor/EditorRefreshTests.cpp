// The window's 25 Hz refresh: the pads follow captures made elsewhere, and the snapshot pads'
// own help texts reach the help line.
#include "WindowTestSupport.h"

using namespace editortest;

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
