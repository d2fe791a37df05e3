#pragma once
#include <JuceHeader.h>

// A dialog drawn inside the plug-in window: it covers its parent with a dimmed backdrop (so
// nothing behind it takes clicks while it is open) and shows a box with a title, a message and
// a row of buttons. Each button reports its result through onResult; Return presses the first
// button and Escape the last. The owner decides when the dialog goes (see DialogHolder).
//
// It holds its own window only: it is not modal through the framework, whose modal state every
// instance in the process shares (a modal dialog in one window would keep another instance's
// window from clicks and send that window's keys here).
class DialogBox : public juce::Component
{
public:
    enum class Icon { none, question, warning, info };

    DialogBox (const juce::String& title, const juce::String& message, Icon icon);
    ~DialogBox() override;

    // Buttons from left to right; the result is what onResult receives.
    void addButton (const juce::String& text, int result);

    // Called with the result of the button pressed (or of the key standing for it).
    std::function<void (int)> onResult;

    // What a click on the button with that text would do (tests and keys use it).
    void pressButton (int result);
    juce::TextButton* findButton (const juce::String& text) const;

    const juce::String& getTitle() const noexcept       { return title; }
    const juce::String& getMessage() const noexcept     { return message; }
    void setMessage (const juce::String& newMessage);

    // The box inside the backdrop for a parent of the given size.
    juce::Rectangle<int> getBoxBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    // The keys come back at once when a control of its own window takes them.
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    // Takes the keys when a control of its own window holds them. A control of another window
    // keeps them, and so does another dialog (two must never pull the keys to and fro).
    void takeKeysBackFromTheWindow();
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    static constexpr int boxWidth = 360;
    static constexpr int buttonHeight = 26;

protected:
    // Height of the extra content a subclass places between message and buttons.
    virtual int getContentHeight() const    { return 0; }
    // The area between message and buttons, for a subclass's own children.
    juce::Rectangle<int> getContentArea() const;

private:
    struct Choice
    {
        std::unique_ptr<juce::TextButton> button;
        int result;
    };

    juce::String title, message;
    Icon icon;
    std::vector<Choice> choices;

    void holdKeys();
    juce::TextLayout layOutMessage() const;
    int getMessageHeight() const;
    void fillParent();
    void paintIcon (juce::Graphics&, juce::Rectangle<float> area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogBox)
};
