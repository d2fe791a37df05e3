// The knob and combo-box look-and-feels, checked by the pixels of real sliders and combo boxes.
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/widgets/FilterMenuLookAndFeel.h"
#include "editor/widgets/Fonts.h"
#include "tests/editor/EditorTestSupport.h"

namespace
{
// An 80 x 80 knob: bounds shrunk by 2 give R = 38 around (40, 40); the arcs have radius 36
// and the cap radius 29.5.
constexpr float centre = 40.0f, arcRadius = 36.0f, capRadius = 29.5f;

// An 80 x 80 rotary slider inside a parent of the same size, so a test can disable the knob either
// through the parent or on the slider itself.
struct Knob
{
    juce::Component parent;
    juce::Slider slider { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };

    // The range is 0 to 1 and the value is set without notification, so the value is also the
    // fraction of the sweep the arc covers.
    Knob (CustomLookAndFeel& lookAndFeel, double value)
    {
        parent.setBounds (0, 0, 80, 80);
        parent.addAndMakeVisible (slider);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (parent.getLocalBounds());
    }
    // Detaches the look-and-feel, so the slider is not left pointing at the test's
    // CustomLookAndFeel.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    // Renders the slider itself, not the parent.
    juce::Image render() { return EditorTest::render (slider); }
};

// Clockwise from twelve o'clock, as the rotary angles are.
juce::Colour at (const juce::Image& image, float angle, float distance)
{
    // Screen y grows downward, hence the minus. Angle 0 at distance 36 gives (40, 4), and angle pi
    // / 2 gives (76, 40). The result is what EditorTest::brightestNear reports around that point.
    return EditorTest::brightestNear (image, { centre + std::sin (angle) * distance, centre - std::cos (angle) * distance });
}

// The slider's default rotary angles: 1.2 pi to 2.8 pi.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
// The sweep is 1.6 pi, so a value v points at 1.2 pi + 1.6 pi * v and 0.5 points straight up at 2
// pi. The probes below sit at (1.7 - 1.2) / 1.6 = 0.3125 and (2.3 - 1.2) / 1.6 = 0.6875 of the
// sweep.
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
constexpr float upperLeft = juce::MathConstants<float>::pi * 1.7f;     // on the arc from 0.3125 on
constexpr float upperRight = juce::MathConstants<float>::pi * 2.3f;    // on the arc from 0.6875 on
}

TEST (CustomLookAndFeel, FillsItsKnobColours)
{
    CustomLookAndFeel lookAndFeel;
    // The look-and-feel installs cyan fill, black outline and a near-black thumb as its own
    // colours.
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xff00f0ff));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), juce::Colour (0xff18191b));
}

TEST (CustomLookAndFeel, TheValueArcRunsFromTheStartToTheValueOnlyOnAnEnabledKnob)
{
    CustomLookAndFeel lookAndFeel;
    struct Case { double value; bool enabled; bool arcUpperLeft; bool arcUpperRight; };
    // At value 0 neither probe is lit. At 0.5 the arc reaches straight up, past upper-left but
    // short of upper-right, and at 1 both are lit. A disabled knob shows no arc at any value.
    for (const auto& c : { Case { 0.0, true, false, false }, Case { 0.5, true, true, false }, Case { 1.0, true, true, true },
                           Case { 0.0, false, false, false }, Case { 0.5, false, false, false }, Case { 1.0, false, false, false } })
    {
        Knob knob (lookAndFeel, c.value);
        knob.slider.setEnabled (c.enabled);
        const auto image = knob.render();
        // Writes files such as knob-0.5-enabled.png for inspection; nothing reads them back.
        EditorTest::writePng (image, "knob-" + juce::String (c.value, 1) + (c.enabled ? "-enabled" : "-disabled") + ".png");

        EXPECT_EQ (EditorTest::isCyanish (at (image, upperLeft, arcRadius)), c.arcUpperLeft) << c.value << " " << c.enabled;
        EXPECT_EQ (EditorTest::isCyanish (at (image, upperRight, arcRadius)), c.arcUpperRight) << c.value << " " << c.enabled;
        // The faint track is there in every case, away from the value arc.
        const auto track = at (image, juce::MathConstants<float>::pi * 2.7f, arcRadius);   // not cyan below 1
        if (c.value < 1.0 || ! c.enabled)
        {
            // A faint track has some red, but less than 40.
            EXPECT_GT (track.getRed(), 0) << c.value << " " << c.enabled;
            EXPECT_LT (track.getRed(), 40) << c.value << " " << c.enabled;
        }
        // Nothing lies outside the track's reach.
        EXPECT_EQ (image.getPixelAt (40, 0), juce::Colours::black);
    }
}

