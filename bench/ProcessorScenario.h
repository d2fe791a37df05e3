#pragma once
// Plays the fixed scenarios of BenchScenarios.h through a whole VexaAudioProcessor, the way a
// host does: parameters through the parameter state, lanes through the lane store, the
// sequencer through its request, audio block by block.
#include "bench/BenchScenarios.h"
#include "processor/PluginProcessor.h"

#include <vector>

namespace VexaScenario
{
    // Sets a parameter in its own units, as host automation does.
    inline void setParameter (VexaAudioProcessor& processor, const char* id, double value)
    {
        if (auto* parameter = processor.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    }

    class ProcessorPlayer
    {
    public:
        ProcessorPlayer (VexaAudioProcessor& p, double rate, int maxBlockSize, bool everythingAtOnce)
            : processor (p), sampleRate (rate), everything (everythingAtOnce),
              buffer (2, maxBlockSize)
        {
            if (everything)
            {
                for (const auto& setting : VexaScenario::everythingAtOnce)
                    setParameter (processor, pluginId (setting.name), setting.value);

                for (const auto& lane : everythingLanes)
                    for (int step = 0; step < 16; ++step)
                        setPatternLaneValue (processor.patternLanes, lane.laneId, 0, step, lane.steps[(size_t) step]);

                // Every step one bar long with 16 repeats, every slot named, so the sequencer
                // runs on for as long as the scenario plays.
                for (int step = 0; step < 16; ++step)
                {
                    setPatternLaneValue (processor.patternLanes, "trigger", 0, step, 0.0f);
                    setPatternLaneValue (processor.patternLanes, "reps", 0, step, 14.0f);
                    StepSlots::setPresetName (processor.stepSlots, processor.stepSlotLock, step, "Scenario");
                }
            }

            processor.prepareToPlay (sampleRate, maxBlockSize);

            if (everything)
                processor.setSequencerRunning (true);
        }

        // Renders the next n samples (n <= the prepared block size) and returns the buffer.
        juce::AudioBuffer<float>& playBlock (int n) { return playBlock (n, noMidi); }

        juce::AudioBuffer<float>& playBlock (int n, juce::MidiBuffer& midi)
        {
            if (everything)
            {
                const double trigger = manualTrigger (samplesPlayed);
                if (trigger != lastTrigger)
                    setParameter (processor, "in_trig", lastTrigger = trigger);

                const double mode = tapeMode (samplesPlayed, sampleRate);
                if (mode != lastTapeMode)
                    setParameter (processor, "tape_mode", lastTapeMode = mode);
            }

            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                const auto& loop = c == 0 ? loopL : loopR;
                size_t position = (size_t) (samplesPlayed % (int64_t) loop.size());

                for (int i = 0; i < n; ++i)
                {
                    samples[i] = (float) loop[position];
                    position = position + 1 == loop.size() ? 0 : position + 1;
                }
            }

            processor.processBlock (buffer, midi);
            samplesPlayed += n;
            return buffer;
        }

        int64_t getSamplesPlayed() const noexcept { return samplesPlayed; }

    private:
        VexaAudioProcessor& processor;
        const double sampleRate;
        const bool everything;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer noMidi;
        const std::vector<double> loopL = makeInputLoop (0), loopR = makeInputLoop (1);
        int64_t samplesPlayed = 0;
        double lastTrigger = -1.0, lastTapeMode = -1.0;
    };
}
