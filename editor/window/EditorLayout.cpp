/*
 * Turns a window size and the current view state into a layout: named rectangles for buttons and
 * labels, and knob cells for parameters. Each component is looked up by name afterwards.
 * layoutEditor splits the window into a header, five body columns and a help line at the bottom.
 * Each column's section function cuts its area into rows with JUCE's removeFrom* calls and records
 * the results through place and placeKnob. Lower rows are clamped to the help line's top, and
 * every section receives that value. Knob cells always reserve a caption above the slider and a
 * value label below it.
 */
#include "editor/window/EditorLayout.h"

using Rect = juce::Rectangle<int>;

// Both methods only append and never replace. If a name is placed twice, the lookups return its
// first entry.
void EditorLayout::place (const juce::String& name, Rect bounds)        { components.emplace_back (name, bounds); }
void EditorLayout::placeKnob (const juce::String& name, KnobCell cell)  { knobs.emplace_back (name, cell); }

// Linear search over the placed components in insertion order. Names that were never placed, such
// as those a view branch skipped, give nullopt.
std::optional<Rect> EditorLayout::find (const juce::String& name) const
{
    for (auto& [n, r] : components)
        if (n == name)
            return r;
    return std::nullopt;
}

std::optional<KnobCell> EditorLayout::findKnob (const juce::String& name) const
{
    for (auto& [n, c] : knobs)
        if (n == name)
            return c;
    return std::nullopt;
}

// Splits a cell into a 15 pixel caption at the top, a 15 pixel value label at the bottom and the
// slider in between. A 100 pixel tall cell gives a 70 pixel slider. Because removeFromTop and
// removeFromBottom clamp to the available height, a cell under 30 pixels leaves the slider empty.
KnobCell layoutKnobCell (Rect cell)
{
    KnobCell k;
    k.caption = cell.removeFromTop (15);
    k.value = cell.removeFromBottom (15);
    k.slider = cell;
    return k;
}

namespace
{
    // Proportions are single-precision products rounded halves-to-even, as the framework rounds.
    int scaled (float proportion, int length)    { return juce::roundToInt (proportion * (float) length); }

    // The help line lies over the columns' bottom margin, and that margin shrinks faster than
    // the line as the window gets smaller: a bottom row stops at `floor`.
    Rect stopAt (Rect r, int floor)    { return r.withBottom (juce::jmin (r.getBottom(), floor)); }

    // Every listed name gets the identical cell, so a free-time knob and its tempo-division twin
    // share one position.
    void placeKnobs (EditorLayout& layout, std::initializer_list<const char*> names, Rect cell)
    {
        const auto k = layoutKnobCell (cell);
        for (auto* name : names)
            layout.placeKnob (name, k);
    }

    // Icon strip height and icon size shared by the dropout, jump and tape columns.
    struct Strip { Rect strip; int s; };

    // Removes the top tenth of the column, capped at its height, and sizes icons at three quarters
    // of that strip. A 400 pixel column yields a 40 pixel strip and 30 pixel icons, and the
    // caller's column keeps the remaining 360 pixels.
    Strip cutIconStrip (Rect& column)
    {
        const int t = juce::jmin (column.getHeight(), scaled (0.1f, column.getHeight()));
        auto strip = column.removeFromTop (t);
        return { strip, scaled (0.75f, t) };
    }

    // Component names for one engine column: the two header toggles, the single top-row knob, and
    // the free and division knob pairs of rows two and three.
    struct EngineNames
    {
        const char* power;
        const char* sync;
        const char* row1;
        const char* row2Free;
        const char* row2Division;
        const char* row3Free;
        const char* row3Division;
    };

    // The dropout and jump columns both use this routine and differ only in the names they are
    // given.
    void layoutEngineSection (EditorLayout& layout, Rect c, const EngineNames& n, int helpTop)
    {
        auto [strip, s] = cutIconStrip (c);
        layout.place (n.power, strip.removeFromLeft (s + 15).withSizeKeepingCentre (s, s));
        layout.place (n.sync, strip.removeFromRight (s + 15).withSizeKeepingCentre (s, s));

        auto body = c.reduced (5, 10);
        // Integer division gives the first two rows equal heights. The third row takes the rest,
        // up to two pixels more, and is then clamped to the help line.
        const int k = body.getHeight() / 3;
        placeKnobs (layout, { n.row1 }, body.removeFromTop (k));
        placeKnobs (layout, { n.row2Free, n.row2Division }, body.removeFromTop (k));
        placeKnobs (layout, { n.row3Free, n.row3Division }, stopAt (body, helpTop));
    }

