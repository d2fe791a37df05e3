#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/reverb/ReverbKernel.h"
#include <cmath>

// One host block: MIDI pads, trigger requests, host tempo, the sequencer and lanes, both
// kernels and the display hand-off. Nothing here allocates, does I/O or waits for a lock: the
// step slots' lock and windowDisplayLock are each tried once, and what needed them is left to
// a later block when the try fails.

namespace
{
enum WorkChannel { ioLeft, ioRight, midLeft, midRight, midSend, silence, numWorkChannels };

// Larger host blocks are processed in pieces; this bounds the work memory.
constexpr int maximumWorkBlockSize = 32768;

constexpr int firstPadNote = 36, lastPadNote = 51, firstTriggerNote = 48;
} // namespace

void VexaAudioProcessor::prepareWorkBuffers (int maximumBlockSize)
{
    workBlockSize = 0;
    const auto size = juce::jlimit (0, maximumWorkBlockSize, maximumBlockSize);
    if (size <= 0)
        return;

    try
    {
        workBuffer.assign ((size_t) size * numWorkChannels, 0.0);
        workBlockSize = size;
    }
    catch (...)
    {
        // Without work buffers blocks pass through unchanged.
        workBuffer = {};
    }
}

void VexaAudioProcessor::writeTriggerSilently (EffectKernelState* effect, float value) noexcept
{
    EffectKernel::setParameter (effect, EffectKernelParam::in_trig, (double) value, nullptr);

    // The parameter and the parameter state's cached value move together, so a later change to
    // another value is never swallowed as "unchanged"; neither host nor listeners are told.
    if (inTrigParameter != nullptr)
        inTrigParameter->setValue (inTrigParameter->convertTo0to1 (value));
    if (inTrigStateValue != nullptr)
        inTrigStateValue->store (value);
}

juce::ValueTree VexaAudioProcessor::copyParameterState()
{
    auto copy = valueTreeState.copyState();

    // The trigger is momentary: a state or preset saved while a note, pad or press holds it
    // must not fire a stutter when it is loaded. Written into the copy only: setting the live
    // tree would push the value back into the parameter and race a newer block write.
    auto inTrig = copy.getChildWithProperty ("id", "in_trig");
    if (inTrig.isValid())
        inTrig.setProperty ("value", 0.0, nullptr);
    return copy;
}

void VexaAudioProcessor::scanMidiForPads (const juce::MidiBuffer& midi) noexcept
{
    for (const auto event : midi)
    {
        if (event.numBytes < 2 || event.data == nullptr)
            continue;

        const auto status = event.data[0] & 0xf0;
        const int note = event.data[1];
        const int velocity = event.numBytes >= 3 ? event.data[2] : 0;

        if (status == 0x90 && velocity > 0)
        {
            if (note >= firstPadNote && note <= lastPadNote)
            {
                snapshotSystem.pendingRecall.store (note - firstPadNote);
                if (note >= firstTriggerNote)
                    snapshotSystem.triggerOnRequested.store (true, std::memory_order_release);
            }
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (note >= firstTriggerNote && note <= lastPadNote)
                snapshotSystem.triggerOffRequested.store (true, std::memory_order_release);
        }
    }
}

void VexaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    scanMidiForPads (midi);

    const int numSamples = buffer.getNumSamples();
    auto* effect = effectKernel.load (std::memory_order_acquire);
    if (numSamples <= 0 || effect == nullptr || reverbKernel == nullptr || workBlockSize <= 0)
        return;

    applyPendingKernelWrites();

    if (snapshotSystem.triggerOnRequested.exchange (false, std::memory_order_acquire))
        writeTriggerSilently (effect, 1.0f);
    if (snapshotSystem.triggerOffRequested.exchange (false, std::memory_order_acquire))
        writeTriggerSilently (effect, 0.0f);

    startArmedPadPulse();
    if (snapshotTriggerCountdown.load() > 0)
    {
        auto left = snapshotTriggerCountdown.fetch_sub (numSamples) - numSamples;
        if (left < 1)
        {
            writeTriggerSilently (effect, 0.0f);
            snapshotTriggerCountdown.compare_exchange_strong (left, 0);   // a re-armed pulse survives
        }
    }

    juce::ScopedNoDenormals noDenormals;

    double sequencerBpm = 120.0;
    double hostBpm = 0.0;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const auto bpm = position->getBpm().orFallback (120.0);
            if (bpm > 0.0)
            {
                EffectKernel::setParameter (effect, EffectKernelParam::host_tempo, bpm, nullptr);
                sequencerBpm = bpm;
                hostBpm = bpm;
            }
        }
    }
    lastHostTempo.store (hostBpm, std::memory_order_relaxed);

    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    double* work[numWorkChannels];
    for (int c = 0; c < numWorkChannels; ++c)
        work[c] = workBuffer.data() + (size_t) c * (size_t) workBlockSize;

    for (int start = 0; start < numSamples; start += workBlockSize)
    {
        const int n = juce::jmin (workBlockSize, numSamples - start);

        for (int c = 0; c < 2; ++c)
        {
            auto* io = work[ioLeft + c];
            if (c < numInputs)
            {
                const auto* input = buffer.getReadPointer (c, start);
                for (int i = 0; i < n; ++i)
                {
                    // A non-finite sample from upstream would poison the histories and the
                    // reverb's feedback until the next prepare.
                    const auto x = (double) input[i];
                    io[i] = std::isfinite (x) ? x : 0.0;
                }
            }
            else
            {
                std::fill (io, io + n, 0.0);
            }
        }
        if (numInputs < 2)
            std::copy (work[ioLeft], work[ioLeft] + n, work[ioRight]);

        tickSequencer (n, sequencerBpm);
        pushDirtyLanesToKernel();

        double* effectIns[] { work[ioLeft], work[ioRight], work[silence], work[silence] };
        double* effectOuts[] { work[midLeft], work[midRight], work[midSend] };
        // A failing kernel writes silence itself, so the block carries silence on.
        EffectKernel::perform (effect, effectIns, 4, effectOuts, 3, n);

        double* reverbIns[] { work[midLeft], work[midRight], work[midSend] };
        double* reverbOuts[] { work[ioLeft], work[ioRight] };
        ReverbKernel::perform (reverbKernel, reverbIns, 3, reverbOuts, 2, n);

        for (int c = 0; c < numOutputs; ++c)
        {
            auto* output = buffer.getWritePointer (c, start);
            if (c < 2)
                for (int i = 0; i < n; ++i)
                    output[i] = (float) work[ioLeft + c][i];
            else
                std::fill (output, output + n, 0.0f);
        }
    }

    handOffDisplayData (effect, numSamples);
}

