#pragma once

// The reverb's saturators: sixteen on its lines (eight lines, two channels) and two on its
// outputs, all with the reverb's own tanh (ReverbTanh.h), which gives the same bits in every
// build. The reverb's network is built twice, for AVX2 and for any x86-64 processor; the plug-in
// itself is built for any, and only the call is chosen at run time.
namespace LineSaturator
{
    inline constexpr int lines = 16;
    inline constexpr int width = 20;   // the lines, then the left and right outputs, two lanes unused

    enum class Variant
    {
        sse,    // any x86-64 processor
        avx2
    };

    // out[i] = tanh (in[i]) for i < 20, as the reverb computes it; in and out may be the same
    // array.
    using Function = void (*) (const double* in, double* out) noexcept;

    Function current() noexcept;

    // The build of the network in use: the widest the processor runs, unless a test chose another.
    Variant currentVariant() noexcept;

    bool processorRuns (Variant) noexcept;

    // For tests: from now on use this variant. False (and nothing changes) when the processor
    // cannot run it. Not for use while audio runs on another thread.
    bool use (Variant) noexcept;
}