    // Icons share the engine columns' strip size, but here the strip is split into thirds, with
    // power and sync centred in the outer thirds.
    void layoutTapeSection (EditorLayout& layout, Rect c, int helpTop)
    {
        auto [strip, s] = cutIconStrip (c);
        // Any width left over from the integer division goes to the middle part, where the LFO
        // settings button sits.
        const int third = strip.getWidth() / 3;
        const auto power = strip.removeFromLeft (third).withSizeKeepingCentre (s, s);
        const auto sync = strip.removeFromRight (third).withSizeKeepingCentre (s, s);
        layout.place ("tapePowerButton", power);
        layout.place ("tapeSyncButton", sync);
        // Narrower where the two toggles beside it leave less room than its width.
        const auto lfo = strip.reduced (2).withSizeKeepingCentre (s + 10, s);
        layout.place ("lfoSettingsButton", lfo.withLeft (juce::jmax (lfo.getX(), power.getRight()))
                                              .withRight (juce::jmin (lfo.getRight(), sync.getX())));

        auto body = c.reduced (5, 10);
        const int k = body.getHeight() / 3;
        auto row1 = body.removeFromTop (k);
        auto row2 = body.removeFromTop (k);
        auto row3 = stopAt (body, helpTop);

        // The tape mode button (70% of the row width by half a row tall) and the square LFO power
        // button are both centred in row one, so they overlap.
        layout.place ("tapeModeButton", row1.withSizeKeepingCentre (scaled (0.7f, row1.getWidth()), scaled (0.5f, k)));
        // The size is truncated, not rounded, so an icon size of 25 gives 37.
        const int p = (int) (1.5 * s);
        layout.place ("lfoPowerButton", row1.withSizeKeepingCentre (p, p));
        placeKnobs (layout, { "rampUpMs", "rampUpDivision", "lfoRateHz", "lfoRateDivision" }, row2);
        placeKnobs (layout, { "rampDownMs", "rampDownDivision", "lfoRateMode" }, row3);
    }

    // Unlike the other columns, the icon strip is cut after the insets, and its icon is 60% of the
    // strip rather than 75%.
    void layoutOutputSection (EditorLayout& layout, Rect c, bool reverbPanelOpen, int helpTop)
    {
        auto inner = c.reduced (5, 10);
        const int t = juce::jmin (inner.getHeight(), scaled (0.1f, inner.getHeight()));
        auto strip = inner.removeFromTop (t);
        const int s = scaled (0.6f, t);
        layout.place ("reverbSettingsButton", strip.removeFromRight (s + 4).withSizeKeepingCentre (s, s));

        const int k = inner.getHeight() / 3;
        auto row1 = inner.removeFromTop (k);
        auto row2 = inner.removeFromTop (k);
        auto row3 = stopAt (inner, helpTop);

        // With the panel open, the function returns before reverseButton, outputGain and dryWet
        // are placed, so find reports nullopt for them.
        if (reverbPanelOpen)
        {
            // Reverse, gain and mix keep their bounds while hidden.
            placeKnobs (layout, { "reverbDecay" }, row1);
            placeKnobs (layout, { "reverbDamping" }, row2);
            placeKnobs (layout, { "reverbSize" }, row3);
            return;
        }

        // The reverse button is a square 40% of a row tall, centred in row one.
        const int q = scaled (0.4f, k);
        layout.place ("reverseButton", row1.withSizeKeepingCentre (q, q));
        placeKnobs (layout, { "outputGain" }, row2);
        placeKnobs (layout, { "dryWet" }, row3);
    }

    // Envelope strip on top of the cell, the window-shape knob centred below it.
    void layoutWindowShapeCell (EditorLayout& layout, Rect cell, int stripHeight, bool centreEnvelope)
    {
        // The strip height comes from the caller. The knob gets the largest square up to 55 pixels
        // that fits in what is left.
        auto strip = cell.removeFromTop (stripHeight);
        layout.place ("envelopeVisualizer",
                      centreEnvelope ? strip.withSizeKeepingCentre (juce::jmin (75, strip.getWidth()), strip.getHeight()) : strip);
        const int z = juce::jmin (cell.getHeight(), cell.getWidth(), 55);
        layout.place ("windowShapeSlider", cell.withSizeKeepingCentre (z, z));
    }

