/*
 * Restyles combo boxes: a black rounded box with a faint cyan outline and a cyan down-arrow near
 * the right edge, a centred bold monospaced caption, and a popup list in black and cyan. The popup
 * options come from LookAndFeel_V4, with only the parent component changed to the plug-in window.
 */
#include "editor/widgets/FilterMenuLookAndFeel.h"
#include "editor/widgets/Fonts.h"
#include "editor/widgets/Palette.h"
#include "editor/window/PluginWindow.h"

FilterMenuLookAndFeel::FilterMenuLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, Palette::black);
    setColour (juce::PopupMenu::textColourId, Palette::cyan);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::cyan.withAlpha ((juce::uint8) 0x33));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::cyan);
    setColour (juce::ComboBox::textColourId, Palette::cyan);
}

void FilterMenuLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                          juce::ComboBox&)
{
    g.setColour (Palette::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);

    g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0x4c));
    // Offset by half a pixel and one pixel smaller so the 1 px outline falls on whole pixels
    // inside the box.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 4.0f, 1.0f);

    // The arrow is centred 12.5 px from the right edge and spans 6x4 px.
    const auto ax = (float) width - 12.5f;
    const auto cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 3.0f, cy - 2.0f);
    arrow.lineTo (ax, cy + 2.0f);
    arrow.lineTo (ax + 3.0f, cy - 2.0f);
    g.setColour (Palette::cyan);
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void FilterMenuLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 22 px free on the right so the caption never runs under the arrow drawn by
    // drawComboBox.
    label.setBounds (1, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (Fonts::monospaced (14.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
}

juce::PopupMenu::Options FilterMenuLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withParentComponent (&findPluginWindow (box));
}
