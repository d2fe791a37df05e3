// The pattern panel on a real processor: drawing lanes with the mouse, the preset lane's step
// menu, CLEAR, SAVE with its in-window dialogs, the pattern combo box, the lane list, RUN/STOP
// and the running display, rendered without a display.
#include "tests/editor/panels/PatternPanelTestSupport.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/NameEntryDialog.h"
#include "processor/PresetNames.h"
#include "tests/support/AudioBlockThread.h"
#include <set>
#include <tuple>

using namespace paneltest;

namespace
{
// The colour the continuous lanes' bars and the pattern combo's text are checked against; it is
// the value the lane-list test gives the plain lanes.
const juce::Colour cyan (0xff00ffff);

// Every test gets a new processor and panel from the fixture's SetUp, sized 420 by 231, so each
// test starts with empty lanes and unassigned step slots.
struct PatternPanelTest : PatternPanelFixture
{
    // Reads a step slot's name through StepSlots under the processor's lock; an unassigned slot
    // reads "Empty" in the tests below.
    juce::String slotName (int step)
    {
        return StepSlots::getPresetName (proc().stepSlots, proc().stepSlotLock, step);
    }

    // Presses SAVE and returns the name dialog the panel then holds, so a test can type into it
    // and press its buttons. The reference is good only while the dialog is open and the panel
    // exists.
    NameEntryDialog& openSaveDialog()
    {
        click (panel->getSaveButton());
        auto* dialog = dynamic_cast<NameEntryDialog*> (panel->getOpenDialog());
        EXPECT_NE (dialog, nullptr);
        return *dialog;
    }
};
} // namespace

//==============================================================================
TEST_F (PatternPanelTest, TinyPanelsHaveNoStepAreaToHit)
{
    // Each size is too narrow or too short for a step area. The sweep covers 420 by 310 in 3-pixel
    // steps, which is more than any of these sizes, so any point the panel could treat as a step
    // would be found.
    for (auto size : { juce::Point<int> (100, 300), juce::Point<int> (60, 300), juce::Point<int> (400, 50), juce::Point<int> (400, 20) })
    {
        panel->setSize (size.x, size.y);
        for (float x = 0.0f; x < 420.0f; x += 3.0f)
            for (float y = 0.0f; y < 310.0f; y += 3.0f)
                ASSERT_FALSE (panel->hitsStepArea ({ x, y })) << size.toString() << " at " << x << ", " << y;
    }
}

// The x position picks a step out of the sixteen, and anything beyond either side is held to the
// end step.
TEST_F (PatternPanelTest, PositionsMapToStepsHeldToTheSixteen)
{
    // At the fixture's size the steps span 320 pixels, so each step is 20 wide. For example 109.9
    // is 19.9 pixels in and so step 0, 250 is 160 in and so step 8, and 500 lies past the right
    // edge and is held to 15.
    EXPECT_EQ (panel->getStepArea(), juce::Rectangle<int> (90, 40, 320, 181));
    struct { float x; int step; } cases[] { { 90.0f, 0 }, { 109.9f, 0 }, { 110.0f, 1 }, { 250.0f, 8 }, { 409.9f, 15 },
                                            { 500.0f, 15 }, { 0.0f, 0 } };
    for (auto c : cases)
        EXPECT_EQ (panel->stepAt (c.x), c.step) << c.x;

    // The step area includes its left and top edges and excludes its right edge at 410 and its
    // bottom edge at 221, which is 40 + 181.
    EXPECT_TRUE (panel->hitsStepArea ({ 90.0f, 40.0f }));
    EXPECT_TRUE (panel->hitsStepArea ({ 409.9f, 220.9f }));
    EXPECT_FALSE (panel->hitsStepArea ({ 89.9f, 100.0f }));
    EXPECT_FALSE (panel->hitsStepArea ({ 410.0f, 100.0f }));
    EXPECT_FALSE (panel->hitsStepArea ({ 200.0f, 221.0f }));
    EXPECT_FALSE (panel->hitsStepArea ({ 200.0f, 39.9f }));
}

// The press at the top row writes the interval lane's highest value, 1000. Each drag event writes
// only the step under the mouse, so a fast drag from step 3 to step 6 leaves steps 4 and 5 at 0.
TEST_F (PatternPanelTest, PressAndDragWriteOneStepPerEventInTheLanesUnit)
{
    selectLane ("interval");
    press (*panel, at (2, 1.0f));
    EXPECT_FLOAT_EQ (proc().getLaneValue ("interval", 0, 2), 1000.0f);

    drag (*panel, at (3, 0.5f));
    drag (*panel, at (6, 0.25f));   // steps 4 and 5 are skipped over
    EXPECT_FLOAT_EQ (proc().getLaneValue ("interval", 0, 3), 500.0f);
    EXPECT_FLOAT_EQ (proc().getLaneValue ("interval", 0, 4), 0.0f);
    EXPECT_FLOAT_EQ (proc().getLaneValue ("interval", 0, 5), 0.0f);
    EXPECT_FLOAT_EQ (proc().getLaneValue ("interval", 0, 6), 250.0f);
    // Only row 0 is edited; rows 1 to 20 of the same step must stay untouched.
    for (int row = 1; row < 21; ++row)
        EXPECT_EQ (proc().getLaneValue ("interval", row, 3), 0.0f);
    release (*panel, at (6, 0.25f));
}

// The proportion comes from the whole pixel row. It is 1 - (floor(y) - 40) / 180 between the top
// row 40 and the bottom row 220, so 41 gives 179/180 and 130 or 130.5 give 90/180 = 0.5. Rows
// outside that range are held to 1 or 0.
TEST_F (PatternPanelTest, WholePixelRowsDrawEvenlyFromTheTopRowToTheBottomRow)
{
    const auto area = panel->getStepArea();
    struct { float y; float proportion; } cases[] {
        { 40.0f, 1.0f }, { 40.9f, 1.0f }, { 41.0f, 179.0f / 180.0f }, { 130.0f, 0.5f }, { 130.5f, 0.5f },
        { 219.0f, 1.0f / 180.0f }, { 220.0f, 0.0f }, { 220.9f, 0.0f },
        { 0.0f, 1.0f }, { -50.0f, 1.0f }, { 221.0f, 0.0f }, { 500.0f, 0.0f },   // held to the end rows
    };
    // This guards the 180-row span the expected proportions rest on: the last row is 220 only
    // while the area is 181 pixels tall.
    ASSERT_EQ (area.getBottom() - 1, 220);
    for (auto c : cases)
        EXPECT_NEAR (panel->proportionAt (c.y), c.proportion, 1.0e-6f) << c.y;
}

