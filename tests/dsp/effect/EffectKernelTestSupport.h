#pragma once
// Shared harness for the effect kernel's engine tests: a kernel driven block by block (or
// sample by sample) with inputs given as functions of the running sample index.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define VEXA_TEST_HAS_MXCSR 1
#endif

#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "dsp/runtime/KernelNoise.h"

// Flush-to-zero and denormals-are-zero while it lives, as the processor sets for every block;
// without it long decays run into slow denormal arithmetic outside the processor.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals()
    {
       #if VEXA_TEST_HAS_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u);
       #endif
    }

    ~ScopedFlushDenormals()
    {
       #if VEXA_TEST_HAS_MXCSR
        _mm_setcsr (saved);
       #endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    unsigned int saved = 0;
};

using Signal = std::function<double (int64_t)>;

inline Signal silence()
{
    return [] (int64_t) { return 0.0; };
}

inline Signal constant (double value)
{
    return [value] (int64_t) { return value; };
}

// Sample k holds k x scale, so a value read back names the history row it came from.
inline Signal rampSignal (double scale)
{
    return [scale] (int64_t k) { return static_cast<double> (k) * scale; };
}

class EffectKernelFixture : public testing::Test
{
protected:
    struct Outputs
    {
        std::vector<double> out1, out2, out3;
    };

    void SetUp() override { seedKernelNoiseState (4711); }

    void TearDown() override
    {
        EffectKernel::destroy (kernel);
        kernel = nullptr;
    }

    EffectKernelState& create (double sampleRate)
    {
        EffectKernel::destroy (kernel);
        kernel = EffectKernel::create (sampleRate, 512);
        samplesDone = 0;
        if (kernel == nullptr)
            throw std::runtime_error ("kernel could not be created");
        return *kernel;
    }

    void set (EffectKernelParam::Index index, double value) { EffectKernel::setParameter (kernel, index, value); }

    // Dropout is the only engine that starts switched on.
    void switchEnginesOff() { set (EffectKernelParam::dropout_enable, 0.0); }

    // Runs n samples in blocks of blockSize; the signals see the sample index since create.
    Outputs run (int n, const Signal& left, const Signal& right, int blockSize = 512,
                 const Signal& left2 = silence(), const Signal& right2 = silence())
    {
        Outputs result;
        std::vector<double> in[4], out[3];

        for (int done = 0; done < n;)
        {
            const int count = std::min (blockSize, n - done);
            for (auto& v : in)
                v.assign ((size_t) count, 0.0);
            for (auto& v : out)
                v.assign ((size_t) count, 0.0);

            for (int i = 0; i < count; ++i)
            {
                const int64_t k = samplesDone + i;
                in[0][(size_t) i] = left (k);
                in[1][(size_t) i] = right (k);
                in[2][(size_t) i] = left2 (k);
                in[3][(size_t) i] = right2 (k);
            }

            double* ins[4] = { in[0].data(), in[1].data(), in[2].data(), in[3].data() };
            double* outs[3] = { out[0].data(), out[1].data(), out[2].data() };
            EXPECT_EQ (EffectKernel::perform (kernel, ins, 4, outs, 3, count), ok);

            result.out1.insert (result.out1.end(), out[0].begin(), out[0].end());
            result.out2.insert (result.out2.end(), out[1].begin(), out[1].end());
            result.out3.insert (result.out3.end(), out[2].begin(), out[2].end());
            samplesDone += count;
            done += count;
        }
        return result;
    }

    // One sample as its own perform call; returns out1 (out2 and out3 stay in lastOut).
    double step (const Signal& left, const Signal& right = silence(), const Signal& left2 = silence(),
                 const Signal& right2 = silence())
    {
        double in[4] = { left (samplesDone), right (samplesDone), left2 (samplesDone), right2 (samplesDone) };
        double* ins[4] = { &in[0], &in[1], &in[2], &in[3] };
        double* outs[3] = { &lastOut[0], &lastOut[1], &lastOut[2] };
        EXPECT_EQ (EffectKernel::perform (kernel, ins, 4, outs, 3, 1), ok);
        ++samplesDone;
        return lastOut[0];
    }

    double lastOut[3] {};

    EffectKernelState* kernel = nullptr;
    int64_t samplesDone = 0;
    ScopedFlushDenormals flushDenormals;
};
