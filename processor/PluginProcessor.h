#pragma once
#include <JuceHeader.h>
#include <array>
#include <atomic>
#include <vector>
#include "processor/ParameterLayout.h"
#include "processor/PatternLanes.h"
#include "processor/PresetManager.h"
#include "processor/SnapshotSystem.h"
#include "processor/StepSlotCache.h"
#include "processor/StutterDisplayRing.h"

struct EffectKernelState;
struct ReverbKernelState;

// The audio processor the host drives. It owns the two signal kernels (created in
// prepareToPlay only), the parameter state, the pattern lanes and step slots, the snapshot
// store and the buffers handed to the editor.
class VexaAudioProcessor : public juce::AudioProcessor,
                           public juce::AudioProcessorValueTreeState::Listener,
                           public juce::Timer
{
public:
    VexaAudioProcessor();
    ~VexaAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Any thread. Records the value for the kernels; never writes a kernel itself.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Carries out a queued snapshot recall (message thread, every 33 ms).
    void timerCallback() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    SnapshotSystem& getSnapshotSystem() noexcept                        { return snapshotSystem; }
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept    { return valueTreeState; }
    PresetManager& getPresetManager() noexcept                          { return presetManager; }

    // Assigns a pattern preset to one of the 16 step slots with its first 16 values per lane.
    // False, and the slot unchanged, for a step outside 0..15 or a file that cannot be read.
    bool loadPatternPresetIntoStep (int step, const juce::String& presetName);

    // The current kernels (null before a successful prepareToPlay).
    EffectKernelState* getEffectKernel() const noexcept     { return effectKernel.load (std::memory_order_acquire); }
    ReverbKernelState* getReverbKernel() const noexcept     { return reverbKernel; }

    // Audio thread (or prepareToPlay): writes every value recorded since the last call.
    void applyPendingKernelWrites() noexcept;

    // While one of these lives, changes of "active_snapshot" made on the same thread only
    // select the pad: no recall is queued and no stutter pulse fired. Used when restoring a
    // saved state or loading a preset, so the knobs come back as saved and nothing fires; a pad
    // chosen meanwhile on another thread still recalls and fires. Hold getStateLock() with it.
    struct ScopedQuietSnapshotSelection
    {
        explicit ScopedQuietSnapshotSelection (VexaAudioProcessor& p)
            : processor (p), previous (p.quietSelectionThread.exchange (juce::Thread::getCurrentThreadId())) {}
        ~ScopedQuietSnapshotSelection()     { processor.quietSelectionThread.store (previous); }
        VexaAudioProcessor& processor;
        const juce::Thread::ThreadID previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedQuietSnapshotSelection)
    };

    // Serialises the operations that read or replace the state as a whole: state save and
    // restore, preset and pattern-preset loads and saves, step assignment, snapshot capture and
    // recall. Never taken on the audio thread, and nothing that waits for the message thread
    // runs under it.
    juce::CriticalSection& getStateLock() noexcept      { return stateLock; }

    // The reverb values written straight into the reverb state.
    enum ReverbValue { reverbDecayTime, reverbDamping, reverbSize, numReverbValues };

    // Slot count of pendingKernelWrites: one per effect-kernel index, then the reverb values.
    static constexpr int numEffectKernelIndices = 99;
    static constexpr int numPendingKernelWrites = numEffectKernelIndices + numReverbValues;

private:
    struct PendingKernelWrite
    {
        std::atomic<double> value { 0.0 };
        std::atomic<bool> pending { false };
    };

    void routeParameterChange (const juce::String& parameterID, float newValue, bool liveChange) noexcept;
    void selectSnapshot (int slot, bool liveChange) noexcept;
    void recordKernelWrite (int slot, double value) noexcept;
    void pushAllParametersToKernels();
    void destroyKernels() noexcept;

public:
    //==============================================================================
    // Display hand-off to the editor (guarded by windowDisplayLock).
    std::atomic<bool> visualiserActive { false };
    const double* stutterBuffer = nullptr;
    int stutterBufferSize = 0;
    int stutterBufferPosition = 0;

    PatternLaneMap patternLanes;
    StepSlotArray stepSlots;
    juce::SpinLock stepSlotLock;   // the window may wait for it; the audio thread only tries it

    // Samples left of a pad-fired trigger pulse. Arming sets it from the rate known then; the
    // block that starts the pulse sets it again from its own rate.
    std::atomic<int> snapshotTriggerCountdown { 0 };

    // Any thread: opens the stutter trigger for a pad's 50 ms pulse. Pressing the stutter pad
    // that is already active leaves "active_snapshot" unchanged, so no listener would fire it.
    // The pulse lasts 50 ms at the rate in use when it plays, also when armed before any prepare.
    void armSnapshotTriggerPulse() noexcept;

private:
    static constexpr double padPulseSeconds = 0.05;
    // The pad pulse's length in samples at the kernels' current rate (0 before any prepare).
    int padPulseSamples() const noexcept    { return juce::roundToInt (kernelSampleRate.load() * padPulseSeconds); }
    std::atomic<bool> snapshotTriggerPulseArmed { false };   // the next block starts a pad pulse
    StepSlotCache stepSlotCache { patternLanes };   // audio thread only

    std::atomic<EffectKernelState*> effectKernel { nullptr };
    ReverbKernelState* reverbKernel = nullptr;
    std::atomic<double> kernelSampleRate { 0.0 };

    std::array<PendingKernelWrite, numPendingKernelWrites> pendingKernelWrites;
    std::atomic<juce::Thread::ThreadID> quietSelectionThread { nullptr };

    // The parameter state and its lock come before everything that keeps a reference to them.
    juce::CriticalSection stateLock;
    juce::AudioProcessorValueTreeState valueTreeState;
    SnapshotSystem snapshotSystem;
    PresetManager presetManager;

