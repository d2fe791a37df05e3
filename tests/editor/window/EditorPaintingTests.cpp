// The window's own painting: the radial background, the dot grid, the section panels and the
// display box, checked by pixel away from edges; the whole window rendered as an artefact.
#include "tests/editor/window/WindowTestSupport.h"

using namespace editortest;

namespace
{
    int grey (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
    }

    // The background's radial gradient at (x, y): 0x16 at the centre, 0 at the corners.
    int backgroundAt (int w, int h, int x, int y)
    {
        const auto centre = juce::Point<float> ((float) (w / 2), (float) (h / 2));
        const auto t = centre.getDistanceFrom ({ (float) x, (float) y }) / centre.getDistanceFromOrigin();
        return juce::roundToInt (0x16 * (1.0f - juce::jmin (1.0f, t)));
    }
}

TEST (EditorPainting, BackgroundIsARadialGradientFromDarkGreyToBlackCorners)
{
    Window w;
    w.open();
    const auto image = paintOnly (*w.editor);

    for (auto [x, y] : { std::pair { 5, 5 }, std::pair { 1195, 5 }, std::pair { 1195, 445 }, std::pair { 5, 445 } })
        EXPECT_LE (grey (image, x, y), 1) << x << "," << y;

    // Header strip, away from dots and panels.
    for (auto [x, y] : { std::pair { 610, 30 }, std::pair { 410, 10 }, std::pair { 810, 50 } })
    {
        EXPECT_NEAR (grey (image, x, y), backgroundAt (1200, 450, x, y), 2) << x << "," << y;
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255);
    }
}

TEST (EditorPainting, GridDotsSitEveryTwentyPixelsFromTheCorner)
{
    Window w;
    w.open();
    const auto image = paintOnly (*w.editor);

    // Dots in the header, where nothing else is painted.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 600, 20 }, std::pair { 1180, 20 }, std::pair { 400, 0 } })
    {
        const int dot = grey (image, x, y);
        const int beside = grey (image, x + 5, y + 5);
        EXPECT_GE (dot - beside, 7) << x << "," << y;
        EXPECT_LE (dot - beside, 12) << x << "," << y;
    }
    EXPECT_LE (std::abs (grey (image, 610, 10) - grey (image, 612, 12)), 1);
}

TEST (EditorPainting, SectionPanelsHaveAVerticalGradientAndACyanTopLine)
{
    Window w;
    w.open();
    auto& editor = *w.editor;

    for (auto [width, height] : { std::pair { 1200, 450 }, std::pair { 640, 240 } })
    {
        editor.setSize (width, height);
        const auto image = paintOnly (editor);
        const auto layout = layoutEditor (width, height, editor.getViewState());

        for (auto column : { layout.dropoutBounds, layout.jumpBounds, layout.tapeBounds, layout.outputBounds })
        {
            const int x = column.getCentreX() + 3;   // off the 20-pixel grid
            EXPECT_NEAR (grey (image, x, column.getY() + 3), 0x30, 3) << column.toString();
            EXPECT_NEAR (grey (image, x, column.getBottom() - 3), 0x14, 3) << column.toString();
            EXPECT_GT (grey (image, x, column.getY() + 3), grey (image, x, column.getCentreY() + 3));

            // The top highlight: cyan over the panel's edge.
            const auto top = image.getPixelAt (x, column.getY());
            EXPECT_GE ((int) top.getGreen() - (int) top.getRed(), 4) << column.toString() << " " << top.toString();
            EXPECT_GE ((int) top.getBlue() - (int) top.getRed(), 4) << column.toString();
        }

        // The stutter panel's centre is covered by the display box.
        const auto box = editor.getDisplayBounds();
        ASSERT_FALSE (box.isEmpty());
        EXPECT_EQ (image.getPixelAt (box.getCentreX() + 3, box.getCentreY() + 3), juce::Colour (0xff050505));
        // The outline is centred on the edge: half of it covers the box's top row.
        EXPECT_NEAR (grey (image, box.getX() + 50, box.getY()), 0x05 + 0x1a * (255 - 5) / 255 / 2, 3);
    }
}

TEST (EditorPainting, TheDisplayBoxFollowsTheSnapshotView)
{
    Window w;
    w.open();
    w.as<juce::Button> ("viewToggleButton").setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (w.editor->getDisplayBounds(), juce::Rectangle<int> (268, 190, 664, 119));

    const auto image = paintOnly (*w.editor);
    EXPECT_EQ (image.getPixelAt (600, 250), juce::Colour (0xff050505));
    // Below the normal view's box bottom (321) but inside the snapshot view's box: stutter panel.
    EXPECT_NE (image.getPixelAt (600, 315), juce::Colour (0xff050505));
}

TEST (EditorPainting, TheWholeWindowRendersAtBothEndSizes)
{
    Window w;
    w.open();
    for (auto [width, height] : { std::pair { 1200, 450 }, std::pair { 640, 240 } })
    {
        w.editor->setSize (width, height);
        const auto image = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), width);
        savePng (image, "editor-" + juce::String (width) + "x" + juce::String (height) + ".png");
    }
    w.as<juce::Button> ("viewToggleButton").setToggleState (true, juce::sendNotificationSync);
    w.editor->setSize (1200, 450);
    savePng (w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f), "editor-snapshot-view.png");
}

// The other faces a musician flips to, rendered for a look: each page, the LFO and reverb
// panels, the knob modes, and the overlays.
TEST (EditorPainting, EveryViewRendersAsAnArtefact)
{
    Window w;
    w.open();
    auto click = [&] (const char* toggle, bool on)
    {
        w.as<juce::Button> (toggle).setToggleState (on, juce::sendNotificationSync);
    };
    auto render = [&] (const juce::String& name)
    {
        const auto image = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getWidth(), w.editor->getWidth()) << name;
        savePng (image, "editor-" + name + ".png");
    };

    const char* pages[] { "pitch", "bend", "vib", "fm" };
    for (int page = 2; page <= 4; ++page)
    {
        w.as<juce::ComboBox> ("pageComboBox").setSelectedId (page, juce::sendNotificationSync);
        render (juce::String ("page-") + pages[page - 1]);
    }
    w.as<juce::ComboBox> ("pageComboBox").setSelectedId (1, juce::sendNotificationSync);

    click ("lfoSettingsButton", true);
    click ("reverbSettingsButton", true);
    click ("distortionKnobModeButton", true);
    click ("vowelKnobModeButton", true);
    click ("dropoutSyncButton", true);
    click ("tapeSyncButton", true);
    render ("panels-and-modes");
    w.editor->setSize (640, 240);
    render ("panels-and-modes-640x240");
    w.editor->setSize (1200, 450);

    click ("sequencerViewButton", true);
    render ("pattern-panel");
    click ("sequencerViewButton", false);
    click ("presetsButton", true);
    render ("preset-browser");
}
