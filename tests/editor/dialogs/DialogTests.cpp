// The in-window dialogs: shown inside the plug-in's editor (never as desktop windows), one at a
// time per owner, gone with their owner, and never deleted inside their own button's click.
#include "tests/editor/PanelTestSupport.h"
#include "editor/dialogs/ConfirmationDialog.h"
#include "editor/dialogs/DialogHolder.h"
#include "editor/dialogs/MessageDialog.h"
#include "editor/dialogs/NameEntryDialog.h"

using namespace paneltest;

namespace
{
struct TestEditor : juce::AudioProcessorEditor
{
    explicit TestEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)  { setSize (600, 400); }
};

struct Widget : juce::Component
{
    DialogHolder dialogs { *this };
};
} // namespace

TEST (InWindowDialogs, AppearOverTheEditorAboveTheirOwnerAndCoverIt)
{
    VexaAudioProcessor p;
    juce::Component host;   // what the host's window puts around the editor
    host.setSize (800, 600);
    TestEditor editor (p);
    host.addAndMakeVisible (editor);
    Widget widget;
    editor.addAndMakeVisible (widget);
    widget.setBounds (10, 10, 100, 100);

    auto& dialog = widget.dialogs.show (std::make_unique<MessageDialog> ("Title", "Message"));
    EXPECT_EQ (dialog.getParentComponent(), &editor);
    EXPECT_EQ (dialog.getBounds(), editor.getLocalBounds());
    EXPECT_FALSE (dialog.isOnDesktop());
    EXPECT_TRUE (dialog.getBoxBounds().getWidth() <= DialogBox::boxWidth);

    editor.setSize (500, 300);
    EXPECT_EQ (dialog.getBounds(), editor.getLocalBounds());
    saveArtefact (editor, "dialog-message");
}

TEST (InWindowDialogs, ClosingInsideTheClickKeepsTheDialogAliveUntilTheNextClose)
{
    Widget widget;
    widget.setSize (400, 300);
    juce::Component::SafePointer<DialogBox> first;
    int answers = 0;

    auto& dialog = widget.dialogs.show (std::make_unique<ConfirmationDialog> ("Sure?", "Really?", "Yes"));
    first = &dialog;
    dialog.onResult = [&] (int result) {
        ++answers;
        EXPECT_EQ (result, ConfirmationDialog::confirmed);
        widget.dialogs.close();
    };
    click (dialogButton (dialog, "Yes"));
    EXPECT_EQ (answers, 1);
    EXPECT_FALSE (widget.dialogs.isOpen());
    ASSERT_NE (first.getComponent(), nullptr);   // hidden, not yet deleted
    EXPECT_FALSE (first->isVisible());
    EXPECT_EQ (first->getParentComponent(), nullptr);

    widget.dialogs.show (std::make_unique<MessageDialog> ("Next", "One more"));
    widget.dialogs.close();
    EXPECT_EQ (first.getComponent(), nullptr);
}

