// The three icon buttons, driven by synthetic mouse events and checked by their pixels.
#include "editor/widgets/MomentaryDrawableButton.h"
#include "editor/widgets/MultiStateImageButton.h"
#include "editor/widgets/StatefulDrawableButton.h"
#include "tests/editor/EditorTestSupport.h"
#include <IconData.h>

namespace
{
// The four state colours in icon order: entry i is the colour of icon i in FourIcons, so a test
// can tell from pixels which state is being drawn.
const juce::Colour stateColours[] { juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                    juce::Colour (0xff0000ff), juce::Colour (0xffffff00) };
// The same four colours as text for EditorTest::solidIcon, kept in the same order as stateColours.
const char* const stateColourTexts[] { "#FF0000", "#00FF00", "#0000FF", "#FFFF00" };

// Four one-colour icons; the strings own the bytes the button reads.
struct FourIcons
{
    // Owns the icon text, and each list entry points at bytes inside one of these strings. Each
    // test declares FourIcons before its button, so the strings outlive the button that reads
    // them.
    juce::StringArray texts;
    MultiStateImageButton::ImageList list;

    FourIcons()
    {
        // Every string is added before the second loop takes any pointer, so the list is built
        // only from the finished array.
        for (auto* colour : stateColourTexts)
            texts.add (EditorTest::solidIcon (colour));
        for (auto& text : texts)
            list.emplace_back (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }
};

// Renders the component and returns its middle pixel, which is (20, 20) for the 40 x 40 buttons.
juce::Colour centreOf (juce::Component& c)
{
    return EditorTest::render (c).getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
}
}

TEST (MultiStateImageButton, StartsAtStateZeroAndDrawsNothingWithoutIcons)
{
    // A button with no images has state index 0 and no states, its name is empty, and its centre
    // pixel is expected to be black.
    MultiStateImageButton button;
    button.setBounds (0, 0, 40, 40);
    EXPECT_EQ (button.getStateIndex(), 0);
    EXPECT_EQ (button.getNumStates(), 0);
    EXPECT_EQ (button.getName(), "");
    EXPECT_EQ (centreOf (button), juce::Colours::black);
}

TEST (MultiStateImageButton, SetStateIndexIgnoresIndicesOutsideTheIconsAndTheCurrentIndex)
{
    FourIcons icons;
    MultiStateImageButton button;
    // Drops the last icon, leaving three states with valid indices 0 to 2.
    icons.list.resize (3);
    button.setImages (icons.list);

    struct Case { int index; int expected; };
    // The cases run in turn on the same button, so each expected value carries over from the one
    // before. 3 and -1 are out of range and leave 0. 2 is taken, and 2 again is the current index
    // and changes nothing. 99 leaves 2, and 0 goes back to the first icon.
    for (const auto& c : { Case { 3, 0 }, Case { -1, 0 }, Case { 2, 2 }, Case { 2, 2 }, Case { 99, 2 }, Case { 0, 0 } })
    {
        button.setStateIndex (c.index);
        EXPECT_EQ (button.getStateIndex(), c.expected) << "after setStateIndex (" << c.index << ")";
    }
}

TEST (MultiStateImageButton, SetImagesKeepsTheStateIndex)
{
    FourIcons icons;
    MultiStateImageButton button;
    button.setImages (icons.list);
    // Index 3 is valid while all four icons are set.
    button.setStateIndex (3);
    // After the list shrinks, the test expects the index to stay at 3 while getNumStates reports
    // only 2.
    icons.list.resize (2);
    button.setImages (icons.list);
    EXPECT_EQ (button.getStateIndex(), 3);
    EXPECT_EQ (button.getNumStates(), 2);
}

TEST (MultiStateImageButton, InStateTwoOfFourItDrawsOnlyTheThirdIconWhateverTheMouseDoes)
{
    FourIcons icons;
    MultiStateImageButton button;
    button.setBounds (0, 0, 40, 40);
    button.setImages (icons.list);
    button.setStateIndex (2);

    // The icon must not depend on the mouse, so the normal, hover and pressed states are each
    // rendered and checked the same way.
    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        button.setState (state);
        const auto image = EditorTest::render (button);
        // More than 38 x 38 = 1444 of the 1600 pixels must be exactly the third icon's blue. No
        // pixel may come within 60 of any other icon's colour, so nothing of another icon is
        // blended in.
        EXPECT_GT (EditorTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c == stateColours[2]; }),
                   38 * 38)
            << "button state " << (int) state;
        for (int other : { 0, 1, 3 })
            EXPECT_EQ (EditorTest::countPixels (image, image.getBounds(),
                                                [&] (juce::Colour c) { return EditorTest::isRoughly (c, stateColours[other], 60); }), 0)
                << "button state " << (int) state << ", icon " << other;
    }
}

