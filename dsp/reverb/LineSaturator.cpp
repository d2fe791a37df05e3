/*
 * Keeps the chosen network build in an atomic, which starts as AVX2 when the processor supports it
 * and SSE otherwise. use changes it only after a support check, and current returns the scalar
 * tanh loop.
 */
#include "dsp/reverb/LineSaturator.h"

#include "dsp/reverb/ReverbTanh.h"

#include <atomic>

namespace LineSaturator
{
namespace
{
    void saturate (const double* in, double* out) noexcept
    {
        for (int i = 0; i < width; ++i)
            out[i] = ReverbTanh::tanhOf (in[i]);
    }

    Variant widestVariant() noexcept
    {
        return processorRuns (Variant::avx2) ? Variant::avx2 : Variant::sse;
    }

    std::atomic<Variant> chosen { widestVariant() };
}

bool processorRuns (Variant v) noexcept
{
    // Every x86-64 processor runs SSE, so it needs no check.
    if (v == Variant::sse)
        return true;

    // Also checks that the system saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

Function current() noexcept
{
    return &saturate;
}

Variant currentVariant() noexcept
{
    return chosen.load (std::memory_order_relaxed);
}

bool use (Variant v) noexcept
{
    if (! processorRuns (v))
        return false;

    chosen.store (v, std::memory_order_relaxed);
    return true;
}
}
