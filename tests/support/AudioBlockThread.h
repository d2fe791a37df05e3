#pragma once
#include "processor/PluginProcessor.h"
#include <JuceHeader.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A host's audio thread for tests: stereo blocks of one size, one after another, from
// construction until stop() or destruction. Each block starts as silence without MIDI; `fill`
// (when given) writes its input first, and `afterBlock` (when given) looks at the processor
// once the block is done.
class AudioBlockThread
{
public:
    using FillBlock = std::function<void (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, int64_t block)>;
    using AfterBlock = std::function<void (VexaAudioProcessor& processor)>;

    AudioBlockThread (VexaAudioProcessor& p, int blockSize, FillBlock fill = {}, AfterBlock after = {})
        : processor (p), fillBlock (std::move (fill)), afterBlock (std::move (after)),
          thread ([this, blockSize] { run (blockSize); })
    {
    }

    ~AudioBlockThread()     { stop(); }

    void stop()
    {
        done.store (true);
        if (thread.joinable())
            thread.join();
    }

    int64_t blocksPlayed() const noexcept   { return blocks.load(); }

private:
    void run (int blockSize)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;

        for (int64_t block = 0; ! done.load(); ++block)
        {
            audio.clear();
            midi.clear();
            if (fillBlock != nullptr)
                fillBlock (audio, midi, block);
            processor.processBlock (audio, midi);
            if (afterBlock != nullptr)
                afterBlock (processor);
            blocks.fetch_add (1);
        }
    }

    VexaAudioProcessor& processor;
    const FillBlock fillBlock;
    const AfterBlock afterBlock;
    std::atomic<bool> done { false };
    std::atomic<int64_t> blocks { 0 };
    std::thread thread;   // last: it starts once everything it uses is there
};
