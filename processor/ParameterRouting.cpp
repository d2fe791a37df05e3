/*
 * Carries parameter changes from the host and from the plug-in's own value replays into the DSP
 * kernels without blocking. routeParameterChange looks the id up in the routes table. Kernel-bound
 * values are only recorded, as a value plus a pending flag in pendingKernelWrites, with the effect
 * indices first and then the three reverb values, while active_snapshot selects a pad at once.
 * applyPendingKernelWrites later drains each pending slot into its kernel, so several changes to
 * one slot between drains collapse to the latest value. parameterChanged marks changes as live,
 * while pushAllParametersToKernels replays current values as not live.
 */
#include "processor/PluginProcessor.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/reverb/ReverbKernel.h"
#include "dsp/reverb/ReverbKernelParams.h"
#include <iterator>
#include <cmath>

// The effect part of pendingKernelWrites is indexed directly by a route's kernel index, so both
// counts must agree for routing and draining to stay in bounds.
static_assert (VexaAudioProcessor::numEffectKernelIndices == EffectKernelParam::count,
               "one pending-write slot per effect-kernel index");
// Writers store the double without any lock, so the atomic must be lock-free on this platform.
static_assert (std::atomic<double>::is_always_lock_free, "pending kernel writes must be lock-free");

namespace
{
    // Tells routeParameterChange what to do with a matched id.
    enum class Destination
    {
        effect,         // the effect-kernel index of the same name
        effectZero,     // the index, but always 0 (the kernel reads lane channel 0 only)
        reverb,         // a value clamped into the reverb state
        snapshot        // the snapshot selection and the stutter pad trigger
    };

    struct Route
    {
        const char* parameterId;
        Destination destination;
        int target;     // effect-kernel index or VexaAudioProcessor::ReverbValue
    };

    using P = EffectKernelParam::Index;
    using R = VexaAudioProcessor::ReverbValue;
    // An alias keeps the many plain effect rows short, while the other destinations are written in
    // full and stand out.
    constexpr auto effect = Destination::effect;