// Every editable lane at each end: the bottom and top rows, and a drag from the steps to
// beyond them, reach the lane's lowest and highest values; at the test's size and the
// window's default one.
TEST_F (PatternPanelTest, TheEndRowsAndDragsPastThemDrawEachLanesEnds)
{
    // synced defaults to false, so only the rows that set it test the size lane on its division
    // scale.
    struct Ends { const char* lane; float lowest; float highest; bool synced = false; };
    // Size is listed twice, once unsynced in ms and once synced. The synced ends 62.5 and 500 are
    // 1/32 and 1/4 of a beat at 120 bpm.
    const Ends lanes[] {
        { "size", 10.0f, 2000.0f },          { "size", 62.5f, 500.0f, true },   // synced at 120 bpm: 1/32 .. 1/4
        { "interval", 0.0f, 1000.0f },       { "pitch", -12.0f, 12.0f },        { "bend", -12.0f, 12.0f },
        { "duration", 0.0f, 1.0f },          { "start", 0.0f, 1.0f },           { "v_rate", 0.0f, 20.0f },
        { "v_depth", 0.0f, 12.0f },          { "source", 0.0f, 1.0f },          { "direction", 0.0f, 1.0f },
        { "pan", -1.0f, 1.0f },              { "dist_type", 0.0f, 3.0f },       { "dist_mix", 0.0f, 1.0f },
        { "filter", 0.0f, 6.0f },            { "cutoff", 20.0f, 20000.0f },     { "q", 0.0f, 1.0f },
        { "vowel", 0.0f, 1.0f },             { "fm", 0.0f, 5000.0f },           { "depth", 0.0f, 48.0f },
        { "reverb", 0.0f, 1.0f },            { "trigger", 0.0f, 7.0f },         { "reps", 0.0f, 14.0f },
    };
    std::set<juce::String> covered;
    for (const auto& lane : lanes)
        covered.insert (lane.lane);
    // Every lane in the panel's list except the preset lane must be in the table, so adding a lane
    // without ends fails here.
    for (const auto& entry : panel->getLanes())
        EXPECT_TRUE (entry.id == "preset" || covered.count (entry.id) == 1) << entry.id;

    // Both the fixture's size and a larger one are tried, so the end rows are checked at two
    // different step-area heights.
    for (auto size : { juce::Point<int> (420, 231), juce::Point<int> (688, 367) })
    {
        panel->setSize (size.x, size.y);
        const auto area = panel->getStepArea();
        // bottom is the last pixel row inside the area, because getBottom is one past it.
        const auto top = (float) area.getY(), bottom = (float) area.getBottom() - 1.0f;
        // The x centre of a step, taken from the same helper the presses use, so it follows the
        // area at each size.
        auto column = [&] (int step) { return at (step, 0.5f).x; };

        for (const auto& lane : lanes)
        {
            SCOPED_TRACE (juce::String (lane.lane) + (lane.synced ? " synced" : "") + " at " + size.toString());
            // The sync switch changes only the size lane's mapping. It is set for every lane so
            // that a synced row does not leak into the rows after it.
            blocktest::setParameter (proc(), "stutter_sync_mode", lane.synced ? 1.0f : 0.0f);
            selectLane (lane.lane);
            auto value = [&] (int step) { return proc().getLaneValue (lane.lane, 0, step); };

            // The first press and release are on different steps, so each of the two end values
            // gets its own step to check.
            press (*panel, { column (0), bottom });
            release (*panel, { column (0), bottom });
            press (*panel, { column (1), top });
            release (*panel, { column (1), top });
            EXPECT_FLOAT_EQ (value (0), lane.lowest);
            EXPECT_FLOAT_EQ (value (1), lane.highest);

            // A quick stroke from the middle of the steps to well past an edge.
            for (auto [step, y, expected] : { std::tuple { 2, bottom + 1.0f, lane.lowest }, { 3, bottom + 40.0f, lane.lowest },
                                              { 4, top - 1.0f, lane.highest }, { 5, 2.0f, lane.highest } })
            {
                // Each stroke starts in the middle and drags straight up or down over the same
                // step. Step 5 ends at y 2, above the step area and in the top bar, and must still
                // write the highest value.
                press (*panel, at (step, 0.5f));
                drag (*panel, { column (step), y });
                release (*panel, { column (step), y });
                EXPECT_FLOAT_EQ (value (step), expected) << "step " << step << " at y " << y;
            }
        }
    }
}

// A stroke already inside the steps keeps writing while the pointer is below or above them, and it
// uses the end value for whichever step the pointer is over.
TEST_F (PatternPanelTest, ADragPastTheStepsWritesTheEndValueOfTheStepUnderTheMouse)
{
    selectLane ("pan");
    const auto area = panel->getStepArea();
    press (*panel, at (4, 0.5f));
    drag (*panel, { at (9, 0.0f).x, (float) area.getBottom() + 12.0f });   // below, over step 9
    EXPECT_FLOAT_EQ (proc().getLaneValue ("pan", 0, 9), -1.0f);
    drag (*panel, { at (11, 0.0f).x, 3.0f });                              // above, over step 11
    EXPECT_FLOAT_EQ (proc().getLaneValue ("pan", 0, 11), 1.0f);
    // Step 4 is skipped only because the press wrote pan's centre, 0. The steps the pointer passed
    // over between events (5 to 8 and 10) stay at 0.
    for (int s = 0; s < 16; ++s)
        if (s != 4 && s != 9 && s != 11)
            EXPECT_EQ (proc().getLaneValue ("pan", 0, s), 0.0f) << s;
    release (*panel, { at (11, 0.0f).x, 3.0f });
}

// Whether a stroke writes is decided at the press. Each press starts just outside one of the four
// edges, and the drags through the middle of the steps that follow write nothing.
TEST_F (PatternPanelTest, APressOutsideTheStepsWritesNothingWhereverItIsDragged)
{
    selectLane ("cutoff");
    const auto area = panel->getStepArea();
    const juce::Point<float> outside[] { { 200.0f, (float) area.getBottom() + 3.0f }, { 200.0f, (float) area.getY() - 3.0f },
                                         { (float) area.getRight() + 2.0f, 100.0f }, { (float) area.getX() - 2.0f, 100.0f } };
    for (auto start : outside)
    {
        press (*panel, start);
        drag (*panel, { 200.0f, (float) area.getBottom() + 20.0f });
        drag (*panel, { 200.0f, 2.0f });
        release (*panel, { 200.0f, 2.0f });
    }
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (proc().getLaneValue ("cutoff", 0, s), 0.0f) << s;
}

// Once the pointer is left or right of the steps, nothing is written, even on the rows above or
// below them. Only the press value at step 4 survives.
TEST_F (PatternPanelTest, DragsLeavingTheStepsSidewaysWriteNothingAndHideTheBubble)
{
    selectLane ("reverb");
    press (*panel, at (4, 0.5f));
    drag (*panel, { 30.0f, 100.0f });
    drag (*panel, { 415.0f, 100.0f });
    drag (*panel, { 30.0f, 2.0f });
    drag (*panel, { 415.0f, 228.0f });
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (proc().getLaneValue ("reverb", 0, s), s == 4 ? 0.5f : 0.0f) << s;

    // The bubble is gone: the area where it stood is plain background again.
    const auto image = snapshot (*panel);
    // This is a point 55 pixels right of and 15 up from the press, inside where the bubble stood.
    // Its alpha is compared with 0xcc, the bubble's fill, while the mouse is still down after the
    // sideways drags.
    const auto bubble = at (4, 0.5f).toInt() + juce::Point<int> (55, -15);
    EXPECT_NE (image.getPixelAt (bubble.x, bubble.y).getAlpha(), 0xcc);
}

