// The window's preset lists keep their place: the header combo, the pattern panel's combo and
// the preset browser keep showing a name while its file exists and show nothing once it is
// gone, also when files vanish behind the window's back (removed here with the file system,
// never through the store). After every step no combo box shows a name it does not hold.
#include "tests/editor/window/WindowTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/ReadOnlyPresetFolders.h"
#include "editor/dialogs/ConfirmationDialog.h"

using namespace editortest;

namespace
{
// Picks between the global preset folder and list and the pattern preset folder and list in the
// helpers below.
enum class Kind { global, pattern };

const char* kindName (Kind kind)    { return kind == Kind::global ? "global" : "pattern"; }

// Like comboItems in the action tests, but with no check on item IDs.
juce::StringArray itemsOf (const juce::ComboBox& combo)
{
    juce::StringArray items;
    for (int i = 0; i < combo.getNumItems(); ++i)
        items.add (combo.getItemText (i));
    return items;
}

// A combo box shows nothing, or exactly the item it has selected.
::testing::AssertionResult showsOnlyItsOwnItem (const char* what, const juce::ComboBox& combo)
{
    // An index of -1 means no selection, and that is compared as an empty string. So an empty text
    // with no selection passes, and so does a text equal to the selected item. Any other text
    // fails.
    const auto index = combo.getSelectedItemIndex();
    const auto selected = index >= 0 ? combo.getItemText (index) : juce::String();
    if (combo.getText() == selected)
        return ::testing::AssertionSuccess();
    // The message names every item, so a failure shows what the combo actually held.
    return ::testing::AssertionFailure() << what << " shows \"" << combo.getText() << "\", which is not among its items ("
                                         << itemsOf (combo).joinIntoString (", ") << ")";
}

// A window with the global presets "Keep" and "Other" and the pattern presets "Fill" and
// "Riff", the header showing "Keep" and the pattern combo "Riff", both chosen as a hand does.
struct ListsWindow
{
    // Declared first so the window and its processor exist before the constructor body touches the
    // store.
    Window w;

    // Old files are removed before saving, and saving happens before open so the lists read these
    // four names at open. The two names are chosen only after open, through the combos, so they
    // are loaded as a hand would load them.
    ListsWindow()
    {
        removeAllPresetFiles();
        savePresetWithDepth (*w.processor, "Keep", 0.3f);
        savePresetWithDepth (*w.processor, "Other", 0.6f);
        for (auto* name : { "Fill", "Riff" })
            EXPECT_TRUE (store().savePatternPreset (name)) << name;
        w.open();

        choose (header(), "Keep");
        choose (patternCombo(), "Riff");
        // Whatever loads from here on would show in this value.
        setPlain (*w.processor, "dropout_depth", 0.9f);
    }

    // Closes the window before removing the files, so no list reacts to files vanishing during
    // teardown.
    ~ListsWindow()
    {
        w.close();
        removeAllPresetFiles();
    }

    PresetManager& store()          { return w.processor->getPresetManager(); }
    PresetComboBox& header()        { return w.as<PresetComboBox> ("presetComboBox"); }
    PatternPanel& patternPanel()    { return w.as<PatternPanel> ("patternPanel"); }
    juce::ComboBox& patternCombo()  { return patternPanel().getPatternCombo(); }
    PresetBrowserPanel& browser()   { return w.as<PresetBrowserPanel> ("presetBrowser"); }

    juce::File fileOf (Kind kind, const juce::String& name)
    {
        // Each preset is the file name + ".xml" in its kind's folder. The removal helpers and the
        // existence checks look there.
        return (kind == Kind::global ? store().getPresetsFolder() : store().getPatternsFolder()).getChildFile (name + ".xml");
    }

    // Removed with the file system, as another program or the user's file manager would.
    void removeBehindTheWindow (Kind kind, const juce::String& name)
    {
        // A fatal assertion here leaves only this helper. The calling test goes on, with the
        // failure already recorded.
        ASSERT_TRUE (fileOf (kind, name).deleteFile()) << name;
    }

    juce::StringArray storeList (Kind kind)
    {
        return kind == Kind::global ? store().getPresetList() : store().getPatternPresetList();
    }

