/*
 * Tests how parameter changes reach the effect and reverb kernels, and how "active_snapshot"
 * selects, recalls and fires pads. A change enters through parameterChanged, either directly or
 * through setParameter and the parameter's listener, and is only recorded;
 * applyPendingKernelWrites or the start of processBlock writes it into the kernels, which the
 * tests read through kernelNumbers and reverb(). The Prepared fixture prepares at 44.1 kHz so that
 * kernels exist, and clearRequests empties the recall, trigger and countdown so each step sees
 * only the requests it caused. Live pad changes queue a recall and, for pads such as 13 and 15, a
 * trigger; prepare, state restore and preset load only select.
 */
#include <gtest/gtest.h>
#include "tests/processor/BlockTestSupport.h"
#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/reverb/ReverbKernelState.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    using blocktest::kernelNumber;
    using blocktest::kernelNumbers;
    using blocktest::setParameter;

    // Where a parameter's value should land: an effect-kernel number or a reverb value.
    struct Destination
    {
        // -1 means no effect-kernel slot. destinationOf sets at most one of the two fields, so a
        // valid result has exactly one of them in use.
        int effectIndex = -1;
        // Pointer to the double in ReverbKernelState that receives the value; it stays null for
        // effect-kernel parameters.
        double ReverbKernelState::* reverbValue = nullptr;
    };

    // The kernel parameter of the same name as the id; "dist_bias" feeds "wf_bias".
    Destination destinationOf (const juce::String& id)
    {
        // The three reverb ids are matched before the table search, so they never resolve to an
        // effect slot.
        if (id == "decay_time_s")   return { -1, &ReverbKernelState::decay_time_s };
        if (id == "damping")        return { -1, &ReverbKernelState::damping };
        if (id == "size_factor")    return { -1, &ReverbKernelState::size_factor };

        const auto kernelName = id == "dist_bias" ? juce::String ("wf_bias") : id;

        // Linear search by name. Only rows of type kernelParamNumber count, so a row of the same
        // name with another type is not a destination.
        for (int i = 0; i < EffectKernelParam::count; ++i)
            if (kernelName == effectKernelParamRows[i].name && effectKernelParamRows[i].type == kernelParamNumber)
                return { i, nullptr };

        // An empty Destination has both fields unset, which makes the assertion in the routing
        // test fail for any parameter that has no route.
        return {};
    }

    struct Prepared : ::testing::Test
    {
        void SetUp() override
        {
            // prepareToPlay creates the kernels. The assertion stops the test early, because the
            // helpers dereference the kernel pointers without checking them.
            processor.prepareToPlay (44100.0, 512);
            ASSERT_NE (processor.getEffectKernel(), nullptr);
        }

        ReverbKernelState& reverb()     { return *processor.getReverbKernel(); }

        // Returns the plain value the value tree state holds, already snapped to the parameter's
        // step grid. This is the value the kernel is expected to receive.
        float plain (const char* id)
        {
            return processor.getValueTreeState().getRawParameterValue (id)->load();
        }

        SnapshotSystem& snapshots() { return processor.getSnapshotSystem(); }

        // Resets every request a pad change can leave behind: the pending recall (-1 means none),
        // the trigger flag and the trigger countdown.
        void clearRequests()
        {
            snapshots().pendingRecall.store (-1);
            snapshots().triggerOnRequested.store (false);
            processor.snapshotTriggerCountdown.store (0);
        }

        VexaAudioProcessor processor;
    };
}

using ParameterRouting = Prepared;

