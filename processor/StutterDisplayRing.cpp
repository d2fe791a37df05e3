#include "processor/StutterDisplayRing.h"
#include <algorithm>
#include <cstring>

void StutterDisplayRing::allocate (int frames)
{
    if (frames > 0 && samples.size() != 2 * (size_t) frames)
        samples.assign (2 * (size_t) frames, 0.0);
}

void StutterDisplayRing::restart() noexcept
{
    head = 0;
    owed = everyFrame;
}

void StutterDisplayRing::noteFramesWritten (int n, int kernelFrames) noexcept
{
    if (n <= 0 || kernelFrames <= 0)
        return;
    head = (head + n) % kernelFrames;
    owed = std::min (owed + n, everyFrame);
}

bool StutterDisplayRing::copyOwedFrames (const double* kernelSamples, int kernelFrames) noexcept
{
    if (kernelSamples == nullptr || kernelFrames <= 0 || getNumFrames() != kernelFrames)
        return false;

    const auto count = std::min<int64_t> (owed, kernelFrames);
    auto frame = (head - count + kernelFrames) % kernelFrames;
    for (auto left = count; left > 0;)
    {
        const auto run = std::min (left, kernelFrames - frame);
        std::memcpy (samples.data() + 2 * frame, kernelSamples + 2 * frame, (size_t) (2 * run) * sizeof (double));
        left -= run;
        frame = 0;
    }
    owed = 0;
    return true;
}
