// The header's preset actions on real files in the test's own HOME: the combo lists the store's
// presets, choosing one loads it, deleting keeps or clears what is shown, the browser's changes
// refill the list.
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/editor/ReadOnlyPresetFolders.h"
#include <optional>
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/NameEntryDialog.h"
#include "processor/PresetNames.h"

using namespace editortest;

namespace
{
    // Collects the item texts in list order and checks along the way that each item's ID is its
    // index plus one. The tests rely on that numbering to turn a store index into a selectable ID.
    // A failed ID check is reported, but the texts are still collected. An empty combo yields an
    // empty array.
    juce::StringArray comboItems (juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
        {
            EXPECT_EQ (combo.getItemId (i), i + 1);
            items.add (combo.getItemText (i));
        }
        return items;
    }

    using PresetCombo = PresetComboBox;
}

// Both presets are saved before the window opens, so the combo reads them at open without any
// refresh. The expected order comes from the store's own list rather than a literal, because
// "Bravo" and "alpha" differ in case and the store decides their order. The empty text shows that
// nothing is chosen at open.
TEST (EditorPresetActions, TheComboListsTheStoresPresetsAndChoosingOneLoadsIt)
{
    Window w;
    removeAllPresets (*w.processor);
    savePresetWithDepth (*w.processor, "Bravo", 0.2f);
    savePresetWithDepth (*w.processor, "alpha", 0.8f);
    // This value is neither preset's depth, so a load of "Bravo" shows as a change from 0.5 to
    // 0.2.
    setPlain (*w.processor, "dropout_depth", 0.5f);
    w.open();

    auto& combo = w.as<PresetCombo> ("presetComboBox");
    EXPECT_EQ (comboItems (combo), w.processor->getPresetManager().getPresetList());
    EXPECT_EQ (combo.getNumItems(), 2);
    EXPECT_TRUE (combo.getText().isEmpty());

    // Adds one to the store index to get the combo ID, using the numbering comboItems checks. If
    // "Bravo" were missing, indexOf gives -1 and the ID becomes 0.
    const int bravo = w.processor->getPresetManager().getPresetList().indexOf ("Bravo") + 1;
    combo.setSelectedId (bravo, juce::sendNotificationSync);
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.2f, 1e-4);
    // The knob must follow the loaded parameter as well, not just the processor.
    EXPECT_NEAR (w.knob ("dropoutDepth").slider.getValue(), 0.2, 1e-4);
    // Presets live in real files under the test's HOME, so each test removes its own to leave the
    // next one starting empty.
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
    // The text is set without notification, so "Two" is shown without being loaded. The depth is
    // set afterwards, so any later load would move it away from 0.9.
    combo.setText ("Two", juce::dontSendNotification);
    setPlain (*w.processor, "dropout_depth", 0.9f);

    // Calls the combo's delete callback directly, as its menu would.
    combo.onDeleteRequested ("One");
    EXPECT_FALSE (w.processor->getPresetManager().getPresetList().contains ("One"));
    EXPECT_EQ (combo.getText(), "Two");
    EXPECT_EQ (combo.getNumItems(), 2);
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.9f, 1e-4) << "nothing was loaded";

    // Deleting the shown name clears the text and leaves only "Three" as an item.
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

    // The file is written after the window opened, so the combo can only learn of it through the
    // browser's callback.
    savePresetWithDepth (*w.processor, "Later", 0.4f);
    auto& browser = w.as<PresetBrowserPanel> ("presetBrowser");
    // Asserted first because calling an empty std::function throws instead of failing the test.
    ASSERT_TRUE (browser.onPresetsChanged != nullptr);
    browser.onPresetsChanged();
    EXPECT_EQ (comboItems (combo), juce::StringArray ("Later"));
    removeAllPresets (*w.processor);
}

