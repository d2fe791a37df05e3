#pragma once
// Not JuceHeader.h: its "using namespace juce" clashes with the X headers the source needs.
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

// Where the pointer is inside a plug-in window, asked of the window system. Several instances'
// windows share the framework's mouse sources, and embedded windows share its idea of their
// screen position, so the framework can place one pointer over every window at once, or over
// none but the one clicked last. The window system knows which window is on top under the
// pointer. Message thread only; asks only about the window's own X window and its ancestors.
class PointerOverWindow
{
public:
    // The pointer in the component's own coordinates while the window holding the component is
    // the topmost window under the pointer; nothing while another window is, or when the
    // component is on no desktop window or there is no display.
    std::optional<juce::Point<int>> find (juce::Component& component);

private:
    // X window ids: the window last asked about, its top-level ancestor (a child of the root),
    // and the top-level last found under the pointer when it was not that one. The ancestor is
    // looked up again only when the window or that top-level changes, so a tick allocates
    // nothing.
    unsigned long window = 0, topLevel = 0, lastOtherTop = 0;
};