public:
    juce::CriticalSection windowDisplayLock;
    // Empty until a block publishes the window shape; its capacity is reserved at construction
    // and a block only fills it within that capacity, so the audio thread never allocates here.
    static constexpr size_t windowDisplayCapacity = 1024;
    std::vector<float> windowDisplayBuffer = [] { std::vector<float> v; v.reserve (windowDisplayCapacity); return v; }();

    //==============================================================================
    // Step sequencer state.
    enum class SequencerRequest { none, start, stop };
    std::atomic<SequencerRequest> sequencerRequest { SequencerRequest::none };
    std::atomic<bool> sequencerRunning { false };
    std::atomic<int> currentStep { 0 };
    std::atomic<double> samplesIntoStep { 0.0 };
    std::atomic<double> stepLengthSamples { 0.0 };
    std::atomic<double> lastHostTempo { 0.0 };
    bool stepSlotApplied = false;
    bool stepSlotAppliedFromOldCopy = false;   // the slots had changed and the copy was not refreshed yet
    bool triggerPulseActive = false;
    int triggerPulseSamples = 0;
    bool stopPending = false;

    //==============================================================================
    // Pattern lanes and step sequencer (StepSequencer.cpp).
    // Lane cells: 0.0 for an unknown lane or a row outside 0..20 / step outside 0..15.
    float getLaneValue (const juce::String& laneId, int row, int step) const;
    void setLaneValue (const juce::String& laneId, int row, int step, float value);
    void pushDirtyLanesToKernel();          // audio thread, once per block
    void applyStepSlot (int step);          // audio thread (sequencer)

    // Message thread: records a start or stop for the audio thread to carry out.
    void setSequencerRunning (bool shouldRun);
    // Audio thread, once per block before the effect kernel runs.
    void tickSequencer (int numSamples, double bpm);
    static double getStepLengthSamples (int triggerCode, double bpm, double sampleRate);
    double getStepTimeRemainingMs() const;
    // Any thread: the sequencer counts, or a start is waiting for the next block.
    bool isSequencerActive() const noexcept;

    // The tempo the last block wrote into the kernel from the host's position (120 when the
    // position carries none), or 0 when the host gave no position: the "host_tempo" parameter
    // drives the kernel then.
    double getLastHostTempo() const noexcept    { return lastHostTempo.load (std::memory_order_relaxed); }

    //==============================================================================
    // Display hand-off (ProcessBlock.cpp). The editor reads stutterBuffer, stutterBufferSize and
    // stutterBufferPosition only while holding windowDisplayLock, and copies what it needs.
    // The published history is the processor's own copy of the kernel's, which blocks write
    // only under the lock; a block only ever tries the lock, and one that finds it held leaves
    // its frames and the window shape to later blocks.
    // The copy reserves room first, so nothing is allocated while the lock is held.
    void copyWindowDisplayBuffer (std::vector<float>& destination);
    // The editor calls this with true when it opens and false when it closes; closing withdraws
    // the published stutter history.
    void setVisualiserActive (bool shouldBeActive);
    void withdrawStutterHistory();
    // Blocks that found windowDisplayLock held and left their hand-off to a later block.
    int64_t getDeferredDisplayHandOffs() const noexcept   { return deferredDisplayHandOffs.load (std::memory_order_relaxed); }

    // Frames of the effect kernel's "stutter_buffer", and of the copy the window reads.
    static int stutterHistoryFrames() noexcept;

    // The parameter state as valueTreeState.copyState() gives it, but with the momentary
    // "in_trig" released (0) whatever holds it now. Use it for saving.
    juce::ValueTree copyParameterState();

private:
    void prepareWorkBuffers (int maximumBlockSize);   // prepareToPlay only
    void scanMidiForPads (const juce::MidiBuffer& midi) noexcept;
    void writeTriggerSilently (EffectKernelState* effect, float value) noexcept;
    void startArmedPadPulse() noexcept;
    void handOffDisplayData (EffectKernelState* effect, int numSamples) noexcept;
    void publishDisplayData (EffectKernelState* effect, const double* history, int historyFrames, int newFrames) noexcept;
    void writeSequencerTrigger (EffectKernelState* effect, double value) noexcept;
    void stopSequencer (EffectKernelState* effect) noexcept;
    SequencerRequest takeSequencerRequest() noexcept;
    void sendStepSlot (EffectKernelState* effect, int step) noexcept;

    // io (2 channels), mid (3) and silence (1), each workBlockSize samples.
    std::vector<double> workBuffer;
    int workBlockSize = 0;
    double sequencerSampleRate = 0.0;   // the rate the current step was counted at
    StutterDisplayRing stutterDisplay;
    std::atomic<int64_t> deferredDisplayHandOffs { 0 };

    juce::RangedAudioParameter* const inTrigParameter = valueTreeState.getParameter ("in_trig");
    std::atomic<float>* const inTrigStateValue = valueTreeState.getRawParameterValue ("in_trig");
    juce::RangedAudioParameter* const stutterRepeatsParameter = valueTreeState.getParameter ("stutter_repeats");
    PatternLane* const triggerLane = findPatternLane (patternLanes, "trigger");
    PatternLane* const repsLane = findPatternLane (patternLanes, "reps");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaAudioProcessor)
};
