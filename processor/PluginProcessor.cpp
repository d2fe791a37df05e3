/*
 * Hosts the plug-in. The constructor builds the lanes, the parameter state, the snapshot system
 * and the preset manager, listens to every ranged parameter and starts a 33 ms timer.
 * prepareToPlay tears down both kernels and builds new ones, publishes them, then pushes all
 * parameters and marks every lane dirty. The timer carries out pending snapshot recalls, and the
 * destructor undoes the constructor in reverse.
 */
#include "processor/PluginProcessor.h"
#include "processor/ParameterTree.h"
#include "editor/window/PluginEditor.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/reverb/ReverbKernel.h"

namespace
{
    // Kernel creation must never let an exception reach the host: a failure is a null kernel.
    template <typename Create>
    auto createKernel (Create&& create) noexcept -> decltype (create())
    {
        try
        {
            // Any exception thrown by the factory becomes a null kernel.
            return create();
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

// snapshotSystem and presetManager are handed valueTreeState, so it has to be constructed before
// them.
VexaAudioProcessor::VexaAudioProcessor()
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      patternLanes (makePatternLanes()),
      valueTreeState (*this, nullptr, ParameterTree::stateType, createParameterLayout()),
      snapshotSystem (valueTreeState, stateLock),
      presetManager (valueTreeState, *this)
{
    // The destructor removes exactly this set of listeners.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            valueTreeState.addParameterListener (ranged->paramID, this);

    // At 33 ms the timer polls for a pending recall about 30 times a second.
    startTimer (33);
}

VexaAudioProcessor::~VexaAudioProcessor()
{
    // Stopping the timer first ensures no recall runs while the listeners and kernels are being
    // torn down.
    stopTimer();

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            valueTreeState.removeParameterListener (ranged->paramID, this);

    destroyKernels();
}

juce::AudioProcessorValueTreeState::ParameterLayout VexaAudioProcessor::createParameterLayout()
{
    return createVexaParameterLayout();
}

//==============================================================================
const juce::String VexaAudioProcessor::getName() const   { return "Vexa"; }
void VexaAudioProcessor::releaseResources()              {}
double VexaAudioProcessor::getTailLengthSeconds() const  { return 0.0; }
bool VexaAudioProcessor::acceptsMidi() const             { return true; }
bool VexaAudioProcessor::producesMidi() const            { return false; }
bool VexaAudioProcessor::isMidiEffect() const            { return false; }
bool VexaAudioProcessor::hasEditor() const               { return true; }

juce::AudioProcessorEditor* VexaAudioProcessor::createEditor()
{
    return new VexaAudioProcessorEditor (*this);
}

// One program; it carries a name because a VST3 program list may not hold an unnamed entry.
int VexaAudioProcessor::getNumPrograms()                                { return 1; }
int VexaAudioProcessor::getCurrentProgram()                             { return 0; }
void VexaAudioProcessor::setCurrentProgram (int)                        {}
// Only index 0 has a name; any other index gets an empty string.
const juce::String VexaAudioProcessor::getProgramName (int index)       { return index == 0 ? "Default" : juce::String(); }
void VexaAudioProcessor::changeProgramName (int, const juce::String&)   {}

bool VexaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // The input must match the output, so mono in with stereo out is rejected.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void VexaAudioProcessor::destroyKernels() noexcept
{
    {
        const juce::ScopedLock lock (windowDisplayLock);
        // The pointer and its size are cleared together under the lock, so a reader holding it
        // never sees one without the other.
        stutterBuffer = nullptr;
        stutterBufferSize = 0;
    }

    // The effect kernel is unpublished atomically before it is destroyed. The reverb pointer is a
    // plain member.
    auto* effect = effectKernel.exchange (nullptr, std::memory_order_acq_rel);
    auto* reverb = std::exchange (reverbKernel, nullptr);

    EffectKernel::destroy (effect);
    ReverbKernel::destroy (reverb);
}

void VexaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The old kernels go first, so a failed or invalid prepare leaves the processor with none.
    destroyKernels();
    {
        const juce::ScopedLock lock (windowDisplayLock);
        stutterDisplay.restart();   // as the new kernel's history: silent, from its first frame
    }

    // A NaN sample rate fails `> 0.0` and is rejected here as well.
    if (! (sampleRate > 0.0) || maximumExpectedSamplesPerBlock <= 0)
        return;

    prepareWorkBuffers (maximumExpectedSamplesPerBlock);

    auto* effect = createKernel ([&] { return EffectKernel::create (sampleRate, maximumExpectedSamplesPerBlock); });
    auto* reverb = createKernel ([&] { return ReverbKernel::create (sampleRate, maximumExpectedSamplesPerBlock); });

    // Both kernels or neither: if one creation failed, the other is destroyed too.
    if (effect == nullptr || reverb == nullptr)
    {
        EffectKernel::destroy (effect);
        ReverbKernel::destroy (reverb);
        return;
    }

    EffectKernel::reset (effect);
    ReverbKernel::reset (reverb);
    EffectKernel::setParameter (effect, EffectKernelParam::pattern_channel, 0.0, nullptr);

    // The effect kernel is published last with release, so a thread that sees it also sees the
    // stored rate and reverb.
    kernelSampleRate.store (sampleRate);
    reverbKernel = reverb;
    effectKernel.store (effect, std::memory_order_release);

    // Only once the kernels are published are parameters, pending writes and all lanes (marked
    // dirty) sent to them.
    pushAllParametersToKernels();
    applyPendingKernelWrites();
    markAllPatternLanesDirty (patternLanes);
}

void VexaAudioProcessor::timerCallback()
{
    // Exchanging with -1 takes a request exactly once. Only the latest request made between ticks
    // survives.
    const auto slot = snapshotSystem.pendingRecall.exchange (-1);

    // The slot index splits into an engine (slot / padsPerEngine) and a pad (the remainder).
    if (slot >= 0 && slot < SnapshotSystem::numSlots)
        snapshotSystem.recallSnapshot (slot / SnapshotSystem::padsPerEngine, slot % SnapshotSystem::padsPerEngine);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // This is the entry point the host calls for each new instance.
    return new VexaAudioProcessor();
}
