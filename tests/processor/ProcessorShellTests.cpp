/*
 * Checks what the processor reports to a host: its name, MIDI flags, programs, buses and the
 * layouts it accepts. It also covers the kernel pair's lifecycle: none before prepare, none after
 * a prepare with a non-positive or NaN rate or size (audio then passes bit for bit), fresh kernels
 * given every parameter, and replacement rather than accumulation across repeated prepares.
 * Helpers make seeded noise, compare buffers bit for bit and read resident memory from
 * /proc/self/statm. The last tests run the timer's queued recall and create the plugin through its
 * entry point.
 */
#include <gtest/gtest.h>
#include "tests/processor/BlockTestSupport.h"
#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernelParams.h"
#include <cmath>
#include <fstream>
#include <limits>
#include <unistd.h>

// Declared here so the test can call the plugin entry point and own the processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    using blocktest::kernelNumber;
    using blocktest::setParameter;

    // nextFloat gives values in [0, 1), so the mapping spreads samples over [-1, 1); the same seed
    // always gives the same buffer.
    juce::AudioBuffer<float> noise (int channels, int samples, int64_t seed)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        juce::Random random (seed);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        return buffer;
    }

    // Buffers of different shape are unequal at once. Otherwise each channel is compared with
    // memcmp, bit for bit, so 0.0 and -0.0 count as different.
    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    // Audio goes through untouched, to the bit.
    void expectPassThrough (VexaAudioProcessor& processor)
    {
        const auto input = noise (2, 512, 7);
        auto buffer = input;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (sameSamples (buffer, input));
    }

    long residentMegabytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long size = 0, resident = 0;
        statm >> size >> resident;
        // The second field of statm is resident pages; multiplying by the page size and dividing
        // by 1024 × 1024 gives whole megabytes.
        return resident * sysconf (_SC_PAGESIZE) / (1024 * 1024);
    }

    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }
}

TEST (ProcessorShell, AnswersTheHostAsTheTableSays)
{
    VexaAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vexa");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    processor.setCurrentProgram (3);
    // Only one program exists, so a request for program 3 still leaves 0 current.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorShell, HasOneStereoInputAndOutputBus)
{
    VexaAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (ProcessorShell, AcceptsOnlyMonoOrStereoOutputWithAMatchingInput)
{
    VexaAudioProcessor processor;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Only mono to mono and stereo to stereo are accepted; mismatched, surround or disabled buses
    // are refused.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " in, " << c.out.getDescription() << " out";
}

TEST (ProcessorShell, HasNoKernelsBeforePrepareAndPassesAudioThrough)
{
    VexaAudioProcessor processor;
    EXPECT_EQ (processor.getEffectKernel(), nullptr);
    EXPECT_EQ (processor.getReverbKernel(), nullptr);
    expectPassThrough (processor);
}

TEST (ProcessorShell, PrepareWithANonPositiveRateOrSizeLeavesNoKernelsAndPassesAudioThroughBitExact)
{
    const std::pair<double, int> cases[] {
        { 44100.0, 0 }, { 0.0, 512 }, { -48000.0, 512 }, { 48000.0, -1 },
        { std::numeric_limits<double>::quiet_NaN(), 512 },
    };

    for (auto& [rate, size] : cases)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (size));
        VexaAudioProcessor processor;

        // A bad prepare also drops kernels that a good one made before.
        processor.prepareToPlay (48000.0, 512);
        ASSERT_NE (processor.getEffectKernel(), nullptr);

        processor.prepareToPlay (rate, size);
        EXPECT_EQ (processor.getEffectKernel(), nullptr);
        EXPECT_EQ (processor.getReverbKernel(), nullptr);
        expectPassThrough (processor);

        // A good prepare afterwards brings both kernels back.
        processor.prepareToPlay (48000.0, 512);
        EXPECT_NE (processor.getEffectKernel(), nullptr);
        EXPECT_NE (processor.getReverbKernel(), nullptr);
    }
}

TEST (ProcessorShell, PreparePushesEveryParameterIntoTheFreshKernels)
{
    VexaAudioProcessor processor;
    // Set before any kernel exists, so the value reaches the kernel only through the push that
    // prepare makes.
    setParameter (processor, "ramp_up_ms", 1234.0f);

    processor.prepareToPlay (48000.0, 512);

    // Kernel reset values that differ from the parameters' are replaced before the first block.
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_length_division), 11.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_repeat_interval_ms), 0.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_rhythm_division), 5.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_filter_vowel_shape), 0.0);
    // The parameter holds a float, so the kernel sees 100.1f widened to double, not the double
    // 100.1.
    EXPECT_DOUBLE_EQ (kernelNumber (processor, EffectKernelParam::stutter_fm_rate_hz), (double) 100.1f);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::ramp_up_ms), 1234.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::pattern_channel), 0.0);
    // Numbers no parameter feeds keep their reset values.
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::pattern_rate_hz), 2.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_latency_comp), 1.0);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::stutter_reverb_send), 0.0);
}

TEST (ProcessorShell, PreparingAgainReplacesThePairInsteadOfAddingOne)
{
    VexaAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto before = residentMegabytes();

    // A fresh pair touches about 50 MB; 32 kept pairs would add over 1.5 GB. The margin leaves
    // room for an allocator that holds on to freed blocks for a while.
    for (int i = 0; i < 32; ++i)
        processor.prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 256 + i);

    // A growth under 600 MB rules out keeping old pairs, which would add well over a gigabyte.
    EXPECT_LT (residentMegabytes() - before, 600);
    ASSERT_NE (processor.getEffectKernel(), nullptr);
    ASSERT_NE (processor.getReverbKernel(), nullptr);
}

TEST (ProcessorShell, ReleaseResourcesKeepsTheKernels)
{
    VexaAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    auto* effect = processor.getEffectKernel();
    processor.releaseResources();
    // releaseResources must leave the same kernel object in place, not drop it or make a new one.
    EXPECT_EQ (processor.getEffectKernel(), effect);
}

TEST (ProcessorShell, ProcessesAfterPrepareIntoFiniteAudio)
{
    VexaAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noise (2, 512, block);
        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
}

TEST (ProcessorShell, TimerCarriesOutAQueuedRecallOnce)
{
    VexaAudioProcessor processor;
    EXPECT_TRUE (processor.isTimerRunning());
    EXPECT_EQ (processor.getTimerInterval(), 33);

    auto& state = processor.getValueTreeState();
    setParameter (processor, "jump_density", 7.0f);
    processor.getSnapshotSystem().captureSnapshot (jumpEngine, 0);
    setParameter (processor, "jump_density", 2.0f);

    // The timer performs the queued recall, restoring jump_density to 7, and resets the queue to
    // -1, so the recall runs once.
    processor.getSnapshotSystem().pendingRecall.store (4);
    processor.timerCallback();

    EXPECT_FLOAT_EQ (state.getRawParameterValue ("jump_density")->load(), 7.0f);
    EXPECT_EQ (processor.getSnapshotSystem().pendingRecall.load(), -1);
}

TEST (ProcessorShell, CreatesAPluginFilterThroughTheEntryPoint)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Vexa");
    // The plugin created through the entry point must expose exactly 72 parameters.
    EXPECT_EQ (processor->getParameters().size(), 72);
}