    // The strip runs left to right: power, five mode buttons, sequencer toggle, spacing, then page
    // selector, with sync pinned at the right end. Below it, a row of nine cells sits on top, the
    // waveform display in the middle, and a second row of nine cells at the bottom.
    void layoutStutterNormalView (EditorLayout& layout, Rect a, Rect strip, int s, int R, int currentPage, int floor)
    {
        layout.place ("stutterSyncButton", strip.removeFromRight (s).withSizeKeepingCentre (s, s));
        layout.place ("stutterPowerButton", strip.removeFromLeft (s).withSizeKeepingCentre (s, s));
        for (auto* name : { "dualSourceButton", "captureModeButton", "triggerSourceButton", "manualTriggerButton", "patternModeButton" })
        {
            // Each of the five buttons is preceded by a gap of s + 6.
            strip.removeFromLeft (s + 6);
            layout.place (name, strip.removeFromLeft (s).withSizeKeepingCentre (s, s));
        }
        // The removals around the sequencer toggle leave gaps only: 7 pixels before it, then 7 +
        // (s + 6) + 20 pixels before the page selector.
        strip.removeFromLeft (7);
        layout.place ("sequencerViewButton", strip.removeFromLeft (s).withSizeKeepingCentre (s, s));
        strip.removeFromLeft (7);
        strip.removeFromLeft (s + 6);
        strip.removeFromLeft (20);
        // Narrower where the sync toggle leaves it less than its 80 pixels.
        const auto pageCell = strip.removeFromLeft (80);
        layout.place ("pageComboBox", pageCell.withSizeKeepingCentre (juce::jmin (80, pageCell.getWidth()), scaled (0.9f, s)));

        const int stripBottom = strip.getBottom();
        // Each knob row is about a third of the space below the strip, and the display gets what
        // is left. With R = 400, e = 130 and the display is 140 tall. The display height is
        // clamped so that a tiny window cannot make it negative.
        const int e = scaled (0.324f, R);
        layout.displayBounds = { a.getX(), stripBottom + e, a.getWidth(), juce::jmax (0, R - 2 * e) };
        layout.place ("waveformVisualizer", layout.displayBounds.reduced (5, 2));

        Rect topRow { a.getX(), stripBottom, a.getWidth(), e };
        // The bottom row's top is R - e below the strip, so its bottom lines up with the column's
        // bottom before stopAt clamps it.
        const int bottomY = stripBottom + R - e;
        // Columns are a ninth of the width, truncated; the leftover pixels at the right belong to
        // no column.
        const int cw = a.getWidth() / 9;

        for (int column = 0; column < 9; ++column)
        {
            const auto slice = topRow.removeFromLeft (cw);
            const auto top = slice.reduced (2);
            const Rect bottomSlice { slice.getX(), bottomY, slice.getWidth(), e };
            const auto bottom = stopAt (bottomSlice, floor).reduced (2);
            // Square buttons in a row are 45% of the row height.
            const int q = scaled (0.45f, e);

            // Centres the button in the unclamped bottom slice. The optional 13 pixel mode button
            // is placed at its top-right corner, 22 pixels up.
            auto placeTypeButton = [&] (const char* button, const char* modeButton)
            {
                const auto r = bottomSlice.withSizeKeepingCentre (q, q);
                layout.place (button, r);
                // Never above the bottom row, where the display box would lie over it.
                if (modeButton != nullptr)
                    layout.place (modeButton, { r.getRight() - 13, juce::jmax (r.getY() - 22, bottomSlice.getY()), 13, 13 });
            };

            switch (column)
            {
                case 0:
                    // The envelope strip is capped at 35 pixels, at 32% of the cell and at the
                    // cell itself.
                    layoutWindowShapeCell (layout, top, juce::jmin (35, scaled (0.32f, top.getHeight()), top.getHeight()), false);
                    placeKnobs (layout, { "pan" }, bottom);
                    break;
                case 1:
                    placeKnobs (layout, { "sourceMix" }, top);
                    placeKnobs (layout, { "reverseChance" }, bottom);
                    break;
                case 2:
                    placeKnobs (layout, { "stutterDensity", "stutterRhythmDivision" }, top);
                    placeTypeButton ("distortionTypeButton", "distortionKnobModeButton");
                    break;
                case 3:
                    placeKnobs (layout, { "stutterRepeats" }, top);
                    placeKnobs (layout, { "distortion" }, bottom);
                    // The bias slider shares the distortion knob's slider area exactly, without
                    // its caption or value rows.
                    layout.place ("biasSlider", layoutKnobCell (bottom).slider);
                    break;
                case 4:
                    placeKnobs (layout, { "stutterLengthMs", "stutterLengthDivision" }, top);
                    placeTypeButton ("filterTypeButton", "vowelKnobModeButton");
                    break;
                case 5:
                    placeKnobs (layout, { "cutoff" }, bottom);
                    break;
                case 6:
                    placeKnobs (layout, { "resonance" }, bottom);
                    break;
                case 7:
                {
                    placeKnobs (layout, { "vowelShape" }, bottom);
                    // Centred on the knob's place in the whole row: it never reaches the help line.
                    layout.place ("filterRandomButton", layoutKnobCell (bottomSlice.reduced (2)).slider.withSizeKeepingCentre (q, q));
                    break;
                }
                case 8:
                    placeKnobs (layout, { "jumpTarget" }, top);
                    placeTypeButton ("rerandButton", nullptr);
                    break;
                default:
                    break;
            }

            // Page columns A, B and C.
            if (column >= 5 && column <= 7)
            {
                // Rows are pages 0 to 3, and columns are stutter columns 5, 6 and 7. A null entry
                // leaves that column's top cell empty on that page.
                static constexpr const char* pages[4][3] {
                    { "pitchFixed", "pitchDirectionButton", "pitchSpread" },
                    { "bendTarget", "bendDuration", "bendDelay" },
                    { "vibratoRate", "vibratoDepth", nullptr },
                    { "fmRate", "fmDepth", nullptr },
                };

                // An out-of-range page places nothing in the page columns. Because the continue
                // statements come last in the loop, they only skip this column's top cell.
                if (currentPage < 0 || currentPage > 3)
                    continue;

                const char* name = pages[currentPage][column - 5];
                if (name == nullptr)
                    continue;

                // Page 0's middle entry is a button, not a knob: a square 40% of the top cell's
                // height.
                if (currentPage == 0 && column == 6)
                {
                    const int d = scaled (0.4f, top.getHeight());
                    layout.place (name, top.withSizeKeepingCentre (d, d));
                }
                else
                {
                    placeKnobs (layout, { name }, top);
                }
            }
        }
    }