TEST (EditorPresetActions, SavingUnderANewNameAddsItToTheComboWithoutLoadingIt)
{
    Window w;
    removeAllPresets (*w.processor);
    w.open();
    auto& dialog = openSaveDialog (w);
    EXPECT_EQ (dialog.getTitle(), "Save Preset");
    EXPECT_EQ (dialog.getMessage(), "Enter a name for your preset.");
    EXPECT_EQ (dialog.getParentComponent(), w.editor.get()) << "inside the plug-in window";
    EXPECT_FALSE (dialog.isOnDesktop());

    // A second click opens no second dialog.
    w.as<juce::Button> ("savePresetButton").triggerClick();
    // The predicate never holds, so the queue is pumped for the whole limit of 50. A second dialog
    // posted by the click would have appeared in that time.
    pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (w.editor->getOpenDialog(), &dialog);

    // Set while the dialog is open, so the save stores 0.35. The check after the save shows that
    // saving leaves the value alone and loads nothing back.
    setPlain (*w.processor, "dropout_depth", 0.35f);
    dialog.setText ("Warm Tape");
    dialog.pressButton (1);
    EXPECT_EQ (w.editor->getOpenDialog(), nullptr);
    EXPECT_TRUE (presetFile (*w.processor, "Warm Tape").existsAsFile());
    auto& combo = w.as<PresetCombo> ("presetComboBox");
    EXPECT_EQ (comboItems (combo), juce::StringArray ("Warm Tape"));
    EXPECT_EQ (combo.getText(), "Warm Tape");
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.35f, 1e-4);

    // After Cancel a new dialog can be opened.
    openSaveDialog (w).pressButton (0);
    EXPECT_EQ (w.editor->getOpenDialog(), nullptr);
    // A fresh name dialog opens, so Cancel released the one-dialog guard.
    EXPECT_NE (dynamic_cast<NameEntryDialog*> (&openSaveDialog (w)), nullptr);
    removeAllPresets (*w.processor);
}

TEST (EditorPresetActions, AnExistingNameIsReplacedOnlyAfterConfirmation)
{
    Window w;
    removeAllPresets (*w.processor);
    savePresetWithDepth (*w.processor, "Keep", 0.1f);
    w.open();

    // Cancelled runs first. If confirmed ran first, the file would already hold 0.9 and a
    // cancelled replace could not be told apart from a confirmed one.
    for (int answer : { ConfirmationDialog::cancelled, ConfirmationDialog::confirmed })
    {
        setPlain (*w.processor, "dropout_depth", 0.9f);
        auto& dialog = openSaveDialog (w);
        dialog.setText ("Keep");
        dialog.pressButton (1);
        auto* question = dynamic_cast<ConfirmationDialog*> (w.editor->getOpenDialog());
        ASSERT_NE (question, nullptr);
        EXPECT_TRUE (question->getMessage().contains ("Keep"));
        question->pressButton (answer);
        EXPECT_EQ (w.editor->getOpenDialog(), nullptr);

        // Moving the value to 0.5 before loading makes the load visible. Cancelled must give back
        // the saved 0.1, and confirmed must give the 0.9 written by the replace.
        setPlain (*w.processor, "dropout_depth", 0.5f);
        ASSERT_TRUE (w.processor->getPresetManager().loadPreset ("Keep"));
        EXPECT_NEAR (plain (*w.processor, "dropout_depth"), answer == ConfirmationDialog::confirmed ? 0.9f : 0.1f, 1e-4);
    }
    removeAllPresets (*w.processor);
}

