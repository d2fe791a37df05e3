#pragma once
#include <cstdint>
#include <limits>
#include <vector>

// The window's copy of the effect kernel's stutter history (frames of two interleaved doubles,
// left and right), kept at the kernel's own frame positions, so the window never reads the
// kernel's buffer. Only the audio thread writes it, and only while holding windowDisplayLock,
// which it takes with one try: frames a block could not hand over stay owed and go with the
// next block that gets the lock, so the window loses none of them.
class StutterDisplayRing
{
public:
    // Not the audio thread, with windowDisplayLock held: makes room for `frames` frames, once.
    void allocate (int frames);

    // prepareToPlay: the kernel's history starts again at frame 0 and every frame is owed.
    void restart() noexcept;

    // Audio thread: the effect kernel wrote `n` more frames into its history of
    // `kernelFrames` frames.
    void noteFramesWritten (int n, int kernelFrames) noexcept;

    // Audio thread, with windowDisplayLock held: copies every owed frame from the kernel's
    // history. False, and the frames still owed, when the ring is not the kernel's size.
    bool copyOwedFrames (const double* kernelSamples, int kernelFrames) noexcept;

    const double* data() const noexcept     { return samples.data(); }
    int getNumFrames() const noexcept        { return (int) (samples.size() / 2); }

private:
    static constexpr int64_t everyFrame = std::numeric_limits<int64_t>::max() / 2;

    std::vector<double> samples;
    int64_t head = 0;             // the frame the kernel writes next
    int64_t owed = everyFrame;    // how many of the frames before the head the ring lacks
};
