// Two instances of the built Vexa.vst3 in one host, each with its window open, as a musician
// keeps them on two tracks: run under xvfb-run. The plug-in's windows are embedded in the
// host's, which is where the framework shares the most between them (one modal state, one idea
// of where embedded windows are on the screen).
#include <gtest/gtest.h>
#include "tests/support/Artefacts.h"
#include "tests/support/WindowPoints.h"
// Last: the X headers define names (None, Status) that others use.
#include "tests/host/HostWindowSupport.h"

using namespace hostwindow;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// A's window at the top of the screen, B's below it; both at their opening size.
constexpr juce::Point<int> whereAIs { 0, 0 }, whereBIs { 0, 500 };
constexpr juce::Point<int> stutterPower { WindowPoints::stutterPowerButton.x, WindowPoints::stutterPowerButton.y };
// The help line's text, in window coordinates.
const juce::Rectangle<int> helpLine { 0, 427, 1200, 16 };

struct Instance
{
    VexaHost::LoadedPlugin loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> window;
    juce::Point<int> topLeft;

    void open (juce::Point<int> where)
    {
        topLeft = where;
        loaded.instance->prepareToPlay (sampleRate, blockSize);
        window = openWindow (*loaded.instance, where);
    }

    float stutterOn() const     { return VexaHost::findParameter (*loaded.instance, "Stutter Enable")->getValue(); }

    juce::Point<int> onScreen (juce::Point<int> p) const    { return topLeft + p; }

    // Pixels of the help line lit by its white text: only a help text is drawn fully opaque, the
    // idle "SYSTEM READY" is dimmed.
    int litHelpPixels() const
    {
        const auto image = grabScreen (helpLine + topLeft);
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.85f ? 1 : 0;
        return lit;
    }
};

class SeveralHostedWindows : public ::testing::Test
{
protected:
    SyntheticInput input;
    Instance a, b;
    juce::File presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Halvane/Vexa/Presets");

    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "needs an X display with XTest (run under xvfb-run)";
        ASSERT_NE (a.loaded.instance, nullptr) << a.loaded.error;
        ASSERT_NE (b.loaded.instance, nullptr) << b.loaded.error;
        a.open (whereAIs);
        b.open (whereBIs);
        ASSERT_NE (a.window, nullptr);
        ASSERT_NE (b.window, nullptr);
        pumpMessages (400);
    }

    void TearDown() override
    {
        a.window.reset();
        b.window.reset();
        pumpMessages (100);
        presets.deleteRecursively();
    }

    void clickAt (juce::Point<int> screen)
    {
        input.click (screen.x, screen.y);
        pumpMessages (300);
    }

    void typeText (const std::string& text)
    {
        ASSERT_TRUE (input.type (text));
        pumpMessages (300);
    }

    // Moves the pointer onto this point (from one pixel beside it) and lets the help lines follow.
    void pointAt (juce::Point<int> screen)
    {
        input.moveTo (screen.x - 1, screen.y);
        input.moveTo (screen.x, screen.y);
        pumpMessages (400);
    }
};
} // namespace

// A's save dialog holds A only: B's toggle answers a click, keys typed in B stay out of A's
// name, and A's own toggle behind the dialog stays out of reach until the dialog closes.
TEST_F (SeveralHostedWindows, ADialogInOneWindowLeavesTheOtherWindowWorking)
{
    clickAt (a.onScreen ({ WindowPoints::savePresetButton.x, WindowPoints::savePresetButton.y }));
    typeText ("Ab");

    clickAt (b.onScreen (stutterPower));
    EXPECT_EQ (b.stutterOn(), 1.0f) << "B's toggle did not answer while A's dialog was up";
    typeText ("x");

    clickAt (a.onScreen (stutterPower));
    EXPECT_EQ (a.stutterOn(), 0.0f) << "A's toggle answered behind its dialog";
    typeText ("c");
    ASSERT_TRUE (input.pressKey ("Return"));
    pumpMessages (500);
    EXPECT_TRUE (presets.getChildFile ("Abc.xml").existsAsFile()) << "the name typed into A's dialog was not Abc";
    EXPECT_FALSE (presets.getChildFile ("Abxc.xml").exists()) << "a key typed in B went into A's dialog";

    clickAt (a.onScreen (stutterPower));
    clickAt (b.onScreen (stutterPower));
    EXPECT_EQ (a.stutterOn(), 1.0f) << "A after its dialog closed";
    EXPECT_EQ (b.stutterOn(), 0.0f) << "B after A's dialog closed";
}

// Each help line shows the help of its own window's control only while the pointer is over
// that window, whichever window was clicked last.
TEST_F (SeveralHostedWindows, OnlyTheWindowUnderThePointerShowsHelp)
{
    pointAt ({ 1250, 1000 });
    EXPECT_EQ (a.litHelpPixels(), 0);
    EXPECT_EQ (b.litHelpPixels(), 0);

    // B clicked last: the framework takes B for the window in front.
    clickAt (b.onScreen ({ 600, 445 }));
    pointAt (a.onScreen (stutterPower));
    Artefacts::writePng (grabScreen ({ 0, 0, 1200, 950 }), "host-two-windows-help-over-a.png");
    EXPECT_GT (a.litHelpPixels(), 100) << "A's help line did not follow the pointer over A";
    EXPECT_EQ (b.litHelpPixels(), 0) << "B's help line followed a pointer over A";

    pointAt (b.onScreen (stutterPower));
    EXPECT_GT (b.litHelpPixels(), 100) << "B's help line did not follow the pointer over B";
    EXPECT_EQ (a.litHelpPixels(), 0) << "A's help line followed a pointer over B";

    pointAt ({ 1250, 1000 });
    EXPECT_EQ (a.litHelpPixels(), 0);
    EXPECT_EQ (b.litHelpPixels(), 0);
}
