#include "editor/window/PointerOverWindow.h"
#include <X11/Xlib.h>

namespace
{
// A connection of our own: the framework keeps its display to itself. Opened on first use,
// closed when the plug-in is unloaded.
struct Connection
{
    Display* display = XOpenDisplay (nullptr);

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

Display* sharedDisplay()
{
    static Connection connection;
    return connection.display;
}

// Our window's ancestor that is a child of the root (the host's top-level window). Only our
// window and its ancestors are asked about: they exist while our window does.
::Window topLevelOf (Display* display, ::Window window)
{
    for (int depth = 0; depth < 32; ++depth)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (! XQueryTree (display, window, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace

std::optional<juce::Point<int>> PointerOverWindow::find (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = sharedDisplay();
    if (peer == nullptr || display == nullptr)
        return std::nullopt;

    const auto ours = (::Window) (juce::pointer_sized_int) peer->getNativeHandle();
    if (ours == 0)
        return std::nullopt;

    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (! XQueryPointer (display, ours, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return std::nullopt;   // on another screen

    const auto scale = (float) peer->getPlatformScaleFactor();
    const auto inPeer = juce::Point<float> ((float) x, (float) y) / scale;
    if (! peer->getComponent().getLocalBounds().toFloat().contains (inPeer))
        return std::nullopt;

    // Inside our rectangle; is our top-level the one on top there?
    ::Window topUnderPointer = 0;
    if (! XQueryPointer (display, root, &root, &topUnderPointer, &rootX, &rootY, &x, &y, &mask))
        return std::nullopt;

    if (window != ours)
    {
        window = ours;
        topLevel = topLevelOf (display, ours);
        lastOtherTop = 0;
    }
    else if (topUnderPointer != topLevel && topUnderPointer != lastOtherTop)
    {
        // The host may have moved our window into another of its windows.
        topLevel = topLevelOf (display, ours);
        lastOtherTop = topUnderPointer;
    }

    if (topUnderPointer != topLevel)
        return std::nullopt;
    return component.getLocalPoint (&peer->getComponent(), inPeer).roundToInt();
}
