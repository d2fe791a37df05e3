// Fixed renders through each kernel compared with checksums stored before any speed work, so
// an optimisation that changes a single output bit fails here. glibc picks its exp, expm1, pow
// and sin code by processor, and the variants for processors with and without FMA differ in
// the last bit now and then: each render has one stored sum per variant (another C library
// may need sums of its own). The reverb's sums were taken again when its line saturators moved to
// glibc's vector tanh, which rounds differently from std::tanh (ReverbKernelTests holds the
// reverb within 1e-9 of a plain scalar copy).
#include "bench/BenchScenarios.h"
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/reverb/LineSaturator.h"
#include "dsp/reverb/ReverbKernel.h"
#include "dsp/reverb/ReverbKernelParams.h"
#include "tests/support/Fnv1a.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
struct Timeline
{
    double seconds;   // applied at the first block starting at or after this time
    int32_t index;
    double value;
};

// Ten seconds through the reverb at 48 kHz in blocks of 500, with every number parameter
// moved during the run (including freeze and the glide times), silent stretches for the tails
// and one non-finite input sample.
uint64_t renderReverb()
{
    constexpr double rate = 48000.0;
    constexpr int block = 500;
    using P = ReverbKernelParam::Index;

    const Timeline timeline[] = {
        { 0.5, P::size_factor, 0.1 },      { 1.0, P::decay_time_s, 0.5 },   { 1.5, P::size_factor, 20.0 },
        { 1.5, P::decay_time_s, 60.0 },    { 2.0, P::damping, 1.0 },        { 2.5, P::freeze, 1.0 },
        { 3.5, P::freeze, 0.0 },           { 3.5, P::damping, 0.0 },        { 4.0, P::pre_delay_ms, 0.0 },
        { 4.5, P::pre_delay_ms, 500.0 },   { 5.0, P::late_diffusion_coeff, 0.95 },
        { 5.5, P::late_diffusion_coeff, 0.1 }, { 6.0, P::input_gain, 2.0 }, { 6.0, P::output_gain, 1.7 },
        { 6.5, P::ramp_duration_ms_up, 1.0 },  { 6.5, P::ramp_duration_ms_down, 1000.0 },
        { 7.0, P::size_factor, 3.7 },      { 7.0, P::decay_time_s, 12.0 },  { 7.5, P::input_gain, 0.0 },
        { 8.5, P::input_gain, 1.0 },       { 8.5, P::size_factor, 0.55 },
    };

    auto* kernel = ReverbKernel::create (rate, block);
    const auto loopL = VexaScenario::makeInputLoop (0), loopR = VexaScenario::makeInputLoop (1);
    std::vector<double> in1 (block), in2 (block), in3 (block), out1 (block), out2 (block);
    double* ins[] = { in1.data(), in2.data(), in3.data() };
    double* outs[] = { out1.data(), out2.data() };
    Fnv1a checksum;   // over the bit patterns of every output sample

    for (int64_t start = 0; start < (int64_t) (10 * rate); start += block)
    {
        const double now = (double) start / rate;
        for (const auto& change : timeline)
            if (change.seconds <= now && change.seconds > now - block / rate)
                ReverbKernel::setParameter (kernel, change.index, change.value);

        const bool silent = (now >= 3.0 && now < 3.5) || now >= 9.0;
        for (int i = 0; i < block; ++i)
        {
            const auto position = (size_t) ((start + i) % (int64_t) loopL.size());
            in1[(size_t) i] = silent ? 0.0 : loopL[position];
            in2[(size_t) i] = silent ? 0.0 : loopR[position];
            in3[(size_t) i] = 0.5 + 0.5 * loopR[position];
        }
        if (start == 48000)
            in1[7] = std::numeric_limits<double>::quiet_NaN();

        ReverbKernel::perform (kernel, ins, 3, outs, 2, block);
        checksum.add (out1.data(), (size_t) block * sizeof (double));
        checksum.add (out2.data(), (size_t) block * sizeof (double));
    }

    ReverbKernel::destroy (kernel);
    return checksum.value();
}

// Ten seconds through the effect kernel at 48 kHz in blocks of 512 from a reset noise
// generator, with the given settings and, when asked, the lanes and the moving trigger and tape
// mode of the benchmark scenario.
uint64_t renderEffect (const std::vector<VexaScenario::NamedValue>& settings, bool scenarioLanes)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    seedKernelNoiseState();
    auto* kernel = EffectKernel::create (rate, block);
    for (const auto& setting : settings)
        EffectKernel::setParameter (kernel, VexaScenario::effectIndex (setting.name), setting.value);

    if (scenarioLanes)
        VexaScenario::writeEverythingLanes (kernel);

    const auto loopL = VexaScenario::makeInputLoop (0), loopR = VexaScenario::makeInputLoop (1);
    std::vector<double> in[4], out[3];
    double* ins[4];
    double* outs[3];
    for (int c = 0; c < 4; ++c) { in[c].assign (block, 0.0); ins[c] = in[c].data(); }
    for (int c = 0; c < 3; ++c) { out[c].assign (block, 0.0); outs[c] = out[c].data(); }
    Fnv1a checksum;   // over the bit patterns of every output sample

    for (int64_t start = 0; start < (int64_t) (10 * rate); start += block)
    {
        if (scenarioLanes)
            VexaScenario::advanceEverythingScenario (kernel, start, rate);
        if (start == 48000 * 5)
            EffectKernel::setParameter (kernel, EffectKernelParam::stutter_jump_target, 0.6);

        for (int i = 0; i < block; ++i)
        {
            const auto position = (size_t) ((start + i) % (int64_t) loopL.size());
            in[0][(size_t) i] = loopL[position];
            in[1][(size_t) i] = loopR[position];
            in[2][(size_t) i] = 0.5 * loopR[(position * 7) % loopR.size()];
            in[3][(size_t) i] = 0.5 * loopL[(position * 3) % loopL.size()];
        }

        EffectKernel::perform (kernel, ins, 4, outs, 3, block);
        for (int c = 0; c < 3; ++c)
            checksum.add (outs[c], (size_t) block * sizeof (double));
    }

    EffectKernel::destroy (kernel);
    return checksum.value();
}

