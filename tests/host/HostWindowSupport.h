// The host's side of the plug-in's window on a real (virtual) display: the built bundle, the
// host's message loop, its windows and what the X server shows.
#pragma once
#include "tests/host/HostSupport.h"
#include "tests/support/SyntheticInput.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <memory>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace hostwindow
{
    inline juce::File builtBundle()
    {
        // The bundle's binary lives in Vexa.vst3/Contents/<arch>-linux.
        return juce::File (VEXA_BUNDLE_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    inline void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (2);
    }

    // What the X server shows in this screen area, whoever drew it.
    inline juce::Image grabScreen (juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        Display* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return image;

        if (XImage* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            for (int py = 0; py < area.getHeight(); ++py)
                for (int px = 0; px < area.getWidth(); ++px)
                {
                    const auto pixel = XGetPixel (x, px, py);
                    image.setPixelAt (px, py, juce::Colour ((juce::uint8) ((pixel & x->red_mask) >> 16),
                                                            (juce::uint8) ((pixel & x->green_mask) >> 8),
                                                            (juce::uint8) (pixel & x->blue_mask)));
                }
            XDestroyImage (x);
        }

        XCloseDisplay (display);
        return image;
    }

    // The host's window for the plug-in's view, on the desktop with its top-left corner here.
    inline std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& plugin,
                                                                  juce::Point<int> topLeft = {})
    {
        SyntheticInput::ignoreXErrors();
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());
        if (window == nullptr)
            return window;
        window->setTopLeftPosition (topLeft);
        window->addToDesktop (0);
        window->setVisible (true);
        return window;
    }
}
