#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include <iterator>

// The pattern lanes and the step sequencer that plays the 16 step slots on the host's tempo.

namespace
{
constexpr double stepSlotLeadSeconds = 0.02;   // a step's slot is loaded 20 ms before it ends
constexpr double triggerPulseSeconds = 0.01;

int barsForStepCode (int code) noexcept
{
    static constexpr int bars[] { 1, 2, 4, 6, 8, 16, 32, 64 };
    return (unsigned) code < (unsigned) std::size (bars) ? bars[code] : 1;
}

float laneCell (const PatternLane* lane, int step) noexcept
{
    return lane != nullptr ? lane->getValue (0, step) : 0.0f;
}
} // namespace

//==============================================================================
float VexaAudioProcessor::getLaneValue (const juce::String& laneId, int row, int step) const
{
    return getPatternLaneValue (patternLanes, laneId, row, step);
}

void VexaAudioProcessor::setLaneValue (const juce::String& laneId, int row, int step, float value)
{
    setPatternLaneValue (patternLanes, laneId, row, step, value);
}

void VexaAudioProcessor::pushDirtyLanesToKernel()
{
    auto* effect = effectKernel.load (std::memory_order_acquire);
    if (effect == nullptr)
        return;

    pushDirtyPatternLanes (patternLanes, [effect] (const char* name, double*& samples, int& frames) {
        int32_t count = 0;
        EffectKernel::getDataBuffer (effect, name, samples, count);
        frames = (int) count;
    });
}

void VexaAudioProcessor::applyStepSlot (int step)
{
    stepSlotCache.applyToLanes (step);
}

// The slot's lanes and the step's repeat count, sent 20 ms before the step ends. A slot applied
// from a copy older than the slots is applied again once a block has refreshed the copy.
void VexaAudioProcessor::sendStepSlot (EffectKernelState* effect, int step) noexcept
{
    applyStepSlot (step);
    stepSlotAppliedFromOldCopy = stepSlotCache.isBehind (stepSlots);

    const auto reps = laneCell (repsLane, step);
    EffectKernel::setParameter (effect, EffectKernelParam::stutter_repeats, (double) (juce::roundToInt (reps) + 2), nullptr);
    stepSlotApplied = true;
}

//==============================================================================
void VexaAudioProcessor::setSequencerRunning (bool shouldRun)
{
    sequencerRequest.store (shouldRun ? SequencerRequest::start : SequencerRequest::stop);
}

double VexaAudioProcessor::getStepLengthSamples (int triggerCode, double bpm, double sampleRate)
{
    const auto tempo = bpm > 0.1 ? bpm : 120.0;
    return 240.0 / tempo * (double) barsForStepCode (triggerCode) * sampleRate;
}

double VexaAudioProcessor::getStepTimeRemainingMs() const
{
    const auto length = stepLengthSamples.load (std::memory_order_relaxed);
    const auto rate = kernelSampleRate.load (std::memory_order_relaxed);
    if (length <= 0.001 || rate <= 0.0)
        return 0.0;
    return juce::jmax (0.0, length - samplesIntoStep.load (std::memory_order_relaxed)) / rate * 1000.0;
}

bool VexaAudioProcessor::isSequencerActive() const noexcept
{
    switch (sequencerRequest.load())
    {
        case SequencerRequest::start:   return true;
        case SequencerRequest::stop:    return false;
        case SequencerRequest::none:    break;
    }
    return sequencerRunning.load();
}

// The running flag takes the request's outcome before the request is cleared, so a reader of
// both (isSequencerActive) never finds neither a start request nor a running sequencer. A
// newer request arriving meanwhile fails the exchange and is taken instead.
VexaAudioProcessor::SequencerRequest VexaAudioProcessor::takeSequencerRequest() noexcept
{
    auto request = sequencerRequest.load (std::memory_order_acquire);
    while (request != SequencerRequest::none)
    {
        sequencerRunning.store (request == SequencerRequest::start, std::memory_order_release);
        if (sequencerRequest.compare_exchange_weak (request, SequencerRequest::none, std::memory_order_acq_rel))
            break;
    }
    return request;
}

