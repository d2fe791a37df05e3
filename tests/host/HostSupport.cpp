/*
 * Hosting helpers load the first VST3 class found in a bundle, set its parameters from text by
 * their listed names, and build a fixed stereo test signal. They then run a buffer through the
 * plug-in block by block in place, measure the result and write it as a 24-bit WAV. loadPlugin
 * reports failure through a null instance and a message in error, not by throwing. The
 * two-argument processInBlocks passes an empty callback to the full version.
 */
#include "tests/host/HostSupport.h"
#include <cmath>

namespace VexaHost
{
LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin loaded;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    // The bundle is checked before scanning, so the message names the missing path.
    if (! bundle.exists())
    {
        loaded.error = "no plug-in bundle at " + bundle.getFullPathName();
        return loaded;
    }

    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        loaded.error = "no VST3 plug-in class found in " + bundle.getFullPathName();
        return loaded;
    }

    // Only the first class is used; any other classes in the bundle are ignored.
    loaded.description = *types.getFirst();
    loaded.instance = format.createInstanceFromDescription (loaded.description, sampleRate, blockSize, loaded.error);

    // Creation can fail without filling in error, so a generic message makes sure a null instance
    // always comes with some text.
    if (loaded.instance == nullptr && loaded.error.isEmpty())
        loaded.error = "the plug-in could not be instantiated";

    return loaded;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    // This is a linear search for an exact match on the name, as read up to 1024 characters. The
    // first parameter with that name wins.
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

bool setParameterText (juce::AudioProcessor& processor, const juce::String& name, const juce::String& text)
{
    auto* parameter = findParameter (processor, name);

    if (parameter == nullptr)
        return false;

    // getValueForText returns a normalised value, and setting it with notification acts like host
    // automation. The function returns true whenever the name is found, whatever the parser made
    // of the text.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

juce::AudioBuffer<float> makeTestSignal (double sampleRate, int numSamples)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (20240611);
    const double notes[] { 220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 164.81, 246.94 };
    // At 48000 Hz each note lasts 6000 samples. jmax keeps the length at least 1, so the divisions
    // below never divide by zero at very low rates.
    const int noteLength = juce::jmax (1, (int) (sampleRate * 0.125));

    for (int i = 0; i < numSamples; ++i)
    {
        // t restarts at every note, so each note starts at phase zero with envelope 1. For
        // example, i = 6500 at 48000 Hz is note 1 with t = 500 / 48000.
        const int note = i / noteLength;
        const double t = (double) (i % noteLength) / sampleRate;
        const double frequency = notes[note % (int) std::size (notes)];
        // By the end of a 0.125 s note the envelope is exp(-2.25), about 0.105.
        const double envelope = std::exp (-t * 18.0);
        const double tone = 0.5 * envelope * std::sin (juce::MathConstants<double>::twoPi * frequency * t);
        // The noise is uniform in ±0.01 and the same on both channels. The right channel carries
        // 0.8 of the tone, so no sample exceeds 0.51 in magnitude.
        const double noise = 0.01 * (random.nextDouble() * 2.0 - 1.0);

        audio.setSample (0, i, (float) (tone + noise));
        audio.setSample (1, i, (float) (0.8 * tone + noise));
    }

    return audio;
}

void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    processInBlocks (processor, audio, blockSize, {});
}

void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                      const std::function<void (int, juce::MidiBuffer&)>& beforeBlock)
{
    juce::MidiBuffer midi;
    // The block has at least as many channels as the plug-in's inputs and outputs, so processBlock
    // gets a buffer for each. Any extra channels start silent.
    const int channels = juce::jmax (audio.getNumChannels(),
                                     processor.getTotalNumInputChannels(),
                                     processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        // The block shrinks for the last partial block without reallocating. For 288000 samples in
        // blocks of 512, the last block has n = 256.
        block.setSize (channels, n, false, false, true);
        // Clearing removes the previous block's output from channels that are not refilled from
        // audio.
        block.clear();

        for (int c = 0; c < audio.getNumChannels(); ++c)
            block.copyFrom (c, 0, audio, c, start, n);

        // The MIDI is cleared for each block, so the callback adds events for that block only. The
        // block index is start / blockSize.
        midi.clear();
        if (beforeBlock)
            beforeBlock (start / blockSize, midi);
        processor.processBlock (block, midi);

        // Only the source buffer's channels are copied back; output on extra channels is
        // discarded.
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.copyFrom (c, start, block, c, 0, n);
    }
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (c, i)))
                return false;

    return true;
}

float rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);

    // The sum is kept in double and divided by channels × samples. An empty buffer returns 0
    // instead of dividing by zero.
    const auto count = (double) audio.getNumChannels() * audio.getNumSamples();
    return count > 0 ? (float) std::sqrt (sum / count) : 0.0f;
}

float peak (const juce::AudioBuffer<float>& audio)
{
    float result = 0.0f;

    // The result is the largest absolute sample over all channels, or 0 when there are none.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        result = juce::jmax (result, audio.getMagnitude (c, 0, audio.getNumSamples()));

    return result;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    // Deleting first makes the new WAV start from an empty file rather than after old content.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // The file is written as 24-bit with no metadata.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          (unsigned int) audio.getNumChannels(),
                                                                          24, {}, 0));
    // On failure the stream is still owned here and is deleted on return.
    if (writer == nullptr)
        return false;

    stream.release();   // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
}
