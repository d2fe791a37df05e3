#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>
#include <memory>

// Loads a VST3 bundle through the framework's hosting code, as a DAW does.
namespace VexaHost
{
    struct LoadedPlugin
    {
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    // The first plug-in class found in the bundle, instantiated at this rate and block size.
    LoadedPlugin loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);

    // The parameter whose name is `name` (as the host lists it), or null.
    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

    // Sets a parameter from text, read by the plug-in's own text parser. False when not found.
    bool setParameterText (juce::AudioProcessor& processor, const juce::String& name, const juce::String& text);

    // A few seconds of short plucked tones over a quiet noise floor (fixed seed), stereo.
    juce::AudioBuffer<float> makeTestSignal (double sampleRate, int numSamples);

    // Runs the buffer through the plug-in in blocks of `blockSize`, in place.
    void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize);

    // The same, calling `beforeBlock` with the block's index and its (cleared) MIDI buffer
    // before each block, as a host sends notes and automation between blocks.
    void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                          const std::function<void (int blockIndex, juce::MidiBuffer& midi)>& beforeBlock);

    bool allFinite (const juce::AudioBuffer<float>& audio);
    float rms (const juce::AudioBuffer<float>& audio);
    float peak (const juce::AudioBuffer<float>& audio);

    bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file);
}
