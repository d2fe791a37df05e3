/*
 * Chooses which tanh kernel the saturator array uses. chosen starts at the widest variant the
 * processor reports. current turns the stored variant into a function pointer on each call. use
 * switches only to a variant the processor supports. The atomic loads and stores are relaxed, so
 * they order nothing beyond the variant itself.
 */
#include "LineSaturator.h"

#include <atomic>
#include <emmintrin.h>

extern "C" __m128d _ZGVbN2v_tanh (__m128d);

// Compiled for AVX2 in its own file; called only when the processor has it.
void lineSaturatorAvx2 (const double* in, double* out) noexcept;

namespace LineSaturator
{
namespace
{
    void saturateSse (const double* in, double* out) noexcept
    {
        // Two doubles per call across width 20, so ten vector tanh calls.
        for (int i = 0; i < width; i += 2)
            _mm_storeu_pd (out + i, _ZGVbN2v_tanh (_mm_loadu_pd (in + i)));
    }

    Function functionFor (Variant v) noexcept
    {
        return v == Variant::avx2 ? &lineSaturatorAvx2 : &saturateSse;
    }

    Variant widestVariant() noexcept
    {
        return processorRuns (Variant::avx2) ? Variant::avx2 : Variant::sse;
    }

    std::atomic<Variant> chosen { widestVariant() };
}

bool processorRuns (Variant v) noexcept
{
    if (v == Variant::sse)
        return true;

    // Also checks that the system saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

Function current() noexcept
{
    return functionFor (chosen.load (std::memory_order_relaxed));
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
