/*
 * Paints rotary sliders as a layered knob: a thin track arc over the full rotary range, a value
 * arc from the start angle to the current position, a shadowed gradient body, a darker cap with
 * faint rings, and a pointer. The fill and thumb colours are looked up on the slider, so each
 * slider can recolour its own knob. A disabled slider loses the value arc and gets a plain grey
 * pointer.
 */
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/widgets/Palette.h"

namespace
{
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    // Butt caps make the arcs end exactly at their angles instead of overshooting.
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void strokeEllipse (juce::Graphics& g, float cx, float cy, float radius, float width)
{
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, width);
}
}

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, Palette::accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::black);
    setColour (juce::Slider::thumbColourId, Palette::knobBody);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<float> ((float) x + 2.0f, (float) y + 2.0f,
                                                juce::jmax (0.0f, (float) width - 4.0f),
                                                juce::jmax (0.0f, (float) height - 4.0f));
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto cx = bounds.getCentreX();
    const auto cy = bounds.getCentreY();
    // sliderPos runs 0..1 across the rotary range: with a start of -2.4 and an end of 2.4 radians,
    // a position of 0.25 points at -1.2 radians.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);
    const bool enabled = slider.isEnabled();

    g.setColour (Palette::knobTrack);
    strokeArc (g, cx, cy, radius - 2.0f, rotaryStartAngle, rotaryEndAngle, 1.5f);

    // At position 0 the arc would be empty, so it is skipped. A wide faint stroke under a thin
    // full-colour one gives the glow.
    if (enabled && sliderPos > 0.0f)
    {
        g.setColour (fill.withAlpha ((juce::uint8) 0x26));
        strokeArc (g, cx, cy, radius - 2.0f, rotaryStartAngle, angle, 5.25f);
        g.setColour (fill);
        strokeArc (g, cx, cy, radius - 2.0f, rotaryStartAngle, angle, 1.5f);
    }

    // The body sits 6 px inside the outer radius, clear of the arcs at radius - 2. A 40 px square
    // gives radius 18, arcs at 16, a body of 12 and a cap of 9.5.
    const auto bodyRadius = radius - 6.0f;
    juce::Path body;
    body.addEllipse (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    // The shadow is drawn first so the body fill covers it, leaving only the part offset 3 px
    // downward visible.
    juce::DropShadow (Palette::black.withAlpha ((juce::uint8) 0xd9), 5, { 0, 3 }).drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (thumb.brighter (0.4f), cx - bodyRadius, cy - bodyRadius,
                                             thumb.darker (0.6f), cx + bodyRadius, cy + bodyRadius, false));
    g.fillPath (body);

    g.setColour (Palette::black.withAlpha ((juce::uint8) 0xe6));
    strokeEllipse (g, cx, cy, bodyRadius - 1.0f, 1.0f);

    const auto capRadius = bodyRadius - 2.5f;
    g.setGradientFill (juce::ColourGradient (thumb.darker (0.4f), cx, cy - capRadius,
                                             thumb.darker (0.9f), cx, cy + capRadius, false));
    g.fillEllipse (cx - capRadius, cy - capRadius, 2.0f * capRadius, 2.0f * capRadius);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x0a));
    strokeEllipse (g, cx, cy, 0.7f * capRadius, 1.0f);
    strokeEllipse (g, cx, cy, 0.4f * capRadius, 1.0f);

    // Angles run clockwise from twelve o'clock: angle 0 gives (cx, cy - distance), straight up.
    const auto pointAt = [&] (float distance) { return juce::Point<float> (cx + std::sin (angle) * distance,
                                                                           cy - std::cos (angle) * distance); };
    if (enabled)
    {
        juce::Path pointer;
        // The pointer starts slightly off centre and stops just inside the cap edge, drawn as a
        // wide translucent stroke under a thin bright one.
        pointer.startNewSubPath (pointAt (0.15f * capRadius));
        pointer.lineTo (pointAt (capRadius - 1.0f));
        g.setColour (fill.withAlpha ((juce::uint8) 0x66));
        g.strokePath (pointer, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (fill.brighter (0.4f));
        g.strokePath (pointer, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        // Disabled knobs get one thin grey line from the centre.
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x80));
        g.drawLine (juce::Line<float> ({ cx, cy }, pointAt (capRadius - 2.0f)), 1.0f);
    }
}
