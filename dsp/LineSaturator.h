#pragma once

// The reverb's sixteen line saturators (eight lines, two channels) and its two output
// saturators in one call, with glibc's
// vector maths library: its four-wide AVX2 tanh where the processor runs it, else its two-wide
// SSE tanh. The plug-in itself is built for any x86-64 processor; only the call is chosen at
// run time. Each value is within a few units in the last place of std::tanh.
namespace LineSaturator
{
    inline constexpr int lines = 16;
    inline constexpr int width = 20;   // the lines, then the left and right outputs, two lanes unused

    enum class Variant
    {
        sse,    // _ZGVbN2v_tanh, every x86-64 processor
        avx2    // _ZGVdN4v_tanh
    };

    // out[i] = tanh (in[i]) for i < 20; in and out may be the same array.
    using Function = void (*) (const double* in, double* out) noexcept;

    // The variant in use: the widest the processor runs, unless a test chose another. The
    // reverb's line network is built for the same instruction set and follows it.
    Function current() noexcept;
    Variant currentVariant() noexcept;

    bool processorRuns (Variant) noexcept;

    // For tests: from now on use this variant. False (and nothing changes) when the processor
    // cannot run it. Not for use while audio runs on another thread.
    bool use (Variant) noexcept;
}