// Size is the lane selected at start. While RUN is active a stroke writes nothing to it, and on
// the preset lane a left stroke writes nothing either.
TEST_F (PatternPanelTest, NothingIsWrittenWhileRunningOrOnThePresetLane)
{
    click (panel->getRunButton());
    press (*panel, at (1, 1.0f));
    drag (*panel, at (2, 1.0f));
    EXPECT_EQ (proc().getLaneValue ("size", 0, 1), 0.0f);
    EXPECT_EQ (proc().getLaneValue ("size", 0, 2), 0.0f);
    click (panel->getRunButton());

    selectLane ("preset");
    press (*panel, at (1, 1.0f));
    drag (*panel, at (2, 1.0f));
    EXPECT_EQ (proc().getLaneValue ("preset", 0, 1), 0.0f);
    EXPECT_EQ (proc().getLaneValue ("preset", 0, 2), 0.0f);
    // Only a right press opens the step menu on the preset lane, as the no-presets test shows.
    EXPECT_EQ (panel->getOpenDialog(), nullptr);   // a left press opens nothing
}

// Every lane starts at 7 and the reverb lane at 0.5. CLEAR must reset only the selected lane to
// its base value from getLaneBaseValue and leave reverb as it was.
TEST_F (PatternPanelTest, ClearWritesTheBaseValueToTheCurrentLaneOnly)
{
    struct { const char* lane; float base; } cases[] { { "cutoff", 20.0f }, { "size", 10.0f }, { "pitch", 0.0f }, { "trigger", 0.0f } };
    for (auto c : cases)
    {
        for (int s = 0; s < 16; ++s)
        {
            proc().setLaneValue (c.lane, 0, s, 7.0f);
            proc().setLaneValue ("reverb", 0, s, 0.5f);
        }
        selectLane (c.lane);
        click (panel->getClearButton());
        for (int s = 0; s < 16; ++s)
        {
            EXPECT_EQ (proc().getLaneValue (c.lane, 0, s), c.base) << c.lane << " " << s;
            EXPECT_EQ (proc().getLaneValue ("reverb", 0, s), 0.5f);
        }
    }
}

// Every slot is named "Groove", holds one lane entry, and has a preset lane value of 3. Clearing
// the preset lane resets the names and that lane's values but not the slots' stored lane values.
TEST_F (PatternPanelTest, ClearOnThePresetLaneEmptiesEveryStepSlotName)
{
    for (int s = 0; s < 16; ++s)
    {
        blocktest::assignStep (proc(), s, "Groove", { { "size", {} } });
        proc().setLaneValue ("preset", 0, s, 3.0f);
    }
    selectLane ("preset");
    click (panel->getClearButton());
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (slotName (s), "Empty");
        EXPECT_EQ (proc().getLaneValue ("preset", 0, s), 0.0f);
        // The slot was assigned one "size" entry, and it must still hold exactly that one.
        EXPECT_EQ (StepSlots::copy (proc().stepSlots, proc().stepSlotLock, s).laneValues.size(), 1u);   // the slot keeps its values
    }
}

//==============================================================================
TEST_F (PatternPanelTest, StepMenuCompletionAssignsTheChosenPresetOrNothing)
{
    // Two pattern presets exist so that both real menu results have a file to read.
    ASSERT_TRUE (store().savePatternPreset ("Alpha"));
    ASSERT_TRUE (store().savePatternPreset ("Beta"));
    const juce::StringArray names { "Alpha", "Beta" };

    // The result is a 1-based index into names. 0 (menu dismissed), 3 and -1 fall outside it and
    // leave the slot "Empty". 2 then 1 assign Beta and then Alpha over it.
    struct { int result; const char* expectedName; } cases[] { { 0, "Empty" }, { 3, "Empty" }, { -1, "Empty" }, { 2, "Beta" }, { 1, "Alpha" } };
    for (auto c : cases)
    {
        // The completion is called directly with the result a popup menu would pass. Only step 5
        // may change, and no dialog may open.
        panel->stepMenuCompletion (5, names) (c.result);
        EXPECT_EQ (slotName (5), c.expectedName) << c.result;
        EXPECT_EQ (panel->getOpenDialog(), nullptr);
    }
    EXPECT_EQ (slotName (4), "Empty");
    EXPECT_EQ (slotName (6), "Empty");
}

// The failure shows the file gone, so the pattern box no longer shows or offers its name, and
// the other lists are told to refresh too.
TEST_F (PatternPanelTest, StepMenuCompletionReportsAPresetThatCannotBeReadAndDropsItsNameFromTheBox)
{
    ASSERT_TRUE (store().savePatternPreset ("Alpha"));
    ASSERT_TRUE (store().savePatternPreset ("Beta"));
    panel->refreshPatternPresetCombo();
    auto& box = panel->getPatternCombo();
    // The box is made to show Alpha without a notification, so the later failure is what has to
    // take the name away.
    box.setText ("Alpha", juce::dontSendNotification);
    int listsRefreshed = 0;
    panel->onPatternPresetsChanged = [&] { ++listsRefreshed; };

    // The completion captures the names when the menu opens. The file is then deleted before a
    // result arrives, as if removed while the menu was showing.
    auto completion = panel->stepMenuCompletion (2, { "Alpha", "Beta" });
    ASSERT_TRUE (store().deletePatternPreset ("Alpha"));   // gone while the menu was open

    // Result 1 names Alpha, whose file no longer reads. The slot stays "Empty", an "Assign Failed"
    // dialog opens, the combo is rebuilt with Beta only, and onPatternPresetsChanged fires once.
    completion (1);
    EXPECT_EQ (slotName (2), "Empty");
    ASSERT_NE (panel->getOpenDialog(), nullptr);
    EXPECT_EQ (panel->getOpenDialog()->getTitle(), "Assign Failed");
    EXPECT_NE (box.getText(), "Alpha");
    ASSERT_EQ (box.getNumItems(), 1);
    EXPECT_EQ (box.getItemText (0), "Beta");
    EXPECT_EQ (listsRefreshed, 1);
    click (dialogButton (*panel->getOpenDialog(), "OK"));
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
}

TEST_F (PatternPanelTest, StepMenuCompletionAfterThePanelIsGoneDoesNothing)
{
    ASSERT_TRUE (store().savePatternPreset ("Alpha"));
    // A completion can outlive its panel. Calling it after the panel is destroyed must assign
    // nothing and not touch the freed panel.
    auto completion = panel->stepMenuCompletion (0, { "Alpha" });
    panel.reset();
    completion (1);
    EXPECT_EQ (slotName (0), "Empty");
}

// With no pattern presets saved, a right press on a preset-lane step explains why, in a dialog
// that is a child of the panel.
TEST_F (PatternPanelTest, RightClickOnThePresetLaneWithoutPatternsExplainsWhy)
{
    selectLane ("preset");
    press (*panel, at (3, 0.5f), juce::ModifierKeys::rightButtonModifier);
    auto* dialog = panel->getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "No Presets Found");
    EXPECT_EQ (dialog->getMessage(), "Please save at least one pattern preset using the SAVE button before assigning it to a step.");
    EXPECT_EQ (dialog->getParentComponent(), panel.get());   // inside the window, not a desktop window
    EXPECT_FALSE (dialog->isOnDesktop());
    saveArtefact (*panel, "pattern-no-presets-message");
    click (dialogButton (*dialog, "OK"));
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
}