TEST_F (ParameterRouting, EveryParameterReachesItsKernelDestinationOnlyWhenTheWritesAreApplied)
{
    // Counts the parameters whose route was checked, so that a parameter silently skipped would
    // change the total.
    int routed = 0;

    for (auto& spec : parameterSpecs)
    {
        const juce::String id (spec.id);

        // The pad selection goes to the snapshot system rather than to a kernel; the tests further
        // down cover it.
        if (id == "active_snapshot")
            continue;

        SCOPED_TRACE (spec.id);
        const auto destination = destinationOf (id);
        ASSERT_TRUE (destination.effectIndex >= 0 || destination.reverbValue != nullptr);

        // Uses the maximum unless it is already the default, in which case it uses the minimum, so
        // the write always moves the value away from where it started.
        const float target = spec.defaultValue != spec.maximum ? spec.maximum : spec.minimum;
        // A copy of every effect number taken beforehand, so the check can show that exactly one
        // slot changed.
        const auto effectBefore = kernelNumbers (processor);
        const auto reverbBefore = destination.reverbValue != nullptr ? reverb().*destination.reverbValue : 0.0;

        setParameter (processor, spec.id, target);

        // Recorded, not yet written: another thread never writes a kernel.
        EXPECT_EQ (kernelNumbers (processor), effectBefore);
        if (destination.reverbValue != nullptr)
            EXPECT_EQ (reverb().*destination.reverbValue, reverbBefore);

        processor.applyPendingKernelWrites();

        auto expectedEffect = effectBefore;
        // The snapped plain value, widened to double. "pattern_channel" is expected to be 0
        // whatever was set; PatternChannelAlwaysSendsZero shows this directly.
        const double expected = id == "pattern_channel" ? 0.0 : (double) plain (spec.id);

        // Only the destination slot is replaced. For a reverb parameter expectedEffect stays equal
        // to effectBefore, so the effect kernel must stay untouched.
        if (destination.effectIndex >= 0)
            expectedEffect[(size_t) destination.effectIndex] = expected;
        else
            EXPECT_EQ (reverb().*destination.reverbValue, expected);

        EXPECT_EQ (kernelNumbers (processor), expectedEffect);
        ++routed;
    }

    // 71 is the 72 parameters that ParameterSetTests counts, minus "active_snapshot".
    EXPECT_EQ (routed, 71);
}

TEST_F (ParameterRouting, PatternChannelAlwaysSendsZero)
{
    // Calls the listener entry point directly, skipping the parameter's own range. The value 7
    // must still arrive as 0.
    processor.parameterChanged ("pattern_channel", 7.0f);
    processor.applyPendingKernelWrites();
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::pattern_channel), 0.0);

    setParameter (processor, "pattern_channel", 20.0f);
    processor.applyPendingKernelWrites();
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::pattern_channel), 0.0);
}

TEST_F (ParameterRouting, DistBiasFeedsTheWaveFoldBias)
{
    processor.parameterChanged ("dist_bias", 0.3f);
    processor.applyPendingKernelWrites();
    // Compared as a double of the float 0.3f, because the kernel receives the float value widened,
    // not the decimal 0.3.
    EXPECT_DOUBLE_EQ (kernelNumber (processor, EffectKernelParam::wf_bias), (double) 0.3f);
}

TEST_F (ParameterRouting, ReverbValuesAtTheEndsOfTheirRangesArriveUnchangedAndOthersAreHeldToThem)
{
    // Values are passed straight to parameterChanged, so the limits are applied on the way to the
    // reverb and not by the parameter's range. Traced: decay 0.1 becomes 0.5 and 90 becomes 60,
    // damping -2 becomes 0, size 0 becomes 0.1 and 25 becomes 20.
    struct Case { const char* id; float value; double ReverbKernelState::* field; double expected; };
    const Case cases[] {
        { "decay_time_s", 0.5f, &ReverbKernelState::decay_time_s, 0.5 },
        { "damping", 1.0f, &ReverbKernelState::damping, 1.0 },
        { "size_factor", 20.0f, &ReverbKernelState::size_factor, 20.0 },
        { "decay_time_s", 0.1f, &ReverbKernelState::decay_time_s, 0.5 },
        { "decay_time_s", 90.0f, &ReverbKernelState::decay_time_s, 60.0 },
        { "damping", -2.0f, &ReverbKernelState::damping, 0.0 },
        { "size_factor", 0.0f, &ReverbKernelState::size_factor, (double) 0.1 },
        { "size_factor", 25.0f, &ReverbKernelState::size_factor, 20.0 },
    };

    for (auto& c : cases)
    {
        processor.parameterChanged (c.id, c.value);
        processor.applyPendingKernelWrites();
        EXPECT_DOUBLE_EQ (reverb().*c.field, c.expected) << c.id << " = " << c.value;
    }
}

