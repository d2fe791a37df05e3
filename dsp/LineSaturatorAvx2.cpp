// Built with -mavx2 (see CMakeLists.txt). Kept free of any inline C++ from headers, so no
// AVX2 copy of a shared function can end up in code that runs on older processors.
#include <immintrin.h>

extern "C" __m256d _ZGVdN4v_tanh (__m256d);

void lineSaturatorAvx2 (const double* in, double* out) noexcept
{
    for (int i = 0; i < 20; i += 4)
        _mm256_storeu_pd (out + i, _ZGVdN4v_tanh (_mm256_loadu_pd (in + i)));
}