    // Rows are matched by id, so their order need not follow parameterSpecs; dist_bias is the one
    // id whose kernel index has a different name.
    const Route routes[] {
        { "distortion_type",            effect, P::distortion_type },
        { "dropout_density",            effect, P::dropout_density },
        { "dropout_depth",              effect, P::dropout_depth },
        { "dropout_duration_division",  effect, P::dropout_duration_division },
        { "dropout_duration_ms",        effect, P::dropout_duration_ms },
        { "dropout_enable",             effect, P::dropout_enable },
        { "dropout_mode",               effect, P::dropout_mode },
        { "dropout_rhythm_division",    effect, P::dropout_rhythm_division },
        { "dropout_sync_mode",          effect, P::dropout_sync_mode },
        { "dry_wet",                    effect, P::dry_wet },
        { "host_tempo",                 effect, P::host_tempo },
        { "in_trig",                    effect, P::in_trig },
        { "jump_density",               effect, P::jump_density },
        { "jump_duration_division",     effect, P::jump_duration_division },
        { "jump_duration_ms",           effect, P::jump_duration_ms },
        { "jump_enable",                effect, P::jump_enable },
        { "jump_range",                 effect, P::jump_range },
        { "jump_rhythm_division",       effect, P::jump_rhythm_division },
        { "jump_sync_mode",             effect, P::jump_sync_mode },
        { "output_gain",                effect, P::output_gain },
        { "pattern_channel",            Destination::effectZero, P::pattern_channel },
        { "pitch_rand_mode",            effect, P::pitch_rand_mode },
        { "ramp_down_division",         effect, P::ramp_down_division },
        { "ramp_down_ms",               effect, P::ramp_down_ms },
        { "ramp_up_division",           effect, P::ramp_up_division },
        { "ramp_up_ms",                 effect, P::ramp_up_ms },
        { "reverse",                    effect, P::reverse },
        { "second_source_enable",       effect, P::second_source_enable },
        { "stutter_bend_delay_norm",    effect, P::stutter_bend_delay_norm },
        { "stutter_bend_duration_norm", effect, P::stutter_bend_duration_norm },
        { "stutter_bend_target_st",     effect, P::stutter_bend_target_st },
        { "stutter_capture_mode",       effect, P::stutter_capture_mode },
        { "stutter_density_per_min",    effect, P::stutter_density_per_min },
        { "stutter_distortion",         effect, P::stutter_distortion },
        { "stutter_enable",             effect, P::stutter_enable },
        { "stutter_filter_cutoff_hz",   effect, P::stutter_filter_cutoff_hz },
        { "stutter_filter_random",      effect, P::stutter_filter_random },
        { "stutter_filter_resonance",   effect, P::stutter_filter_resonance },
        { "stutter_filter_type",        effect, P::stutter_filter_type },
        { "stutter_filter_vowel_shape", effect, P::stutter_filter_vowel_shape },
        { "stutter_fm_depth_st",        effect, P::stutter_fm_depth_st },
        { "stutter_fm_rate_hz",         effect, P::stutter_fm_rate_hz },
        { "stutter_jump_target",        effect, P::stutter_jump_target },
        { "stutter_length_division",    effect, P::stutter_length_division },
        { "stutter_length_ms",          effect, P::stutter_length_ms },
        { "stutter_pan",                effect, P::stutter_pan },
        { "stutter_pattern_mode",       effect, P::stutter_pattern_mode },
        { "stutter_pitch_fixed",        effect, P::stutter_pitch_fixed },
        { "stutter_pitch_random_range", effect, P::stutter_pitch_random_range },
        { "stutter_repeat_interval_ms", effect, P::stutter_repeat_interval_ms },
        { "stutter_repeats",            effect, P::stutter_repeats },
        { "stutter_rerand_on_repeat",   effect, P::stutter_rerand_on_repeat },
        { "stutter_reverse_chance",     effect, P::stutter_reverse_chance },
        { "stutter_rhythm_division",    effect, P::stutter_rhythm_division },
        { "stutter_source_mix",         effect, P::stutter_source_mix },
        { "stutter_sync_mode",          effect, P::stutter_sync_mode },
        { "stutter_trigger_source",     effect, P::stutter_trigger_source },
        { "stutter_vibrato_depth_st",   effect, P::stutter_vibrato_depth_st },
        { "stutter_vibrato_rate_hz",    effect, P::stutter_vibrato_rate_hz },
        { "tape_enable",                effect, P::tape_enable },
        { "tape_lfo_on",                effect, P::tape_lfo_on },
        { "tape_lfo_rate_division",     effect, P::tape_lfo_rate_division },
        { "tape_lfo_rate_hz",           effect, P::tape_lfo_rate_hz },
        { "tape_lfo_rate_mode",         effect, P::tape_lfo_rate_mode },
        { "tape_mode",                  effect, P::tape_mode },
        { "tape_sync_mode",             effect, P::tape_sync_mode },
        { "dist_bias",                  effect, P::wf_bias },
        { "window_meta_shaper",         effect, P::window_meta_shaper },
        { "decay_time_s",               Destination::reverb, R::reverbDecayTime },
        { "damping",                    Destination::reverb, R::reverbDamping },
        { "size_factor",                Destination::reverb, R::reverbSize },
        { "active_snapshot",            Destination::snapshot, 0 },
    };

    // This checks the count only: a misspelt id still compiles, and routeParameterChange then
    // drops its changes.
    static_assert (std::size (routes) == (size_t) numParameters, "every parameter has one route");

    // Compares in place: no allocation, so it is safe on the audio thread.
    const Route* findRoute (const juce::String& parameterId) noexcept
    {
        // A linear scan compares against each row's id; the first match wins and an unknown id
        // gives nullptr.
        for (auto& route : routes)
            if (parameterId == route.parameterId)
                return &route;

        return nullptr;
    }

    // The three reverb values, in the order of their pending writes.
    const ReverbKernelParam::Index reverbParameters[VexaAudioProcessor::numReverbValues] {
        // applyPendingKernelWrites indexes this by reverb field number, so entry n must name the
        // kernel parameter whose pending write sits at slot numEffectKernelIndices + n.
        ReverbKernelParam::decay_time_s, ReverbKernelParam::damping, ReverbKernelParam::size_factor
    };
}

// Every change arriving through the listener counts as live, so a snapshot choice may also be
// recalled and fire the trigger pulse.
void VexaAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    routeParameterChange (parameterID, newValue, true);
}