TEST_F (ParameterRouting, ALaterValueReplacesOneNotYetApplied)
{
    // Two changes before one apply: the pending slot for dry_wet keeps only the latest value,
    // 0.75.
    processor.parameterChanged ("dry_wet", 0.25f);
    processor.parameterChanged ("dry_wet", 0.75f);
    processor.applyPendingKernelWrites();
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::dry_wet), 0.75);
}

TEST_F (ParameterRouting, UnknownIdsAndNonFiniteValuesChangeNothing)
{
    const auto before = kernelNumbers (processor);
    const auto decay = reverb().decay_time_s;

    // Ids are matched exactly and case-sensitively, so "Dry_Wet" is dropped like an unknown id.
    // NaN and infinity are dropped too, for effect and reverb parameters alike.
    processor.parameterChanged ("no_such_parameter", 1.0f);
    processor.parameterChanged ("Dry_Wet", 0.1f);
    processor.parameterChanged ("dry_wet", std::numeric_limits<float>::quiet_NaN());
    processor.parameterChanged ("output_gain", std::numeric_limits<float>::infinity());
    processor.parameterChanged ("decay_time_s", std::numeric_limits<float>::quiet_NaN());
    processor.applyPendingKernelWrites();

    EXPECT_EQ (kernelNumbers (processor), before);
    EXPECT_EQ (reverb().decay_time_s, decay);
}

TEST_F (ParameterRouting, HostAutomationOfTheTriggerReachesTheKernelAtTheStartOfTheNextBlock)
{
    // The value is recorded on the parameter, and the kernel keeps 0 until a block begins.
    setParameter (processor, "in_trig", 1.0f);
    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::in_trig), 0.0);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // processBlock applies the pending writes before it renders, so the trigger is already 1 once
    // this block has run.
    processor.processBlock (buffer, midi);

    EXPECT_EQ (kernelNumber (processor, EffectKernelParam::in_trig), 1.0);
}

TEST (ParameterRoutingBeforePrepare, DropsEveryChangeIncludingTheSnapshotSelection)
{
    // Never prepared, so no kernel exists. Even a pad such as 13, which fires a trigger once
    // prepared, is neither selected, recalled nor triggered.
    VexaAudioProcessor processor;
    processor.parameterChanged ("active_snapshot", 3.0f);
    processor.parameterChanged ("active_snapshot", 13.0f);

    EXPECT_EQ (processor.getSnapshotSystem().activeSnapshot.load(), -1);
    EXPECT_EQ (processor.getSnapshotSystem().pendingRecall.load(), -1);
    EXPECT_FALSE (processor.getSnapshotSystem().triggerOnRequested.load());
}

//==============================================================================
// "active_snapshot": live changes (host, editor, MIDI-driven) recall and fire pads.

