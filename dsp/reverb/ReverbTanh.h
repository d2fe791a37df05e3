#pragma once

// The reverb's tanh, for GCC vector types of doubles (a pair, a quad) and for plain doubles.
// Only additions, multiplications, divisions and bit operations, each rounded once: with
// contraction off (see CMakeLists.txt) every build, SSE2 or AVX2, gives the same bits. Within
// 3 units in the last place of std::tanh (2 measured, over every magnitude); odd, so tanh (-0)
// is -0; tiny values come back as they are, NaN stays NaN, the infinities give +-1.
// Quads are always inlined, never passed across a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace ReverbTanh
{
// Below this magnitude a rational approximation of tanh itself, above it 1 - 2 / (e^2x + 1).
inline constexpr double rationalBelow = 0.625;

template <typename V, typename Bits>
inline __attribute__ ((always_inline)) V tanhOf (V x) noexcept
{
    constexpr long long signBit = (long long) 0x8000000000000000ULL;
    const Bits sign = (Bits) x & signBit;
    const V a = (V) ((Bits) x & ~signBit);

    // |x| < 0.625: x + x^3 P(x^2) / Q(x^2).
    const V z = a * a;
    const V p = (z * -9.64399179425052238628e-1 + -9.92877231001918586564e1) * z + -1.61468768441708447952e3;
    const V q = ((z + 1.12811678491632931402e2) * z + 2.23548839060100448583e3) * z + 4.84406305325125486048e3;
    const V small = a + a * (z * (p / q));

    // Otherwise e^2|x| as 2^n e^r, |r| <= ln 2 / 2, with 2|x| held at 44 (where tanh is 1 to
    // the last bit) so 2^n stays a normal number.
    const V twoA = a + a;
    const V e2 = twoA < 44.0 ? twoA : (V) {} + 44.0;
    constexpr double roundingShift = 6755399441055744.0;   // 1.5 * 2^52
    const V shifted = e2 * 1.44269504088896340736 + roundingShift;
    const V n = shifted - roundingShift;
    const V r = (e2 - n * 6.93145751953125e-1) - n * 1.42860682030941723212e-6;
    const V rr = r * r;
    const V pr = r * ((rr * 1.26177193074810590878e-4 + 3.02994407707441961300e-2) * rr + 9.99999999999999999910e-1);
    const V qr = ((rr * 3.00198505138664455042e-6 + 2.52448340349684104192e-3) * rr + 2.27265548208155028766e-1) * rr
               + 2.00000000000000000009e0;
    const V expR = (pr / (qr - pr)) * 2.0 + 1.0;
    const V scale = (V) (((Bits) shifted + 1023) << 52);   // the low bits of shifted hold n
    const V large = 1.0 - 2.0 / (expR * scale + 1.0);

    // NaN fails the comparison and keeps the rational form, which passes it on.
    const V magnitude = a >= rationalBelow ? large : small;
    return (V) ((Bits) magnitude | sign);
}

inline double tanhOf (double x) noexcept
{
    typedef double One __attribute__ ((vector_size (16)));
    typedef long long OneBits __attribute__ ((vector_size (16)));
    return tanhOf<One, OneBits> (One { x, 0.0 })[0];
}
}

#pragma GCC diagnostic pop
