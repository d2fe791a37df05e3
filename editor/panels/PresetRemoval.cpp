/*
 * Each removal reports success if the store deletes the file or the name is no longer listed
 * afterwards, so a removal done elsewhere in the meantime still succeeds.
 */
#include "editor/panels/PresetRemoval.h"
#include "processor/PresetManager.h"

bool PresetRemoval::removeGlobal (PresetManager& store, const juce::String& name)
{
    return store.deletePreset (name) || ! store.getPresetList().contains (name);
}

bool PresetRemoval::removePattern (PresetManager& store, const juce::String& name)
{
    return store.deletePatternPreset (name) || ! store.getPatternPresetList().contains (name);
}
