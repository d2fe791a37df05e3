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
    inline const juce::Colour knobTrack        { 0x12ffffff };
    inline const juce::Colour valueText        { 0xffdcdcdc };
    inline const juce::Colour displayBackground { 0xff060608 };

    // The window's own painting and header.
    inline const juce::Colour backgroundCentre { 0xff161616 };
    inline const juce::Colour backgroundEdge   { 0xff000000 };
    inline const juce::Colour gridDot          { 0x0affffff };
    inline const juce::Colour panelTop         { 0xff303030 };   // 0xff262626 brightened by 0.05
    inline const juce::Colour panelBottom      { 0xff141414 };   // 0xff181818 darkened by 0.2
    inline const juce::Colour panelHighlight   { 0x2600f0ff };   // the accent at alpha 0x26
    inline const juce::Colour displayBox       { 0xff050505 };
    inline const juce::Colour headerButton     { 0xff161616 };
    inline const juce::Colour headerButtonText { 0xffd3d3d3 };

    // Snapshot pad colours, one per engine: dropout, jump, tape, stutter.
    inline const juce::Colour dropoutEngine    { 0xff00f0ff };
    inline const juce::Colour jumpEngine       { 0xffff4b4b };
    inline const juce::Colour tapeEngine       { 0xffffa200 };
    inline const juce::Colour stutterEngine    { 0xff00ff66 };
}
