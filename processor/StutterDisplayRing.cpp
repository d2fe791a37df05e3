/*
 * Follows the kernel's history head and copies the frames the window lacks, at the same positions
 * in a ring of equal size.
 */
#include "processor/StutterDisplayRing.h"
#include <algorithm>
#include <cstring>

void StutterDisplayRing::allocate (int frames)
{
    // Reallocates only on a size change; the same size keeps the contents.
    if (frames > 0 && samples.size() != 2 * (size_t) frames)
        samples.assign (2 * (size_t) frames, 0.0);
}

void StutterDisplayRing::restart() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0);
    head = 0;
    owed = 0;
}

void StutterDisplayRing::noteFramesWritten (int n, int kernelFrames) noexcept
{
    if (n <= 0 || kernelFrames <= 0)
        return;
    head = (head + n) % kernelFrames;
    // Capped at the history length, since older frames are already overwritten in the kernel.
    owed = std::min<int64_t> (owed + n, kernelFrames);
}

bool StutterDisplayRing::copyOwedFrames (const double* kernelSamples, int kernelFrames, int newFrames) noexcept
{
    if (kernelSamples == nullptr || kernelFrames <= 0 || getNumFrames() != kernelFrames)
        return false;

    auto count = std::min (owed, (int64_t) std::max (newFrames, 0) + catchUpFramesPerBlock);
    // Starts at the oldest owed frame: with head 2, owed 5 and 8 frames, copying runs over frames
    // 5 to 7, then wraps to 0 and 1.
    auto frame = (head - owed + kernelFrames) % kernelFrames;
    owed -= count;

    while (count > 0)
    {
        const auto run = std::min (count, kernelFrames - frame);
        std::memcpy (samples.data() + 2 * frame, kernelSamples + 2 * frame, (size_t) (2 * run) * sizeof (double));
        count -= run;
        frame = 0;
    }
    return true;
}
