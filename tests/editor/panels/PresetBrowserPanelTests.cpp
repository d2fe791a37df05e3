// The preset browser and the preset combo box over a real preset store in the test HOME:
// layout, selecting across the two lists with their highlights, LOAD, DELETE after asking,
// and the combo box's delete menu.
#include "tests/editor/PanelTestSupport.h"
#include "tests/editor/ReadOnlyPresetFolders.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/panels/PresetBrowserPanel.h"
#include "editor/panels/PresetComboBox.h"

using namespace paneltest;

namespace
{
// Fixture that builds on FreshPresetFolders, saves five presets through the processor's store, and
// then builds the panel over that same store.
struct PresetBrowserTest : StateTestSupport::FreshPresetFolders
{
    void SetUp() override
    {
        // The base set-up runs before anything is saved, so the saves below land in the folders
        // that StateTestSupport::presetsFolder and patternsFolder name, which fileOf reads back.
        FreshPresetFolders::SetUp();
        processor = std::make_unique<VexaAudioProcessor>();
        // The tests rely on these rows. The global list holds Bass, Drums and Keys in rows 0 to 2,
        // and the pattern list holds Fill and Groove in rows 0 and 1.
        for (auto* name : { "Bass", "Drums", "Keys" })
            ASSERT_TRUE (store().savePreset (name));
        for (auto* name : { "Fill", "Groove" })
            ASSERT_TRUE (store().savePatternPreset (name));

        // The panel is built after the saves, so its lists start with all five names.
        // setupListModels attaches the models whose getNumRows the layout test reads.
        browser = std::make_unique<PresetBrowserPanel> (store());
        browser->setupListModels();
        // Counts every onPresetsChanged report, so a test can compare the count before and after
        // one action.
        browser->onPresetsChanged = [this] { ++presetsChanged; };
        // Every bound in the layout test follows from this 1100 by 350 size.
        browser->setSize (1100, 350);
    }

    void TearDown() override
    {
        // The panel was built over the processor's PresetManager, so it is destroyed before the
        // processor that owns that store, and both go before the base tear-down.
        browser.reset();
        processor.reset();
        FreshPresetFolders::TearDown();
    }

    // The store belongs to the processor, so it is usable only between SetUp and TearDown.
    PresetManager& store()  { return processor->getPresetManager(); }

    // Maps a list to its file on disk: true means the presets folder and false the patterns
    // folder, plus ".xml". For example, fileOf (true, "Drums") is Drums.xml in presetsFolder.
    static juce::File fileOf (bool global, const juce::String& name)
    {
        return (global ? StateTestSupport::presetsFolder() : StateTestSupport::patternsFolder()).getChildFile (name + ".xml");
    }

    // Reads the names the panel holds, not the store's lists, so a test sees what the lists
    // currently show.
    const juce::StringArray& namesOf (bool global) const
    {
        return global ? browser->getGlobalNames() : browser->getPatternNames();
    }

    // Renders the whole panel and samples one pixel 20 px left of the row's right edge, on its
    // centre line. getRowPosition is relative to the list, so the bounds are shifted by the list's
    // position into panel coordinates. A strong blue with almost no red counts as highlighted.
    bool rowHighlighted (juce::ListBox& list, int row)
    {
        const auto image = snapshot (*browser);
        const auto bounds = list.getRowPosition (row, false).translated (list.getX(), list.getY());
        const auto pixel = image.getPixelAt (bounds.getRight() - 20, bounds.getCentreY());   // away from the text
        return pixel.getBlue() > 40 && pixel.getRed() < 20;
    }

    std::unique_ptr<VexaAudioProcessor> processor;
    std::unique_ptr<PresetBrowserPanel> browser;
    // Number of onPresetsChanged calls since SetUp.
    int presetsChanged = 0;
};
} // namespace

