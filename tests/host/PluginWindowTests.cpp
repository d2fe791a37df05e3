// Vexa's window opened from the built Vexa.vst3 through the framework's VST3 hosting code, as a
// DAW opens it, on a real (virtual) display: run under xvfb-run.
#include <gtest/gtest.h>
#include "tests/support/Artefacts.h"
#include "tests/support/WindowPoints.h"
#include <dlfcn.h>
// Last: the X headers define names (None, Status) that others use.
#include "tests/host/HostWindowSupport.h"

using namespace hostwindow;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The plug-in's count of processors whose display hand-off is on, read from the library
    // the host loaded.
    using CountFunction = int (*)();

    CountFunction handOffCounter()
    {
        void* library = dlopen (VEXA_BUNDLE_BINARY, RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr)
            return nullptr;
        auto* function = reinterpret_cast<CountFunction> (dlsym (library, "vexaDisplayHandOffsOn"));
        dlclose (library);   // the host still holds it
        return function;
    }

    void savePng (const juce::Image& image, const juce::String& name)
    {
        EXPECT_TRUE (Artefacts::writePng (image, name)) << name;
    }

    int grey (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
    }

    // How many pixels of this area differ between two pictures of the same screen area.
    int changedPixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area)
    {
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
        return changed;
    }
}

TEST (PluginWindow, OpensAtFullSizeShrinksToTheMinimumAndKeepsEightByThreeForHostResizes)
{
    auto loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (plugin.hasEditor());

    // Some audio with the stutter running, so the window has something to show.
    plugin.prepareToPlay (sampleRate, blockSize);
    VexaHost::setParameterText (plugin, "Stutter Enable", "On");
    auto audio = VexaHost::makeTestSignal (sampleRate, (int) sampleRate * 2);
    VexaHost::processInBlocks (plugin, audio, blockSize);

    auto window = openWindow (plugin);
    ASSERT_NE (window, nullptr);
    pumpMessages (300);

    // Audio while the window is open, so its display shows the stutter history.
    VexaHost::setParameterText (plugin, "Stutter Density", "60");
    for (int i = 0; i < 40; ++i)
    {
        auto chunk = VexaHost::makeTestSignal (sampleRate, blockSize * 8);
        VexaHost::processInBlocks (plugin, chunk, blockSize);
        pumpMessages (15);
    }
    pumpMessages (300);
    EXPECT_EQ (window->getWidth(), 1200);
    EXPECT_EQ (window->getHeight(), 450);

    const auto full = grabScreen ({ 0, 0, 1200, 450 });
    savePng (full, "host-window-1200x450.png");
    // The plug-in painted its window: a dropout panel's top, not the host's black.
    EXPECT_GT (grey (full, 76, 65), 0x20);

    window->setSize (640, 240);
    pumpMessages (500);
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), 240);
    const auto small = grabScreen ({ 0, 0, 640, 240 });
    savePng (small, "host-window-640x240.png");
    EXPECT_GT (grey (small, 40, 36), 0x20);

    struct Request { int width, height; };
    for (auto r : { Request { 900, 500 }, { 1000, 300 }, { 300, 100 }, { 2000, 900 }, { 800, 300 } })
    {
        window->setSize (r.width, r.height);
        pumpMessages (200);
        const int width = window->getWidth(), height = window->getHeight();
        EXPECT_GE (width, 640) << r.width << "x" << r.height;
        EXPECT_LE (width, 1200) << r.width << "x" << r.height;
        EXPECT_GE (height, 240) << r.width << "x" << r.height;
        EXPECT_LE (height, 450) << r.width << "x" << r.height;
        EXPECT_LE (std::abs (width * 450 - height * 1200), 1200) << r.width << "x" << r.height << " gave " << width << "x" << height;
    }

    window.reset();
    pumpMessages (100);
}

TEST (PluginWindow, TheDisplayHandOffIsOffWheneverNoWindowIsOpen)
{
    auto loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto handOffsOn = handOffCounter();
    ASSERT_NE (handOffsOn, nullptr) << dlerror();
    EXPECT_EQ (handOffsOn(), 0);

    juce::AudioBuffer<float> audio (2, blockSize * 4);
    for (int i = 0; i < 20; ++i)
    {
        auto window = openWindow (plugin);
        ASSERT_NE (window, nullptr) << i;
        pumpMessages (30);
        VexaHost::processInBlocks (plugin, audio, blockSize);
        EXPECT_EQ (handOffsOn(), 1) << "open " << i;

        window.reset();
        pumpMessages (10);
        EXPECT_EQ (handOffsOn(), 0) << "closed " << i;
        VexaHost::processInBlocks (plugin, audio, blockSize);
    }
}