    // An item chosen from the combo's list, as its pop-up menu does it.
    static void choose (juce::ComboBox& combo, const juce::String& name)
    {
        // Uses the combo's shown items, not the store's list, since the two can differ once a file
        // has vanished.
        const auto index = itemsOf (combo).indexOf (name);
        ASSERT_GE (index, 0) << name;
        // Synchronous notification, so the combo's load runs before this returns, just like a pick
        // from the pop-up menu.
        combo.setSelectedItemIndex (index, juce::sendNotificationSync);
    }

    // The browser opened with the header's presets button, as a hand does.
    void openBrowser()
    {
        // Pumps messages until the browser shows, because triggerClick delivers the click through
        // the message queue, for up to 1000.
        w.as<juce::Button> ("presetsButton").triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return browser().isVisible(); }, 1000));
    }

    void selectInBrowser (Kind kind, const juce::String& name)
    {
        const auto& names = kind == Kind::global ? browser().getGlobalNames() : browser().getPatternNames();
        ASSERT_TRUE (names.contains (name)) << name;
        // The browser keeps one selection across two lists. The two assertions after the click
        // confirm which list holds it and at which row.
        EditorTest::clickRow (kind == Kind::global ? browser().getGlobalList() : browser().getPatternList(), names.indexOf (name));
        ASSERT_EQ (browser().isSelectionGlobal(), kind == Kind::global);
        ASSERT_EQ (browser().getSelectedRow(), names.indexOf (name));
    }

    void clickDialogButton (DialogBox& dialog, const juce::String& text)
    {
        // Buttons are looked up by their shown text, so a renamed button fails here with its text
        // in the message.
        auto* button = dialog.findButton (text);
        ASSERT_NE (button, nullptr) << text;
        EditorTest::click (*button);
    }

    // The one check made after every step: neither combo box shows a name it does not hold,
    // and the browser's selection is a row it lists.
    ::testing::AssertionResult showsOnlyWhatItHolds()
    {
        if (auto result = showsOnlyItsOwnItem ("the header combo", header()); ! result)
            return result;
        if (auto result = showsOnlyItsOwnItem ("the pattern combo", patternCombo()); ! result)
            return result;

        auto& b = browser();
        const auto& names = b.isSelectionGlobal() ? b.getGlobalNames() : b.getPatternNames();
        auto& list = b.isSelectionGlobal() ? b.getGlobalList() : b.getPatternList();
        const auto row = b.getSelectedRow();
        // Three ways to fail. The row lies past the names, the list does not highlight the row, or
        // the list's highlighted count is not exactly one for a row and zero for -1. Example: row
        // -1 while one row is still highlighted gives a count of 1, so it fails.
        if (row >= names.size() || (row >= 0 && ! list.isRowSelected (row)) || list.getNumSelectedRows() != (row >= 0 ? 1 : 0))
            return ::testing::AssertionFailure() << "the browser's selection (row " << row << ") is not a row it shows";
        return ::testing::AssertionSuccess();
    }

    // Every list holds what the store holds now.
    void expectListsMatchTheStore()
    {
        // Each list is compared with what the store reports at the time of the call, so a vanished
        // file must be gone from all four lists.
        EXPECT_EQ (itemsOf (header()), store().getPresetList());
        EXPECT_EQ (itemsOf (patternCombo()), store().getPatternPresetList());
        EXPECT_EQ (browser().getGlobalNames(), store().getPresetList());
        EXPECT_EQ (browser().getPatternNames(), store().getPatternPresetList());
    }

    void expectNothingLoaded()
    {
        // Every test sets 0.9 after any deliberate load. Loading "Keep" or "Other" would set 0.3
        // or 0.6.
        EXPECT_NEAR (plain (*w.processor, "dropout_depth"), 0.9f, 1e-4) << "nothing was loaded";
    }

    // Deletes only *.xml files directly in each folder, which are the files fileOf names.
    void removeAllPresetFiles()
    {
        for (auto* folder : { &store().getPresetsFolder(), &store().getPatternsFolder() })
            for (const auto& file : folder->findChildFiles (juce::File::findFiles, false, "*.xml"))
                file.deleteFile();
    }
};

// The texts the header and pattern combos should show after a step, where "" means the combo shows
// nothing.
struct Shown
{
    const char* header;
    const char* pattern;
};

void expectShown (ListsWindow& lists, Shown shown)
{
    EXPECT_EQ (lists.header().getText(), shown.header);
    EXPECT_EQ (lists.patternCombo().getText(), shown.pattern);
}
} // namespace