// The field hands its Return on through the message queue: a second Return typed before the
// first is handled must not reach the dialog that the first one opens (the replace question, a
// failure message) as a stale answer of the name dialog, which closed it unseen.
TEST (EditorPresetActions, ReturnTypedTwiceQuicklyLeavesTheDialogItOpensOpen)
{
    // name is the text typed, opens is the title of the dialog the first Return must open, and
    // readOnly makes the folders refuse files.
    struct Case { const char* name; const char* opens; bool readOnly; };
    const Case cases[] {
        { "Keep",    "Replace Preset", false },   // exists: the question asks before replacing it
        { "Blocked", "Save Failed",    true },    // the folder takes no file
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Window w;
        removeAllPresets (*w.processor);
        savePresetWithDepth (*w.processor, "Keep", 0.1f);
        w.open();
        setPlain (*w.processor, "dropout_depth", 0.9f);

        auto& dialog = openSaveDialog (w);
        dialog.setText (c.name);
        const juce::KeyPress returnKey (juce::KeyPress::returnKey);
        {
            // Held in an optional so the read-only scope exists only for the "Blocked" case. Its
            // block ends after the pump, so the refusal covers the queued Returns, and the folders
            // are writable again for the checks and the cleanup.
            std::optional<EditorTest::ScopedReadOnlyPresetFolders> readOnly;
            if (c.readOnly)
            {
                readOnly.emplace (w.processor->getPresetManager());
                // When permissions have no effect, for example with rights that override them, the
                // save would succeed, so the case is skipped instead of failed.
                if (! readOnly->bites())
                    GTEST_SKIP() << "folder permissions cannot be made to bite here";
            }
            // Both Returns are typed before any message is pumped, so both are queued before the
            // first one is handled.
            dialog.getField().keyPressed (returnKey);
            dialog.getField().keyPressed (returnKey);
            pumpMessagesUntil ([] { return false; }, 100);
        }

        auto* opened = w.editor->getOpenDialog();
        ASSERT_NE (opened, nullptr) << "the dialog the first Return opened is still there";
        EXPECT_EQ (opened->getTitle(), c.opens);
        // One more Return must act on the opened dialog. For "Keep" it confirms the replace, and
        // for "Blocked" it dismisses the failure message.
        EXPECT_TRUE (opened->keyPressed (returnKey));
        EXPECT_EQ (w.editor->getOpenDialog(), nullptr);

        ASSERT_TRUE (w.processor->getPresetManager().loadPreset ("Keep"));
        // Only the confirmed replace writes 0.9 into "Keep". For "Blocked", "Keep" keeps its saved
        // 0.1.
        EXPECT_NEAR (plain (*w.processor, "dropout_depth"), juce::String (c.name) == "Keep" ? 0.9f : 0.1f, 1e-4);
        EXPECT_FALSE (presetFile (*w.processor, "Blocked").exists());
        removeAllPresets (*w.processor);
    }
}

TEST (EditorPresetActions, NamesTheStoreRefusesAreRefusedInTheDialogWithAReason)
{
    Window w;
    removeAllPresets (*w.processor);
    w.open();
    auto& dialog = openSaveDialog (w);

    // The same dialog is reused for every name because a refused name leaves it open, showing the
    // store's reason.
    for (auto* name : { "a/b", "..", ".hidden", "trailing.", "what?", "CON" })
    {
        dialog.setText (name);
        dialog.pressButton (1);
        EXPECT_EQ (w.editor->getOpenDialog(), &dialog) << name;
        EXPECT_EQ (dialog.getErrorText(), PresetNames::whyPresetNameRefused (name)) << name;
    }
    EXPECT_TRUE (w.processor->getPresetManager().getPresetList().isEmpty());
    // Counts every file in the folder, not only presets, so no refused name left any file behind.
    EXPECT_EQ (w.processor->getPresetManager().getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);

    // An empty name is not refused with a reason: it closes the dialog and saves nothing.
    dialog.setText ("");
    dialog.pressButton (1);
    EXPECT_EQ (w.editor->getOpenDialog(), nullptr) << "an empty name only closes the dialog";
}