// The plug-in's save dialogs used from the keyboard of the host's window: the keys reach the
// name field of the plug-in's own view (whatever the bundle says about wanting keyboard focus),
// Return saves under the typed name and Escape cancels.
TEST (PluginWindow, NamesTypedIntoTheSaveDialogsThroughTheHostsWindowAreSavedAndEscapeCancels)
{
    SyntheticInput input;
    if (! input.isAvailable())
        GTEST_SKIP() << "needs an X display with XTest (run under xvfb-run)";

    auto loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    plugin.prepareToPlay (sampleRate, blockSize);
    auto window = openWindow (plugin);
    ASSERT_NE (window, nullptr);
    pumpMessages (300);

    // The plug-in and this host share the process, and so the test's HOME.
    const auto presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Halvane/Vexa/Presets");
    const auto clickAt = [&] (WindowPoints::Point p)
    {
        input.click (window->getScreenX() + p.x, window->getScreenY() + p.y);
        pumpMessages (200);
    };
    const auto typeName = [&] (const std::string& name, const char* key)
    {
        ASSERT_TRUE (input.type (name));
        pumpMessages (100);
        ASSERT_TRUE (input.pressKey (key));
        pumpMessages (200);
    };
    const auto waitForFile = [] (const juce::File& file)
    {
        for (int i = 0; i < 100 && ! file.existsAsFile(); ++i)
            pumpMessages (20);
        return file.existsAsFile();
    };

    // Escape first: were the dialog still open, the second click would land on its backdrop
    // and the second name would be typed after the first.
    clickAt (WindowPoints::savePresetButton);
    typeName ("Escaped", "Escape");
    clickAt (WindowPoints::savePresetButton);
    ASSERT_TRUE (input.type ("Hosted 1"));
    pumpMessages (200);
    savePng (grabScreen ({ 0, 0, 1200, 450 }), "host-window-save-dialog.png");
    ASSERT_TRUE (input.pressKey ("Return"));
    EXPECT_TRUE (waitForFile (presets.getChildFile ("Hosted 1.xml")))
        << "no preset file after typing its name and Return in " << presets.getFullPathName();
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFiles), 1) << "Escape saved nothing";

    clickAt (WindowPoints::sequencerViewButton);
    clickAt (WindowPoints::patternSaveButton);
    typeName ("Escaped", "Escape");
    clickAt (WindowPoints::patternSaveButton);
    typeName ("Hosted Groove", "Return");
    const auto patterns = presets.getChildFile ("Patterns");
    EXPECT_TRUE (waitForFile (patterns.getChildFile ("Hosted Groove.xml")))
        << "no pattern preset file after typing its name and Return in " << patterns.getFullPathName();
    EXPECT_EQ (patterns.getNumberOfChildFiles (juce::File::findFiles), 1) << "Escape saved nothing";

    window.reset();
    pumpMessages (100);
    presets.deleteRecursively();
}

// Two instances' windows open in one host, as two tracks' plug-ins are in a DAW: the host hands
// one run loop to both views, and closing one window leaves the other answering clicks and
// repainting.
TEST (PluginWindow, ClosingOneOfTwoWindowsLeavesTheOtherAnsweringClicksAndRepainting)
{
    SyntheticInput input;
    if (! input.isAvailable())
        GTEST_SKIP() << "needs an X display with XTest (run under xvfb-run)";

    auto first = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    auto second = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (first.instance, nullptr) << first.error;
    ASSERT_NE (second.instance, nullptr) << second.error;
    first.instance->prepareToPlay (sampleRate, blockSize);
    second.instance->prepareToPlay (sampleRate, blockSize);

    constexpr int width = 640, height = 240;
    auto firstWindow = openWindow (*first.instance, { 0, 0 });
    auto secondWindow = openWindow (*second.instance, { 0, 500 });
    ASSERT_NE (firstWindow, nullptr);
    ASSERT_NE (secondWindow, nullptr);
    firstWindow->setSize (width, height);
    secondWindow->setSize (width, height);
    pumpMessages (500);
    ASSERT_EQ (secondWindow->getScreenBounds(), juce::Rectangle<int> (0, 500, width, height));

    firstWindow.reset();
    pumpMessages (300);

    auto* stutterEnable = VexaHost::findParameter (*second.instance, "Stutter Enable");
    ASSERT_NE (stutterEnable, nullptr);
    ASSERT_LT (stutterEnable->getValue(), 0.5f);
    const auto toggle = WindowPoints::atWidth (WindowPoints::stutterPowerButton, width);
    const auto area = secondWindow->getScreenBounds();
    const auto before = grabScreen (area);
    EXPECT_GT (grey (before, 40, 36), 0x20) << "the second window was never painted";

    input.click (area.getX() + toggle.x, area.getY() + toggle.y);
    for (int i = 0; i < 100 && stutterEnable->getValue() < 0.5f; ++i)
        pumpMessages (20);
    EXPECT_GT (stutterEnable->getValue(), 0.5f) << "the click on the stutter power toggle never reached the plug-in";

    pumpMessages (300);
    const auto after = grabScreen (area);
    savePng (after, "host-second-window-after-first-closed.png");
    EXPECT_GT (changedPixels (before, after, { toggle.x - 6, toggle.y - 6, 13, 13 }), 20)
        << "the stutter power toggle was not repainted";

    secondWindow.reset();
    pumpMessages (100);
}
