// A long run the way a busy session plays the plug-in: ten minutes of audio, faster than real
// time, with every parameter automated at random every block, random block sizes, random pad
// notes, the sequencer and every lane running. The output must stay finite and within the
// range the output stage can produce, and nothing may decay into subnormal numbers (the usual
// cause of a plug-in that slows down the longer it plays). Cost over time is measured by the
// benchmark "Soak/10min_random_automation/48000".
#include "bench/ProcessorScenario.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/reverb/ReverbKernelState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double soakSeconds = 20.0;   // sanitizer builds run many times slower
#else
constexpr double soakSeconds = 600.0;
#endif

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 2048;

struct OutputCheck
{
    int64_t nonFinite = 0, outOfRange = 0, subnormal = 0;
    float peak = 0.0f;

    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (c, i);
                if (! std::isfinite (x))
                    ++nonFinite;
                else if (std::fabs (x) > 1.0f)   // the output stage ends in tanh
                    ++outOfRange;
                else if (std::fpclassify (x) == FP_SUBNORMAL)
                    ++subnormal;
                peak = std::fmax (peak, std::fabs (x));
            }
    }
};

int64_t countSubnormals (const KernelDataBuffer& buffer)
{
    int64_t count = 0;
    const int64_t total = (int64_t) buffer.frames * buffer.channels;
    for (int64_t i = 0; buffer.samples != nullptr && i < total; ++i)
        count += std::fpclassify (buffer.samples[i]) == FP_SUBNORMAL ? 1 : 0;
    return count;
}

// Every history, line and ring both kernels keep.
int64_t kernelSubnormals (VexaAudioProcessor& processor)
{
    auto* effect = processor.getEffectKernel();
    auto* reverb = processor.getReverbKernel();
    int64_t count = countSubnormals (effect->tape_buffer) + countSubnormals (effect->tape_buffer2)
                  + countSubnormals (effect->stutter_buffer) + countSubnormals (reverb->pre_delay_buffer);
    for (auto line : reverbLineBuffers)
        count += countSubnormals (reverb->*line);
    return count;
}
} // namespace

TEST (Soak, TenMinutesOfRandomAutomationStayFiniteBoundedAndFreeOfSubnormals)
{
    seedKernelNoiseState();
    VexaAudioProcessor processor;
    VexaScenario::ProcessorPlayer player (processor, sampleRate, maxBlock, true);

    std::mt19937 random (97531u);
    std::uniform_int_distribution<int> blockSizes (1, maxBlock);
    std::uniform_int_distribution<int> notes (36, 51);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& parameters = processor.getParameters();
    juce::MidiBuffer midi;
    OutputCheck check;

    while (player.getSamplesPlayed() < (int64_t) (soakSeconds * sampleRate))
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (unit (random));

        const int n = blockSizes (random);
        midi.clear();
        if (unit (random) < 0.05f)
            midi.addEvent (juce::MidiMessage::noteOn (1, notes (random), (juce::uint8) 100), random() % (unsigned) n);
        if (unit (random) < 0.05f)
            midi.addEvent (juce::MidiMessage::noteOff (1, notes (random)), random() % (unsigned) n);

        check.add (player.playBlock (n, midi));
    }

    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.outOfRange, 0) << "peak " << check.peak;
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_GT (check.peak, 0.01f) << "the run made sound";
    EXPECT_EQ (kernelSubnormals (processor), 0);
}

TEST (Soak, LongTailsAfterALoudRunDecayWithoutSubnormals)
{
    seedKernelNoiseState();
    VexaAudioProcessor processor;
    VexaScenario::ProcessorPlayer player (processor, sampleRate, 512, true);

    // The longest tail there is: a large reverb with a long decay, then the effect stops and
    // the input falls silent while the tail dies away.
    VexaScenario::setParameter (processor, "decay_time_s", 60.0);
    VexaScenario::setParameter (processor, "size_factor", 20.0);
    for (int b = 0; b < 200; ++b)
        player.playBlock (512);

    VexaScenario::setParameter (processor, "stutter_enable", 0.0);
    VexaScenario::setParameter (processor, "tape_enable", 0.0);
    VexaScenario::setParameter (processor, "decay_time_s", 0.5);
    VexaScenario::setParameter (processor, "size_factor", 0.1);
    processor.setSequencerRunning (false);

    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    OutputCheck check;
    const int blocks = (int) (soakSeconds / 10.0 * sampleRate / 512);

    for (int b = 0; b < blocks; ++b)
    {
        silence.clear();
        processor.processBlock (silence, midi);
        check.add (silence);
    }

    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.outOfRange, 0);
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_EQ (kernelSubnormals (processor), 0);
}
