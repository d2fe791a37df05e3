/*
 * Lists the global presets and the pattern presets in two list boxes, loads or deletes the one
 * selected row, and reports changes in the store through onPresetsChanged. Each list's
 * SimpleListModel reads the panel's own name arrays by reference, so refreshLists only reassigns
 * the arrays and asks the lists to read them again. A user's selection arrives through selectRow,
 * which records the list and the row and clears the other list. selectingInCode mutes the
 * selections the panel makes itself. Deleting goes through a confirmation dialog, and its answer
 * reaches the panel only while the panel still exists.
 */
#include "editor/panels/PresetBrowserPanel.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/MessageDialog.h"
#include "editor/panels/PresetRemoval.h"
#include "processor/PresetManager.h"

namespace
{
// How the messages name a preset of either list.
juce::String presetCalled (bool global, const juce::String& name)
{
    // The name is quoted inside the text, so a pattern preset named Bass gives: The pattern preset
    // "Bass".
    return (global ? "The preset \"" : "The pattern preset \"") + name + "\"";
}
} // namespace

PresetBrowserPanel::SimpleListModel::SimpleListModel (const juce::StringArray& namesToShow,
                                                      std::function<void (int)> callback)
    : names (namesToShow), onRowSelected (std::move (callback))
{
}

PresetBrowserPanel::SimpleListModel::~SimpleListModel() = default;

int PresetBrowserPanel::SimpleListModel::getNumRows()
{
    // The count comes from the panel's array, which is held by reference. After refreshLists
    // reassigns that array, updateContent is enough for the list to see the new rows.
    return names.size();
}

void PresetBrowserPanel::SimpleListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                            bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (juce::Colour (0x3300ffff));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (names[row], 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void PresetBrowserPanel::SimpleListModel::selectedRowsChanged (int lastRowSelected)
{
    // lastRowSelected can be -1 when the list loses its selection. It is passed on as it is, and
    // selectRow then records no row.
    if (onRowSelected != nullptr)
        onRowSelected (lastRowSelected);
}

//==============================================================================
PresetBrowserPanel::PresetBrowserPanel (PresetManager& store)
    : presetManager (&store)
{
    for (auto* list : { &globalList, &patternList })
    {
        // Until setupListModels runs, both lists use the panel itself as their model, and it has
        // no rows.
        list->setModel (this);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::black.brighter (0.05f));
        list->setRowHeight (24);
        addAndMakeVisible (*list);
    }

    loadButton.setButtonText ("LOAD");
    loadButton.onClick = [this] { browserLoadClicked(); };
    addAndMakeVisible (loadButton);

    deleteButton.setButtonText ("DELETE");
    deleteButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8b0000).darker (0.3f));
    deleteButton.onClick = [this] { browserDeleteClicked(); };
    addAndMakeVisible (deleteButton);

    closeButton.setButtonText ("X");
    closeButton.onClick = [this] { browserCloseClicked(); };
    addAndMakeVisible (closeButton);

    refreshLists();
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // The models go before the lists that point at them.
    globalList.setModel (nullptr);
    patternList.setModel (nullptr);
}

void PresetBrowserPanel::setupListModels()
{
    globalModel = std::make_unique<SimpleListModel> (globalNames, [this] (int row) { globalRowSelected (row); });
    patternModel = std::make_unique<SimpleListModel> (patternNames, [this] (int row) { patternRowSelected (row); });
    globalList.setModel (globalModel.get());
    patternList.setModel (patternModel.get());
}

void PresetBrowserPanel::refreshLists()
{
    // The name is read before the arrays are replaced, because selectedRow indexes the old arrays.
    const auto selected = selectedName();
    globalNames = presetManager->getPresetList();
    patternNames = presetManager->getPatternPresetList();

    // The selection follows its name to its new row; a name that is gone leaves nothing
    // selected, so LOAD and DELETE never reach the name that moved into its row.
    const juce::ScopedValueSetter<bool> quiet (selectingInCode, true);
    globalList.updateContent();
    patternList.updateContent();

    // Take "B" selected at row 1. If the pattern list reloads as A, A2, B, the selection moves to
    // row 2. If it reloads as A, C, it becomes -1 and both buttons find no name.
    selectedRow = selected.isEmpty() ? -1 : (selectedIsGlobal ? globalNames : patternNames).indexOf (selected);
    auto& list = selectedIsGlobal ? globalList : patternList;
    if (selectedRow >= 0)
        list.selectRow (selectedRow);
    else
        list.deselectAllRows();
}

//==============================================================================
void PresetBrowserPanel::globalRowSelected (int row)     { selectRow (true, row); }
void PresetBrowserPanel::patternRowSelected (int row)    { selectRow (false, row); }

