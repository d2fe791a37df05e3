/*
 * Gathers the editor's colours as named ARGB constants; being inline, each has one definition
 * shared by every file that includes the header.
 */
#pragma once
#include <JuceHeader.h>

// The editor's colours, named by role.
namespace Palette
{
    inline const juce::Colour accent           { 0xff00f0ff };
    inline const juce::Colour cyan             { 0xff00ffff };
    inline const juce::Colour black            { 0xff000000 };
    inline const juce::Colour white            { 0xffffffff };
    inline const juce::Colour grey             { 0xff808080 };
    inline const juce::Colour knobBody         { 0xff18191b };
    // An alpha of 0x12 is about 7% opacity, so this is a faint white.
    inline const juce::Colour knobTrack        { 0x12ffffff };
    inline const juce::Colour valueText        { 0xffdcdcdc };
    inline const juce::Colour displayBackground { 0xff060608 };

    // Snapshot pad colours, one per engine: dropout, jump, tape, stutter.
    inline const juce::Colour dropoutEngine    { 0xff00f0ff };
    inline const juce::Colour jumpEngine       { 0xffff4b4b };
    inline const juce::Colour tapeEngine       { 0xffffa200 };
    inline const juce::Colour stutterEngine    { 0xff00ff66 };
}