TEST (CustomLookAndFeel, TheEnabledPointerIsABrightCyanLineAndTheDisabledOneAFaintGreyLine)
{
    CustomLookAndFeel lookAndFeel;
    for (const double value : { 0.0, 0.5, 1.0 })
    {
        // The pointer's own angle for this value, for example 2 pi for 0.5.
        const auto angle = startAngle + (float) value * (endAngle - startAngle);
        const auto away = angle + juce::MathConstants<float>::pi;   // the opposite side of the cap
        Knob knob (lookAndFeel, value);

        auto image = knob.render();
        // Sampled at 0.6 of the cap radius, about 17.7 px from the centre, where the pointer line
        // crosses the cap.
        const auto tip = at (image, angle, capRadius * 0.6f);
        EXPECT_TRUE (EditorTest::isCyanish (tip)) << value << ": " << tip.toDisplayString (true);
        // The fill 0x00f0ff has no red; brightened by 0.4 it has 72.
        EXPECT_GT (tip.getRed(), 30) << "the brightened line, not the plain fill";
        // The opposite side at the same distance must not be cyan, which shows the probe hit the
        // line and not a lit cap.
        EXPECT_FALSE (EditorTest::isCyanish (at (image, away, capRadius * 0.6f))) << value;

        knob.slider.setEnabled (false);
        image = knob.render();
        const auto grey = at (image, angle, capRadius * 0.6f);
        // The cap's own colour, read from the exact pixel on the opposite side, is the reference
        // the grey line must be brighter than.
        const auto cap = image.getPixelAt (juce::roundToInt (centre + std::sin (away) * capRadius * 0.6f),
                                           juce::roundToInt (centre - std::cos (away) * capRadius * 0.6f));
        EXPECT_FALSE (EditorTest::isCyanish (grey)) << value;
        // Red and blue within 12 of each other make a neutral grey, not a tinted one.
        EXPECT_LE (std::abs (grey.getRed() - grey.getBlue()), 12) << value;
        EXPECT_GT (grey.getBrightness(), cap.getBrightness() + 0.1f) << value << ": the grey line shows on the cap";
    }
}

TEST (CustomLookAndFeel, AKnobInsideADisabledParentShowsNoValueArc)
{
    CustomLookAndFeel lookAndFeel;
    Knob knob (lookAndFeel, 1.0);
    // Only the parent is disabled and the slider's own flag stays enabled, yet the arc must not
    // show.
    knob.parent.setEnabled (false);
    EXPECT_FALSE (EditorTest::isCyanish (at (knob.render(), upperLeft, arcRadius)));
}

TEST (CustomLookAndFeel, AKnobsOwnFillColourOverridesTheLookAndFeelForThatKnobOnly)
{
    CustomLookAndFeel lookAndFeel;
    Knob red (lookAndFeel, 1.0), plain (lookAndFeel, 1.0);
    // A fill colour on one slider only. The other knob shares the same look-and-feel object but
    // must keep its cyan arc.
    red.slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
    const auto arc = at (red.render(), upperLeft, arcRadius);
    // Strong red and little green on the arc show that the knob's red replaced the cyan.
    EXPECT_GT (arc.getRed(), 150);
    EXPECT_LT (arc.getGreen(), 60);
    EXPECT_TRUE (EditorTest::isCyanish (at (plain.render(), upperLeft, arcRadius)));
}