void PresetBrowserPanel::selectRow (bool inGlobalList, int row)
{
    // A selection the panel changes itself (clearing the other list, following a name after a
    // reload) reports back here at once; that report changes nothing.
    if (selectingInCode)
        return;

    selectedIsGlobal = inGlobalList;
    selectedRow = row;

    // Muting here keeps the other list's deselection report from overwriting the list and row just
    // recorded.
    const juce::ScopedValueSetter<bool> clearing (selectingInCode, true);
    (inGlobalList ? patternList : globalList).deselectAllRows();
}

juce::String PresetBrowserPanel::selectedName() const
{
    const auto& names = selectedIsGlobal ? globalNames : patternNames;
    // Any row outside the current array, -1 included, gives an empty name, and every caller treats
    // that as nothing selected.
    return juce::isPositiveAndBelow (selectedRow, names.size()) ? names[selectedRow] : juce::String();
}

void PresetBrowserPanel::browserLoadClicked()
{
    const auto name = selectedName();
    if (name.isEmpty())
        return;

    const auto loaded = selectedIsGlobal ? presetManager->loadPreset (name) : presetManager->loadPatternPreset (name);
    // A successful load changes no list, so nothing is refreshed or reported.
    if (loaded)
        return;

    dialogs.showMessage ("Load Failed", presetCalled (selectedIsGlobal, name) + " could not be read.");
    // The file may be gone: its name must leave every list that shows it.
    refreshLists();
    if (onPresetsChanged != nullptr)
        onPresetsChanged();
}

void PresetBrowserPanel::browserDeleteClicked()
{
    const auto name = selectedName();
    // With nothing selected, no question is asked. deleteSelected then only clears the selection,
    // reloads both lists and reports.
    if (name.isEmpty())
    {
        deleteSelected();
        return;
    }

    auto& question = dialogs.show (std::make_unique<ConfirmationDialog> (
        selectedIsGlobal ? "Delete Preset" : "Delete Pattern",
        "Delete \"" + name + "\" for good? This cannot be undone.", "Delete"));
    // Through the SafePointer, an answer that arrives after the panel is gone does nothing.
    question.onResult = [safe = SafePointer<PresetBrowserPanel> (this)] (int result) {
        if (safe != nullptr)
            safe->deleteConfirmed (result);
    };
}

void PresetBrowserPanel::deleteConfirmed (int result)
{
    // The question closes first, so the holder is free to show the failure message that
    // deleteSelected may raise.
    dialogs.close();
    if (result == ConfirmationDialog::confirmed)
        deleteSelected();
}

void PresetBrowserPanel::deleteSelected()
{
    const auto name = selectedName();
    // The name and the list are captured before the selection is cleared, because the failure
    // message after the reload still needs them.
    const auto wasGlobal = selectedIsGlobal;
    bool failed = false;
    if (name.isNotEmpty())
        failed = ! (wasGlobal ? PresetRemoval::removeGlobal (*presetManager, name)
                              : PresetRemoval::removePattern (*presetManager, name));

    // A deleted row is never a selection: the next DELETE must not hit the following name.
    {
        const juce::ScopedValueSetter<bool> clearing (selectingInCode, true);
        globalList.deselectAllRows();
        patternList.deselectAllRows();
    }
    selectedRow = -1;

    refreshLists();
    if (onPresetsChanged != nullptr)
        onPresetsChanged();

    // The message comes only after the lists are reloaded and onPresetsChanged has run, so those
    // happen whether the removal worked or not.
    if (failed)
        dialogs.showMessage ("Delete Failed", presetCalled (wasGlobal, name) + " could not be deleted.");
}

void PresetBrowserPanel::browserCloseClicked()
{
    if (onClose != nullptr)
        onClose();
}


//==============================================================================
void PresetBrowserPanel::paint (juce::Graphics& g)
{
    // The background is black at about 90 percent opacity (alpha 0xe6 of 0xff), so the overlay
    // dims what lies behind it.
    g.fillAll (juce::Colour (0xe6000000));
    g.setColour (juce::Colour (0xff00ffff));
    g.drawRect (getLocalBounds(), 2);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (16.0f));
    // Each title sits in the 25-pixel band above its list, and the lists start at y 30.
    g.drawText ("Global Presets", globalList.getX(), 5, globalList.getWidth(), 25, juce::Justification::centred, true);
    g.drawText ("Pattern Presets", patternList.getX(), 5, patternList.getWidth(), 25, juce::Justification::centred, true);
}

void PresetBrowserPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 30, 5, 25, 25);
    // For a 430 by 300 panel, each list is (430 - 30) / 2 = 200 wide and 220 high, at x 10 and x
    // 220. The buttons sit 20 pixels apart around the centre, at y 265.
    const auto listWidth = (w - 30) / 2, listHeight = h - 80;
    globalList.setBounds (10, 30, listWidth, listHeight);
    patternList.setBounds (globalList.getRight() + 10, 30, listWidth, listHeight);
    loadButton.setBounds (w / 2 - 90, h - 35, 80, 25);
    deleteButton.setBounds (w / 2 + 10, h - 35, 80, 25);
}