TEST (MultiStateImageButton, AnIconIsScaledToFitAndCentredKeepingItsProportions)
{
    // A 2:1 icon, 48 x 24, drawn into a 40 x 40 button.
    const auto wide = EditorTest::solidIcon ("#FF0000", 48, 24);
    MultiStateImageButton button;
    button.setBounds (0, 0, 40, 40);
    button.setImages ({ { wide.toRawUTF8(), (int) wide.getNumBytesAsUTF8() } });

    // Scaled to fit, the icon becomes 40 x 20, and centred it covers rows 10 to 29. So rows 12 and
    // 27 are red and rows 5 and 35, in the empty bands, are black. Columns 1 and 38 show that it
    // reaches both side edges.
    const auto image = EditorTest::render (button);
    EXPECT_EQ (image.getPixelAt (20, 5), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (20, 12), stateColours[0]);
    EXPECT_EQ (image.getPixelAt (20, 27), stateColours[0]);
    EXPECT_EQ (image.getPixelAt (20, 35), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (1, 20), stateColours[0]);
    EXPECT_EQ (image.getPixelAt (38, 20), stateColours[0]);
}

TEST (MultiStateImageButton, AStateWhoseIconCannotBeReadDrawsNothingButStillCounts)
{
    FourIcons icons;
    // Bytes that are not a picture replace icon 1. The string is declared before the button, so it
    // outlives it.
    const juce::String broken ("not a picture");
    icons.list[1] = { broken.toRawUTF8(), (int) broken.getNumBytesAsUTF8() };
    MultiStateImageButton button;
    button.setBounds (0, 0, 40, 40);
    button.setImages (icons.list);
    // The unreadable icon still counts, so the button reports four states.
    EXPECT_EQ (button.getNumStates(), 4);

    // Index 1 is accepted and draws a black centre, while index 3 still draws its yellow icon, so
    // one bad entry leaves the others working.
    button.setStateIndex (1);
    EXPECT_EQ (button.getStateIndex(), 1);
    EXPECT_EQ (centreOf (button), juce::Colours::black);
    button.setStateIndex (3);
    EXPECT_EQ (centreOf (button), stateColours[3]);
}

TEST (MultiStateImageButton, AClickReportsItselfAndNeverChangesTheState)
{
    FourIcons icons;
    MultiStateImageButton button;
    button.setBounds (0, 0, 40, 40);
    button.setVisible (true);
    button.setImages (icons.list);
    button.setStateIndex (1);

    EditorTest::click (button);   // no onStateClick: nothing of its own
    // The index is still 1 after the click, so a click does not step through the states.
    EXPECT_EQ (button.getStateIndex(), 1);

    // With both callbacks set, each of the two clicks fires onStateClick and the ordinary onClick
    // once, and the index stays at 1 throughout.
    int stateClicks = 0, plainClicks = 0;
    button.onStateClick = [&] { ++stateClicks; };
    button.onClick = [&] { ++plainClicks; };
    EditorTest::click (button);
    EditorTest::click (button);
    EXPECT_EQ (stateClicks, 2);
    EXPECT_EQ (plainClicks, 2);
    EXPECT_EQ (button.getStateIndex(), 1);
}

TEST (StatefulDrawableButton, ShowsTheOffIconUntilItsToggleStateTurnsOn)
{
    const auto off = EditorTest::solidIcon ("#FF0000");
    const auto on = EditorTest::solidIcon ("#00FF00");
    StatefulDrawableButton button;
    button.setBounds (0, 0, 30, 30);
    button.setVisible (true);
    // Before setDrawables there is nothing to draw, and the centre is expected to be black.
    EXPECT_EQ (centreOf (button), juce::Colours::black);

    button.setDrawables (off.toRawUTF8(), (int) off.getNumBytesAsUTF8(), on.toRawUTF8(), (int) on.getNumBytesAsUTF8());
    // Turns on toggling by click, so the click below flips getToggleState to true and swaps in the
    // green on icon.
    button.setClickingTogglesState (true);
    EXPECT_EQ (centreOf (button), stateColours[0]);

    EditorTest::click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (centreOf (button), stateColours[1]);

    // Switching off without a notification still brings back the red off icon, so the drawing
    // follows the toggle state itself and not only clicks.
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (centreOf (button), stateColours[0]);
}