TEST (EditorPresetLists, TheWindowOpensShowingOnlyNamesItsListsHold)
{
    ListsWindow lists;
    EXPECT_TRUE (lists.showsOnlyWhatItHolds());
    expectShown (lists, { "Keep", "Riff" });
    lists.openBrowser();
    EXPECT_TRUE (lists.showsOnlyWhatItHolds());
    lists.expectListsMatchTheStore();
}

TEST (EditorPresetLists, DeletingInTheBrowserKeepsEveryShownNameThatStillExists)
{
    // goneAlready removes the file between the browser's question and its confirmation. after is
    // what both combos show once the delete is done.
    struct Case { Kind kind; const char* name; bool goneAlready; Shown after; };
    const Case cases[] = {
        { Kind::global,  "Other", false, { "Keep", "Riff" } },
        { Kind::pattern, "Fill",  false, { "Keep", "Riff" } },
        { Kind::global,  "Keep",  false, { "",     "Riff" } },
        { Kind::pattern, "Riff",  false, { "Keep", ""     } },
        // The file went behind the window's back: the delete still counts, nothing is reported.
        { Kind::global,  "Other", true,  { "Keep", "Riff" } },
        { Kind::pattern, "Fill",  true,  { "Keep", "Riff" } },
        { Kind::global,  "Keep",  true,  { "",     "Riff" } },
        { Kind::pattern, "Riff",  true,  { "Keep", ""     } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (kindName (c.kind)) + " " + c.name + (c.goneAlready ? ", gone already" : ""));
        // A fresh window for each case, so every case starts from the same four files and the same
        // shown names.
        ListsWindow lists;
        lists.openBrowser();
        lists.selectInBrowser (c.kind, c.name);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());

        EditorTest::click (lists.browser().getDeleteButton());
        auto* question = dynamic_cast<ConfirmationDialog*> (lists.browser().getOpenDialog());
        ASSERT_NE (question, nullptr);
        // The file vanishes while the question is open, so the delete that follows finds nothing
        // to remove.
        if (c.goneAlready)
            lists.removeBehindTheWindow (c.kind, c.name);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());

        lists.clickDialogButton (*question, "Delete");
        EXPECT_EQ (lists.browser().getOpenDialog(), nullptr) << "no failure to report";
        EXPECT_EQ (lists.w.editor->getOpenDialog(), nullptr);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        EXPECT_FALSE (lists.fileOf (c.kind, c.name).exists());
        EXPECT_FALSE (lists.storeList (c.kind).contains (c.name));
        expectShown (lists, c.after);
        lists.expectListsMatchTheStore();
        // The deleted row cannot stay selected, so the selection is cleared rather than moved to
        // another row.
        EXPECT_EQ (lists.browser().getSelectedRow(), -1);
        lists.expectNothingLoaded();
    }
}

TEST (EditorPresetLists, LoadInTheBrowserOfAFileThatIsGoneSaysSoAndEveryListForgetsIt)
{
    struct Case { Kind kind; const char* name; const char* message; Shown after; };
    // The message names the kind. after shows that a combo is cleared only when it was showing the
    // vanished name.
    const Case cases[] = {
        { Kind::global,  "Other", "The preset \"Other\" could not be read.",        { "Keep", "Riff" } },
        { Kind::global,  "Keep",  "The preset \"Keep\" could not be read.",         { "",     "Riff" } },
        { Kind::pattern, "Fill",  "The pattern preset \"Fill\" could not be read.", { "Keep", "Riff" } },
        { Kind::pattern, "Riff",  "The pattern preset \"Riff\" could not be read.", { "Keep", ""     } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (kindName (c.kind)) + " " + c.name);
        ListsWindow lists;
        lists.openBrowser();
        lists.selectInBrowser (c.kind, c.name);
        // Removed after selecting, so the browser's list still holds the name when Load is
        // clicked.
        lists.removeBehindTheWindow (c.kind, c.name);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());

        EditorTest::click (lists.browser().getLoadButton());
        auto* message = lists.browser().getOpenDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getTitle(), "Load Failed");
        EXPECT_EQ (message->getMessage(), c.message);
        EXPECT_EQ (message->getParentComponent(), lists.w.editor.get()) << "over the window";
        EXPECT_TRUE (message->isVisible());
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        expectShown (lists, c.after);
        lists.expectListsMatchTheStore();
        EXPECT_EQ (lists.browser().getSelectedRow(), -1);
        lists.expectNothingLoaded();

        lists.clickDialogButton (*message, "OK");
        EXPECT_EQ (lists.browser().getOpenDialog(), nullptr);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        // Dismissing the failure closes only the message, not the browser.
        EXPECT_TRUE (lists.browser().isVisible()) << "the browser stays open";
    }
}