TEST (CustomLookAndFeel, AKnobSmallerThanFourPixelsDrawsWithoutFailing)
{
    CustomLookAndFeel lookAndFeel;
    for (const int size : { 0, 1, 3, 4 })
    {
        // Each size is drawn straight through drawRotarySlider into its own 8 x 8 image, using a
        // plain slider. The test passes if every call returns.
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        juce::Slider slider;
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, 0.5f, startAngle, endAngle, slider);
    }
    SUCCEED();
}

TEST (FilterMenuLookAndFeel, FillsItsMenuAndComboBoxColours)
{
    FilterMenuLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (0xff00ffff));
    // The highlight is the text cyan at alpha 0x33, about one fifth opaque.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x3300ffff));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xff00ffff));
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::textColourId), juce::Colour (0xff00ffff));
}

TEST (FilterMenuLookAndFeel, TheCaptionFontIsConsolasOrAnInstalledMonospacedFaceThatHasGlyphs)
{
    const auto name = Fonts::monospacedTypefaceName();
    // The test accepts either Consolas or the platform's default monospaced face name.
    EXPECT_TRUE (name == "Consolas" || name == juce::Font::getDefaultMonospacedFontName()) << name;
    const auto font = Fonts::monospaced (14.0f, juce::Font::bold);
    EXPECT_TRUE (font.isBold());
    // The font is bold and exactly 14 high, and "PITCH" measures wider than 20 px, so the face has
    // real glyphs and not zero-width ones.
    EXPECT_EQ (font.getHeight(), 14.0f);
    EXPECT_GT (font.getStringWidthFloat ("PITCH"), 20.0f);
    // Monospaced: every glyph is as wide as the next.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("WWWW"));
}

TEST (FilterMenuLookAndFeel, AComboBoxShowsItsTextInCyanOnBlackWithACyanArrow)
{
    FilterMenuLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 120, 24);
    box.addItem ("PITCH", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // Its own colours are ignored by the drawing.
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);

    // Rendered over white, so a pixel the look-and-feel left unpainted could not pass as black.
    const auto image = EditorTest::render (box, juce::Colours::white);
    EditorTest::writePng (image, "combo-box.png");

    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The caption label fills the box inset by 1 at the top, left and bottom and ends at x 99.
    // That leaves 21 px at the right for the arrow: 1 + 98 + 21 = 120.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 98, 22));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label->getFont().getTypefaceName(), Fonts::monospacedTypefaceName());

    // More than 40 cyan pixels must lie inside the label's bounds, so only the caption area is
    // counted.
    const auto textPixels = EditorTest::countPixels (image, label->getBounds(), [] (juce::Colour c) { return EditorTest::isCyanish (c); });
    EXPECT_GT (textPixels, 40) << "the caption must have visible glyphs";
    EXPECT_EQ (image.getPixelAt (5, 12), juce::Colours::black) << "the box is black, not its own background colour";
    // The arrow's tip is probed near (107.5, 13) in the strip on the right, and (108, 6) above the
    // arrow must stay black.
    EXPECT_TRUE (EditorTest::isCyanish (EditorTest::brightestNear (image, { 107.5f, 13.0f }))) << "the arrow's tip";
    EXPECT_EQ (image.getPixelAt (108, 6), juce::Colours::black);
    // Detaches the look-and-feel before the box and the look-and-feel go out of scope.
    box.setLookAndFeel (nullptr);
}

TEST (FilterMenuLookAndFeel, ACaptionNarrowerThanTheArrowGetsNoWidth)
{
    FilterMenuLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    // A box only 15 px wide. With the 22 px that the 120 px case used for insets and arrow, this
    // would leave -7.
    box.setBounds (0, 0, 15, 24);
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label's width is expected to be 0, not negative.
    EXPECT_EQ (label->getWidth(), 0);
    box.setLookAndFeel (nullptr);
}
