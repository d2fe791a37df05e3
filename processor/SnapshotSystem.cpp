/*
 * Keeps sixteen pads of stored normalised parameter values, four per engine, with each engine
 * limited to a fixed list of parameter ids. Capture reads the engine's current values into a fresh
 * slot and swaps it in. Recall copies a slot out under slotLock and writes each value back to its
 * parameter. createXml and restoreFromXml save and rebuild all pads. Capture and recall take
 * stateLock first and hold it throughout, and take slotLock only around the slot array itself.
 */
#include "processor/SnapshotSystem.h"
#include "processor/NumberText.h"
#include <cmath>

namespace
{
// One id list per engine, indexed by engine number; it decides what a pad captures and which ids a
// restored slot may keep. An id placed in two lists would be credited to the lower engine by
// getEngineForParameterId.
const std::vector<const char*> engineParameterIds[SnapshotSystem::numEngines] = {
    { "dropout_enable", "dropout_depth", "dropout_density", "dropout_duration_division",
      "dropout_duration_ms", "dropout_rhythm_division", "dropout_sync_mode" },
    { "jump_enable", "jump_range", "jump_density", "jump_duration_division", "jump_duration_ms",
      "jump_rhythm_division", "jump_sync_mode" },
    { "tape_enable", "tape_sync_mode", "tape_mode", "ramp_up_ms", "ramp_up_division", "ramp_down_ms",
      "ramp_down_division", "tape_lfo_on", "tape_lfo_rate_hz", "tape_lfo_rate_division",
      "tape_lfo_rate_mode" },
    { "stutter_enable", "stutter_sync_mode", "stutter_density_per_min", "stutter_rhythm_division",
      "stutter_length_ms", "stutter_length_division", "stutter_repeats", "stutter_pitch_fixed",
      "stutter_pitch_random_range", "stutter_reverse_chance", "stutter_distortion", "distortion_type",
      "dist_bias", "stutter_filter_type", "stutter_filter_cutoff_hz", "stutter_filter_resonance",
      "stutter_filter_vowel_shape", "stutter_filter_random", "stutter_rerand_on_repeat",
      "window_meta_shaper", "stutter_pan", "stutter_jump_target", "stutter_source_mix",
      "second_source_enable", "stutter_capture_mode", "stutter_pattern_mode", "stutter_trigger_source",
      "stutter_bend_target_st", "stutter_bend_duration_norm", "stutter_bend_delay_norm",
      "stutter_vibrato_rate_hz", "stutter_vibrato_depth_st", "stutter_fm_rate_hz", "stutter_fm_depth_st" },
};

int slotIndexFor (int engine, int pad)
{
    // The unsigned casts turn negatives into huge values, so one comparison per argument rejects
    // both too small and too large.
    if ((unsigned) engine >= (unsigned) SnapshotSystem::numEngines || (unsigned) pad >= (unsigned) SnapshotSystem::padsPerEngine)
        return -1;
    // Engine 2, pad 3 gives 2 * 4 + 3 = 11.
    return engine * SnapshotSystem::padsPerEngine + pad;
}

// Only a plain decimal number (surrounding blanks allowed) names a slot.
int parseSlotIndex (const juce::String& text)
{
    auto trimmed = text.trim();
    // At most nine digits keeps getIntValue inside int range, so an over-long number cannot wrap
    // into a valid index; a sign or decimal point is refused.
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return -1;
    auto index = trimmed.getIntValue();
    // "07" gives 7 and is accepted; "16" is past the last slot and gives -1.
    return index < SnapshotSystem::numSlots ? index : -1;
}
} // namespace

SnapshotSystem::SnapshotSystem (juce::AudioProcessorValueTreeState& state, juce::CriticalSection& wholeStateLock)
    : valueTreeState (state), stateLock (wholeStateLock)
{
}

std::vector<juce::String> SnapshotSystem::getParameterIdsForEngine (int engine)
{
    std::vector<juce::String> ids;
    // An out-of-range engine yields an empty list rather than an error.
    if ((unsigned) engine < (unsigned) numEngines)
        for (auto* id : engineParameterIds[engine])
            ids.emplace_back (id);
    return ids;
}

int SnapshotSystem::getEngineForParameterId (const juce::String& parameterId)
{
    // Linear search in engine order; the first list holding the id wins.
    for (int engine = 0; engine < numEngines; ++engine)
        for (auto* id : engineParameterIds[engine])
            if (parameterId == id)
                return engine;
    return -1;
}