TEST (EditorPresetLists, ChoosingAPresetThatCannotBeLoadedSaysSoAndKeepsItShownOnlyWhileItsFileExists)
{
    struct Case { const char* what; bool gone; const char* shownAfter; };
    // A gone file drops out of every list, so the header clears. An unreadable file stays in the
    // store's list, so "Other" stays shown even though it did not load.
    const Case cases[] = {
        { "file gone behind the window", true,  ""      },
        { "file there but unreadable",   false, "Other" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ListsWindow lists;
        lists.openBrowser();
        if (c.gone)
            lists.removeBehindTheWindow (Kind::global, "Other");
        else
            ASSERT_TRUE (lists.fileOf (Kind::global, "Other").replaceWithText ("<not xml"));
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());

        // Chosen from the header, so the failure dialog belongs to the editor, not the browser.
        ListsWindow::choose (lists.header(), "Other");
        auto* message = lists.w.editor->getOpenDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->getTitle(), "Load Failed");
        EXPECT_EQ (message->getMessage(), "The preset \"Other\" could not be read.");
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        expectShown (lists, { c.shownAfter, "Riff" });
        lists.expectListsMatchTheStore();
        lists.expectNothingLoaded();

        lists.clickDialogButton (*message, "OK");
        EXPECT_EQ (lists.w.editor->getOpenDialog(), nullptr);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
    }
}

TEST (EditorPresetLists, TheHeadersDeleteOfANameThatIsGoneCountsAsDeletedAndPutsNothingBack)
{
    // shownAtMenu is the name the delete menu captures, shownAtChoice is shown by the time an item
    // is chosen, removedBehind is a file removed before that, and after is the header's text once
    // the delete is done.
    struct Case { const char* shownAtMenu; const char* shownAtChoice; const char* removedBehind; const char* after; };
    const Case cases[] = {
        { "Keep",  "Keep", "Keep",  ""     },   // the shown preset's own file is gone
        { "Other", "Keep", "Other", "Keep" },   // the menu's name is gone, another is shown by now
        { "Other", "Keep", nullptr, "Keep" },   // nothing vanished: the menu's name is deleted
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.shownAtMenu) + " -> " + c.shownAtChoice);
        ListsWindow lists;
        lists.openBrowser();
        ListsWindow::choose (lists.header(), c.shownAtMenu);
        ASSERT_TRUE (lists.header().canOfferDelete());
        // The completion holds the name shown when the menu opens. Choosing another preset before
        // calling it checks that the delete still acts on the captured name.
        auto completion = lists.header().deleteMenuCompletion();   // the menu opens on this name
        ListsWindow::choose (lists.header(), c.shownAtChoice);
        // Choosing at the two lines above loaded presets, so 0.9 is set again to catch any load
        // the delete might cause.
        setPlain (*lists.w.processor, "dropout_depth", 0.9f);
        if (c.removedBehind != nullptr)
            lists.removeBehindTheWindow (Kind::global, c.removedBehind);
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());

        // Item 1 is the menu's delete entry.
        completion (1);   // "Delete '<name>'" chosen
        EXPECT_EQ (lists.w.editor->getOpenDialog(), nullptr) << "no failure to report";
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        // The menu's name has no file afterwards, whether the delete removed it or it was already
        // gone.
        EXPECT_FALSE (lists.fileOf (Kind::global, c.shownAtMenu).exists());
        expectShown (lists, { c.after, "Riff" });
        lists.expectListsMatchTheStore();
        lists.expectNothingLoaded();
    }
}

