// The waveform and window-shape displays: the column reduction, their pictures, and the
// window shape copied from a real processor while audio runs on another thread.
#include "editor/widgets/EnvelopeVisualizer.h"
#include "editor/widgets/WaveformVisualizer.h"
#include "processor/PluginProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/AudioBlockThread.h"

// Each row gives samples, a column count and the expected highs and lows. Each column takes
// samples.size() / columns samples and the remainder is dropped; with fewer samples than columns,
// each of the first columns gets one sample and the rest stay 0. In the remainder row, 10 samples
// over 3 columns gives 3 each and the 1.0 is dropped; column 0 (0.1, 0.2, -0.3) yields a high of
// 0.2 and a low of -0.3. Since 0 joins every column, an all-positive column still has a low of 0.
TEST (WaveformVisualizer, ReducesTheHistoryToTheLargestAndSmallestOfZeroAndEachColumnsSamples)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int columns;
        std::vector<float> highs, lows;
    };
    const Case cases[] {
        { "empty", {}, 3, { 0, 0, 0 }, { 0, 0, 0 } },
        { "fewer values than columns: one each, the rest flat", { 0.5f, -0.5f, 0.25f }, 5,
          { 0.5f, 0, 0.25f, 0, 0 }, { 0, -0.5f, 0, 0, 0 } },
        { "a remainder is left out", { 0.1f, 0.2f, -0.3f, 0.4f, -0.5f, 0.6f, 0.7f, -0.8f, 0.9f, 1.0f }, 3,
          { 0.2f, 0.6f, 0.9f }, { -0.3f, -0.5f, -0.8f } },
        { "all positive still reach the centre line", { 0.3f, 0.6f, 0.9f, 0.2f }, 2, { 0.6f, 0.9f }, { 0, 0 } },
        { "all negative still reach the centre line", { -0.3f, -0.6f, -0.9f, -0.2f }, 2, { 0, 0 }, { -0.6f, -0.9f } },
        { "no columns", { 1.0f }, 0, {}, {} },
    };
    for (const auto& c : cases)
    {
        // highs starts with a stray 9, so the outputs must be replaced, not appended to. With zero
        // columns, both must end empty.
        std::vector<float> highs { 9.0f }, lows;
        WaveformVisualizer::reduceToColumns (c.samples, c.columns, highs, lows);
        EXPECT_EQ (highs, c.highs) << c.what;
        EXPECT_EQ (lows, c.lows) << c.what;
    }
}

TEST (WaveformVisualizer, AnEmptyHistoryShowsOnlyTheBackgroundBorderAndDashedCentreLine)
{
    WaveformVisualizer display;
    display.setBounds (0, 0, 200, 60);
    const auto image = EditorTest::render (display, juce::Colours::white);
    EditorTest::writePng (image, "waveform-empty.png");

    // Rows 15 and 45 lie halfway between the centre line at y = 30 and the top and bottom edges,
    // and must show only the background colour.
    EXPECT_EQ (image.getPixelAt (100, 15), juce::Colour (0xff060608));
    EXPECT_EQ (image.getPixelAt (100, 45), juce::Colour (0xff060608));
    // The dashes start at x = 2: 3 drawn, 6 blank.
    const auto dash = image.getPixelAt (3, 30), gap = image.getPixelAt (7, 30);
    EXPECT_GT (dash.getBlue(), gap.getBlue());
    EXPECT_EQ (gap, juce::Colour (0xff060608));
    // Row 0 is the border, which must be bluer than the background.
    EXPECT_GT (image.getPixelAt (100, 0).getBlue(), 0x06) << "the border";
}

TEST (WaveformVisualizer, APositiveHistoryFillsFromItsPeakDownToTheCentreLineOnly)
{
    WaveformVisualizer display;
    display.setBounds (0, 0, 200, 60);
    display.samples.assign (4000, 0.5f);   // 20 per column
    const auto image = EditorTest::render (display, juce::Colours::white);
    EditorTest::writePng (image, "waveform-positive.png");

    const juce::Colour background (0xff060608);
    // The envelope scales by half the height, so a peak of 0.5 at height 60 reaches 30 - 0.5 * 30
    // = 15. The fill therefore runs from y = 15 down to the centre at 30; y = 8 lies above it and
    // y = 40 below the centre.
    EXPECT_EQ (image.getPixelAt (100, 8), background) << "above the peak at y = 15";
    EXPECT_NE (image.getPixelAt (100, 22), background) << "inside the envelope";
    EXPECT_GT (image.getPixelAt (100, 15).getPerceivedBrightness(), 0.4f) << "the white outline at the peak";
    EXPECT_EQ (image.getPixelAt (100, 40), background) << "nothing below the centre line";
}