//==============================================================================
TEST_F (PatternPanelTest, SaveWithANewNameWritesThePatternAndShowsItWithoutLoading)
{
    // The lane holds 123 when Save is pressed, so the file's first size value shows what the save
    // captured.
    proc().setLaneValue ("size", 0, 0, 123.0f);
    auto& dialog = openSaveDialog();
    EXPECT_EQ (dialog.getTitle(), "Save Pattern");
    EXPECT_EQ (dialog.getMessage(), "Enter a name for this pattern preset.");
    EXPECT_EQ (dialog.getField().getName(), "presetName");
    saveArtefact (*panel, "pattern-save-dialog");

    dialog.setText ("Groove");
    proc().setLaneValue ("size", 0, 0, 123.0f);
    click (dialogButton (dialog, "Save"));

    // After a save the combo shows the new name and lists it as its only item. The pattern is not
    // loaded, so the lanes keep their values.
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
    EXPECT_TRUE (StateTestSupport::patternsFolder().getChildFile ("Groove.xml").existsAsFile());
    EXPECT_EQ (panel->getPatternCombo().getText(), "Groove");
    EXPECT_EQ (panel->getPatternCombo().getNumItems(), 1);
    EXPECT_FLOAT_EQ (store().readPatternPreset ("Groove")["size"][0], 123.0f);
}

TEST_F (PatternPanelTest, SaveWithAnEmptyNameOrCancelSavesNothingAndClosesTheDialog)
{
    // An empty name pressed with Save, and a real name pressed with Cancel, must both close the
    // dialog and write nothing.
    for (auto [name, button] : { std::pair<const char*, const char*> { "", "Save" }, { "Groove", "Cancel" } })
    {
        auto& dialog = openSaveDialog();
        dialog.setText (name);
        click (dialogButton (dialog, button));
        EXPECT_EQ (panel->getOpenDialog(), nullptr) << name << button;
        EXPECT_TRUE (store().getPatternPresetList().isEmpty());
    }
    // The flag cleared each time: SAVE opens a dialog again.
    openSaveDialog();
    EXPECT_NE (panel->getOpenDialog(), nullptr);
}

// Pressing SAVE while its dialog is open returns the same dialog instead of stacking a second one.
TEST_F (PatternPanelTest, SaveTwiceOpensOneDialogAndItsKeysPressSaveAndCancel)
{
    auto& dialog = openSaveDialog();
    click (panel->getSaveButton());
    EXPECT_EQ (panel->getOpenDialog(), &dialog);

    dialog.setText ("Keys");
    // Return acts as Save and writes "Keys". Escape on the next dialog acts as Cancel and writes
    // nothing.
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (store().getPatternPresetList().contains ("Keys"));

    auto& second = openSaveDialog();
    second.setText ("Escaped");
    EXPECT_TRUE (second.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
    EXPECT_FALSE (store().getPatternPresetList().contains ("Escaped"));
}

TEST_F (PatternPanelTest, NamesTheStoreRefusesAreRefusedInTheDialog)
{
    // The store refuses each of these names. The dialog stays open with error text, and Cancel
    // closes it before the next name is tried.
    for (auto* name : { "Empty", "a/b", "..", "name.", "back\\slash", ".hidden" })
    {
        auto& dialog = openSaveDialog();
        dialog.setText (name);
        click (dialogButton (dialog, "Save"));
        EXPECT_EQ (panel->getOpenDialog(), &dialog) << name;   // still open, telling why
        EXPECT_TRUE (dialog.getErrorText().isNotEmpty()) << name;
        click (dialogButton (dialog, "Cancel"));
    }
    // No file or folder was written for any refused name, although the Patterns folder itself
    // exists.
    EXPECT_TRUE (StateTestSupport::patternsFolder().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    EXPECT_TRUE (StateTestSupport::presetsFolder().getChildFile ("Patterns").isDirectory());
}

// "Groove" is saved holding 100 and the lane then holds 200, so the stored value shows whether the
// overwrite happened.
TEST_F (PatternPanelTest, SavingOverAnExistingNameAsksFirst)
{
    proc().setLaneValue ("size", 0, 0, 100.0f);
    ASSERT_TRUE (store().savePatternPreset ("Groove"));
    proc().setLaneValue ("size", 0, 0, 200.0f);

    auto& dialog = openSaveDialog();
    dialog.setText ("Groove");
    click (dialogButton (dialog, "Save"));
    // Saving under an existing name swaps the name dialog for a "Replace Pattern" confirmation.
    // Cancel keeps the old file at 100, and Replace writes 200.
    auto* question = dynamic_cast<ConfirmationDialog*> (panel->getOpenDialog());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitle(), "Replace Pattern");
    saveArtefact (*panel, "pattern-overwrite-question");
    click (dialogButton (*question, "Cancel"));
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
    EXPECT_FLOAT_EQ (store().readPatternPreset ("Groove")["size"][0], 100.0f);

    auto& again = openSaveDialog();   // the save flag was cleared by the answer
    again.setText ("Groove");
    click (dialogButton (again, "Save"));
    ASSERT_NE (panel->getOpenDialog(), nullptr);
    click (dialogButton (*panel->getOpenDialog(), "Replace"));
    EXPECT_EQ (panel->getOpenDialog(), nullptr);
    EXPECT_FLOAT_EQ (store().readPatternPreset ("Groove")["size"][0], 200.0f);
}

TEST_F (PatternPanelTest, TheSaveCompletionAfterThePanelIsGoneTouchesNothing)
{
    auto& dialog = openSaveDialog();
    dialog.setText ("Late");
    // The result handler is copied before the panel is destroyed. Calling it with 1, the Save
    // result, must not write "Late.xml".
    auto completion = dialog.onResult;
    panel.reset();   // takes its dialog with it
    completion (1);
    EXPECT_FALSE (StateTestSupport::patternsFolder().getChildFile ("Late.xml").exists());
}

TEST_F (PatternPanelTest, ChoosingAPatternInTheComboLoadsItAndAFailedLoadIsShown)
{
    // The pattern is saved with step 4 at 4000 Hz and the lane is then set back to 20, so a load
    // is visible as 4000.
    proc().setLaneValue ("cutoff", 0, 4, 4000.0f);
    ASSERT_TRUE (store().savePatternPreset ("Bright"));
    proc().setLaneValue ("cutoff", 0, 4, 20.0f);
    panel->refreshPatternPresetCombo();

    // Item id 1 is the only saved pattern. A synchronous notification makes the load happen before
    // the next line.
    panel->getPatternCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (proc().getLaneValue ("cutoff", 0, 4), 4000.0f);
    EXPECT_EQ (panel->getPatternCombo().getText(), "Bright");
    EXPECT_EQ (panel->getOpenDialog(), nullptr);

    // Removed behind the window's back: the message, then the list without it.
    ASSERT_TRUE (StateTestSupport::patternsFolder().getChildFile ("Bright.xml").deleteFile());
    // With the file deleted, choosing again reports "Load Failed" and rebuilds the combo from the
    // folder, which leaves it empty and its text cleared.
    panel->patternComboChanged();
    ASSERT_NE (panel->getOpenDialog(), nullptr);
    EXPECT_EQ (panel->getOpenDialog()->getTitle(), "Load Failed");
    EXPECT_EQ (panel->getPatternCombo().getNumItems(), 0);
    EXPECT_EQ (panel->getPatternCombo().getText(), "");
}

//==============================================================================
TEST_F (PatternPanelTest, LaneButtonsAreOneRadioGroupWithExactlyOneOn)
{
    // There is one button per lane, 23 in all. Each is 25 pixels tall in an 80-wide column, so
    // button i is at y = 25 * i and the list is 575 tall.
    const auto& buttons = panel->getLaneButtons();
    ASSERT_EQ (buttons.size(), 23u);
    auto onCount = [&] { return std::count_if (buttons.begin(), buttons.end(), [] (auto& b) { return b->getToggleState(); }); };

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ (buttons[i]->getRadioGroupId(), 999);
        EXPECT_EQ (buttons[i]->getButtonText(), panel->getLanes()[i].label);
        EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (0, 25 * (int) i, 80, 25));
    }
    EXPECT_EQ (onCount(), 1);
    EXPECT_TRUE (buttons[0]->getToggleState());
    EXPECT_EQ (buttons[0]->getButtonText(), "Size");

    // Clicking index 3 twice checks that a radio button stays on when clicked again, so one lane
    // is always selected.
    for (auto index : { 10, 22, 3, 3 })
    {
        click (*buttons[(size_t) index]);
        EXPECT_EQ (onCount(), 1);
        EXPECT_TRUE (buttons[(size_t) index]->getToggleState());
        EXPECT_EQ (panel->getCurrentLaneId(), panel->getLanes()[(size_t) index].id);
    }

    // The 575-pixel list is taller than the viewport, so only the vertical scroll bar shows.
    EXPECT_EQ (buttons[0]->getParentComponent()->getHeight(), 575);
    EXPECT_TRUE (panel->getLaneViewport().isVerticalScrollBarShown());
    EXPECT_FALSE (panel->getLaneViewport().isHorizontalScrollBarShown());
}