TEST (EditorPresetActions, FailuresToSaveOrLoadAreShownAndDeletingANameWithoutAFileIsNone)
{
    Window w;
    removeAllPresets (*w.processor);
    w.open();
    auto& folder = w.processor->getPresetManager().getPresetsFolder();

    // A folder that takes no file: the store cannot write it.
    auto& dialog = openSaveDialog (w);
    dialog.setText ("Blocked");
    {
        // Scoped to the one press, so the folder is writable again for the broken-file case that
        // follows. Skipping here also skips the rest of the test.
        const EditorTest::ScopedReadOnlyPresetFolders readOnly (w.processor->getPresetManager());
        if (! readOnly.bites())
            GTEST_SKIP() << "folder permissions cannot be made to bite here";
        dialog.pressButton (1);
    }
    auto* message = w.editor->getOpenDialog();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getTitle(), "Save Failed");
    message->pressButton (0);
    EXPECT_EQ (w.editor->getOpenDialog(), nullptr);
    EXPECT_FALSE (folder.getChildFile ("Blocked.xml").exists());

    // A file that is not a preset.
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("not xml at all"));
    // A value no preset holds, so a failed load can be seen to leave it untouched.
    setPlain (*w.processor, "dropout_depth", 0.45f);
    auto& combo = w.as<PresetCombo> ("presetComboBox");
    // The browser's callback refills the combo, so "Broken" becomes an item.
    w.as<PresetBrowserPanel> ("presetBrowser").onPresetsChanged();
    // The only file in the folder is Broken.xml, so its item is the last one, with an ID equal to
    // the item count.
    combo.setSelectedId (combo.getNumItems(), juce::sendNotificationSync);
    ASSERT_NE (w.editor->getOpenDialog(), nullptr);
    EXPECT_EQ (w.editor->getOpenDialog()->getTitle(), "Load Failed");
    EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.45f, 1e-4);
    // Dismisses the failure so the delete below is checked against no open dialog.
    w.editor->getOpenDialog()->pressButton (0);

    // A name without a file is already what a delete asks for: nothing failed. (A delete that
    // really fails is in EditorPresetListTests.)
    combo.onDeleteRequested ("Nowhere");
    // "Nowhere" never had a file. The delete reports nothing, because the name is already absent.
    EXPECT_EQ (w.editor->getOpenDialog(), nullptr);
    // Removed by hand because removeAllPresets is not called at the end of this test.
    folder.getChildFile ("Broken.xml").deleteFile();
}

TEST (EditorPresetActions, TheSaveDialogWearsTheWindowsColoursAndShowsItsWholeFieldLabel)
{
    Window w;
    removeAllPresets (*w.processor);
    w.open();
    auto& dialog = openSaveDialog (w);
    dialog.setText ("Night Drive");

    EXPECT_EQ (dialog.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff161616));
    EXPECT_EQ (dialog.findColour (juce::AlertWindow::textColourId), juce::Colour (0xffd3d3d3));
    EXPECT_EQ (dialog.findColour (juce::AlertWindow::outlineColourId), juce::Colour (0xe600f0ff));

    const auto image = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
    savePng (image, "editor-save-dialog.png");

    // Inside the box, away from its text: the box's own fill.
    const auto box = dialog.getBoxBounds() + dialog.getPosition();
    // The box bounds are in the dialog's coordinates, and adding its position maps them onto the
    // editor's snapshot. The 4-pixel inset from the top-right corner keeps the sample off the
    // outline and the text.
    EXPECT_EQ (image.getPixelAt (box.getRight() - 4, box.getY() + 4), juce::Colour (0xff161616));

    // The field's label reads in full beside the field, in the dialog's text colour.
    juce::Label* fieldLabel = nullptr;
    // Finds the label by its text, since the dialog exposes only the field itself.
    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Preset Name:")
            fieldLabel = label;
    ASSERT_NE (fieldLabel, nullptr);
    EXPECT_EQ (fieldLabel->findColour (juce::Label::textColourId), juce::Colour (0xffd3d3d3));
    // The text area is the bounds minus the label's border. If it is at least as wide as the
    // string, the label is not shortened with an ellipsis.
    const auto textArea = fieldLabel->getBorderSize().subtractedFrom (fieldLabel->getLocalBounds());
    EXPECT_GE ((float) textArea.getWidth(), fieldLabel->getFont().getStringWidthFloat ("Preset Name:"));
    // The label must end at or before the field's left edge, so the field covers none of it.
    EXPECT_LE (fieldLabel->getRight(), dialog.getField().getX());

    dialog.pressButton (0);
}