TEST (StatefulDrawableButton, DrawsTheRealPowerIconsInGreyAndCyan)
{
    StatefulDrawableButton button;
    button.setBounds (0, 0, 48, 48);
    button.setDrawables (IconData::power_off_svg, IconData::power_off_svgSize, IconData::power_on_svg, IconData::power_on_svgSize);
    // Re-renders on every call, so the second count sees the button after its toggle state
    // changed.
    const auto inkOf = [&] (auto test) { const auto image = EditorTest::render (button);
                                         return EditorTest::countPixels (image, image.getBounds(), test); };
    // While off, more than 50 pixels must be near mid grey; once toggled on, more than 50 must be
    // near cyan. Both come from the compiled-in IconData bytes.
    EXPECT_GT (inkOf ([] (juce::Colour c) { return EditorTest::isRoughly (c, juce::Colour (0xff808080)); }), 50);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (inkOf ([] (juce::Colour c) { return EditorTest::isRoughly (c, juce::Colour (0xff00ffff)); }), 50);
}

TEST (MomentaryDrawableButton, IsNamedTrigAndDoesNotToggle)
{
    MomentaryDrawableButton button;
    // The name and the button text are both "Trig".
    EXPECT_EQ (button.getName(), "Trig");
    EXPECT_EQ (button.getButtonText(), "Trig");
    // Clicks do not flip the toggle state; the next test checks that getToggleState is still false
    // after a press and release.
    EXPECT_FALSE (button.getClickingTogglesState());
}

TEST (MomentaryDrawableButton, ShowsTheCyanIconOnlyWhileHeld)
{
    MomentaryDrawableButton button;
    button.setBounds (0, 0, 48, 48);
    button.setVisible (true);
    // Before setIcons, no pixel of the 48 x 48 render is anything but black.
    EXPECT_EQ (EditorTest::countPixels (EditorTest::render (button), { 0, 0, 48, 48 },
                                        [] (juce::Colour c) { return c != juce::Colours::black; }), 0);
    button.setIcons();

    std::vector<juce::Button::ButtonState> states;
    // Records getState at every state change, so the order of press and release can be checked at
    // the end.
    button.onStateChange = [&] { states.push_back (button.getState()); };

    // Counts the pixels within 4 of a colour in a fresh render, so each call reflects the button's
    // current state.
    const auto count = [&] (juce::Colour wanted)
    {
        return EditorTest::countPixels (EditorTest::render (button), { 0, 0, 48, 48 },
                                        [&] (juce::Colour c) { return EditorTest::isRoughly (c, wanted, 4); });
    };
    const juce::Colour white (0xffffffff), cyan (0xff00ffff);

    // At rest the white icon shows and there is no cyan at all.
    EXPECT_GT (count (white), 40);
    EXPECT_EQ (count (cyan), 0);

    // While pressed the state is buttonDown and the icon switches wholly to cyan, with no white
    // left.
    EditorTest::mouseDown (button);
    EXPECT_EQ (button.getState(), juce::Button::buttonDown);
    EXPECT_GT (count (cyan), 40);
    EXPECT_EQ (count (white), 0);

    // After release the white icon returns and the toggle state is still false.
    EditorTest::mouseUp (button);
    EXPECT_NE (button.getState(), juce::Button::buttonDown);
    EXPECT_GT (count (white), 40);
    EXPECT_EQ (count (cyan), 0);
    EXPECT_FALSE (button.getToggleState());

    // At least two changes were recorded. The first is the press and the last is not buttonDown,
    // so the button ended released.
    ASSERT_GE (states.size(), 2u);
    EXPECT_EQ (states.front(), juce::Button::buttonDown);
    EXPECT_NE (states.back(), juce::Button::buttonDown);
}