TEST_F (PatternPanelTest, TheLaneListIsTheTwentyThreeLanesInDisplayOrderWithoutBias)
{
    // kind 0 lanes are drawn as bars from the bottom, kind 1 from the centre and kind 2 as stepped
    // values, as the drawing test further down checks for size, pitch and trigger.
    struct Row { const char* id; const char* caption; int kind; juce::uint32 colour; };
    // Plain lanes are cyan, the bipolar lanes pitch, bend and pan are orange, and trigger, preset
    // and reps are yellow.
    constexpr juce::uint32 lane = 0xff00ffff, bipolar = 0xffffa500, sequencer = 0xffffff00;
    const Row rows[] {
        { "size", "Size", 0, lane },            { "interval", "Interval", 0, lane },
        { "pitch", "Pitch", 1, bipolar },       { "bend", "Bend", 1, bipolar },
        { "duration", "Dur", 0, lane },         { "start", "Start", 0, lane },
        { "v_rate", "V.Rate", 0, lane },        { "v_depth", "V.Depth", 0, lane },
        { "source", "Source", 0, lane },        { "direction", "Rev", 0, lane },
        { "pan", "Pan", 1, bipolar },           { "dist_type", "D.Type", 2, lane },
        { "dist_mix", "D.Mix", 0, lane },       { "filter", "F.Type", 2, lane },
        { "cutoff", "Cutoff", 0, lane },        { "q", "Reso", 0, lane },
        { "vowel", "Vowel", 0, lane },          { "fm", "FM Rate", 0, lane },
        { "depth", "FM Depth", 0, lane },       { "reverb", "Reverb", 0, lane },
        { "trigger", "Trigger", 2, sequencer }, { "preset", "Preset", 2, sequencer },
        { "reps", "Reps", 2, sequencer },
    };

    const auto& lanes = panel->getLanes();
    ASSERT_EQ (lanes.size(), std::size (rows));
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        SCOPED_TRACE (rows[i].id);
        EXPECT_EQ (lanes[i].id, rows[i].id);
        EXPECT_EQ (lanes[i].label, rows[i].caption);
        EXPECT_EQ (lanes[i].kind, rows[i].kind);
        EXPECT_EQ (lanes[i].colour, rows[i].colour);
        // Every listed lane is one the processor keeps.
        EXPECT_NE (findPatternLane (proc().patternLanes, lanes[i].id), nullptr);

        const auto& button = *panel->getLaneButtons()[i];
        // Every lane button is transparent and grey when off, and filled cyan with black text when
        // on.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff808080));
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xe600ffff));
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff000000));
        EXPECT_TRUE (button.isConnectedOnTop() && button.isConnectedOnBottom());
        EXPECT_TRUE (button.getClickingTogglesState());
    }
    EXPECT_TRUE (std::none_of (lanes.begin(), lanes.end(), [] (auto& e) { return e.id == "bias"; }));
}

TEST_F (PatternPanelTest, TheBarsButtonsAndPatternComboHaveTheirTextsAndColours)
{
    EXPECT_EQ (panel->getCloseButton().getButtonText(), "X");
    EXPECT_EQ (panel->getClearButton().getButtonText(), "CLEAR");
    EXPECT_EQ (panel->getSaveButton().getButtonText(), "SAVE");
    EXPECT_EQ (panel->getCloseButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));
    EXPECT_EQ (panel->getSaveButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));
    EXPECT_EQ (panel->getClearButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));
    EXPECT_EQ (panel->getClearButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff0000));

    auto& combo = panel->getPatternCombo();
    EXPECT_EQ (combo.getTextWhenNothingSelected(), "Load Pattern...");
    EXPECT_EQ (combo.getJustificationType().getFlags(), juce::Justification::centred);
    EXPECT_NE (dynamic_cast<FilterMenuLookAndFeel*> (&combo.getLookAndFeel()), nullptr);
    EXPECT_EQ (combo.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (combo.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (combo.findColour (juce::ComboBox::outlineColourId), juce::Colour (0x4c00ffff));
    EXPECT_EQ (combo.findColour (juce::ComboBox::textColourId), cyan);
}

// At 688 wide the close button ends 5 pixels from the right: 683 - 20 = 663. RUN is 10 plus 50 to
// its left at 603, and CLEAR another 60 left at 543. SAVE starts 5 from the left, and the combo 10
// after it at 65.
TEST_F (PatternPanelTest, TheBarIsCutIntoButtonSlotsFromBothEnds)
{
    panel->setSize (688, 367);
    EXPECT_EQ (panel->getCloseButton().getBounds(), juce::Rectangle<int> (663, 5, 20, 20));
    EXPECT_EQ (panel->getRunButton().getBounds(), juce::Rectangle<int> (603, 5, 50, 20));
    EXPECT_EQ (panel->getClearButton().getBounds(), juce::Rectangle<int> (543, 5, 50, 20));
    EXPECT_EQ (panel->getSaveButton().getBounds(), juce::Rectangle<int> (5, 5, 50, 20));
    EXPECT_EQ (panel->getPatternCombo().getBounds(), juce::Rectangle<int> (65, 5, 140, 20));
    // The lane list fills the left 80 pixels below the 30-pixel bar: 367 - 30 = 337.
    EXPECT_EQ (panel->getLaneViewport().getBounds(), juce::Rectangle<int> (0, 30, 80, 337));
}

// RUN posts a start request and STOP a stop request through the processor's atomic. STOP leaves a
// darker green than the button's first colour.
TEST_F (PatternPanelTest, RunAndStopSwitchTextColourAndRequest)
{
    auto& run = panel->getRunButton();
    EXPECT_EQ (run.getButtonText(), "RUN");
    EXPECT_EQ (run.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff00aaaa));

    click (run);
    EXPECT_EQ (run.getButtonText(), "STOP");
    EXPECT_EQ (run.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffaa0000));
    EXPECT_EQ (proc().sequencerRequest.load(), VexaAudioProcessor::SequencerRequest::start);
    EXPECT_TRUE (panel->isTimerRunning());
    EXPECT_TRUE (panel->isShowingRunning());

    click (run);
    EXPECT_EQ (run.getButtonText(), "RUN");
    EXPECT_EQ (run.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff005500));
    EXPECT_EQ (proc().sequencerRequest.load(), VexaAudioProcessor::SequencerRequest::stop);
    // The fixture's panel is never made visible, and the lane watch runs only while visible. So
    // once the running display stops, no timer is left.
    EXPECT_FALSE (panel->isTimerRunning());
}

