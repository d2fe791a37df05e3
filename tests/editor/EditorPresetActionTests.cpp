// The header's preset actions on real files in the test's own HOME: the combo lists the store's
// presets, choosing one loads it, deleting keeps or clears what is shown, the browser's changes
// refill the list.
#include "WindowTestSupport.h"

using namespace editortest;

namespace
{
    // A fresh presets folder for each test: the store lives under the test's HOME.
    void removeAllPresets (VexaAudioProcessor& p)
    {
        // The list is fetched once, and then each name on it is deleted.
        for (auto& name : p.getPresetManager().getPresetList())
            p.getPresetManager().deletePreset (name);
    }

    void savePresetWithDepth (VexaAudioProcessor& p, const juce::String& name, float depth)
    {
        // The saved depth lets a later check tell which preset was loaded.
        setPlain (p, "dropout_depth", depth);
        ASSERT_TRUE (p.getPresetManager().savePreset (name)) << name;
    }

    juce::StringArray comboItems (juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
        {
            // Item ids are required to be list position + 1, which the tests rely on when choosing
            // by id.
            EXPECT_EQ (combo.getItemId (i), i + 1);
            items.add (combo.getItemText (i));
        }
        return items;
    }

    using PresetCombo = VexaAudioProcessorEditor::PresetComboBox;
}

TEST (EditorPresetActions, TheComboListsTheStoresPresetsAndChoosingOneLoadsIt)
{
    Window w;
    removeAllPresets (*w.processor);
    savePresetWithDepth (*w.processor, "Bravo", 0.2f);
    savePresetWithDepth (*w.processor, "alpha", 0.8f);
    // The live depth of 0.5 differs from both presets, so a load is visible.
    setPlain (*w.processor, "dropout_depth", 0.5f);
    w.open();

    auto& combo = w.as<PresetCombo> ("presetComboBox");
    // The combo must follow the store's own ordering of "Bravo" and "alpha", whatever that is.
    EXPECT_EQ (comboItems (combo), w.processor->getPresetManager().getPresetList());
    EXPECT_EQ (combo.getNumItems(), 2);
    // Opening the editor shows no preset name.
    EXPECT_TRUE (combo.getText().isEmpty());

    const int bravo = w.processor->getPresetManager().getPresetList().indexOf ("Bravo") + 1;
    // Synchronous notification makes the load finish before the checks below.
    combo.setSelectedId (bravo, juce::sendNotificationSync);
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.2f, 1e-4);
    EXPECT_NEAR (w.knob ("dropoutDepth").slider.getValue(), 0.2, 1e-4);
    removeAllPresets (*w.processor);
}

TEST (EditorPresetActions, DeletingAnotherPresetKeepsTheShownNameAndDeletingTheShownOneClearsIt)
{
    Window w;
    removeAllPresets (*w.processor);
    for (auto* name : { "One", "Two", "Three" })
        savePresetWithDepth (*w.processor, name, 0.3f);
    w.open();

    auto& combo = w.as<PresetCombo> ("presetComboBox");
    // Shows "Two" without loading it, so the live depth stays whatever is set next.
    combo.setText ("Two", juce::dontSendNotification);
    setPlain (*w.processor, "dropout_depth", 0.9f);

    combo.onDeleteRequested ("One");
    EXPECT_FALSE (w.processor->getPresetManager().getPresetList().contains ("One"));
    EXPECT_EQ (combo.getText(), "Two");
    EXPECT_EQ (combo.getNumItems(), 2);
    // Deleting a preset that is not shown must not load anything or change the text.
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.9f, 1e-4) << "nothing was loaded";

    // Deleting the shown preset clears the text and leaves only "Three".
    combo.onDeleteRequested ("Two");
    EXPECT_TRUE (combo.getText().isEmpty());
    EXPECT_EQ (comboItems (combo), juce::StringArray ("Three"));
    removeAllPresets (*w.processor);
}

TEST (EditorPresetActions, TheBrowsersChangesRefillTheCombo)
{
    Window w;
    removeAllPresets (*w.processor);
    w.open();
    auto& combo = w.as<PresetCombo> ("presetComboBox");
    EXPECT_EQ (combo.getNumItems(), 0);

    savePresetWithDepth (*w.processor, "Later", 0.4f);
    auto& browser = w.as<VexaAudioProcessorEditor::PresetBrowserPanel> ("presetBrowser");
    ASSERT_TRUE (browser.onPresetsChanged != nullptr);
    // Called directly, standing in for the browser after it has saved a file.
    browser.onPresetsChanged();
    EXPECT_EQ (comboItems (combo), juce::StringArray ("Later"));
    // Empties the store again so later tests under the same HOME start clean.
    removeAllPresets (*w.processor);
}