void SnapshotSystem::captureSnapshot (int engine, int pad)
{
    const auto index = slotIndexFor (engine, pad);
    if (index < 0)
        return;

    // A capture taken halfway through a restore would store a mixture of two states.
    const juce::ScopedLock stateHold (stateLock);

    // The host is notified here with stateLock held but before slotLock is taken.
    if (engine == stutterEngine)
        if (auto* source = valueTreeState.getParameter ("stutter_trigger_source"))
            source->setValueNotifyingHost (1.0f);

    SnapshotSlot captured;
    // Ids with no matching parameter are left out, so a pad may store fewer values than its list
    // names.
    for (auto* id : engineParameterIds[engine])
        if (auto* parameter = valueTreeState.getParameter (id))
            captured.values[id] = parameter->getValue();
    // Marked as captured even if no id matched; such a pad recalls nothing.
    captured.hasData = true;

    // The old map is released after the lock.
    {
        const juce::ScopedLock lock (slotLock);
        // The new slot is built entirely outside slotLock, so the lock covers only the swap.
        std::swap (slots[(size_t) index], captured);
    }
}

void SnapshotSystem::recallSnapshot (int engine, int pad)
{
    const auto index = slotIndexFor (engine, pad);
    if (index < 0)
        return;

    // The whole recall lands between two restores or preset loads, never inside one.
    const juce::ScopedLock stateHold (stateLock);

    // Copied out so a capture of the same pad during the parameter writes cannot change the values
    // being recalled.
    std::map<juce::String, float> copy;
    {
        const juce::ScopedLock lock (slotLock);
        // An empty pad returns here and changes no parameter.
        if (! slots[(size_t) index].hasData)
            return;
        copy = slots[(size_t) index].values;
    }

    // Setting a parameter calls back into the host and parameterChanged: never under the lock.
    for (const auto& [id, value] : copy)
        if (auto* parameter = valueTreeState.getParameter (id))
            parameter->setValueNotifyingHost (value);
}

void SnapshotSystem::clearSnapshot (int engine, int pad)
{
    const auto index = engine * padsPerEngine + pad;
    if ((unsigned) index >= (unsigned) numSlots)
        return;

    SnapshotSlot cleared;
    const juce::ScopedLock lock (slotLock);
    std::swap (slots[(size_t) index], cleared);
}

bool SnapshotSystem::hasSnapshot (int engine, int pad) const
{
    const auto index = engine * padsPerEngine + pad;
    if ((unsigned) index >= (unsigned) numSlots)
        return false;

    const juce::ScopedLock lock (slotLock);
    return slots[(size_t) index].hasData;
}

SnapshotSlot SnapshotSystem::getSlot (int slotIndex) const
{
    // Negative indices become large under the unsigned cast and also get the default empty slot.
    if ((unsigned) slotIndex >= (unsigned) numSlots)
        return {};

    const juce::ScopedLock lock (slotLock);
    // Returned by value, so the caller's copy stays valid after slotLock is released.
    return slots[(size_t) slotIndex];
}

std::unique_ptr<juce::XmlElement> SnapshotSystem::createXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("SNAPSHOT_SYSTEM");

    const juce::ScopedLock lock (slotLock);
    // Pads without data write nothing; an empty system gives a root with no children.
    for (int index = 0; index < numSlots; ++index)
    {
        const auto& slot = slots[(size_t) index];
        if (! slot.hasData)
            continue;

        auto* snapshot = root->createNewChildElement ("SNAPSHOT");
        // The slot index as a plain decimal, the form parseSlotIndex reads back.
        snapshot->setAttribute ("id", index);
        for (const auto& [id, value] : slot.values)
        {
            auto* param = snapshot->createNewChildElement ("PARAM");
            param->setAttribute ("name", id);
            param->setAttribute ("val", NumberText::attribute ((double) value));
        }
    }
    return root;
}

void SnapshotSystem::restoreFromXml (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase ("SNAPSHOT_SYSTEM"))
        return;

    // Pads the element does not name stay default, without data, so a restore clears them.
    std::array<SnapshotSlot, numSlots> restored;

    for (auto* snapshot : element->getChildIterator())
    {
        if (! snapshot->getTagName().equalsIgnoreCase ("SNAPSHOT") || ! snapshot->hasAttribute ("id"))
            continue;

        const auto index = parseSlotIndex (snapshot->getStringAttribute ("id"));
        if (index < 0)
            continue;

        // Index 13 belongs to engine 13 / 4 = 3, so only that engine's ids survive in it.
        const auto engine = index / padsPerEngine;
        SnapshotSlot slot;
        slot.hasData = true;

        for (auto* param : snapshot->getChildIterator())
        {
            if (! param->getTagName().equalsIgnoreCase ("PARAM"))
                continue;

            const auto name = param->getStringAttribute ("name");
            // Names in no list give -1, which never equals an engine 0..3.
            if (getEngineForParameterId (name) != engine)
                continue;

            const auto value = NumberText::toDouble (param->getStringAttribute ("val"));
            if (! std::isfinite (value))
                continue;

            // A stored 1.7 becomes 1.0 and -0.2 becomes 0.0; NaN and infinities were skipped
            // above.
            slot.values[name] = (float) juce::jlimit (0.0, 1.0, value);
        }

        restored[(size_t) index] = std::move (slot);
    }

    // The old slots are released after the lock.
    const juce::ScopedLock lock (slotLock);
    // Swapping the whole array changes every pad in one step, so getSlot and createXml never see a
    // half-restored set.
    std::swap (slots, restored);
}