// A sequencer already running when a panel opens must show as running, both one already started by
// a block and one whose start request is still waiting.
TEST_F (PatternPanelTest, APanelOpenedOnARunningSequencerShowsStopAndStopsIt)
{
    blocktest::prepare (proc(), 48000.0, 512);
    blocktest::assignStep (proc(), 0);
    blocktest::assignStep (proc(), 1);
    proc().setSequencerRunning (true);
    runBlock (proc());
    ASSERT_TRUE (proc().sequencerRunning.load());

    PatternPanel reopened (proc(), store());
    EXPECT_EQ (reopened.getRunButton().getButtonText(), "STOP");
    EXPECT_TRUE (reopened.isTimerRunning());

    // A start still waiting for its block counts as running too.
    VexaAudioProcessor idle;
    idle.setSequencerRunning (true);
    PatternPanel pending (idle, idle.getPresetManager());
    EXPECT_EQ (pending.getRunButton().getButtonText(), "STOP");

    click (reopened.getRunButton());
    EXPECT_EQ (reopened.getRunButton().getButtonText(), "RUN");
    // STOP takes effect on the next audio block, which clears the running flag.
    runBlock (proc());
    EXPECT_FALSE (proc().sequencerRunning.load());
}

// With every slot "Empty", the sequencer plays one step and stops itself. 400 blocks of 512 at 48
// kHz is about 4.3 s, more than one bar at 120 bpm (2 s).
TEST_F (PatternPanelTest, WhenTheSequencerStopsAtAnEmptyStepTheTimerShowsRunAgain)
{
    blocktest::prepare (proc(), 48000.0, 512);
    blocktest::setParameter (proc(), "host_tempo", 120.0f);
    click (panel->getRunButton());   // every slot "Empty": one step, then it stops itself

    for (int block = 0; block < 400 && proc().isSequencerActive(); ++block)
        runBlock (proc());
    ASSERT_FALSE (proc().isSequencerActive());

    // A single tick notices the stop, switches the button back to RUN and stops the timer, because
    // the hidden panel needs no lane watch.
    panel->timerCallback();
    EXPECT_EQ (panel->getRunButton().getButtonText(), "RUN");
    EXPECT_FALSE (panel->isShowingRunning());
    EXPECT_FALSE (panel->isTimerRunning());

    // A press on the top row of step 0 writes the size lane's highest value, 2000, showing that
    // strokes are accepted again.
    press (*panel, at (0, 1.0f));   // editing works again
    EXPECT_FLOAT_EQ (proc().getLaneValue ("size", 0, 0), 2000.0f);
}

// Closing only hides the panel and calls onClose once. The sequencer keeps running, and so does
// the running display's timer.
TEST_F (PatternPanelTest, CloseHidesThePanelAndLeavesTheSequencerRunning)
{
    int closed = 0;
    panel->onClose = [&] { ++closed; };
    panel->setVisible (true);
    click (panel->getRunButton());
    click (panel->getCloseButton());
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (proc().isSequencerActive());
    EXPECT_TRUE (panel->isTimerRunning());
}

//==============================================================================
TEST_F (PatternPanelTest, RunningDisplayShowsTheKnownSequencerState)
{
    blocktest::prepare (proc(), 48000.0, 512);
    panel->setSize (688, 367);
    blocktest::assignStep (proc(), 2, "Groove");
    click (panel->getRunButton());

    // Before the first tick: "1", "Step 1", "0 ms", no ring step marked, a full circle.
    EXPECT_EQ (panel->getStepDisplay().presetName, "1");
    EXPECT_EQ (panel->getStepDisplay().stepText, "Step 1");
    EXPECT_EQ (panel->getStepDisplay().remainingText, "0 ms");
    EXPECT_EQ (panel->getStepDisplay().currentStep, -1);
    // This is the centre of the step region at 688 by 367, right of the 80-wide lane list and
    // below the 30-pixel bar.
    const juce::Point<int> centre (80 + 608 / 2, 30 + 337 / 2);
    // 46 pixels left and down is about 65 / √2, so the point lies on the circle of radius 65 at
    // seven-thirty.
    const juce::Point<int> lowerLeft (centre.x - 46, centre.y + 46);   // seven-thirty on the arc
    auto image = saveArtefact (*panel, "pattern-running-before-first-tick");
    EXPECT_TRUE (isRoughly (image.getPixelAt (centre.x, centre.y - 65), juce::Colour (0xffff0000), 10));
    EXPECT_TRUE (isRoughly (image.getPixelAt (lowerLeft.x, lowerLeft.y), juce::Colour (0xffff0000), 10));

    // The processor's atomics are written by hand to fake a running sequencer: step 2 of 96000
    // samples, 24000 in. That gives progress 24000 / 96000 = 0.25 and (96000 - 24000) / 48 = 1500
    // ms left at 48 kHz.
    proc().sequencerRequest.store (VexaAudioProcessor::SequencerRequest::none);
    proc().sequencerRunning.store (true);
    proc().currentStep.store (2);
    proc().stepLengthSamples.store (96000.0);
    proc().samplesIntoStep.store (24000.0);
    panel->timerCallback();

    const auto& display = panel->getStepDisplay();
    EXPECT_EQ (display.currentStep, 2);
    EXPECT_FLOAT_EQ (display.progress, 0.25f);
    EXPECT_EQ (display.presetName, "Groove");
    // The step text is 1-based, so step index 2 shows "Step 3", and the name comes from slot 2.
    EXPECT_EQ (display.stepText, "Step 3");
    EXPECT_EQ (display.remainingText, "1500 ms");

    // A quarter gone: the arc runs from nine o'clock clockwise to six, not through seven-thirty.
    image = saveArtefact (*panel, "pattern-running-quarter");
    EXPECT_TRUE (isRoughly (image.getPixelAt (centre.x, centre.y - 65), juce::Colour (0xffff0000), 10));
    EXPECT_TRUE (isRoughly (image.getPixelAt (centre.x + 65, centre.y), juce::Colour (0xffff0000), 10));
    EXPECT_FALSE (isRoughly (image.getPixelAt (lowerLeft.x, lowerLeft.y), juce::Colour (0xffff0000), 60));

    // Out-of-range positions keep the last name.
    proc().currentStep.store (16);
    panel->timerCallback();
    EXPECT_EQ (panel->getStepDisplay().presetName, "Groove");
    // This clears the running flag the test set by hand.
    proc().sequencerRunning.store (false);
}

