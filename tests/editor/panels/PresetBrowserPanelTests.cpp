// The preset browser and the preset combo box over a real preset store in the test HOME:
// layout, selecting across the two lists with their highlights, LOAD, DELETE after asking,
// and the combo box's delete menu.
#include "tests/editor/PanelTestSupport.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/panels/PresetBrowserPanel.h"
#include "editor/panels/PresetComboBox.h"

using namespace paneltest;

namespace
{
struct PresetBrowserTest : StateTestSupport::FreshPresetFolders
{
    void SetUp() override
    {
        FreshPresetFolders::SetUp();
        processor = std::make_unique<VexaAudioProcessor>();
        for (auto* name : { "Bass", "Drums", "Keys" })
            ASSERT_TRUE (store().savePreset (name));
        for (auto* name : { "Fill", "Groove" })
            ASSERT_TRUE (store().savePatternPreset (name));

        browser = std::make_unique<PresetBrowserPanel> (store());
        browser->setupListModels();
        browser->onPresetsChanged = [this] { ++presetsChanged; };
        browser->setSize (1100, 350);
    }

    void TearDown() override
    {
        browser.reset();
        processor.reset();
        FreshPresetFolders::TearDown();
    }

    PresetManager& store()  { return processor->getPresetManager(); }

    // A click on a row as the list receives it.
    void clickRow (juce::ListBox& list, int row)
    {
        auto* content = list.getViewport()->getViewedComponent();
        auto* rowComponent = content->getComponentAt (5, row * list.getRowHeight() + list.getRowHeight() / 2);
        ASSERT_NE (rowComponent, nullptr) << row;
        ASSERT_NE (rowComponent, content) << row;
        click (*rowComponent);
    }

    bool rowHighlighted (juce::ListBox& list, int row)
    {
        const auto image = snapshot (*browser);
        const auto bounds = list.getRowPosition (row, false).translated (list.getX(), list.getY());
        const auto pixel = image.getPixelAt (bounds.getRight() - 20, bounds.getCentreY());   // away from the text
        return pixel.getBlue() > 40 && pixel.getRed() < 20;
    }

    std::unique_ptr<VexaAudioProcessor> processor;
    std::unique_ptr<PresetBrowserPanel> browser;
    int presetsChanged = 0;
};
} // namespace

TEST_F (PresetBrowserTest, LaysOutListsButtonsAndHeadingsByItsSize)
{
    EXPECT_EQ (browser->getGlobalList().getBounds(), juce::Rectangle<int> (10, 30, 535, 270));
    EXPECT_EQ (browser->getPatternList().getBounds(), juce::Rectangle<int> (555, 30, 535, 270));
    EXPECT_EQ (browser->getCloseButton().getBounds(), juce::Rectangle<int> (1070, 5, 25, 25));
    EXPECT_EQ (browser->getLoadButton().getBounds(), juce::Rectangle<int> (460, 315, 80, 25));
    EXPECT_EQ (browser->getDeleteButton().getBounds(), juce::Rectangle<int> (560, 315, 80, 25));
    EXPECT_EQ (browser->getDeleteButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff6a0000));
    EXPECT_EQ (browser->getGlobalList().findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff0c0c0c));

    const auto image = saveArtefact (*browser, "preset-browser");
    EXPECT_TRUE (isRoughly (image.getPixelAt (0, 100), juce::Colour (0xff00ffff)));    // the frame
    EXPECT_TRUE (isRoughly (image.getPixelAt (1099, 200), juce::Colour (0xff00ffff)));
    EXPECT_EQ (browser->getGlobalList().getModel()->getNumRows(), 3);
    EXPECT_EQ (browser->getPatternList().getModel()->getNumRows(), 2);
}