TEST (InWindowDialogs, GoWithTheirOwner)
{
    juce::Component window;
    window.setSize (400, 300);
    juce::Component::SafePointer<DialogBox> shown;
    {
        Widget widget;
        window.addAndMakeVisible (widget);
        shown = &widget.dialogs.show (std::make_unique<MessageDialog> ("Title", "Message"));
        EXPECT_EQ (window.getNumChildComponents(), 2);
    }
    EXPECT_EQ (shown.getComponent(), nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST (InWindowDialogs, ReturnPressesTheFirstButtonAndEscapeTheLast)
{
    struct { juce::KeyPress key; int expected; } cases[] {
        { juce::KeyPress (juce::KeyPress::returnKey), ConfirmationDialog::confirmed },
        { juce::KeyPress (juce::KeyPress::escapeKey), ConfirmationDialog::cancelled },
    };
    for (auto c : cases)
    {
        ConfirmationDialog dialog ("Sure?", "Really?", "Yes");
        int result = -1;
        dialog.onResult = [&] (int r) { result = r; };
        EXPECT_TRUE (dialog.keyPressed (c.key));
        EXPECT_EQ (result, c.expected);
    }

    NameEntryDialog entry ("Save", "Name it.", "presetName", "Name:");
    entry.addButton ("Save", 1);
    entry.addButton ("Cancel", 0);
    int result = -1;
    entry.onResult = [&] (int r) { result = r; };
    entry.getField().onReturnKey();
    EXPECT_EQ (result, 1);
    entry.getField().onEscapeKey();
    EXPECT_EQ (result, 0);

    entry.setErrorText ("No.");
    EXPECT_EQ (entry.getErrorText(), "No.");
    entry.getField().onTextChange();   // what typing calls
    EXPECT_EQ (entry.getErrorText(), "");
}

TEST (InWindowDialogs, UseTheDialogColours)
{
    NameEntryDialog dialog ("Save Pattern", "Enter a name for this pattern preset.", "presetName", "Name:");
    EXPECT_EQ (dialog.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xff0f0f0f));
    EXPECT_EQ (dialog.findColour (juce::AlertWindow::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (dialog.findColour (juce::AlertWindow::outlineColourId), juce::Colour (0xcc00ffff));
    EXPECT_EQ (dialog.getField().findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (dialog.getField().findColour (juce::TextEditor::textColourId), juce::Colour (0xff00ffff));
    EXPECT_EQ (dialog.getField().findColour (juce::TextEditor::outlineColourId), juce::Colour (0x4c00ffff));

    juce::Component window;
    window.setSize (400, 240);
    window.addAndMakeVisible (dialog);
    const auto image = snapshot (window);
    const auto box = dialog.getBoxBounds();
    EXPECT_TRUE (isRoughly (image.getPixelAt (box.getX() + 4, box.getBottom() - 4), juce::Colour (0xff0f0f0f)));
}

// One look for every message: the text is written at the same size whatever its length; a long
// message wraps onto more lines instead of shrinking.
TEST (InWindowDialogs, EveryMessageIsWrittenAtTheSameTextSize)
{
    // The height of the ink of the message's first line: the second run of inked rows across
    // the box right of the icon (the first is the title), above the buttons.
    auto firstLineHeight = [] (const juce::String& title, const juce::String& text, const char* artefact) {
        juce::Component window;
        window.setSize (1200, 450);
        MessageDialog message (title, text);
        window.addAndMakeVisible (message);
        const auto image = saveArtefact (window, artefact);

        const auto box = message.getBoxBounds();
        const auto bottom = dialogButton (message, "OK").getY();
        auto inked = [&] (int y) {
            for (int x = box.getCentreX() - 100; x < box.getRight() - 14; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    return true;
            return false;
        };
        int runs = 0, start = 0;
        for (int y = box.getY() + 2; y < bottom; ++y)
        {
            if (inked (y) && ! inked (y - 1))
            {
                ++runs;
                start = y;
            }
            if (runs == 2 && ! inked (y + 1))
                return y + 1 - start;
        }
        return 0;
    };

    // Each first line has letters reaching up (l, d, h) and down (p).
    const auto shortOne = firstLineHeight ("Load Failed", "The preset \"Lead\" could not be read.", "dialog-message-short");
    const auto longOne = firstLineHeight ("No Presets Found",
                                          "Please save at least one pattern preset using the SAVE button before assigning it to a step.",
                                          "dialog-message-long");
    const auto assign = firstLineHeight ("Assign Failed", "The pattern preset \"Lead\" could not be read, so step 4 keeps its pattern.",
                                         "dialog-message-assign");
    EXPECT_GT (shortOne, 8);
    EXPECT_NEAR (longOne, shortOne, 1);
    EXPECT_NEAR (assign, shortOne, 1);
}

// A dialog holds its own window only: the controls behind it are out of reach of the pointer,
// those of another plug-in window (a second instance in the same host) are not. Nothing goes
// into the framework's modal state, which every instance in the process shares.
TEST (InWindowDialogs, BlockOnlyTheControlsOfTheirOwnWindow)
{
    VexaAudioProcessor first, second;
    TestEditor one (first), two (second);
    one.setVisible (true);
    two.setVisible (true);
    juce::TextButton behind, elsewhere;
    one.addAndMakeVisible (behind);
    two.addAndMakeVisible (elsewhere);
    behind.setBounds (20, 20, 80, 30);
    elsewhere.setBounds (20, 20, 80, 30);
    Widget widget;
    one.addAndMakeVisible (widget);

    auto& dialog = widget.dialogs.show (std::make_unique<MessageDialog> ("Title", "Message"));
    EXPECT_EQ (one.getComponentAt (behind.getBounds().getCentre()), &dialog);
    EXPECT_EQ (two.getComponentAt (elsewhere.getBounds().getCentre()), &elsewhere);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_FALSE (elsewhere.isCurrentlyBlockedByAnotherModalComponent());

    widget.dialogs.close();
    EXPECT_EQ (one.getComponentAt (behind.getBounds().getCentre()), &behind);
}
