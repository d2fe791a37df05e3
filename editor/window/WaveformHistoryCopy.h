#pragma once
#include <cstddef>
#include <vector>

class VexaAudioProcessor;

// Frames of stutter history copied under one hold of windowDisplayLock: a few microseconds, so
// a block that tries the lock meanwhile rarely finds it held (and then hands its frames over
// with a later block; it never waits).
inline constexpr std::size_t waveformHistorySliceFrames = 2048;

// Fills `history` with the left channel of the processor's published stutter history: the
// history.size() frames that end just before the published position, oldest first. The caller
// sizes `history` once; it is never resized here, so a call allocates nothing. Entries older
// than anything the history holds (a history shorter than `history`) become zeros.
//
// Message thread (or any one reader). The copy runs in slices of waveformHistorySliceFrames,
// each under its own hold of windowDisplayLock and each reading the published pointer, size
// and position afresh, since a prepare between two slices may replace or free the history.
// Nothing published (before the first block with the window open, after a prepare or close):
// the remaining entries keep their previous values and the result is false. True when every
// entry was refreshed.
bool copyWaveformHistory (const VexaAudioProcessor& processor, std::vector<float>& history) noexcept;

// One slice of the above: entries [begin, end) of `history`, under one hold of the lock.
// False, and the entries unchanged, when nothing is published.
bool copyWaveformHistorySlice (const VexaAudioProcessor& processor, std::vector<float>& history,
                               std::size_t begin, std::size_t end) noexcept;