TEST_F (PresetBrowserTest, SelectingAcrossBothListsKeepsTheClickedRowSelectedAndHighlighted)
{
    auto& global = browser->getGlobalList();
    auto& patterns = browser->getPatternList();

    clickRow (patterns, 1);
    EXPECT_FALSE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 1);
    EXPECT_TRUE (rowHighlighted (patterns, 1));

    clickRow (global, 2);
    EXPECT_TRUE (browser->isSelectionGlobal());
    EXPECT_EQ (browser->getSelectedRow(), 2);
    EXPECT_TRUE (global.isRowSelected (2));
    EXPECT_EQ (patterns.getNumSelectedRows(), 0);
    EXPECT_TRUE (rowHighlighted (global, 2));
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
    blocktest::setParameter (*processor, "stutter_repeats", 9.0f);
    processor->setLaneValue ("cutoff", 0, 1, 5000.0f);
    ASSERT_TRUE (store().savePreset ("Loud"));
    ASSERT_TRUE (store().savePatternPreset ("Open"));
    blocktest::setParameter (*processor, "stutter_repeats", 2.0f);
    processor->setLaneValue ("cutoff", 0, 1, 20.0f);
    browser->refreshLists();
    browser->setVisible (true);

    click (browser->getLoadButton());   // nothing selected: nothing happens
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 2.0f);

    clickRow (browser->getGlobalList(), 3);   // Bass, Drums, Keys, Loud
    click (browser->getLoadButton());
    EXPECT_EQ (blocktest::parameterValue (*processor, "stutter_repeats"), 9.0f);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (browser->getGlobalList().isRowSelected (3));

    processor->setLaneValue ("cutoff", 0, 1, 20.0f);
    clickRow (browser->getPatternList(), 2);   // Fill, Groove, Open
    click (browser->getLoadButton());
    EXPECT_EQ (processor->getLaneValue ("cutoff", 0, 1), 5000.0f);
    EXPECT_EQ (browser->getOpenDialog(), nullptr);
}

TEST_F (PresetBrowserTest, LoadOfAPresetThatCannotBeReadIsShown)
{
    clickRow (browser->getGlobalList(), 0);
    StateTestSupport::writeFile (StateTestSupport::presetsFolder().getChildFile ("Bass.xml"), "<not xml");
    click (browser->getLoadButton());
    ASSERT_NE (browser->getOpenDialog(), nullptr);
    EXPECT_EQ (browser->getOpenDialog()->getTitle(), "Load Failed");
}

TEST_F (PresetBrowserTest, DeleteAsksFirstAndThenClearsTheSelection)
{
    const auto drums = StateTestSupport::presetsFolder().getChildFile ("Drums.xml");
    clickRow (browser->getGlobalList(), 1);

    click (browser->getDeleteButton());
    auto* question = dynamic_cast<ConfirmationDialog*> (browser->getOpenDialog());
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getMessage().contains ("Drums"));
    EXPECT_TRUE (drums.existsAsFile());
    saveArtefact (*browser, "preset-browser-delete-question");

    click (dialogButton (*question, "Cancel"));
    EXPECT_TRUE (drums.existsAsFile());
    EXPECT_EQ (browser->getSelectedRow(), 1);
    EXPECT_EQ (presetsChanged, 0);

    click (browser->getDeleteButton());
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
    EXPECT_EQ (store().getPresetList(), juce::StringArray ({ "Bass", "Keys" }));
    EXPECT_EQ (store().getPatternPresetList(), juce::StringArray ({ "Fill", "Groove" }));
    EXPECT_EQ (presetsChanged, 2);
}

TEST_F (PresetBrowserTest, DeletingAPatternPresetThatVanishedIsShown)
{
    clickRow (browser->getPatternList(), 0);
    click (browser->getDeleteButton());
    ASSERT_TRUE (store().deletePatternPreset ("Fill"));   // removed elsewhere meanwhile
    click (dialogButton (*browser->getOpenDialog(), "Delete"));
    ASSERT_NE (browser->getOpenDialog(), nullptr);
    EXPECT_EQ (browser->getOpenDialog()->getTitle(), "Delete Failed");
    EXPECT_EQ (browser->getPatternList().getModel()->getNumRows(), 1);
}

TEST_F (PresetBrowserTest, TheDeleteCompletionAfterThePanelIsGoneDeletesNothing)
{
    clickRow (browser->getGlobalList(), 0);
    click (browser->getDeleteButton());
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
    EXPECT_FALSE (combo.canOfferDelete());   // no store yet
    combo.setPresetManager (&p.getPresetManager());
    EXPECT_TRUE (combo.canOfferDelete());

    auto completion = combo.deleteMenuCompletion();
    combo.setSelectedId (2, juce::dontSendNotification);
    completion (0);   // dismissed
    EXPECT_TRUE (requested.isEmpty());
    completion (1);
    EXPECT_EQ (requested, juce::StringArray ({ "Bass" }));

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
    combo.addItemList ({ "Bass" }, 1);

    EXPECT_FALSE (combo.canOfferDelete());
    press (combo, { 50.0f, 15.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (combo.isPopupActive());
    EXPECT_EQ (window.getNumChildComponents(), 1);

    combo.setText ("typed", juce::dontSendNotification);   // a text without an item is no preset
    EXPECT_FALSE (combo.canOfferDelete());
}