TEST_F (PresetBrowserTest, LaysOutListsButtonsAndHeadingsByItsSize)
{
    // The lists sit side by side with 10 px margins and gap: 10 + 535 = 545, a 10 px gap up to
    // 555, then 555 + 535 = 1090, which leaves 10 px to the 1100 px edge.
    EXPECT_EQ (browser->getGlobalList().getBounds(), juce::Rectangle<int> (10, 30, 535, 270));
    EXPECT_EQ (browser->getPatternList().getBounds(), juce::Rectangle<int> (555, 30, 535, 270));
    // The close button starts at x 1070, which is 30 px in from the right edge.
    EXPECT_EQ (browser->getCloseButton().getBounds(), juce::Rectangle<int> (1070, 5, 25, 25));
    // Load ends at x 540 and Delete starts at 560, a 20 px gap centred on x 550, half the panel
    // width.
    EXPECT_EQ (browser->getLoadButton().getBounds(), juce::Rectangle<int> (460, 315, 80, 25));
    EXPECT_EQ (browser->getDeleteButton().getBounds(), juce::Rectangle<int> (560, 315, 80, 25));
    EXPECT_EQ (browser->getDeleteButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff6a0000));
    EXPECT_EQ (browser->getGlobalList().findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff0c0c0c));

    const auto image = saveArtefact (*browser, "preset-browser");
    // Columns 0 and 1099 are the panel's outermost pixel columns.
    EXPECT_TRUE (isRoughly (image.getPixelAt (0, 100), juce::Colour (0xff00ffff)));    // the frame
    EXPECT_TRUE (isRoughly (image.getPixelAt (1099, 200), juce::Colour (0xff00ffff)));
    EXPECT_EQ (browser->getGlobalList().getModel()->getNumRows(), 3);
    EXPECT_EQ (browser->getPatternList().getModel()->getNumRows(), 2);
}

TEST_F (PresetBrowserTest, SelectingAcrossBothListsKeepsTheClickedRowSelectedAndHighlighted)
{
    auto& global = browser->getGlobalList();
    auto& patterns = browser->getPatternList();

    // The selection is kept as one list plus one row, so a click in either list replaces it.
    clickRow (patterns, 1);
    EXPECT_FALSE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 1);
    EXPECT_TRUE (rowHighlighted (patterns, 1));

    clickRow (global, 2);
    EXPECT_TRUE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 2);
    EXPECT_TRUE (global.isRowSelected (2));
    // A click in the global list clears the pattern list's selection, so only one list ever shows
    // a selected row.
    EXPECT_EQ (patterns.getNumSelectedRows(), 0);
    EXPECT_TRUE (rowHighlighted (global, 2));
    // The highlight check goes by rendered pixels, so a row that is no longer selected must also
    // stop drawing its highlight.
    EXPECT_FALSE (rowHighlighted (patterns, 1));
    saveArtefact (*browser, "preset-browser-global-selected");

    clickRow (patterns, 0);
    EXPECT_FALSE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 0);
    EXPECT_TRUE (patterns.isRowSelected (0));
    EXPECT_EQ (global.getNumSelectedRows(), 0);
    EXPECT_TRUE (rowHighlighted (patterns, 0));
    EXPECT_FALSE (rowHighlighted (global, 2));
}

TEST_F (PresetBrowserTest, LoadAppliesTheSelectedPresetAndKeepsThePanelAsItIs)
{
    // Loud and Open are saved with stutter_repeats 9 and cutoff 5000. The values are then moved to
    // 2 and 20, so each load shows up as a change.
    blocktest::setParameter (*processor, "stutter_repeats", 9.0f);
    processor->setLaneValue ("cutoff", 0, 1, 5000.0f);
    ASSERT_TRUE (store().savePreset ("Loud"));
    ASSERT_TRUE (store().savePatternPreset ("Open"));
    blocktest::setParameter (*processor, "stutter_repeats", 2.0f);
    processor->setLaneValue ("cutoff", 0, 1, 20.0f);
    // The two new presets were saved after the panel was built. Without refreshLists, global row 3
    // and pattern row 2 would not exist.
    browser->refreshLists();
    browser->setVisible (true);

    // With no row selected, LOAD changes nothing.
    click (browser->getLoadButton());   // nothing selected: nothing happens
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 2.0f);

    clickRow (browser->getGlobalList(), 3);   // Bass, Drums, Keys, Loud
    click (browser->getLoadButton());
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 9.0f);
    // A load leaves the panel open and keeps its selection.
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (browser->getGlobalList().isRowSelected (3));

    // Moves cutoff away again so that loading the pattern preset is visible on its own.
    processor->setLaneValue ("cutoff", 0, 1, 20.0f);
    clickRow (browser->getPatternList(), 2);   // Fill, Groove, Open
    click (browser->getLoadButton());
    EXPECT_EQ (processor->getLaneValue ("cutoff", 0, 1), 5000.0f);
    // A successful load opens no message dialog.
    EXPECT_EQ (browser->getOpenDialog(), nullptr);
}

