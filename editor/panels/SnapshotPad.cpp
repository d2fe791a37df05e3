/*
 * A clickable slot tile for one engine's snapshot. It draws itself filled when occupied and as
 * empty corner brackets otherwise, labels itself with the engine prefix and a one-based pad
 * number, and keeps its tooltip in step with occupancy. It holds no snapshot data: the owner sets
 * occupancy through setOccupied and receives presses and clear requests through the two callbacks.
 * The clear menu opens asynchronously, and its completion reaches the pad only if the pad still
 * exists.
 */
#include "editor/panels/SnapshotPad.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Palette.h"
#include "editor/window/PluginWindow.h"

namespace
{
// Indexed by engine number: entry 2 is what lookOf (2) returns.
const SnapshotPad::EngineLook engineLooks[] {
    { Palette::dropoutEngine, "DRP-", "DROPOUT" },
    { Palette::jumpEngine,    "JMP-", "JUMP" },
    { Palette::tapeEngine,    "TAP-", "TAPE" },
    { Palette::stutterEngine, "STU-", "STUTTER" },
};

// Must not be 0, which is the result a dismissed menu reports.
constexpr int clearSnapshotItem = 1;
}

SnapshotPad::EngineLook SnapshotPad::lookOf (int engineNumber)
{
    if (engineNumber >= 0 && engineNumber < (int) std::size (engineLooks))
        return engineLooks[engineNumber];
    // An unknown engine gets white and empty strings, so its label is just the pad number, e.g.
    // "3".
    return { Palette::white, "", "" };
}

SnapshotPad::SnapshotPad (int engineNumber, int pad, juce::Colour colour)
    : engine (engineNumber), padIndex (pad), padColour (colour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    updateTooltip();
}

SnapshotPad::~SnapshotPad() = default;

juce::String SnapshotPad::getLabelText() const
{
    // Pad numbers are shown one-based: engine 1, pad 2 gives "JMP-3".
    return juce::String (lookOf (engine).labelPrefix) + juce::String (padIndex + 1);
}

void SnapshotPad::setOccupied (bool shouldBeOccupied)
{
    // Skips the tooltip rebuild and repaint when nothing changes, since the panel refreshes every
    // pad after each press.
    if (shouldBeOccupied == occupied)
        return;

    occupied = shouldBeOccupied;
    updateTooltip();
    repaint();
}

void SnapshotPad::updateTooltip()
{
    const juce::String word (lookOf (engine).tooltipWord);
    const juce::String number (padIndex + 1);
    setTooltip (occupied ? "RECALL SNAPSHOT: Click to load " + word + " Slot " + number
                               + ". Shift-Click to overwrite. Right-Click to clear."
                         : "EMPTY SLOT: Click to capture current " + word + " settings into Slot " + number + ".");
}

juce::PopupMenu SnapshotPad::createPadMenu()
{
    juce::PopupMenu menu;
    menu.addItem (clearSnapshotItem, "Clear Snapshot");
    return menu;
}

void SnapshotPad::padMenuChosen (int result)
{
    if (result == clearSnapshotItem && onClearRequested)
        onClearRequested (engine, padIndex);
}

std::function<void (int)> SnapshotPad::createMenuCompletion()
{
    return [safe = juce::Component::SafePointer<SnapshotPad> (this)] (int result)
    {
        if (auto* pad = safe.getComponent())
            pad->padMenuChosen (result);
    };
}

void SnapshotPad::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // An empty pad has nothing to clear, and without a handler the menu item would do nothing,
        // so no menu opens in either case.
        if (! occupied || ! onClearRequested)
            return;

        // Inside the plug-in window, and dismissed if this pad goes away first (the host may
        // delete the editor while the menu is open).
        createPadMenu().showMenuAsync (juce::PopupMenu::Options()
                                           .withParentComponent (&findPluginWindow (*this))
                                           .withDeletionCheck (*this)
                                           .withMousePosition(),
                                       createMenuCompletion());
        return;
    }

    // Every press that is not a right press goes to the owner with the Shift state; the pad itself
    // neither captures nor recalls.
    if (onPadClicked)
        onPadClicked (engine, padIndex, e.mods.isShiftDown());
}

void SnapshotPad::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Inset 2 px on every side and clamped at zero: a 60x30 pad draws in a 56x26 area at (2,2).
    const auto area = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, w - 4), (float) juce::jmax (0, h - 4));
    const auto right = area.getRight();
    const auto bottom = area.getBottom();

    if (occupied)
    {
        // Radial gradient from the half-transparent pad colour at the centre to a dark shade at
        // the bottom-right corner, then a wide faint stroke under a thin bright one for a glowing
        // rim.
        g.setGradientFill (juce::ColourGradient (padColour.withAlpha ((juce::uint8) 153), area.getCentre(),
                                                 padColour.darker (0.9f), { right, bottom }, true));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (padColour.withAlpha ((juce::uint8) 0x33));
        g.drawRoundedRectangle (area, 4.0f, 3.0f);
        g.setColour (padColour.brighter (0.6f));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (0x0e000000));
        g.fillRoundedRectangle (area, 4.0f);

        g.setColour (padColour.withAlpha ((juce::uint8) 0x40));
        // Eight 4 px strokes that form L-shaped brackets at the four corners of the inset area.
        const juce::Line<float> ticks[] {
            { 2.0f, 2.0f, 6.0f, 2.0f },              { 2.0f, 2.0f, 2.0f, 6.0f },
            { right, 2.0f, right - 4.0f, 2.0f },     { right, 2.0f, right, 6.0f },
            { 2.0f, bottom, 6.0f, bottom },          { 2.0f, bottom, 2.0f, bottom - 4.0f },
            { right, bottom, right - 4.0f, bottom }, { right, bottom, right, bottom - 4.0f },
        };
        for (const auto& tick : ticks)
            g.drawLine (tick, 1.0f);

        g.setColour (padColour.withAlpha ((juce::uint8) 0x0a));
        g.fillRect (3, 3, juce::jmax (0, w - 6), juce::jmax (0, h - 6));
    }

    // The label is white on a filled pad and a dim version of the pad colour on an empty one.
    g.setColour (occupied ? Palette::white : padColour.withAlpha ((juce::uint8) 0x66));
    g.setFont (Fonts::monospaced (9.0f, juce::Font::bold));
    g.drawText (getLabelText(), 0, 0, w, h, juce::Justification::centred, false);
}