TEST_F (PatternPanelTest, RunningDisplayFollowsRealBlocks)
{
    // One bar at 120 bpm is 2 s, or 96000 samples. 200 blocks of 512 are 102400 samples, about
    // 6400 into step 1, so roughly (96000 - 6400) / 48 = 1866 ms remain, truncated by the int
    // cast.
    blocktest::prepare (proc(), 48000.0, 512);
    blocktest::setParameter (proc(), "host_tempo", 120.0f);
    for (int s = 0; s < 3; ++s)
        blocktest::assignStep (proc(), s, "Phrase " + juce::String (s + 1));
    click (panel->getRunButton());

    // One bar at 120 bpm is 96000 samples: run into the second step.
    for (int block = 0; block < 200; ++block)
        runBlock (proc());
    panel->timerCallback();

    const auto& display = panel->getStepDisplay();
    EXPECT_EQ (display.currentStep, 1);
    EXPECT_EQ (display.presetName, "Phrase 2");
    EXPECT_EQ (display.stepText, "Step 2");
    const auto remaining = (96000.0 - proc().samplesIntoStep.load()) / 48.0;
    EXPECT_EQ (display.remainingText, juce::String ((int) remaining) + " ms");
    EXPECT_NEAR (display.progress, proc().samplesIntoStep.load() / 96000.0, 1.0e-6);
    saveArtefact (*panel, "pattern-running-display");
}

//==============================================================================
// One picture per kind of lane, checked where bars must and must not be.
TEST_F (PatternPanelTest, EachLaneKindIsDrawnAsBars)
{
    // A 230-pixel panel gives a 180-row step area, so its centre is the whole row 40 + 90 = 130.
    panel->setSize (420, 230);   // an even area height puts the centre bar on one whole pixel row
    const auto area = panel->getStepArea();
    const auto centreY = area.getY() + area.getHeight() / 2;
    // The middle of a step's 20-pixel column.
    auto barColumn = [&] (int step) { return area.getX() + step * 20 + 10; };

    // Continuous: full at step 0, half at step 1, empty at step 2.
    proc().setLaneValue ("size", 0, 0, 2000.0f);
    proc().setLaneValue ("size", 0, 1, 1005.0f);
    auto image = saveArtefact (*panel, "pattern-lane-continuous");
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (0), area.getY() + 2), cyan));
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (1), area.getBottom() - 2), cyan));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (1), area.getY() + 10), cyan, 60));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (2), area.getBottom() - 2), cyan, 60));

    // Bipolar: up from the centre, down from it, and a 1-pixel bar at 0.
    selectLane ("pitch");
    proc().setLaneValue ("pitch", 0, 0, 12.0f);
    proc().setLaneValue ("pitch", 0, 1, -12.0f);
    image = saveArtefact (*panel, "pattern-lane-bipolar");
    const juce::Colour orange (0xffffa500);
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (0), area.getY() + 5), orange));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (0), area.getBottom() - 5), orange, 60));
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (1), area.getBottom() - 5), orange));
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (2), centreY), orange));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (2), centreY - 5), orange, 60));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (2), centreY + 5), orange, 60));

    // Stepped: a trigger code of 7 fills, 0 draws nothing.
    selectLane ("trigger");
    proc().setLaneValue ("trigger", 0, 3, 7.0f);
    image = saveArtefact (*panel, "pattern-lane-stepped");
    const juce::Colour yellow (0xffffff00);
    EXPECT_TRUE (isRoughly (image.getPixelAt (barColumn (3), area.getY() + 5), yellow));
    EXPECT_FALSE (isRoughly (image.getPixelAt (barColumn (4), area.getBottom() - 5), yellow, 60));
}

// While the size is synced a stroke snaps to a division, stored in ms at the host's tempo;
// its bar stands on the row it was drawn at, whatever that tempo makes of it in ms.
TEST_F (PatternPanelTest, TheSyncedSizeBarStandsWhereItWasDrawnAtAnyTempo)
{
    // The fake play head supplies the host tempo. Each pass runs a block so the processor, and
    // through it the panel's getHostTempo, takes up the new bpm.
    blocktest::FakePlayHead head;
    proc().setPlayHead (&head);
    blocktest::prepare (proc(), 48000.0, 512);
    blocktest::setParameter (proc(), "stutter_sync_mode", 1.0f);
    const auto area = panel->getStepArea();
    // Odd steps 1 to 13 give each of the seven divisions its own column with a gap between.
    auto stepOf = [] (int division) { return 2 * division + 1; };

    for (double bpm : { 60.0, 120.0, 200.0 })
    {
        SCOPED_TRACE (juce::String (bpm) + " bpm");
        head.bpm = bpm;
        runBlock (proc());
        ASSERT_EQ (panel->getHostTempo(), bpm);

        // Division i (1/32 .. 1/4) drawn on its own row, i/6 of the way up.
        for (int division = 0; division <= 6; ++division)
        {
            // Division i is pressed on the row i/6 of the way up, which is where the synced scale
            // puts it.
            press (*panel, at (stepOf (division), (float) division / 6.0f));
            release (*panel, at (stepOf (division), (float) division / 6.0f));
        }
        // 1/4 is stored as one beat, 60000 / bpm ms, and 1/32 as an eighth of one. At 200 bpm that
        // is 300 ms and 37.5 ms.
        EXPECT_FLOAT_EQ (proc().getLaneValue ("size", 0, stepOf (6)), (float) (60000.0 / bpm));
        EXPECT_FLOAT_EQ (proc().getLaneValue ("size", 0, stepOf (0)), (float) (60000.0 / bpm * 0.125));

        const auto image = saveArtefact (*panel, "pattern-synced-size-" + juce::String ((int) bpm) + "bpm");
        for (int division = 1; division <= 6; ++division)
        {
            const auto drawn = at (stepOf (division), (float) division / 6.0f).toInt();
            // Each bar's top lies on the row it was pressed at: 2 pixels below is cyan and 2
            // pixels above is not, at every tempo.
            EXPECT_TRUE (isRoughly (image.getPixelAt (drawn.x, drawn.y + 2), cyan)) << "division " << division;
            EXPECT_FALSE (isRoughly (image.getPixelAt (drawn.x, drawn.y - 2), cyan, 60)) << "division " << division;
        }
        // Division 0 sits on the bottom row, proportion 0, so it draws no bar.
        EXPECT_FALSE (isRoughly (image.getPixelAt ((int) at (stepOf (0), 0.0f).x, area.getBottom() - 2), cyan, 60));
    }
    proc().setPlayHead (nullptr);
}

