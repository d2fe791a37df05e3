#pragma once
// Where a user clicks in Vexa's window at its opening size, 1200 x 450 (window coordinates).
// The host test clicks these through the built bundle, where it cannot ask the editor; the
// editor's own window test checks they still land on the controls named.
namespace WindowPoints
{
    struct Point { int x, y; };

    constexpr Point savePresetButton { 1068, 19 };
    constexpr Point sequencerViewButton { 627, 79 };
    // The pattern panel's SAVE, once the sequencer view button has opened the panel.
    constexpr Point patternSaveButton { 286, 76 };
}