TEST_F (PresetBrowserTest, LoadOfAPresetThatCannotBeReadIsShownAndItStaysListedAndSelected)
{
    clickRow (browser->getGlobalList(), 0);
    // Bass.xml is overwritten after it was selected. The file still exists but cannot be parsed,
    // unlike the deleted-file case below.
    StateTestSupport::writeFile (StateTestSupport::presetsFolder().getChildFile ("Bass.xml"), "<not xml");
    click (browser->getLoadButton());
    ASSERT_NE (browser->getOpenDialog(), nullptr);
    EXPECT_EQ (browser->getOpenDialog()->getTitle(), "Load Failed");
    EXPECT_EQ (browser->getOpenDialog()->getMessage(), "The preset \"Bass\" could not be read.");
    // An unreadable file is not dropped from the list, and its row stays selected.
    EXPECT_EQ (browser->getGlobalNames(), juce::StringArray ({ "Bass", "Drums", "Keys" }));
    EXPECT_EQ (browser->getSelectedRow(), 0);
    EXPECT_TRUE (browser->getGlobalList().isRowSelected (0));
}

TEST_F (PresetBrowserTest, LoadOfAFileThatIsGoneIsShownAndThenTheListsForgetIt)
{
    struct Case { bool global; int row; const char* name; const char* message; };
    const Case cases[] = {
        { true,  1, "Drums", "The preset \"Drums\" could not be read." },
        { false, 0, "Fill",  "The pattern preset \"Fill\" could not be read." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& list = c.global ? browser->getGlobalList() : browser->getPatternList();
        clickRow (list, c.row);
        // The file is deleted straight on disk, so the list still shows the name until LOAD finds
        // it missing.
        ASSERT_TRUE (fileOf (c.global, c.name).deleteFile());   // behind the window's back
        const auto changesBefore = presetsChanged;

        click (browser->getLoadButton());
        auto* message = browser->getOpenDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getTitle(), "Load Failed");
        EXPECT_EQ (message->getMessage(), c.message);
        // After the failed load the name is dropped, the model's row count matches the remaining
        // names, the selection is cleared, and onPresetsChanged fires exactly once.
        EXPECT_FALSE (namesOf (c.global).contains (c.name));
        EXPECT_EQ (list.getModel()->getNumRows(), namesOf (c.global).size());
        EXPECT_EQ (browser->getSelectedRow(), -1) << "the row now holds another name";
        EXPECT_EQ (list.getNumSelectedRows(), 0);
        EXPECT_EQ (presetsChanged, changesBefore + 1) << "the window's combo boxes forget it too";

        // OK closes the message, and the next case starts with no dialog open.
        click (dialogButton (*message, "OK"));
        EXPECT_EQ (browser->getOpenDialog(), nullptr);
    }
    // The store agrees with the lists: Drums is gone from the global presets and Fill from the
    // pattern presets.
    EXPECT_EQ (store().getPresetList(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (store().getPatternPresetList(), juce::StringArray ({ "Groove" }));
}

TEST_F (PresetBrowserTest, RefreshingKeepsTheSelectionOnItsNameAndDropsItWhenTheNameIsGone)
{
    // Drums is saved again with stutter_repeats 7, so a load of Drums can be told apart from any
    // other preset, which all hold a different value.
    blocktest::setParameter (*processor, "stutter_repeats", 7.0f);
    ASSERT_TRUE (store().savePreset ("Drums"));
    blocktest::setParameter (*processor, "stutter_repeats", 2.0f);
    auto& global = browser->getGlobalList();

    clickRow (global, 1);   // Bass, Drums, Keys
    // Abyss, a copy of Bass, sorts before Bass, so Drums moves from row 1 to row 2. The selection
    // follows the name, not the row number.
    ASSERT_TRUE (fileOf (true, "Bass").copyFileTo (fileOf (true, "Abyss")));   // a name before it, added elsewhere
    browser->refreshLists();
    EXPECT_EQ (browser->getGlobalNames(), juce::StringArray ({ "Abyss", "Bass", "Drums", "Keys" }));
    EXPECT_EQ (browser->getSelectedRow(), 2);
    EXPECT_TRUE (global.isRowSelected (2));
    EXPECT_EQ (global.getNumSelectedRows(), 1);
    EXPECT_TRUE (rowHighlighted (global, 2));
    // LOAD acts on the selected name, so it loads Drums (7) and not whatever now sits in row 1.
    click (browser->getLoadButton());
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 7.0f) << "Drums, not the name now in row 1";

    // With Drums gone after the refresh, the selection is dropped, and LOAD then opens no dialog
    // and loads nothing.
    ASSERT_TRUE (fileOf (true, "Drums").deleteFile());
    browser->refreshLists();
    EXPECT_EQ (browser->getSelectedRow(), -1);
    EXPECT_EQ (global.getNumSelectedRows(), 0);
    EXPECT_FALSE (rowHighlighted (global, 2));
    // Resets the value the Drums load left at 7, so a stray load would show.
    blocktest::setParameter (*processor, "stutter_repeats", 2.0f);
    click (browser->getLoadButton());
    EXPECT_EQ (browser->getOpenDialog(), nullptr);
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 2.0f) << "nothing selected, nothing loaded";

    // The same in the pattern list: a name before the selection goes.
    auto& patterns = browser->getPatternList();
    // Selects Groove in row 1. Removing Fill moves Groove to row 0, and after the refresh the
    // selection follows it there.
    clickRow (patterns, 1);   // Fill, Groove
    ASSERT_TRUE (fileOf (false, "Fill").deleteFile());
    browser->refreshLists();
    EXPECT_FALSE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 0);
    EXPECT_TRUE (patterns.isRowSelected (0));
    // The global list stays unselected while the pattern list holds the selection.
    EXPECT_EQ (global.getNumSelectedRows(), 0);
}