void VexaAudioProcessor::routeParameterChange (const juce::String& parameterID, float newValue, bool liveChange) noexcept
{
    // Without an effect kernel the change is dropped rather than recorded, and this includes a
    // snapshot selection.
    if (effectKernel.load (std::memory_order_acquire) == nullptr)
        return;

    // A host may hand over a non-finite value; in a kernel it would poison every later sample.
    if (! std::isfinite (newValue))
        return;

    auto* route = findRoute (parameterID);

    if (route == nullptr)
        return;

    switch (route->destination)
    {
        // effectZero rows ignore the value and always record 0; reverb rows land after all the
        // effect slots.
        case Destination::effect:       recordKernelWrite (route->target, (double) newValue); break;
        case Destination::effectZero:   recordKernelWrite (route->target, 0.0); break;
        case Destination::reverb:       recordKernelWrite (numEffectKernelIndices + route->target, (double) newValue); break;
        // Example: 3.4 passes the range check and selects pad 3, while -1.0 fails the strict
        // comparison and selects nothing.
        case Destination::snapshot:
            // Outside -1..16 the value names no pad; rounding it could overflow an int.
            if (newValue > -1.0f && newValue < 16.0f)
                selectSnapshot (juce::roundToInt (newValue), liveChange);
            break;
    }
}

// The value is stored first and the flag after it with release, so a drain that takes the flag
// with acquire sees this value or a newer one. A second write before the drain overwrites the
// value, so only the latest is applied.
void VexaAudioProcessor::recordKernelWrite (int slot, double value) noexcept
{
    auto& write = pendingKernelWrites[(size_t) slot];
    write.value.store (value, std::memory_order_relaxed);
    write.pending.store (true, std::memory_order_release);
}

// Out-of-range slots are ignored. The active pad always changes, but recall and the trigger pulse
// follow only for a live change made off the quiet-selection thread.
void VexaAudioProcessor::selectSnapshot (int slot, bool liveChange) noexcept
{
    if (slot < 0 || slot >= SnapshotSystem::numSlots)
        return;

    // exchange returns the previous pad in the same step, so reselecting the active pad can be
    // told apart from a change.
    const auto previous = snapshotSystem.activeSnapshot.exchange (slot);

    if (! liveChange || quietSelectionThread.load() == juce::Thread::getCurrentThreadId())
        return;

    // Reselecting the current pad does not recall it again, though it may still fire the pulse
    // below.
    if (previous != slot)
        snapshotSystem.pendingRecall.store (slot);

    // Only slots whose integer division by padsPerEngine equals stutterEngine fire the trigger
    // pulse.
    if (slot / SnapshotSystem::padsPerEngine == stutterEngine)
        armSnapshotTriggerPulse();
}

void VexaAudioProcessor::armSnapshotTriggerPulse() noexcept
{
    // The countdown is stored before the armed flag is released, so a reader that acquires the
    // flag sees the full pulse length.
    snapshotTriggerCountdown.store (padPulseSamples());
    snapshotTriggerPulseArmed.store (true, std::memory_order_release);
    snapshotSystem.triggerOnRequested.store (true, std::memory_order_release);
}

void VexaAudioProcessor::applyPendingKernelWrites() noexcept
{
    auto* effect = effectKernel.load (std::memory_order_acquire);

    // Returning early leaves every pending flag set, so these writes are applied on the first call
    // that finds both kernels.
    if (effect == nullptr || reverbKernel == nullptr)
        return;

    for (int index = 0; index < numEffectKernelIndices; ++index)
    {
        auto& write = pendingKernelWrites[(size_t) index];

        // exchange tests and clears in one step; a write recorded after it keeps its flag set for
        // the next call.
        if (write.pending.exchange (false, std::memory_order_acquire))
            EffectKernel::setParameter (effect, index, write.value.load (std::memory_order_relaxed), nullptr);
    }

    for (int field = 0; field < numReverbValues; ++field)
    {
        auto& write = pendingKernelWrites[(size_t) (numEffectKernelIndices + field)];

        if (write.pending.exchange (false, std::memory_order_acquire))
            ReverbKernel::setParameter (reverbKernel, reverbParameters[field], write.value.load (std::memory_order_relaxed));
    }
}

void VexaAudioProcessor::pushAllParametersToKernels()
{
    for (auto* parameter : getParameters())
    {
        // Parameters that are not ranged have no range to convert through, so they are skipped.
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            // The stored normalised value is clamped, converted to real units and snapped to the
            // step; for example stutter_length_ms (10..800, linear) at 0.5 becomes 405 ms.
            const auto normalised = juce::jlimit (0.0f, 1.0f, ranged->getValue());
            const auto value = range.snapToLegalValue (range.convertFrom0to1 (normalised));

            // The push restores what the parameters hold: a pad chosen earlier is selected
            // again, but not recalled or fired.
            routeParameterChange (ranged->paramID, value, false);
        }
    }
}