// The length is worked out here, from the rate this block plays at: a pad pressed before the
// first prepare knows no rate.
void VexaAudioProcessor::startArmedPadPulse() noexcept
{
    if (snapshotTriggerPulseArmed.exchange (false, std::memory_order_acquire))
        snapshotTriggerCountdown.store (padPulseSamples());
}

// The frames this block's effect kernel wrote into its stutter history are owed to the
// window's copy; with the window open, one try of windowDisplayLock hands them over together
// with the window shape. A block that finds the lock held leaves both to later blocks.
void VexaAudioProcessor::handOffDisplayData (EffectKernelState* effect, int numSamples) noexcept
{
    double* history = nullptr;
    int32_t historyFrames = 0;
    EffectKernel::getDataBuffer (effect, "stutter_buffer", history, historyFrames);
    stutterDisplay.noteFramesWritten (numSamples, (int) historyFrames);

    if (! visualiserActive.load (std::memory_order_acquire))
        return;

    if (! windowDisplayLock.tryEnter())
    {
        deferredDisplayHandOffs.store (deferredDisplayHandOffs.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return;
    }

    // Checked again under the lock: a window closed since the check above has withdrawn the
    // history, and nothing is published while no window is open.
    if (visualiserActive.load (std::memory_order_acquire))
        publishDisplayData (effect, history, (int) historyFrames, numSamples);

    windowDisplayLock.exit();
}

// Called with windowDisplayLock held.
void VexaAudioProcessor::publishDisplayData (EffectKernelState* effect, const double* history, int historyFrames,
                                             int newFrames) noexcept
{
    if (stutterDisplay.copyOwedFrames (history, historyFrames, newFrames))
    {
        stutterBuffer = stutterDisplay.data();
        stutterBufferSize = stutterDisplay.getNumFrames();
        stutterBufferPosition = 0;
    }

    double* samples = nullptr;
    int32_t frames = 0;
    EffectKernel::getDataBuffer (effect, "window_display_buffer", samples, frames);
    if (samples != nullptr && frames > 0)
    {
        // Within the capacity reserved at construction: no allocation here.
        windowDisplayBuffer.resize (juce::jmin ((size_t) frames, windowDisplayCapacity));
        for (size_t i = 0; i < windowDisplayBuffer.size(); ++i)
            windowDisplayBuffer[i] = (float) samples[i];
    }
}

//==============================================================================
void VexaAudioProcessor::copyWindowDisplayBuffer (std::vector<float>& destination)
{
    destination.reserve (windowDisplayCapacity);
    const juce::ScopedLock lock (windowDisplayLock);
    destination.assign (windowDisplayBuffer.begin(), windowDisplayBuffer.end());
}

int VexaAudioProcessor::stutterHistoryFrames() noexcept
{
    return (int) effectKernelParamRows[EffectKernelParam::stutter_buffer].frames;
}

// The flag changes under the lock together with the withdrawal, so a reader holding the lock
// never finds a history published for a window that has closed.
void VexaAudioProcessor::setVisualiserActive (bool shouldBeActive)
{
    const juce::ScopedLock lock (windowDisplayLock);
    if (shouldBeActive)
        stutterDisplay.allocate (stutterHistoryFrames());   // once, the first time a window opens
    visualiserActive.store (shouldBeActive, std::memory_order_release);
    if (! shouldBeActive)
        withdrawStutterHistory();
}

void VexaAudioProcessor::withdrawStutterHistory()
{
    const juce::ScopedLock lock (windowDisplayLock);
    stutterBuffer = nullptr;
    stutterBufferSize = 0;
    stutterBufferPosition = 0;
}
