// Shared helpers for the block-processing, sequencer, allocation and threading tests.
#pragma once
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelNoise.h"
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace blocktest
{
// A play head that answers with or without a position, with or without a tempo.
struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    std::optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }
};

inline void prepare (VexaAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

inline EffectKernelState& kernel (VexaAudioProcessor& p)
{
    auto* state = p.getEffectKernel();
    EXPECT_NE (state, nullptr);
    return *state;
}

// What the effect kernel holds for each index: its self-description, filled from the live
// state (0 for data buffers).
inline std::vector<double> kernelNumbers (VexaAudioProcessor& p)
{
    KernelParamInfo table[EffectKernelParam::count];
    fillEffectKernelParamTable (table, kernel (p));
    std::vector<double> values;
    for (auto& record : table)
        values.push_back (record.defaultValue);
    return values;
}

inline double kernelNumber (VexaAudioProcessor& p, int index)
{
    return kernelNumbers (p)[(size_t) index];
}

inline void setParameter (VexaAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (VexaAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

// A deterministic test signal: a 220 Hz sine on the left and 330 Hz on the right.
inline void fillSignal (juce::AudioBuffer<float>& buffer, int64_t firstSample, double sampleRate)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (c == 0 ? 220.0 : 330.0)
                                                            * (double) (firstSample + i) / sampleRate));
}

inline juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

inline void assignStep (VexaAudioProcessor& p, int step, const juce::String& name = "Groove", StepSlotLaneValues values = {})
{
    StepSlots::assign (p.stepSlots, p.stepSlotLock, step, name, std::move (values));
}

// Runs `whileHeld` on this thread while a second thread holds `lock` (a juce::SpinLock or
// juce::CriticalSection), and lets it go only afterwards. Whatever `whileHeld` does must not
// wait for the lock: if it did, this would never return.
template <typename Lock>
void whileAnotherThreadHolds (Lock& lock, const std::function<void()>& whileHeld)
{
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&] {
        const typename Lock::ScopedLockType hold (lock);
        held = true;
        while (! release.load())
            std::this_thread::yield();
    });
    while (! held.load())
        std::this_thread::yield();

    whileHeld();

    release = true;
    holder.join();
}

// The effect kernel's own stutter history, left channel, in stored order.
inline std::vector<float> kernelHistoryLeft (VexaAudioProcessor& p)
{
    double* samples = nullptr;
    int32_t frames = 0;
    EffectKernel::getDataBuffer (p.getEffectKernel(), "stutter_buffer", samples, frames);
    std::vector<float> left;
    for (int32_t f = 0; samples != nullptr && f < frames; ++f)
        left.push_back ((float) samples[2 * f]);
    return left;
}

// The effect kernel's current window shape.
inline std::vector<float> kernelWindowShape (VexaAudioProcessor& p)
{
    double* samples = nullptr;
    int32_t frames = 0;
    EffectKernel::getDataBuffer (p.getEffectKernel(), "window_display_buffer", samples, frames);
    return samples != nullptr ? std::vector<float> (samples, samples + frames) : std::vector<float>();
}
} // namespace blocktest
