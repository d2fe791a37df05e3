/*
 * Paints a rounded dark panel with a dashed centre line. It then reduces the samples to one
 * high/low pair per pixel column and draws the band between them as one closed path. The path is
 * filled with a radial accent gradient and stroked twice. paint reuses the highs and lows members
 * as scratch buffers, and reduceToColumns reassigns them on every call.
 */
#include "editor/widgets/WaveformVisualizer.h"
#include "editor/widgets/Palette.h"

void WaveformVisualizer::reduceToColumns (const std::vector<float>& samples, int columns,
                                          std::vector<float>& highs, std::vector<float>& lows)
{
    highs.assign ((size_t) juce::jmax (0, columns), 0.0f);
    lows.assign ((size_t) juce::jmax (0, columns), 0.0f);

    const auto n = samples.size();
    // With fewer samples than columns, n / columns is 0, so each column still takes one sample.
    // For example, 3 samples over 5 columns fill columns 0 to 2 and leave 3 and 4 at 0. The
    // remainder is dropped: 10 samples over 3 columns take 3 each, so sample 9 is never read.
    const auto perColumn = juce::jmax ((size_t) 1, columns > 0 ? n / (size_t) columns : n);

    for (size_t i = 0; i < highs.size(); ++i)
    {
        const auto end = juce::jmin (n, (i + 1) * perColumn);
        for (auto s = i * perColumn; s < end; ++s)
        {
            highs[i] = juce::jmax (highs[i], samples[s]);
            lows[i] = juce::jmin (lows[i], samples[s]);
        }
    }
}

void WaveformVisualizer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::displayBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x1f));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);

    const float dashes[] { 3.0f, 6.0f };
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x14));
    g.drawDashedLine (juce::Line<float> (2.0f, h / 2.0f, w - 2.0f, h / 2.0f), dashes, 2, 1.0f);

    const auto columns = juce::roundToInt (w);
    if (samples.empty() || columns <= 0)
        return;

    reduceToColumns (samples, columns, highs, lows);

    // Maps -1 to the bottom edge and 1 to the top. With h = 100, a value of 0.5 gives 100 - 1.5 *
    // 50 = 25.
    const auto yOf = [h] (float v) { return h - (v + 1.0f) * h / 2.0f; };
    juce::Path envelope;
    // Reserves room for the 2 * columns + 1 elements the path receives: one start, 2 * columns - 1
    // line segments and one close.
    envelope.preallocateSpace (3 * (2 * columns + 2));
    // Traces the highs from left to right, then the lows from right to left, so the closed shape
    // is the band between them.
    envelope.startNewSubPath (0.0f, yOf (highs[0]));
    for (int i = 1; i < columns; ++i)
        envelope.lineTo ((float) i, yOf (highs[(size_t) i]));
    for (int i = columns - 1; i >= 0; --i)
        envelope.lineTo ((float) i, yOf (lows[(size_t) i]));
    envelope.closeSubPath();

    g.setGradientFill (juce::ColourGradient (Palette::accent.withAlpha ((juce::uint8) 0x33), w / 2.0f, h / 2.0f,
                                             Palette::accent.withAlpha ((juce::uint8) 0x00), 0.0f, 0.0f, true));
    g.fillPath (envelope);

    // The wider translucent accent stroke goes first and the thin near-white stroke is drawn over
    // it, so the white line sits on a soft accent edge.
    const juce::PathStrokeType outline (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x66));
    g.strokePath (envelope, outline);
    g.setColour (Palette::white.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (envelope, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