TEST_F (ParameterRouting, ANewPadIsRecalledOnceAndTheSamePadAgainQueuesNothing)
{
    // A first selection sets both the active pad and the pending recall. Pad 5 queues no trigger.
    processor.parameterChanged ("active_snapshot", 5.0f);
    EXPECT_EQ (snapshots().activeSnapshot.load(), 5);
    EXPECT_EQ (snapshots().pendingRecall.load(), 5);
    EXPECT_FALSE (snapshots().triggerOnRequested.load());
    EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 0);

    clearRequests();
    // Choosing the pad that is already active queues no recall.
    processor.parameterChanged ("active_snapshot", 5.0f);
    EXPECT_EQ (snapshots().pendingRecall.load(), -1);

    // -1 selects nothing, so a later 5 is still no change.
    processor.parameterChanged ("active_snapshot", -1.0f);
    // -1 leaves the previous active pad in place rather than clearing it.
    EXPECT_EQ (snapshots().activeSnapshot.load(), 5);
    processor.parameterChanged ("active_snapshot", 5.0f);
    EXPECT_EQ (snapshots().pendingRecall.load(), -1);

    // Values outside -1 to 15, including ±3e9 that an int cannot hold, are ignored: the active pad
    // stays 5 and nothing is queued.
    processor.parameterChanged ("active_snapshot", 16.0f);
    processor.parameterChanged ("active_snapshot", 3.0e9f);
    processor.parameterChanged ("active_snapshot", -3.0e9f);
    EXPECT_EQ (snapshots().activeSnapshot.load(), 5);
    EXPECT_EQ (snapshots().pendingRecall.load(), -1);
}

TEST_F (ParameterRouting, AStutterPadFiresAFiftyMillisecondTriggerOnEveryLiveChange)
{
    // Pad 13 fires a trigger. The countdown is 50 ms at the prepared rate: 0.05 × 44100 = 2205
    // samples.
    processor.parameterChanged ("active_snapshot", 13.0f);
    EXPECT_EQ (snapshots().pendingRecall.load(), 13);
    EXPECT_TRUE (snapshots().triggerOnRequested.load());
    EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 2205);

    clearRequests();
    // Choosing the same stutter pad again queues no recall but fires the trigger again.
    processor.parameterChanged ("active_snapshot", 13.0f);
    EXPECT_EQ (snapshots().pendingRecall.load(), -1);
    EXPECT_TRUE (snapshots().triggerOnRequested.load());
    EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 2205);
}

TEST_F (ParameterRouting, ThePadTriggerLengthFollowsTheSampleRate)
{
    // Preparing again at 48 kHz gives 0.05 × 48000 = 2400 samples.
    processor.prepareToPlay (48000.0, 512);
    clearRequests();
    processor.parameterChanged ("active_snapshot", 15.0f);
    EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 2400);
}

TEST_F (ParameterRouting, AChangeOfTheParameterItselfRecallsThePad)
{
    // setParameter goes through the parameter object, whose listener routes the change like a live
    // change.
    setParameter (processor, "active_snapshot", 9.0f);
    EXPECT_EQ (snapshots().pendingRecall.load(), 9);
    EXPECT_EQ (snapshots().activeSnapshot.load(), 9);
}

//==============================================================================
// Prepare and state restore only select: reopening a project must not overwrite the knobs
// turned after a pad was chosen, nor fire a stutter.

TEST (ParameterRoutingAtPrepare, SelectsTheSavedPadWithoutRecallOrTrigger)
{
    VexaAudioProcessor processor;
    // The processor is not yet prepared, so this only stores 13 in the parameter; routing drops
    // it, as the test above shows.
    setParameter (processor, "active_snapshot", 13.0f);
    auto& snapshots = processor.getSnapshotSystem();

    // prepareToPlay reads the stored value and selects pad 13. The second round checks that
    // preparing again still queues no recall and fires no stutter.
    for (int round = 0; round < 2; ++round)
    {
        processor.prepareToPlay (44100.0, 512);
        EXPECT_EQ (snapshots.activeSnapshot.load(), 13);
        EXPECT_EQ (snapshots.pendingRecall.load(), -1);
        EXPECT_FALSE (snapshots.triggerOnRequested.load());
        EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 0);
    }
}

