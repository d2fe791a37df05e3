/*
 * Copies the left sample of each frame in the processor's stereo ring buffer into the editor's
 * display vector, newest frame last. The copy runs slice by slice. Each slice takes the
 * processor's display lock on its own and reads the buffer pointer, size and position again, and a
 * slice that fails stops the copy with false.
 */
#include "editor/window/WaveformHistoryCopy.h"
#include "processor/PluginProcessor.h"
#include <algorithm>
#include <cstdint>

namespace
{
// A remainder that is never negative: wrap (-3, 10) gives 7, where % alone gives -3. size must be
// above zero.
int64_t wrap (int64_t value, int64_t size) noexcept
{
    const auto remainder = value % size;
    return remainder < 0 ? remainder + size : remainder;
}

// Entry i of an n-entry display shows frame (position - n + i) of the ring, wrapped into it;
// the first n - frames entries lie before anything recorded when the ring is shorter.
void copyEntries (const double* samples, int64_t frames, int64_t position,
                  float* display, int64_t n, int64_t begin, int64_t end) noexcept
{
    // With n = 8 and frames = 5, firstRecorded is 3, so entries 0 to 2 are set to zero.
    const int64_t firstRecorded = n - std::min (n, frames);
    int64_t i = begin;

    for (; i < std::min (end, firstRecorded); ++i)
        display[i] = 0.0f;

    // Going on with position 2: wrap gives 2, and 2 - 8 + 3 = -3 wraps to frame 2. The first run
    // fills entries 3 to 5 from frames 2 to 4, and the second fills entries 6 and 7 from frames 0
    // and 1.
    int64_t frame = wrap (wrap (position, frames) - n + i, frames);
    while (i < end)
    {
        const auto run = std::min (end - i, frames - frame);
        // Frames hold two doubles each, so a frame's first double sits at twice its index.
        const double* left = samples + 2 * frame;
        for (int64_t k = 0; k < run; ++k)
            display[i + k] = (float) left[2 * k];
        i += run;
        frame = 0;
    }
}

} // namespace

bool copyWaveformHistorySlice (const VexaAudioProcessor& processor, std::vector<float>& history,
                               std::size_t begin, std::size_t end) noexcept
{
    // An end past the vector is clipped, and an empty slice reports false.
    end = std::min (end, history.size());
    if (begin >= end)
        return false;

    const juce::ScopedLock lock (processor.windowDisplayLock);
    const double* samples = processor.stutterBuffer;
    const int frames = processor.stutterBufferSize;
    // With no buffer yet the copy reports false, so the display keeps what it already shows.
    if (samples == nullptr || frames <= 0)
        return false;

    copyEntries (samples, frames, processor.stutterBufferPosition, history.data(),
                 (int64_t) history.size(), (int64_t) begin, (int64_t) end);
    return true;
}

bool copyWaveformHistory (const VexaAudioProcessor& processor, std::vector<float>& history) noexcept
{
    if (history.empty())
        return false;

    // The last slice may run past the end; the slice function clips it.
    for (std::size_t begin = 0; begin < history.size(); begin += waveformHistorySliceFrames)
        if (! copyWaveformHistorySlice (processor, history, begin, begin + waveformHistorySliceFrames))
            return false;
    return true;
}