TEST_F (PatternPanelTest, ThePresetLaneDrawsOneBoxPerStepSlot)
{
    // Only slot 0 is assigned, so the box checked at the left of the step area is slot 0's box.
    blocktest::assignStep (proc(), 0, "Alpha");
    selectLane ("preset");
    const auto image = saveArtefact (*panel, "pattern-lane-preset");
    const auto area = panel->getStepArea();

    // Outline in the lane's yellow on the box's left edge, a faint yellow fill inside.
    const auto edge = image.getPixelAt (area.getX() + 1, area.getY() + 40);
    // A yellow outline has high red and green and low blue.
    EXPECT_GT (edge.getRed(), 150);
    EXPECT_GT (edge.getGreen(), 150);
    EXPECT_LT (edge.getBlue(), 80);
    const auto fill = image.getPixelAt (area.getX() + 10, area.getY() + 10);
    // The faint fill keeps red about equal to green and well above blue.
    EXPECT_GT (fill.getRed(), fill.getBlue() + 20);
    EXPECT_NEAR (fill.getRed(), fill.getGreen(), 4);
}

TEST_F (PatternPanelTest, TheValueBubbleStaysInsideThePanel)
{
    // Whether a cyan outline crosses the column x between the rows y0 and y1.
    auto outlineIn = [] (const juce::Image& image, int x, int y0, int y1) {
        // A cyan outline pixel is one with green and blue above 100 and red below 60.
        for (int y = y0; y <= y1; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getGreen() > 100 && c.getBlue() > 100 && c.getRed() < 60)
                return true;
        }
        return false;
    };

    selectLane ("cutoff");
    // Step 15 is the last column, so a bubble placed right of the pointer would run off the panel.
    const auto position = at (15, 0.5f);
    press (*panel, position);   // near the right edge
    auto image = saveArtefact (*panel, "pattern-value-bubble");
    const auto top = (int) position.y - 25;
    // Drawn left of the pointer, ending at the panel's right edge.
    EXPECT_TRUE (outlineIn (image, 420 - 80, top + 3, top + 17));
    EXPECT_TRUE (outlineIn (image, 419, top + 3, top + 17));
    release (*panel, position);
    image = snapshot (*panel);
    EXPECT_FALSE (outlineIn (image, 420 - 80, top + 3, top + 17));
}

// A stroke past the top or the bottom of the steps writes the end value; its bubble stays whole
// inside the panel and off every button, wherever the pointer goes.
TEST_F (PatternPanelTest, TheBubbleOfAStrokePastTheTopOrBottomStaysWholeInsideThePanelAndOffTheButtons)
{
    // Where the two pictures differ: the bubble, seen as the panel draws it.
    auto differingArea = [] (const juce::Image& a, const juce::Image& b) {
        // The bounding box of every pixel that differs between the two images. With the mouse down
        // and then released, that box is the bubble.
        juce::Rectangle<int> area;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    };

    selectLane ("cutoff");
    const auto steps = panel->getStepArea();
    const auto h = (float) panel->getHeight();
    const juce::Rectangle<int> buttons[] {
        panel->getCloseButton().getBounds(), panel->getRunButton().getBounds(), panel->getClearButton().getBounds(),
        panel->getSaveButton().getBounds(), panel->getPatternCombo().getBounds(), panel->getLaneViewport().getBounds(),
    };
    // The drag heights run from far above the panel, over the top bar and on the top row, to just
    // below the steps and far below the panel.
    const std::pair<float, const char*> heights[] {
        { -200.0f, "far above the panel" }, { (float) steps.getY() - 15.0f, "over the top bar" },
        { (float) steps.getY(), "on the top row" }, { (float) steps.getBottom() + 5.0f, "just below the steps" },
        { h + 200.0f, "far below the panel" },
    };

    for (int step : { 0, 15 })
    {
        for (const auto& [y, where] : heights)
        {
            SCOPED_TRACE ("step " + juce::String (step + 1) + ", " + where);
            const auto x = at (step, 0.5f).x;
            press (*panel, at (step, 0.5f));
            drag (*panel, { x, y });
            // Only the step 15 stroke far above the panel is kept as an artefact; the other cases
            // are compared in memory.
            const auto during = step == 15 && y < 0.0f ? saveArtefact (*panel, "pattern-bubble-past-the-top") : snapshot (*panel);
            release (*panel, { x, y });

            const auto bubble = differingArea (during, snapshot (*panel));
            // At least 80 by 20 pixels means the whole bubble was drawn, not cut off by an edge.
            EXPECT_GE (bubble.getWidth(), 80) << bubble.toString() << ": cut off by the panel's edge";
            EXPECT_GE (bubble.getHeight(), 20) << bubble.toString() << ": cut off by the panel's edge";
            EXPECT_TRUE (panel->getLocalBounds().contains (bubble)) << bubble.toString();
            for (const auto& button : buttons)
                EXPECT_FALSE (bubble.intersects (button)) << bubble.toString() << " covers " << button.toString();
        }
        // The last height is far below the panel, so each stroke ends by writing the cutoff lane's
        // lowest value, the stored value for proportion 0 unsynced.
        EXPECT_FLOAT_EQ (proc().getLaneValue ("cutoff", 0, step), PatternLaneMapping::storedValue (PatternLaneMapping::quantise (0.0f, "cutoff", false), "cutoff", {}))
            << "the last stroke, past the bottom, wrote the lowest value";
    }
}

//==============================================================================
// The audio thread runs blocks while the message thread edits lanes, renames step slots and
// reads the running display.
TEST_F (PatternPanelTest, EditingWhileBlocksRunOnAnotherThreadIsSafe)
{
    // 256-sample blocks at 48 kHz keep the audio thread cycling often while the message thread
    // edits.
    blocktest::prepare (proc(), 48000.0, 256);
    for (int s = 0; s < 16; ++s)
        blocktest::assignStep (proc(), s, "Step" + juce::String (s));
    AudioBlockThread audio (proc(), 256);

    // A fixed seed makes every run draw the same strokes.
    juce::Random random (7);
    for (int round = 0; round < 200; ++round)
    {
        selectLane (round % 2 == 0 ? "cutoff" : "size");
        press (*panel, at (random.nextInt (16), random.nextFloat()));
        drag (*panel, at (random.nextInt (16), random.nextFloat()));
        release (*panel, at (0, 0.5f));
        // Every 20 rounds the running display is started, ticked and painted, then stopped, while
        // blocks keep running.
        if (round % 20 == 0)
        {
            click (panel->getRunButton());
            panel->timerCallback();
            snapshot (*panel);
            click (panel->getRunButton());
        }
        // Every 50 rounds the preset lane is cleared, renaming every slot "Empty". The last clear
        // is at round 150, so slot 0 must end "Empty".
        if (round % 50 == 0)
        {
            selectLane ("preset");
            click (panel->getClearButton());
        }
    }
    audio.stop();
    EXPECT_EQ (slotName (0), "Empty");
}