TEST_F (ParameterRouting, RestoringAStateSelectsItsPadWithoutRecallOrTrigger)
{
    setParameter (processor, "active_snapshot", 14.0f);
    juce::MemoryBlock saved;
    // The saved state holds pad 14 as the selection.
    processor.getStateInformation (saved);

    // Another pad is chosen and its requests are cleared, so anything queued after this comes from
    // the restore.
    setParameter (processor, "active_snapshot", 2.0f);
    clearRequests();

    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FLOAT_EQ (plain ("active_snapshot"), 14.0f);
    EXPECT_EQ (snapshots().activeSnapshot.load(), 14);
    EXPECT_EQ (snapshots().pendingRecall.load(), -1);
    EXPECT_FALSE (snapshots().triggerOnRequested.load());
    EXPECT_EQ (processor.snapshotTriggerCountdown.load(), 0);

    // Afterwards live changes behave as before.
    setParameter (processor, "active_snapshot", 3.0f);
    // The restore leaves live routing working: a later change queues its recall.
    EXPECT_EQ (snapshots().pendingRecall.load(), 3);
}

// A preset load is as quiet as a restore: the preset's pad is selected, the knobs stay as the
// preset saved them and a stutter pad does not fire.
TEST_F (ParameterRouting, LoadingAPresetSelectsItsPadWithoutRecallOrTrigger)
{
    auto& store = processor.getPresetManager();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Sets every parameter of one engine to the same normalised value and notifies the host, as a
    // user's moves would.
    const auto setEngine = [this] (int engine, float normalised) {
        for (auto& id : SnapshotSystem::getParameterIdsForEngine (engine))
            processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (normalised);
    };
    // Snapshot of an engine's plain values by id, used to compare the knobs before the load with
    // those after it.
    const auto engineValues = [this] (int engine) {
        std::map<juce::String, float> values;
        for (auto& id : SnapshotSystem::getParameterIdsForEngine (engine))
            values[id] = processor.getValueTreeState().getRawParameterValue (id)->load();
        return values;
    };

    // Pads 12 to 15 and pad 6 are each checked in turn.
    for (int pad : { 12, 13, 14, 15, 6 })
    {
        SCOPED_TRACE (pad);
        // The engine owning the pad. pad % padsPerEngine is the pad's slot within that engine.
        const auto engine = pad / SnapshotSystem::padsPerEngine;

        // The pad holds one set of knobs, the preset another, with that pad chosen.
        setEngine (engine, 0.25f);
        // The pad captures knobs at 0.25, which differ from the preset's 0.75. A recall during the
        // load would therefore move the knobs and fail the final comparison.
        snapshots().captureSnapshot (engine, pad % SnapshotSystem::padsPerEngine);
        setEngine (engine, 0.75f);
        setParameter (processor, "active_snapshot", (float) pad);
        const auto presetKnobs = engineValues (engine);
        ASSERT_TRUE (store.savePreset ("Chosen Pad"));

        // Before the load another pad is chosen and the knobs moved.
        setParameter (processor, "active_snapshot", (float) ((pad + 1) % 12));
        setEngine (engine, 0.5f);
        clearRequests();
        // Ten blocks apply any pending writes, so the assertion confirms the trigger is closed
        // before the load.
        for (int b = 0; b < 10; ++b)
            processor.processBlock (buffer, midi);
        ASSERT_EQ (kernelNumber (processor, EffectKernelParam::in_trig), 0.0);

        ASSERT_TRUE (store.loadPreset ("Chosen Pad"));
        EXPECT_EQ (snapshots().activeSnapshot.load(), pad);
        EXPECT_EQ (snapshots().pendingRecall.load(), -1);
        EXPECT_FALSE (snapshots().triggerOnRequested.load());

        // 100 ms of blocks and timer ticks: the trigger stays closed, the knobs the preset's.
        for (int b = 0; b < 10; ++b)
        {
            // The timer is driven by hand because no message loop runs. Ten 512-sample blocks at
            // 44.1 kHz come to 5120 samples, about 116 ms.
            processor.timerCallback();
            processor.processBlock (buffer, midi);
            EXPECT_EQ (kernelNumber (processor, EffectKernelParam::in_trig), 0.0) << "block " << b;
        }
        EXPECT_EQ (engineValues (engine), presetKnobs);
        EXPECT_FLOAT_EQ (plain ("active_snapshot"), (float) pad);
    }
}
