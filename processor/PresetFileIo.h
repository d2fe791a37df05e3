#pragma once
#include <JuceHeader.h>

// File access for the preset store. Reads take only regular files up to a size cap (never a
// folder, device or pipe); writes go to a temporary file in the target's own folder that is
// renamed over the target only once it is complete, so a failed write leaves an existing
// file exactly as it was.
namespace PresetFileIo
{
    // Far above any preset the store writes (about 100 kB); keeps a stray huge file out of memory.
    constexpr size_t maxPresetFileBytes = 4 * 1024 * 1024;

    // A regular file, or a link to one.
    bool isRegularFile (const juce::File& file);

    // The whole file, when it is a regular file of at most maxBytes and could be read.
    bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents);

    // Replaces (or creates) target with exactly these bytes. Fails without touching target
    // when target is not a regular file or link, the folder is missing or not writable, or
    // any write fails. The temporary file's name starts with a dot and never ends in ".xml".
    bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes);

    // Deletes target when it is a regular file or a link (never a folder).
    bool deleteRegularFile (const juce::File& target);
}
