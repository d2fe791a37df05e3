#pragma once
#include <JuceHeader.h>
#include "editor/dialogs/DialogHolder.h"

class PresetManager;

// The overlay that lists the global presets and the pattern presets side by side, loads the
// selected one and deletes it after asking. One row is selected across both lists.
class PresetBrowserPanel : public juce::Component,
                           public juce::ListBoxModel
{
public:
    class SimpleListModel : public juce::ListBoxModel
    {
    public:
        SimpleListModel (const juce::StringArray& names, std::function<void (int)> onRowSelected);
        ~SimpleListModel() override;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;

    private:
        const juce::StringArray& names;
        std::function<void (int)> onRowSelected;
    };

    explicit PresetBrowserPanel (PresetManager& presetManager);
    ~PresetBrowserPanel() override;

    std::function<void()> onClose;
    std::function<void()> onPresetsChanged;

    void setupListModels();
    // Both lists afresh from the store; the selection stays on its name while that is listed.
    void refreshLists();
    void deleteSelected();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Button callbacks and the delete question's completion.
    void browserLoadClicked();
    void browserDeleteClicked();
    void browserCloseClicked();
    void deleteConfirmed (int result);

    void globalRowSelected (int row);
    void patternRowSelected (int row);

    bool isSelectionGlobal() const noexcept     { return selectedIsGlobal; }
    int getSelectedRow() const noexcept         { return selectedRow; }
    DialogBox* getOpenDialog() const noexcept   { return dialogs.get(); }

    const juce::StringArray& getGlobalNames() const noexcept    { return globalNames; }
    const juce::StringArray& getPatternNames() const noexcept   { return patternNames; }
    juce::ListBox& getGlobalList() noexcept     { return globalList; }
    juce::ListBox& getPatternList() noexcept    { return patternList; }
    juce::TextButton& getLoadButton() noexcept  { return loadButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    // The panel's own model: no rows (the lists' model until setupListModels).
    int getNumRows() override                   { return 0; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

private:
    PresetManager* presetManager;
    juce::ListBox globalList, patternList;
    juce::StringArray globalNames, patternNames;
    std::unique_ptr<SimpleListModel> globalModel, patternModel;
    juce::TextButton loadButton, deleteButton, closeButton;
    bool selectedIsGlobal = true;
    int selectedRow = -1;

    // Set while the panel itself changes a list's selection: the list's report changes nothing.
    bool selectingInCode = false;
    DialogHolder dialogs { *this };

    void selectRow (bool inGlobalList, int row);
    juce::String selectedName() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserPanel)
};
