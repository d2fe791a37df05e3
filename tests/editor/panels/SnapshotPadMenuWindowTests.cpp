// The pad's "Clear Snapshot" menu shown for real (it needs a display): inside the plug-in
// window, and closed without effect when the window goes away first.
#include "tests/editor/panels/SnapshotPanelTestSupport.h"

using namespace SnapshotPanelTest;

namespace
{
// Stands in for the plug-in window: the panel inside an editor.
struct Window : juce::AudioProcessorEditor
{
    Window (VexaAudioProcessor& processor, SnapshotPanel& panel) : juce::AudioProcessorEditor (processor)
    {
        addAndMakeVisible (panel);
        setSize (700, 120);
    }
    ~Window() override { removeAllChildren(); }
    void paint (juce::Graphics&) override {}
};

bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

// The menu windows shown inside a component.
int menusIn (juce::Component& window)
{
    int count = 0;
    for (auto* child : window.getChildren())
        count += (dynamic_cast<SnapshotPanel*> (child) == nullptr && dynamic_cast<SnapshotPad*> (child) == nullptr) ? 1 : 0;
    return count;
}
}

TEST (SnapshotPadMenu, ARightClickOnAnOccupiedPadOpensTheMenuInsideThePluginWindowWithoutRecalling)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    PanelOnProcessor p;
    Window window (p.processor, *p.panel);
    EditorTest::click (p.pad (4));
    p.setPlain ("jump_range", 0.9f);
    const auto before = p.state.getParameter ("jump_range")->getValue();

    EditorTest::mouseDown (p.pad (4), rightClick);
    EXPECT_EQ (menusIn (window), 1) << "shown inside the window";
    EXPECT_EQ (menusIn (*p.panel), 0);
    EXPECT_EQ (p.state.getParameter ("jump_range")->getValue(), before) << "a right press never recalls";

    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EditorTest::pumpMessagesUntil ([&] { return menusIn (window) == 0; });
    EXPECT_EQ (menusIn (window), 0);
    EXPECT_TRUE (p.store.hasSnapshot (1, 0)) << "dismissing clears nothing";
}

TEST (SnapshotPadMenu, AMenuLeftOpenWhenTheWindowIsDeletedClosesWithoutClearing)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    PanelOnProcessor p;
    auto window = std::make_unique<Window> (p.processor, *p.panel);
    EditorTest::click (p.pad (14));
    EditorTest::mouseDown (p.pad (14), rightClick);
    ASSERT_EQ (menusIn (*window), 1);

    // The host deletes the editor (and so the panel) while the menu is still open.
    window.reset();
    p.panel.reset();
    EditorTest::pumpMessagesUntil ([] { return false; }, 100);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu closed with its pad";
    EditorTest::pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_TRUE (p.store.hasSnapshot (3, 2));
}