    // Icons are placed at absolute coordinates, each vertically centred in the strip.
    void layoutStutterSnapshotView (EditorLayout& layout, Rect a, Rect strip, int s, int R, int floor)
    {
        const int iconY = strip.getY() + (strip.getHeight() - s) / 2;
        layout.place ("stutterPowerButton", { a.getX() + 10, iconY, s, s });
        layout.place ("stutterSyncButton", { a.getX() + a.getWidth() - s - 10, iconY, s, s });
        // Centres a group 3s + 6 wide that holds trigger and manual, with an s + 6 gap between
        // them. Stutter controls that have no place in this view get zero-size bounds off-window
        // instead of being left out.
        const int x0 = a.getX() + (a.getWidth() - 3 * s - 6) / 2;
        layout.place ("triggerSourceButton", { x0, iconY, s, s });
        layout.place ("manualTriggerButton", { x0 + 2 * s + 6, iconY, s, s });
        for (auto* name : { "dualSourceButton", "captureModeButton", "patternModeButton", "sequencerViewButton", "pageComboBox" })
            layout.place (name, { -100, -100, 0, 0 });

        const int stripBottom = strip.getBottom();
        // Only a top row is placed here. Its height is 28% of R, the snapshot panel at the bottom
        // takes 36%, and the display takes the rest.
        const int e1 = scaled (0.28f, R);
        const int e2 = scaled (0.36f, R);
        layout.displayBounds = { a.getX(), stripBottom + e1, a.getWidth(), juce::jmax (0, R - e1 - e2) };
        layout.place ("waveformVisualizer", layout.displayBounds.reduced (5, 2));
        layout.place ("snapshotPanel", stopAt ({ a.getX(), a.getY() + a.getHeight() - e2, a.getWidth(), e2 }, floor));

        Rect topRow { a.getX(), stripBottom, a.getWidth(), e1 };
        const int cw = a.getWidth() / 5;
        // Each call consumes the next fifth of the top row, so the calls below must stay in
        // left-to-right order.
        const auto cell = [&] { return topRow.removeFromLeft (cw).reduced (2); };

        const auto first = cell();
        // Unlike the normal view, the strip cap does not include the cell height, and the envelope
        // is centred at up to 75 pixels wide.
        layoutWindowShapeCell (layout, first, juce::jmin (35, scaled (0.32f, first.getHeight())), true);
        placeKnobs (layout, { "stutterDensity", "stutterRhythmDivision" }, cell());
        placeKnobs (layout, { "stutterRepeats" }, cell());
        placeKnobs (layout, { "stutterLengthMs", "stutterLengthDivision" }, cell());
        placeKnobs (layout, { "reverseChance" }, cell());
    }