TEST (WaveformVisualizer, AHistoryShorterThanTheWidthIsFlatAfterItsLastValue)
{
    WaveformVisualizer display;
    display.setBounds (0, 0, 200, 60);
    display.samples.assign (50, -1.0f);   // columns 0..49 reach the bottom edge
    const auto image = EditorTest::render (display, juce::Colours::white);
    const juce::Colour background (0xff060608);
    // With 50 values over 200 columns, each of the first 50 columns takes one value and the rest
    // are 0, as in the fewer-values row above. So x = 25 reaches y = 50, while x = 120 stays at
    // the background.
    EXPECT_NE (image.getPixelAt (25, 50), background);
    EXPECT_EQ (image.getPixelAt (120, 50), background);
}

TEST (EnvelopeVisualizer, DrawsNothingBeforeTheProcessorHasPublishedAShape)
{
    VexaAudioProcessor processor;
    EnvelopeVisualizer display (processor);
    display.setBounds (0, 0, 100, 40);
    // timerCallback is called directly rather than waiting for a timer. With nothing published, it
    // leaves the copied shape empty.
    display.timerCallback();
    EXPECT_TRUE (display.getWindowShape().empty());

    // Rendering onto transparent black makes any drawn pixel show up as non-zero alpha.
    const auto image = EditorTest::render (display, juce::Colours::transparentBlack);
    EXPECT_EQ (EditorTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST (EnvelopeVisualizer, AConstantOneDrawsAlongTheTopEdgeAndZeroAlongTheBottom)
{
    VexaAudioProcessor processor;
    EnvelopeVisualizer display (processor);
    display.setBounds (0, 0, 100, 40);
    const auto cyan = [] (juce::Colour c) { return EditorTest::isRoughly (c, juce::Colour (0xff00ffff), 8) && c.getAlpha() > 200; };

    for (const auto& [value, row] : { std::pair { 1.0f, 0 }, std::pair { 0.0f, 39 } })
    {
        {
            // The buffer is written under the processor's windowDisplayLock, as a writer on
            // another thread would have to.
            const juce::ScopedLock lock (processor.windowDisplayLock);
            processor.windowDisplayBuffer.assign (1024, value);
        }
        display.timerCallback();
        const auto image = EditorTest::render (display, juce::Colours::transparentBlack);
        // At height 40, value 1 lands on row 0 and value 0 on row 39. All 100 pixels of that row
        // must be the line, and rows 10 to 29 must stay empty.
        EXPECT_EQ (EditorTest::countPixels (image, { 0, row, 100, 1 }, cyan), 100) << value;
        EXPECT_EQ (EditorTest::countPixels (image, { 0, 10, 100, 20 }, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0) << value;
    }
}

TEST (EnvelopeVisualizer, ASinglePointDrawsNothing)
{
    VexaAudioProcessor processor;
    EnvelopeVisualizer display (processor);
    display.setBounds (0, 0, 100, 40);
    {
        const juce::ScopedLock lock (processor.windowDisplayLock);
        processor.windowDisplayBuffer.assign (1, 0.5f);
    }
    display.timerCallback();
    // A single point is copied as published but makes no line, so nothing is drawn.
    EXPECT_EQ (display.getWindowShape().size(), 1u);
    const auto image = EditorTest::render (display, juce::Colours::transparentBlack);
    EXPECT_EQ (EditorTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST (EnvelopeVisualizer, CopiesTheShapeWhileAudioRunsAndKeepsItsOwnStorage)
{
    VexaAudioProcessor processor;
    // prepareToPlay and setVisualiserActive come first, so the processor publishes a shape while
    // the block thread runs.
    processor.prepareToPlay (48000.0, 256);
    processor.setVisualiserActive (true);
    EnvelopeVisualizer display (processor);
    display.setBounds (0, 0, 120, 40);

    // Fills both channels of each 256-sample block with seeded noise in -0.25 to 0.25.
    auto noise = [random = juce::Random (7)] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int64_t) mutable {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    };
    AudioBlockThread audio (processor, 256, noise);

    // Waits until a published shape has been copied at least once, then records where its data
    // lives.
    ASSERT_TRUE (EditorTest::pumpMessagesUntil ([&] { display.timerCallback(); return ! display.getWindowShape().empty(); }));
    const auto* storage = display.getWindowShape().data();
    // Fifty more ticks each copy and render while the audio thread keeps publishing. The data
    // pointer recorded before must still be the vector's storage afterwards.
    for (int tick = 0; tick < 50; ++tick)
    {
        display.timerCallback();
        EditorTest::render (display);
    }
    // The audio thread stops before the shape is read, so nothing writes while its 1024 values are
    // checked to lie within 0 to 1.
    audio.stop();
    processor.setVisualiserActive (false);

    const auto& shape = display.getWindowShape();
    EXPECT_EQ (shape.size(), 1024u);
    EXPECT_EQ (shape.data(), storage) << "a timer tick must not allocate";
    for (const auto v : shape)
    {
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
    }
    EditorTest::writePng (EditorTest::render (display), "envelope-running.png");
}