TEST (EditorPresetLists, ADeleteThatFailsWhileTheFileStaysSaysSoAndKeepsEverythingShown)
{
    ListsWindow lists;
    lists.openBrowser();
    // Makes both folders refuse changes for the rest of the test, so every delete below fails
    // while the files stay.
    const EditorTest::ScopedReadOnlyPresetFolders readOnly (lists.store());
    if (! readOnly.bites())
        GTEST_SKIP() << "cannot drop the right to override permissions";

    // From the header's menu.
    lists.header().deleteMenuCompletion() (1);
    auto* message = lists.w.editor->getOpenDialog();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getTitle(), "Delete Failed");
    EXPECT_EQ (message->getMessage(), "The preset \"Keep\" could not be deleted.");
    EXPECT_TRUE (lists.fileOf (Kind::global, "Keep").existsAsFile());
    EXPECT_TRUE (lists.showsOnlyWhatItHolds());
    expectShown (lists, { "Keep", "Riff" });
    lists.expectListsMatchTheStore();
    lists.clickDialogButton (*message, "OK");

    // From the browser, both kinds.
    struct Case { Kind kind; const char* name; const char* message; };
    const Case cases[] = {
        { Kind::global,  "Keep", "The preset \"Keep\" could not be deleted." },
        { Kind::pattern, "Riff", "The pattern preset \"Riff\" could not be deleted." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        lists.selectInBrowser (c.kind, c.name);
        EditorTest::click (lists.browser().getDeleteButton());
        // Confirms the browser's question, and the failure message then replaces it as the
        // browser's open dialog.
        lists.clickDialogButton (*lists.browser().getOpenDialog(), "Delete");

        auto* failure = lists.browser().getOpenDialog();
        ASSERT_NE (failure, nullptr);
        EXPECT_EQ (failure->getTitle(), "Delete Failed");
        EXPECT_EQ (failure->getMessage(), c.message);
        EXPECT_TRUE (lists.fileOf (c.kind, c.name).existsAsFile());
        EXPECT_TRUE (lists.showsOnlyWhatItHolds());
        expectShown (lists, { "Keep", "Riff" });
        lists.expectListsMatchTheStore();
        lists.clickDialogButton (*failure, "OK");
    }
    // Checked once for all three failed deletes, since none of them may load anything.
    lists.expectNothingLoaded();
}

// The browser can stay open beside the header and the sequencer view: what they save, and a
// name they find gone, reach its lists at once.
TEST (EditorPresetLists, AnOpenBrowserFollowsWhatTheHeaderAndThePatternPanelSaveOrFindGone)
{
    ListsWindow lists;
    lists.openBrowser();

    // Saved from the header.
    auto& dialog = openSaveDialog (lists.w);
    // Writes straight into the dialog's field, bypassing its own setText, and then presses the
    // button by its label.
    dialog.getField().setText ("Fresh", juce::dontSendNotification);
    lists.clickDialogButton (dialog, "Save");
    ASSERT_EQ (lists.w.editor->getOpenDialog(), nullptr);
    EXPECT_EQ (lists.header().getText(), "Fresh");
    lists.expectListsMatchTheStore();
    EXPECT_TRUE (lists.showsOnlyWhatItHolds());

    // Saved from the pattern panel.
    auto& panel = lists.patternPanel();
    // The pattern panel has its own save dialog, owned by the panel rather than the editor.
    EditorTest::click (panel.getSaveButton());
    auto* patternDialog = dynamic_cast<NameEntryDialog*> (panel.getOpenDialog());
    ASSERT_NE (patternDialog, nullptr);
    patternDialog->getField().setText ("Groove", juce::dontSendNotification);
    lists.clickDialogButton (*patternDialog, "Save");
    ASSERT_EQ (panel.getOpenDialog(), nullptr);
    EXPECT_EQ (lists.patternCombo().getText(), "Groove");
    lists.expectListsMatchTheStore();

    // A pattern chosen in the panel's combo whose file went behind the window's back.
    lists.selectInBrowser (Kind::pattern, "Fill");
    lists.removeBehindTheWindow (Kind::pattern, "Fill");
    // Chosen in the panel's combo, so the panel reports the failure and empties its combo, while
    // the browser forgets the name too.
    ListsWindow::choose (lists.patternCombo(), "Fill");
    auto* message = panel.getOpenDialog();
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getTitle(), "Load Failed");
    EXPECT_EQ (lists.patternCombo().getText(), "");
    lists.expectListsMatchTheStore();
    EXPECT_EQ (lists.browser().getSelectedRow(), -1) << "the gone name's row is no selection";
    EXPECT_TRUE (lists.showsOnlyWhatItHolds());
    lists.clickDialogButton (*message, "OK");
}