    void layoutStutterSection (EditorLayout& layout, Rect c, const EditorViewState& view, int helpTop)
    {
        // Both views work in the column minus 12 pixels on each side.
        c.removeFromLeft (12);
        c.removeFromRight (12);
        const auto a = c;
        const int t = juce::jmin (a.getHeight(), scaled (0.1f, a.getHeight()));
        auto rest = a;
        const auto strip = rest.removeFromTop (t);
        const int s = scaled (0.75f, t);
        // R is the height below the icon strip, which the views divide into their rows and the
        // display.
        const int R = a.getHeight() - t;
        // At full size the column ends 3 pixels into the help line, over the empty margins of
        // what sits at its bottom; smaller windows keep that depth.
        const int floor = helpTop + 3;

        if (view.snapshotViewActive)
            layoutStutterSnapshotView (layout, a, strip, s, R, floor);
        else
            layoutStutterNormalView (layout, a, strip, s, R, view.currentPage, floor);
    }
}

// Every size scales from W and H, so the result depends only on those and the view flags. Sections
// are laid out after their bounds are set, and the overlay panels are placed last.
EditorLayout layoutEditor (int W, int H, const EditorViewState& view)
{
    EditorLayout layout;
    // A 16 pixel square in the bottom-right corner.
    layout.place ("resizer", { W - 16, H - 16, 16, 16 });

    // The outer margin is 1.8% of the width, and the header is 8.75% of the height, capped at the
    // height.
    const int m = scaled (0.018f, W);
    const int g = juce::jmin (H, scaled (0.0875f, H));

    Rect area { 0, 0, W, H };
    auto header = area.removeFromTop (g).reduced (m, 0);

    auto titleArea = header.removeFromLeft (scaled (0.15f, W));
    // The title takes the top 60% of the title area, truncated, and the version label gets the
    // rest.
    layout.place ("titleLabel", titleArea.removeFromTop ((int) ((float) titleArea.getHeight() * 0.6f)));
    layout.place ("versionLabel", titleArea);

    auto right = header.removeFromRight (scaled (0.5f, W));
    // Header buttons are cut from the right half's ends, outermost first; the preset combo box
    // fills whatever lies between.
    layout.place ("viewToggleButton", right.removeFromRight (80).reduced (5));
    layout.place ("savePresetButton", right.removeFromRight (60).reduced (5));
    layout.place ("presetsButton", right.removeFromLeft (70).reduced (5));
    layout.place ("presetComboBox", right.reduced (5));

    auto body = area.reduced (m);
    const int colW = scaled (0.085f, W);
    const int gap = scaled (0.0125f, W);

    layout.dropoutBounds = body.removeFromLeft (colW);
    body.removeFromLeft (gap);
    layout.jumpBounds = body.removeFromLeft (colW);
    body.removeFromLeft (gap);
    // Stutter gets what is left after reserving two more columns with their gaps, so output ends
    // up as wide as the other narrow columns. At W = 1200: m = 22, colW = 102, gap = 15, stutter =
    // 688 and output = 102.
    layout.stutterBounds = body.removeFromLeft (body.getWidth() - 2 * (colW + gap));
    body.removeFromLeft (gap);
    layout.tapeBounds = body.removeFromLeft (colW);
    body.removeFromLeft (gap);
    layout.outputBounds = body;

    // The help line starts 25 pixels above the window's bottom. Each section clamps its bottom row
    // to this line, and stutter clamps to 3 pixels below it.
    const int helpTop = H - 25;
    layout.place ("statusLabel", { 0, helpTop, W, 20 });

    layoutEngineSection (layout, layout.dropoutBounds,
                         { "dropoutPowerButton", "dropoutSyncButton", "dropoutDepth", "dropoutDensity",
                           "dropoutRhythmDivision", "dropoutDurationMs", "dropoutDurationDivision" }, helpTop);
    layoutEngineSection (layout, layout.jumpBounds,
                         { "jumpPowerButton", "jumpSyncButton", "jumpRange", "jumpDensity",
                           "jumpRhythmDivision", "jumpDurationMs", "jumpDurationDivision" }, helpTop);
    layoutTapeSection (layout, layout.tapeBounds, helpTop);
    layoutStutterSection (layout, layout.stutterBounds, view, helpTop);
    layoutOutputSection (layout, layout.outputBounds, view.reverbPanelOpen, helpTop);

    // The pattern panel takes the stutter column's whole bounds, on top of what the stutter
    // section placed there.
    if (view.patternPanelVisible)
        layout.place ("patternPanel", layout.stutterBounds);

    // Inset 50 pixels from every window edge, with its size clamped at zero for very small
    // windows.
    if (view.presetBrowserVisible)
        layout.place ("presetBrowser", { 50, 50, juce::jmax (0, W - 100), juce::jmax (0, H - 100) });

    return layout;
}
