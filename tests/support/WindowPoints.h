#pragma once
// Where a user clicks in Vexa's window at its opening size, 1200 x 450 (window coordinates).
// The host test clicks these through the built bundle, where it cannot ask the editor; the
// editor's own window test checks they still land on the controls named.
namespace WindowPoints
{
    struct Point { int x, y; };

    constexpr Point savePresetButton { 1068, 19 };
    constexpr Point stutterPowerButton { 282, 79 };
    constexpr Point sequencerViewButton { 627, 79 };
    // The pattern panel's SAVE, once the sequencer view button has opened the panel.
    constexpr Point patternSaveButton { 286, 76 };

    // The same point in a smaller window (the layout keeps 8:3; the editor's test checks the
    // points still land on their controls at the smallest size).
    constexpr Point atWidth (Point p, int width) { return { p.x * width / 1200, p.y * width / 1200 }; }
}