uint64_t renderEffectDefaults()
{
    return renderEffect ({}, false);
}

uint64_t renderEffectEverything()
{
    return renderEffect ({ std::begin (VexaScenario::everythingAtOnce), std::end (VexaScenario::everythingAtOnce) }, true);
}

// Outside pattern mode: free automatic triggers with every kind of re-draw, capture mode, the
// filter randomised, and the other engines synced to an odd tempo.
uint64_t renderEffectSyncedAndRandom()
{
    return renderEffect ({
        { "stutter_enable", 1 }, { "stutter_density_per_min", 60 }, { "stutter_repeats", 6 },
        { "stutter_repeat_interval_ms", 30 }, { "stutter_rerand_on_repeat", 1 }, { "stutter_capture_mode", 1 },
        { "stutter_filter_random", 0.8 }, { "stutter_filter_type", 4 }, { "stutter_pitch_random_range", 12 },
        { "pitch_rand_mode", 2 }, { "stutter_vibrato_depth_st", 3 }, { "stutter_fm_depth_st", 20 },
        { "stutter_fm_rate_hz", 1300 }, { "stutter_bend_target_st", -24 }, { "stutter_distortion", 1 },
        { "distortion_type", 3 }, { "stutter_reverb_send", 0.7 }, { "stutter_pan", -0.6 },
        { "second_source_enable", 1 }, { "stutter_source_mix", 0.3 }, { "window_meta_shaper", 6.5 },
        { "host_tempo", 137 }, { "dropout_sync_mode", 1 }, { "dropout_rhythm_division", 17 },
        { "jump_enable", 1 }, { "jump_sync_mode", 1 }, { "jump_rhythm_division", 8 },
        { "tape_enable", 1 }, { "tape_mode", 0 }, { "tape_sync_mode", 1 }, { "tape_lfo_on", 1 },
        { "tape_lfo_rate_mode", -1 }, { "ramp_down_division", 2 }, { "dry_wet", 0.6 }, { "output_gain", 1.4 },
    }, false);
}

struct ChecksumCase
{
    const char* name;
    uint64_t (*render)();
    std::vector<uint64_t> sums;   // one per maths variant the render can meet
};

// The effect kernel's sums: glibc's FMA code (x86-64 processors with FMA, most since 2013),
// then its SSE2 and AVX code. The reverb's saturators are its own, the same in every build;
// the rest of it uses glibc's scalar maths: with FMA, without.
const ChecksumCase cases[] = {
    { "reverb: every parameter moved, tails, a NaN input", renderReverb, { 0x920e5a7f01923d32ull, 0x08172f60938fd7e6ull } },
    { "effect: defaults", renderEffectDefaults, { 0x1f27ae8195d85da1ull, 0x2373e5c50b96b6a2ull } },
    { "effect: everything at once in pattern mode", renderEffectEverything, { 0x3c9691faa2e3f366ull, 0x639f4d3279caa710ull } },
    { "effect: synced engines, random re-draws, capture mode", renderEffectSyncedAndRandom,
      { 0x4390895f5618deecull, 0x7f1dda1335fb2c0aull } },
};

bool storedSum (const ChecksumCase& c, uint64_t sum)
{
    return std::find (c.sums.begin(), c.sums.end(), sum) != c.sums.end();
}

class KernelChecksum : public testing::TestWithParam<ChecksumCase> {};
} // namespace

TEST_P (KernelChecksum, RendersTheStoredOutputToTheBit)
{
    const auto& c = GetParam();
    const uint64_t actual = c.render();
    EXPECT_TRUE (storedSum (c, actual)) << c.name << ": got 0x" << std::hex << actual;
}

TEST (KernelChecksumReverb, EveryLineSaturatorTheProcessorRunsGivesAStoredSum)
{
    const auto before = LineSaturator::currentVariant();

    for (auto variant : { LineSaturator::Variant::sse, LineSaturator::Variant::avx2 })
    {
        if (! LineSaturator::use (variant))
            continue;

        const uint64_t actual = renderReverb();
        EXPECT_TRUE (storedSum (cases[0], actual)) << (variant == LineSaturator::Variant::avx2 ? "AVX2" : "SSE")
                                                   << ": got 0x" << std::hex << actual;
    }

    LineSaturator::use (before);
}

TEST_P (KernelChecksum, RendersTheSameTwice)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.render(), c.render()) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Renders, KernelChecksum, testing::ValuesIn (cases));
