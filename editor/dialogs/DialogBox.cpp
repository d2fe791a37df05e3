#include "editor/dialogs/DialogBox.h"

namespace
{
constexpr int margin = 14;
constexpr int titleHeight = 24;
constexpr int iconSize = 28;
constexpr float messageFontHeight = 14.0f;
}

DialogBox::DialogBox (const juce::String& titleText, const juce::String& messageText, Icon iconKind)
    : title (titleText), message (messageText), icon (iconKind)
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff0f0f0f));
    setColour (juce::AlertWindow::textColourId, juce::Colours::white);
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff00ffff).withAlpha ((juce::uint8) 0xcc));
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::TextEditor::textColourId, juce::Colour (0xff00ffff));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff00ffff).withAlpha ((juce::uint8) 0x4c));
    setWantsKeyboardFocus (true);
    // Tab goes round the dialog's own field and buttons, never on to the controls behind the
    // backdrop, where Return would press one and Escape would no longer cancel.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setAlwaysOnTop (true);
}

DialogBox::~DialogBox() = default;

void DialogBox::addButton (const juce::String& text, int result)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->onClick = [this, result] { pressButton (result); };
    // A click leaves the keys where they were (in a name field, say), as Return still works.
    button->setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (*button);
    choices.push_back ({ std::move (button), result });
    resized();
}

void DialogBox::pressButton (int result)
{
    // A copy: the owner may retire this dialog from inside the call.
    if (auto completion = onResult)
        completion (result);
}

juce::TextButton* DialogBox::findButton (const juce::String& text) const
{
    for (auto& choice : choices)
        if (choice.button->getButtonText() == text)
            return choice.button.get();
    return nullptr;
}

void DialogBox::setMessage (const juce::String& newMessage)
{
    message = newMessage;
    resized();
    repaint();
}

// The message as it is drawn, wrapped to the box: measured and painted from the same layout, so
// every message keeps one text size and a long one takes more lines instead of shrinking.
juce::TextLayout DialogBox::layOutMessage() const
{
    juce::AttributedString text;
    text.append (message, juce::Font (messageFontHeight), findColour (juce::AlertWindow::textColourId));
    text.setJustification (juce::Justification::topLeft);
    juce::TextLayout layout;
    layout.createLayout (text, (float) (boxWidth - 3 * margin - iconSize));
    return layout;
}

int DialogBox::getMessageHeight() const
{
    return juce::jmax (iconSize, (int) std::ceil (layOutMessage().getHeight()));
}

juce::Rectangle<int> DialogBox::getBoxBounds() const
{
    const auto height = margin + titleHeight + getMessageHeight() + margin + getContentHeight()
                        + (getContentHeight() > 0 ? margin : 0) + buttonHeight + margin;
    return getLocalBounds().withSizeKeepingCentre (juce::jmin (boxWidth, getWidth()), juce::jmin (height, getHeight()));
}

juce::Rectangle<int> DialogBox::getContentArea() const
{
    const auto box = getBoxBounds().reduced (margin, 0);
    return { box.getX(), getBoxBounds().getY() + margin + titleHeight + getMessageHeight() + margin,
             box.getWidth(), getContentHeight() };
}

void DialogBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));

    const auto box = getBoxBounds();
    g.setColour (findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (box);
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (box, 1);

    auto inner = box.reduced (margin);
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.drawText (title, inner.removeFromTop (titleHeight), juce::Justification::centredLeft, true);

    auto messageRow = inner.removeFromTop (getMessageHeight());
    if (icon != Icon::none)
        paintIcon (g, messageRow.removeFromLeft (iconSize).withHeight (iconSize).toFloat());
    messageRow.removeFromLeft (icon != Icon::none ? margin : 0);
    layOutMessage().draw (g, messageRow.toFloat());
}

void DialogBox::paintIcon (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto colour = icon == Icon::warning ? juce::Colour (0xffffa500) : juce::Colour (0xff00ffff);
    g.setColour (colour);
    if (icon == Icon::warning)
    {
        juce::Path triangle;
        triangle.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        g.strokePath (triangle, juce::PathStrokeType (2.0f));
    }
    else
    {
        g.drawEllipse (area.reduced (1.0f), 2.0f);
    }
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (icon == Icon::question ? "?" : icon == Icon::warning ? "!" : "i",
                area.translated (0.0f, icon == Icon::warning ? 3.0f : 0.0f), juce::Justification::centred, false);
}

void DialogBox::resized()
{
    const auto box = getBoxBounds();
    auto row = box.reduced (margin).removeFromBottom (buttonHeight);
    const auto count = (int) choices.size();
    if (count == 0)
        return;

    const auto width = juce::jmin (100, (row.getWidth() - (count - 1) * 8) / count);
    auto x = row.getCentreX() - (count * width + (count - 1) * 8) / 2;
    for (auto& choice : choices)
    {
        choice.button->setBounds (x, row.getY(), width, buttonHeight);
        x += width + 8;
    }
}

bool DialogBox::keyPressed (const juce::KeyPress& key)
{
    // A key meant for a control behind the backdrop came here instead.
    holdKeys();

    if (choices.empty())
        return false;
    if (key == juce::KeyPress::returnKey)
    {
        pressButton (choices.front().result);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        pressButton (choices.back().result);
        return true;
    }
    return false;
}

void DialogBox::focusLost (FocusChangeType)                     { takeKeysBackFromTheWindow(); }
void DialogBox::focusOfChildComponentChanged (FocusChangeType)  { takeKeysBackFromTheWindow(); }

// The two above are called while the keys move on, with the new holder already known: taking
// them back there means the control behind the backdrop never sees them (a list closing hands
// them back to its box, say, and Down there would load a preset).
void DialogBox::takeKeysBackFromTheWindow()
{
    auto* window = getParentComponent();
    auto* focused = getCurrentlyFocusedComponent();
    if (window == nullptr || ! isVisible() || focused == nullptr || hasKeyboardFocus (true))
        return;
    if (dynamic_cast<DialogBox*> (focused) != nullptr || focused->findParentComponentOfClass<DialogBox>() != nullptr)
        return;
    if (focused == window || window->isParentOf (focused))
        grabKeyboardFocus();
}

// The keys belong to the dialog while it is up.
void DialogBox::holdKeys()
{
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void DialogBox::fillParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void DialogBox::parentSizeChanged()         { fillParent(); }
void DialogBox::parentHierarchyChanged()    { fillParent(); }