TEST_F (PresetBrowserTest, DeleteAsksFirstAndThenClearsTheSelection)
{
    const auto drums = StateTestSupport::presetsFolder().getChildFile ("Drums.xml");
    clickRow (browser->getGlobalList(), 1);

    // DELETE only opens a ConfirmationDialog that names the preset. The file stays on disk until
    // the dialog is answered.
    click (browser->getDeleteButton());
    auto* question = dynamic_cast<ConfirmationDialog*> (browser->getOpenDialog());
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getMessage().contains ("Drums"));
    EXPECT_TRUE (drums.existsAsFile());
    saveArtefact (*browser, "preset-browser-delete-question");

    // Cancel keeps the file and the selection, and reports no change.
    click (dialogButton (*question, "Cancel"));
    EXPECT_TRUE (drums.existsAsFile());
    EXPECT_EQ (browser->getSelectedRow(), 1);
    EXPECT_EQ (presetsChanged, 0);

    click (browser->getDeleteButton());
    // Confirming deletes the file, closes the dialog, clears the selection, shrinks the global
    // list to 2 rows and reports one change.
    click (dialogButton (*browser->getOpenDialog(), "Delete"));
    EXPECT_FALSE (drums.exists());
    EXPECT_EQ (browser->getOpenDialog(), nullptr);
    EXPECT_EQ (browser->getSelectedRow(), -1);
    EXPECT_EQ (browser->getGlobalList().getNumSelectedRows(), 0);
    EXPECT_EQ (browser->getGlobalList().getModel()->getNumRows(), 2);
    EXPECT_EQ (presetsChanged, 1);

    // Another DELETE has nothing selected: it asks nothing and deletes nothing.
    click (browser->getDeleteButton());
    EXPECT_EQ (browser->getOpenDialog(), nullptr);
    // Neither store list lost another name.
    EXPECT_EQ (store().getPresetList(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (store().getPatternPresetList(), juce::StringArray ({ "Fill", "Groove" }));
    EXPECT_EQ (presetsChanged, 2);
}

TEST_F (PresetBrowserTest, DeletingAPresetWhoseFileIsAlreadyGoneCountsAsDeleted)
{
    struct Case { bool global; int row; const char* name; bool goneBeforeTheQuestion; };
    const Case cases[] = {
        { false, 0, "Fill",  false },   // gone while the question is open
        { true,  1, "Drums", true },    // gone before DELETE was clicked
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clickRow (c.global ? browser->getGlobalList() : browser->getPatternList(), c.row);
        // The file disappears either before DELETE is clicked or after the question opens but
        // before it is confirmed. Both orders must end the same way.
        if (c.goneBeforeTheQuestion)
            ASSERT_TRUE (fileOf (c.global, c.name).deleteFile());
        click (browser->getDeleteButton());
        if (! c.goneBeforeTheQuestion)
            ASSERT_TRUE (fileOf (c.global, c.name).deleteFile());
        const auto changesBefore = presetsChanged;

        // Confirming when the file is already gone counts as a success: no failure message, the
        // name is gone, the selection is cleared, and one change is reported.
        click (dialogButton (*browser->getOpenDialog(), "Delete"));
        EXPECT_EQ (browser->getOpenDialog(), nullptr) << "nothing failed: no message";
        EXPECT_FALSE (namesOf (c.global).contains (c.name));
        EXPECT_EQ (browser->getSelectedRow(), -1);
        EXPECT_EQ (presetsChanged, changesBefore + 1);
    }
    // Both lists end without the two names that were removed.
    EXPECT_EQ (browser->getGlobalNames(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (browser->getPatternNames(), juce::StringArray ({ "Groove" }));
}

TEST_F (PresetBrowserTest, ADeleteThatFailsWhileTheFileStaysIsShownAndTheNameStaysListed)
{
    struct Case { bool global; int row; const char* name; const char* message; };
    const Case cases[] = {
        { true,  2, "Keys",   "The preset \"Keys\" could not be deleted." },
        { false, 1, "Groove", "The pattern preset \"Groove\" could not be deleted." },
    };

    // Makes the preset folders read-only for the duration of this test. When bites() is false, the
    // read-only folders would not stop a delete, so the test skips.
    const EditorTest::ScopedReadOnlyPresetFolders readOnly (store());
    if (! readOnly.bites())
        GTEST_SKIP() << "cannot drop the right to override permissions";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clickRow (c.global ? browser->getGlobalList() : browser->getPatternList(), c.row);
        click (browser->getDeleteButton());
        click (dialogButton (*browser->getOpenDialog(), "Delete"));

        auto* message = browser->getOpenDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getTitle(), "Delete Failed");
        EXPECT_EQ (message->getMessage(), c.message);
        // The file still exists and the name stays listed when the delete fails.
        EXPECT_TRUE (fileOf (c.global, c.name).existsAsFile());
        EXPECT_TRUE (namesOf (c.global).contains (c.name));
        click (dialogButton (*message, "OK"));
    }
}

TEST_F (PresetBrowserTest, TheDeleteCompletionAfterThePanelIsGoneDeletesNothing)
{
    clickRow (browser->getGlobalList(), 0);
    click (browser->getDeleteButton());
    // Copies the dialog's onResult before the panel is destroyed, then confirms through it.
    // Bass.xml must survive, so the completion does nothing once its panel is gone.
    auto completion = browser->getOpenDialog()->onResult;
    browser.reset();
    completion (ConfirmationDialog::confirmed);
    EXPECT_TRUE (StateTestSupport::presetsFolder().getChildFile ("Bass.xml").existsAsFile());
}

TEST_F (PresetBrowserTest, CloseCallsItsOwner)
{
    int closed = 0;
    browser->onClose = [&] { ++closed; };
    click (browser->getCloseButton());
    EXPECT_EQ (closed, 1);
}

//==============================================================================
struct PresetComboTest : StateTestSupport::FreshPresetFolders {};

TEST_F (PresetComboTest, TheDeleteMenuPassesTheNameShownWhenItOpened)
{
    VexaAudioProcessor p;
    PresetComboBox combo;
    combo.addItemList ({ "Bass", "Keys" }, 1);
    juce::StringArray requested;
    combo.onDeleteRequested = [&] (const juce::String& name) { requested.add (name); };

    combo.setSelectedId (1, juce::dontSendNotification);
    // canOfferDelete needs both a selected item and a PresetManager. Before setPresetManager it is
    // false even with item 1 selected.
    EXPECT_FALSE (combo.canOfferDelete());   // no store yet
    combo.setPresetManager (&p.getPresetManager());
    EXPECT_TRUE (combo.canOfferDelete());

    // The completion is taken while Bass is shown, and the selection moves to Keys before it runs.
    // Result 0 (dismissed) requests nothing, and result 1 requests Bass, the name captured when
    // the menu opened.
    auto completion = combo.deleteMenuCompletion();
    combo.setSelectedId (2, juce::dontSendNotification);
    completion (0);   // dismissed
    EXPECT_TRUE (requested.isEmpty());
    completion (1);
    EXPECT_EQ (requested, juce::StringArray ({ "Bass" }));

    // A completion taken from a combo box that has since been destroyed requests nothing, so the
    // count stays at 1.
    auto late = combo.deleteMenuCompletion();
    {
        PresetComboBox gone;
        late = gone.deleteMenuCompletion();
    }
    late (1);
    EXPECT_EQ (requested.size(), 1);
}

TEST_F (PresetComboTest, NoMenuWithoutASelectedItemAndARightClickNeverOpensTheList)
{
    VexaAudioProcessor p;
    juce::Component window;
    window.setSize (400, 200);
    PresetComboBox combo;
    window.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 200, 30);
    combo.setPresetManager (&p.getPresetManager());
    // Items are added but none is selected, so no delete is offered.
    combo.addItemList ({ "Bass" }, 1);

    EXPECT_FALSE (combo.canOfferDelete());
    // A right press neither opens the item list nor adds a menu window: the window still holds
    // only the combo box.
    press (combo, { 50.0f, 15.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (combo.isPopupActive());
    EXPECT_EQ (window.getNumChildComponents(), 1);

    // Text typed without a matching item is not treated as a preset, so there is nothing to
    // delete.
    combo.setText ("typed", juce::dontSendNotification);   // a text without an item is no preset
    EXPECT_FALSE (combo.canOfferDelete());
}