void VexaAudioProcessor::writeSequencerTrigger (EffectKernelState* effect, double value) noexcept
{
    if (effect != nullptr)
        EffectKernel::setParameter (effect, EffectKernelParam::in_trig, value, nullptr);
}

void VexaAudioProcessor::stopSequencer (EffectKernelState* effect) noexcept
{
    sequencerRunning.store (false);
    stopPending = false;
    triggerPulseActive = false;
    writeSequencerTrigger (effect, 0.0);

    // The steps wrote their repeat counts into the kernel only: hand it back to the parameter.
    if (effect != nullptr && stutterRepeatsParameter != nullptr)
    {
        const auto& range = stutterRepeatsParameter->getNormalisableRange();
        EffectKernel::setParameter (effect, EffectKernelParam::stutter_repeats,
                                    (double) range.convertFrom0to1 (stutterRepeatsParameter->getValue()), nullptr);
    }
}

void VexaAudioProcessor::tickSequencer (int numSamples, double bpm)
{
    auto* effect = effectKernel.load (std::memory_order_acquire);
    const auto sampleRate = kernelSampleRate.load (std::memory_order_relaxed);

    // After a prepare at another rate the step keeps its place in musical time.
    if (sampleRate > 0.0 && sequencerSampleRate > 0.0 && sampleRate != sequencerSampleRate)
    {
        const auto ratio = sampleRate / sequencerSampleRate;
        samplesIntoStep.store (samplesIntoStep.load() * ratio);
        stepLengthSamples.store (stepLengthSamples.load() * ratio);
        triggerPulseSamples = juce::roundToInt ((double) triggerPulseSamples * ratio);
    }
    if (sampleRate > 0.0)
        sequencerSampleRate = sampleRate;

    const bool slotsRefreshed = stepSlotCache.refresh (stepSlots, stepSlotLock);

    switch (takeSequencerRequest())
    {
        case SequencerRequest::start:
            stopPending = false;
            currentStep.store (0);
            samplesIntoStep.store (0.0);
            stepSlotApplied = false;
            triggerPulseActive = false;
            writeSequencerTrigger (effect, 0.0);
            stepLengthSamples.store (getStepLengthSamples (juce::roundToInt (laneCell (triggerLane, 0)), bpm, sampleRate));
            break;

        case SequencerRequest::stop:
            stopSequencer (effect);
            break;

        case SequencerRequest::none:
            break;
    }

    if (stopPending && ! triggerPulseActive)
    {
        stopSequencer (effect);
        return;
    }

    if (! sequencerRunning.load() || effect == nullptr)
        return;

    if (slotsRefreshed && stepSlotApplied && stepSlotAppliedFromOldCopy)
        sendStepSlot (effect, currentStep.load());

    if (triggerPulseActive)
    {
        triggerPulseSamples += numSamples;
        if ((double) triggerPulseSamples > sampleRate * triggerPulseSeconds)
        {
            writeSequencerTrigger (effect, 0.0);
            triggerPulseActive = false;
        }
    }

    auto counted = samplesIntoStep.load() + (double) numSamples;
    samplesIntoStep.store (counted);
    const auto length = stepLengthSamples.load();
    const auto step = currentStep.load();

    if (! stepSlotApplied && counted >= juce::jmax (length - sampleRate * stepSlotLeadSeconds, 0.0))
        sendStepSlot (effect, step);

    if (counted >= length)
    {
        writeSequencerTrigger (effect, 1.0);
        triggerPulseActive = true;
        triggerPulseSamples = 0;
        stepSlotAppliedFromOldCopy = false;   // the step it belonged to is over

        const auto next = (step + 1) % numStepSlots;
        currentStep.store (next);

        if (stepSlotCache.isEmpty (next))
        {
            stopPending = true;
            samplesIntoStep.store (0.0);
        }
        else
        {
            // The overshoot past the boundary counts towards the next step, so the steps
            // stay on the host's tempo; triggers stay quantised to blocks.
            stepLengthSamples.store (getStepLengthSamples (juce::roundToInt (laneCell (triggerLane, next)), bpm, sampleRate));
            stepSlotApplied = false;
            samplesIntoStep.store (counted - length);
        }
    }
}
