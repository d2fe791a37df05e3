#pragma once
#include <cstdint>
#include <vector>

// The window's copy of the effect kernel's stutter history (frames of two interleaved doubles,
// left and right), kept at the kernel's own frame positions, so the window never reads the
// kernel's buffer. Only the audio thread writes it, and only while holding windowDisplayLock,
// which it takes with one try: frames a block could not hand over stay owed and go with a
// later block that gets the lock, so the window loses none of them.
class StutterDisplayRing
{
public:
    // Most frames a block hands over besides its own (512 KiB): a window opened after a long
    // time closed, or a lock held for long, catches up over a few blocks rather than in one.
    static constexpr int catchUpFramesPerBlock = 32768;

    // Not the audio thread, with windowDisplayLock held: makes room for `frames` frames, once.
    void allocate (int frames);

    // prepareToPlay, with windowDisplayLock held: a new kernel's history is silent and starts at
    // frame 0, and so does this copy; nothing is owed.
    void restart() noexcept;

    // Audio thread: the effect kernel wrote `n` more frames into its history of
    // `kernelFrames` frames.
    void noteFramesWritten (int n, int kernelFrames) noexcept;

    // Audio thread, with windowDisplayLock held: copies the owed frames from the kernel's
    // history, oldest first, at most `newFrames` + catchUpFramesPerBlock of them. False,
    // and nothing copied, when the ring is not the kernel's size.
    bool copyOwedFrames (const double* kernelSamples, int kernelFrames, int newFrames) noexcept;

    const double* data() const noexcept     { return samples.data(); }
    int getNumFrames() const noexcept        { return (int) (samples.size() / 2); }

private:
    std::vector<double> samples;
    int64_t head = 0;   // the frame the kernel writes next
    int64_t owed = 0;   // how many of the frames just before the head the ring lacks
};
