/*
 * Exercises the effect kernel's interface: its static parameter table, create and destroy,
 * setParameter, getDataBuffer, reset and perform. Each test builds a kernel through makeKernel,
 * whose unique_ptr deleter goes through EffectKernel::destroy, and checks the state's fields
 * directly next to what the interface returns. The table effectKernelParamRows is the shared
 * reference: many tests walk it and use each row's member pointer to read a number or a buffer out
 * of the state. The memory fixture installs a counting allocator with setKernelAllocateFunction
 * and clears it again in TearDown. Perform tests use Block, whose sentinel-filled outputs reveal
 * which channels the kernel wrote.
 */
#include "dsp/effect/EffectKernel.h"
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"
#include "tests/dsp/PageResidency.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A value the kernel is not expected to write: an output still holding it after perform was never
// touched, while silenced outputs read 0.0.
constexpr double sentinel = 12345.0;
// Used with inf to check that create refuses non-finite rates and that setParameter ignores
// non-finite values.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Lets unique_ptr release a state through the kernel's own destroy, so the state is freed even
// when an ASSERT leaves a test early.
struct KernelDeleter
{
    void operator() (EffectKernelState* state) const { EffectKernel::destroy (state); }
};

using KernelPtr = std::unique_ptr<EffectKernelState, KernelDeleter>;

// The defaults 48000 and 512 are the rate and vector size the reset test expects to survive a
// reset. When create refuses, the pointer holds null, so callers ASSERT_NE before using it.
KernelPtr makeKernel (double sampleRate = 48000.0, int32_t vectorSize = 512)
{
    return KernelPtr (EffectKernel::create (sampleRate, vectorSize));
}

// Four inputs and three outputs of n samples; outputs start at a sentinel so untouched memory shows.
struct Block
{
    // Input channel c is filled with 0.25 × (c + 1), so in1..in4 hold 0.25, 0.5, 0.75 and 1.0. The
    // raw pointers point into the vectors' storage, so the vectors must not be resized after
    // construction.
    explicit Block (int n)
    {
        for (int c = 0; c < 4; ++c)
        {
            inputs[(size_t) c].assign ((size_t) n, 0.25 * (c + 1));
            ins[c] = inputs[(size_t) c].data();
        }
        for (int c = 0; c < 3; ++c)
        {
            outputs[(size_t) c].assign ((size_t) n, sentinel);
            outs[c] = outputs[(size_t) c].data();
        }
    }

    // Compares exactly, with no tolerance, so a single sample that differs from value fails the
    // check.
    bool outputIs (int channel, double value) const
    {
        for (const double v : outputs[(size_t) channel])
            if (v != value)
                return false;
        return true;
    }

    std::array<std::vector<double>, 4> inputs;
    std::array<std::vector<double>, 3> outputs;
    // These arrays have the layout that perform takes. Tests null single entries, or pass null for
    // a whole array, to simulate missing channels.
    double* ins[4] {};
    double* outs[3] {};
};

// No bounds check: callers pass EffectKernelParam constants or indices below
// EffectKernelParam::count.
const EffectKernelParamRow& row (int index)
{
    return effectKernelParamRows[index];
}

// Takes a snapshot of every number parameter in table order through the row's member pointer.
// Comparing two snapshots shows whether any number changed.
std::vector<double> numberValues (const EffectKernelState& state)
{
    std::vector<double> values;
    for (const auto& r : effectKernelParamRows)
        if (r.type == kernelParamNumber)
            values.push_back (state.*r.number);
    return values;
}

// The twenty-one names getDataBuffer must hand out as 16-frame lanes, in addition to the display
// buffers.
const char* const laneNames[] = {
    "pattern_bend_delay", "pattern_bend_duration", "pattern_bend_target", "pattern_direction",
    "pattern_dist_type", "pattern_distort", "pattern_filt_cutoff", "pattern_filt_reso",
    "pattern_filt_type", "pattern_filt_vowel_shape", "pattern_fm_depth", "pattern_fm_rate",
    "pattern_interval_ms", "pattern_length_ms", "pattern_pan", "pattern_pitch_st",
    "pattern_reverb_send", "pattern_source", "pattern_vib_depth", "pattern_vib_rate", "pattern_wf_bias",
};

//==============================================================================
TEST (EffectKernelParamTable, HasNinetyNineRowsInByteWiseNameOrder)
{
    // The 71 numbers and 28 buffers must together make up the 99 rows that the header reports as
    // numParams.
    int numbers = 0, buffers = 0;

    for (int i = 0; i < EffectKernelParam::count; ++i)
    {
        (row (i).type == kernelParamNumber ? numbers : buffers)++;
        if (i > 0)
        {
            // A strictly negative strcmp rules out duplicate names as well as names out of order,
            // so the table can be searched by byte-wise comparison.
            EXPECT_LT (std::strcmp (row (i - 1).name, row (i).name), 0) << row (i).name;
        }
    }

    EXPECT_EQ (numbers, 71);
    EXPECT_EQ (buffers, 28);
}

TEST (EffectKernelParamTable, PutsTheNamesTheProcessorAddressesAtTheirIndices)
{
    // Pins each enum constant to a fixed index and checks the row's name there, so a renamed or
    // reordered row fails here.
    const std::pair<int, const char*> cases[] = {
        { EffectKernelParam::distortion_type, "distortion_type" },
        { EffectKernelParam::dropout_duration_ms, "dropout_duration_ms" },
        { EffectKernelParam::host_tempo, "host_tempo" },
        { EffectKernelParam::in_trig, "in_trig" },
        { EffectKernelParam::jump_range, "jump_range" },
        { EffectKernelParam::pattern_channel, "pattern_channel" },
        { EffectKernelParam::pattern_length_ms, "pattern_length_ms" },
        { EffectKernelParam::pattern_rate_hz, "pattern_rate_hz" },
        { EffectKernelParam::stutter_buffer, "stutter_buffer" },
        { EffectKernelParam::stutter_latency_comp, "stutter_latency_comp" },
        { EffectKernelParam::stutter_reverb_send, "stutter_reverb_send" },
        { EffectKernelParam::tape_buffer, "tape_buffer" },
        { EffectKernelParam::wf_bias, "wf_bias" },
        { EffectKernelParam::window_shapes_buffer, "window_shapes_buffer" },
    };

    // Runs in parallel with cases. For example, distortion_type sits at 0 and window_shapes_buffer
    // at 98, the last index below the count of 99.
    const int expectedIndices[] = { 0, 4, 10, 11, 16, 24, 35, 38, 55, 68, 78, 86, 95, 98 };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (cases[i].first, expectedIndices[i]) << cases[i].second;
        EXPECT_STREQ (row (cases[i].first).name, cases[i].second);
    }
}

struct NumberCase
{
    int index;
    double defaultValue, minValue, maxValue;
};

TEST (EffectKernelParamTable, GivesTheDefaultsAndRangesOfTheNumbers)
{
    // Each entry is default, minimum, maximum. stutter_rhythm_division and tape_lfo_rate_mode show
    // that ranges need not start at zero or be positive.
    const NumberCase cases[] = {
        { EffectKernelParam::dropout_density, 0.5, 0, 5 },
        { EffectKernelParam::dropout_depth, 0.7, 0, 1 },
        { EffectKernelParam::dropout_duration_ms, 20, 1, 4000 },
        { EffectKernelParam::dropout_enable, 1, 0, 1 },
        { EffectKernelParam::host_tempo, 120, 20, 300 },
        { EffectKernelParam::jump_range, 0.5, 0.01, 1 },
        { EffectKernelParam::pattern_rate_hz, 2, 0.1, 32 },
        { EffectKernelParam::ramp_down_ms, 500, 10, 5000 },
        { EffectKernelParam::stutter_bend_target_st, 0, -24, 24 },
        { EffectKernelParam::stutter_filter_cutoff_hz, 6000, 20, 20000 },
        { EffectKernelParam::stutter_fm_rate_hz, 100, 0.1, 5000 },
        { EffectKernelParam::stutter_latency_comp, 1, 0, 1 },
        { EffectKernelParam::stutter_length_ms, 100, 10, 3000 },
        { EffectKernelParam::stutter_pitch_fixed, 0, -12, 12 },
        { EffectKernelParam::stutter_repeats, 4, 1, 16 },
        { EffectKernelParam::stutter_reverse_chance, 0.2, 0, 1 },
        { EffectKernelParam::stutter_rhythm_division, 10, 0, 23 },
        { EffectKernelParam::tape_lfo_rate_mode, 0, -1, 1 },
        { EffectKernelParam::tape_mode, 1, 0, 1 },
        { EffectKernelParam::window_meta_shaper, 2, 0, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (row (c.index).name);
        EXPECT_EQ (row (c.index).type, kernelParamNumber);
        EXPECT_EQ (row (c.index).defaultValue, c.defaultValue);
        EXPECT_EQ (row (c.index).minValue, c.minValue);
        EXPECT_EQ (row (c.index).maxValue, c.maxValue);
    }

    // Every number row must hold its default inside its range, so clamping on set never moves a
    // default.
    for (const auto& r : effectKernelParamRows)
        if (r.type == kernelParamNumber)
        {
            EXPECT_LE (r.minValue, r.defaultValue) << r.name;
            EXPECT_LE (r.defaultValue, r.maxValue) << r.name;
        }
}

//==============================================================================
TEST (EffectKernelCreate, RefusesARateOrBlockSizeThatIsNotPositive)
{
    // Covers zero, negative and non-finite rates, and zero and negative vector sizes. No kernel is
    // created in any case, so nothing has to be destroyed.
    const std::pair<double, int32_t> cases[] = {
        { 0.0, 512 }, { -44100.0, 512 }, { nan, 512 }, { inf, 512 },
        { 44100.0, 0 }, { 44100.0, -1 }, { 0.0, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EffectKernel::create (c.first, c.second), nullptr) << c.first << ", " << c.second;
}

TEST (EffectKernelCreate, FillsTheHeader)
{
    auto kernel = makeKernel (44100.0, 256);
    ASSERT_NE (kernel, nullptr);
    // The header mirrors the create arguments and fixes the channel layout: four inputs named
    // in1..in4 and three outputs named out1..out3.
    const auto& header = kernel->header;

    EXPECT_EQ (header.sampleRate, 44100.0);
    EXPECT_EQ (header.vectorSize, 256);
    EXPECT_EQ (header.numInputs, 4);
    EXPECT_EQ (header.numOutputs, 3);
    EXPECT_EQ (header.numParams, 99);
    ASSERT_NE (header.params, nullptr);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (std::string (header.inputNames[i]), "in" + std::to_string (i + 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (std::string (header.outputNames[i]), "out" + std::to_string (i + 1));

    // The state keeps its own copies of the rate and vector size, separate from the header.
    EXPECT_EQ (kernel->sampleRate, 44100.0);
    EXPECT_EQ (kernel->vectorSize, 256);
    EXPECT_EQ (kernel->errorCode, ok);
}

// Every header record must match its table row. Numbers carry hasMinMax with the table's range as
// outputMin and outputMax. Buffers report a default of 0 and a range of 0..1 without hasMinMax.
// Every row leaves hasInputMinMax off and uses exponent 0.
TEST (EffectKernelCreate, DescribesEveryParameterInItsTable)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    for (int i = 0; i < EffectKernelParam::count; ++i)
    {
        const auto& info = kernel->header.params[i];
        SCOPED_TRACE (row (i).name);

        EXPECT_STREQ (info.name, row (i).name);
        EXPECT_STREQ (info.units, "");
        EXPECT_EQ (info.defaultRef, nullptr);
        EXPECT_FALSE (info.hasInputMinMax);
        EXPECT_EQ (info.inputMin, 0.0);
        EXPECT_EQ (info.inputMax, 1.0);
        EXPECT_EQ (info.exponent, 0.0);
        EXPECT_EQ (info.type, row (i).type);

        if (row (i).type == kernelParamNumber)
        {
            // The header default must equal the live field right after create, as well as the
            // table's default.
            EXPECT_EQ (info.defaultValue, kernel.get()->*row (i).number);
            EXPECT_EQ (info.defaultValue, row (i).defaultValue);
            EXPECT_TRUE (info.hasMinMax);
            EXPECT_EQ (info.outputMin, row (i).minValue);
            EXPECT_EQ (info.outputMax, row (i).maxValue);
        }
        else
        {
            EXPECT_EQ (info.defaultValue, 0.0);
            EXPECT_FALSE (info.hasMinMax);
            EXPECT_EQ (info.outputMin, 0.0);
            EXPECT_EQ (info.outputMax, 1.0);
        }
    }
}

TEST (EffectKernelCreate, StartsEveryParameterAtItsDefault)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // Spot checks with literal values come first, so that an error in the table's defaults cannot
    // hide behind the table-wide loop below.
    EXPECT_EQ (kernel->host_tempo, 120.0);
    EXPECT_EQ (kernel->dropout_depth, 0.7);
    EXPECT_EQ (kernel->stutter_repeats, 4.0);
    EXPECT_EQ (kernel->tape_mode, 1.0);
    EXPECT_EQ (kernel->window_meta_shaper, 2.0);
    EXPECT_EQ (kernel->stutter_filter_cutoff_hz, 6000.0);

    for (const auto& r : effectKernelParamRows)
        if (r.type == kernelParamNumber)
        {
            EXPECT_EQ (kernel.get()->*r.number, r.defaultValue) << r.name;
        }
}

TEST (EffectKernelCreate, SizesEveryBufferAndTouchesAllOfItsMemory)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    for (const auto& r : effectKernelParamRows)
    {
        if (r.type != kernelParamDataBuffer)
            continue;

        // The buffer is reached through the row's member pointer, so each data-buffer row is
        // checked against its own frames and channels.
        const auto& buffer = kernel.get()->*r.buffer;
        SCOPED_TRACE (r.name);
        EXPECT_EQ (buffer.frames, r.frames);
        EXPECT_EQ (buffer.channels, r.channels);
        ASSERT_NE (buffer.samples, nullptr);
        EXPECT_EQ (buffer.externalRef, nullptr);
        // The element count frames × channels is computed in 64 bits before it is passed to
        // allPagesResident.
        EXPECT_TRUE (allPagesResident (buffer.samples, (int64_t) r.frames * r.channels));
    }

    EXPECT_EQ (kernel->tape_buffer.frames, 1440000);
    EXPECT_EQ (kernel->tape_buffer2.channels, 2);
    EXPECT_EQ (kernel->stutter_buffer.frames, 192000);
    EXPECT_EQ (kernel->window_shapes_buffer.channels, 9);
    EXPECT_EQ (kernel->shape_sequence_map.frames, 9);

    // The two comb delay lines are not table rows. Each gets a ring of 65536 elements, with
    // maxDelay 48000, which is smaller than the ring.
    for (const auto* line : { &kernel->combLineLeft, &kernel->combLineRight })
    {
        ASSERT_NE (line->memory, nullptr);
        EXPECT_EQ (line->size, 65536);
        EXPECT_EQ (line->maxDelay, 48000);
        EXPECT_TRUE (allPagesResident (line->memory, 65536));
    }
}

//==============================================================================
// Allocation that can be made to fail at one chosen call, counting what is still held.
int allocationCall = 0;
// At -1 no call matches, because the counter is at least 1 after its first increment.
int failingCall = -1;
// A request of exactly this many bytes fails, whatever its call number.
std::size_t failingSize = 0;
// Holds the blocks handed out and not yet released. Empty after destroy means create's memory all
// came back.
std::set<void*> liveBlocks;

// The counter is incremented before the comparison, so the first request is call 1. For example,
// with failingCall = 3, the third request returns nullptr. Failed requests are still counted.
void* countingAllocate (std::size_t bytes)
{
    if (++allocationCall == failingCall || bytes == failingSize)
        return nullptr;

    void* block = std::malloc (bytes);
    if (block != nullptr)
        liveBlocks.insert (block);
    return block;
}

// Erasing a pointer the set does not hold, such as nullptr, changes nothing, and free of nullptr
// does nothing.
void countingRelease (void* block)
{
    liveBlocks.erase (block);
    std::free (block);
}

class EffectKernelMemory : public testing::Test
{
protected:
    // The counters and the set are globals shared by every test, so each test starts them afresh
    // before installing the counting functions.
    void SetUp() override
    {
        allocationCall = 0;
        failingCall = -1;
        failingSize = 0;
        liveBlocks.clear();
        setKernelAllocateFunction (&countingAllocate, &countingRelease);
    }

    void TearDown() override { setKernelAllocateFunction (nullptr, nullptr); }
};

TEST_F (EffectKernelMemory, DestroyGivesBackEverythingCreateObtained)
{
    auto* state = EffectKernel::create (48000.0, 512);
    ASSERT_NE (state, nullptr);
    EXPECT_FALSE (liveBlocks.empty());

    EffectKernel::reset (state);   // a later reset clears in place
    // If one more reset leaves the count of held blocks unchanged, reset neither allocated nor
    // freed.
    const auto held = liveBlocks.size();
    EffectKernel::reset (state);
    EXPECT_EQ (liveBlocks.size(), held);

    EffectKernel::destroy (state);
    EXPECT_TRUE (liveBlocks.empty());
}

// First counts the requests one complete create makes, then fails each of them in turn. Every
// attempt must return null and leave liveBlocks empty.
TEST_F (EffectKernelMemory, CreateIsAllOrNothingWhicheverAllocationFails)
{
    auto* reference = EffectKernel::create (48000.0, 512);
    ASSERT_NE (reference, nullptr);
    EffectKernel::destroy (reference);
    // countingRelease does not touch the counter, so this is the number of requests made during
    // one create and destroy.
    const int callsOfACreate = allocationCall;
    ASSERT_GT (callsOfACreate, 60);   // state, 28 buffers and 2 delay lines with records, table

    for (int call = 1; call <= callsOfACreate; ++call)
    {
        // Restarting the counter makes call numbers line up with those of the reference create.
        allocationCall = 0;
        failingCall = call;

        // Failed creates may print diagnostics; capturing stderr keeps them out of the test
        // output.
        CaptureStderr();
        auto* state = EffectKernel::create (48000.0, 512);
        GetCapturedStderr();

        EXPECT_EQ (state, nullptr) << "allocation " << call << " failed";
        EXPECT_TRUE (liveBlocks.empty()) << "allocation " << call << " failed";
        // Destroying null is allowed, as IsSafeOnANullState checks.
        EffectKernel::destroy (state);
    }
}

TEST_F (EffectKernelMemory, CreateRefusesAKernelWhoseDelayLinesGotASmallerBlock)
{
    // This matches the 65536-double rings checked in SizesEveryBufferAndTouchesAllOfItsMemory.
    failingSize = 65536 * sizeof (double);   // only the comb rings ask for this

    CaptureStderr();
    auto* state = EffectKernel::create (48000.0, 512);
    const auto messages = GetCapturedStderr();

    EXPECT_EQ (state, nullptr);
    // Create must print this message and still release every block it obtained before the refusal.
    EXPECT_NE (messages.find ("delay memory size error\n"), std::string::npos);
    EXPECT_TRUE (liveBlocks.empty());
}

//==============================================================================
TEST (EffectKernelSetParameter, ClampsNumbersToTheirRange)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    struct Case
    {
        int index;
        double value, stored;
    };

    // Each case gives index, value to set, value stored. 16.5 becomes 16 by clamping, while 3.7 on
    // pattern_channel stays 3.7, so in-range values are not rounded. ±1e300 clamps to the cutoff
    // range 20..20000.
    const Case cases[] = {
        { EffectKernelParam::jump_range, 0.0, 0.01 },
        { EffectKernelParam::host_tempo, 1000.0, 300.0 },
        { EffectKernelParam::dropout_duration_ms, 3000.0, 3000.0 },
        { EffectKernelParam::host_tempo, 5.0, 20.0 },
        { EffectKernelParam::stutter_bend_target_st, -30.0, -24.0 },
        { EffectKernelParam::stutter_repeats, 16.5, 16.0 },
        { EffectKernelParam::pattern_channel, 3.7, 3.7 },
        { EffectKernelParam::tape_lfo_rate_mode, -1.0, -1.0 },
        { EffectKernelParam::stutter_filter_cutoff_hz, 1e300, 20000.0 },
        { EffectKernelParam::stutter_filter_cutoff_hz, -1e300, 20.0 },
    };

    for (const auto& c : cases)
    {
        EffectKernel::setParameter (kernel.get(), c.index, c.value);
        EXPECT_EQ (kernel.get()->*row (c.index).number, c.stored) << row (c.index).name << " <- " << c.value;
    }

    for (const auto& r : effectKernelParamRows)
    {
        if (r.type != kernelParamNumber)
            continue;

        // The row's index is its offset within the table array.
        const int index = static_cast<int> (&r - effectKernelParamRows);
        // One unit past each end must store the bound exactly. The midpoint, which lies within the
        // range whenever min ≤ max, must be stored unchanged.
        EffectKernel::setParameter (kernel.get(), index, r.minValue - 1.0);
        EXPECT_EQ (kernel.get()->*r.number, r.minValue) << r.name;
        EffectKernel::setParameter (kernel.get(), index, r.maxValue + 1.0);
        EXPECT_EQ (kernel.get()->*r.number, r.maxValue) << r.name;
        const double middle = 0.5 * (r.minValue + r.maxValue);
        EffectKernel::setParameter (kernel.get(), index, middle);
        EXPECT_EQ (kernel.get()->*r.number, middle) << r.name;
    }
}

TEST (EffectKernelSetParameter, IgnoresNonFiniteValues)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // 7 differs from the default of 4, so a non-finite value that reset the parameter instead of
    // being ignored would show.
    EffectKernel::setParameter (kernel.get(), EffectKernelParam::stutter_repeats, 7.0);

    // -nan is simply another NaN. Both infinities are rejected even though clamping would map them
    // to a bound.
    for (const double value : { nan, -nan, inf, -inf })
    {
        EffectKernel::setParameter (kernel.get(), EffectKernelParam::stutter_repeats, value);
        EXPECT_EQ (kernel->stutter_repeats, 7.0) << value;
    }
}

TEST (EffectKernelSetParameter, IgnoresIndicesOutsideTheTableSilently)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    const auto before = numberValues (*kernel);

    CaptureStderr();
    // 99 and 100 are the first indices past the 99 rows. Negative and extreme indices must neither
    // write nor print.
    for (const int index : { 99, 100, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EffectKernel::setParameter (kernel.get(), index, 0.5);
    EXPECT_EQ (GetCapturedStderr(), "");

    EXPECT_EQ (numberValues (*kernel), before);
    // A null state must be tolerated; the test passes if nothing crashes.
    EffectKernel::setParameter (nullptr, 0, 1.0);
}

TEST (EffectKernelSetParameter, ReportsOnceOnADataBufferIndexAndChangesNothing)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // pattern_length_ms is a data-buffer row, at index 35 per the index test.
    auto& lane = kernel->pattern_length_ms;
    // A planted value shows that the buffer's contents are left alone.
    lane.samples[3] = 0.75;
    const double* block = lane.samples;
    const auto before = numberValues (*kernel);

    CaptureStderr();
    EffectKernel::setParameter (kernel.get(), EffectKernelParam::pattern_length_ms, 5.0, &lane);
    // The message is printed once, with two newlines. The buffer pointer, frame count, contents,
    // externalRef and every number stay as they were.
    EXPECT_EQ (GetCapturedStderr(), "not supported for export targets\n\n");

    EXPECT_EQ (lane.samples, block);
    EXPECT_EQ (lane.frames, 16);
    EXPECT_EQ (lane.samples[3], 0.75);
    EXPECT_EQ (lane.externalRef, nullptr);
    EXPECT_EQ (numberValues (*kernel), before);
}

//==============================================================================
TEST (EffectKernelGetDataBuffer, HandsOutTheDisplayBuffersAndTheLanesByName)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    double* samples = nullptr;
    int32_t frames = -1;

    // getDataBuffer reports frames only: window_display_buffer gives 1024, and stutter_buffer
    // gives 192000 regardless of its channel count.
    EffectKernel::getDataBuffer (kernel.get(), "window_display_buffer", samples, frames);
    EXPECT_EQ (samples, kernel->window_display_buffer.samples);
    EXPECT_EQ (frames, 1024);

    EffectKernel::getDataBuffer (kernel.get(), "stutter_buffer", samples, frames);
    EXPECT_EQ (samples, kernel->stutter_buffer.samples);
    EXPECT_EQ (frames, 192000);   // frames, not frames x channels

    for (const char* name : laneNames)
    {
        samples = nullptr;
        frames = -1;
        EffectKernel::getDataBuffer (kernel.get(), name, samples, frames);
        ASSERT_NE (samples, nullptr) << name;
        EXPECT_EQ (frames, 16) << name;

        // The lane handed out must be the table row's own buffer, not a copy.
        for (const auto& r : effectKernelParamRows)
            if (std::strcmp (r.name, name) == 0)
            {
                EXPECT_EQ (samples, (kernel.get()->*r.buffer).samples) << name;
            }
    }
}

TEST (EffectKernelGetDataBuffer, GivesNullAndZeroForAnyOtherName)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // Buffer rows not offered by name, an empty name, near misses differing by one character,
    // trailing space or case, and number names must all yield null and zero.
    for (const char* name : { "tape_buffer", "tape_buffer2", "pattern_buffer", "shape_sequence_map",
                              "window_shapes_buffer", "", "stutter_buffe", "stutter_buffer ", "STUTTER_BUFFER",
                              "jump_range", "pattern_channel" })
    {
        // The outputs are preset to a real pointer and 7, so the test proves that getDataBuffer
        // overwrites them rather than leaving them alone.
        double* samples = kernel->stutter_buffer.samples;
        int32_t frames = 7;
        EffectKernel::getDataBuffer (kernel.get(), name, samples, frames);
        EXPECT_EQ (samples, nullptr) << '"' << name << '"';
        EXPECT_EQ (frames, 0) << '"' << name << '"';
    }

    double* samples = kernel->stutter_buffer.samples;
    int32_t frames = 7;
    // A null name and a null state both clear the outputs.
    EffectKernel::getDataBuffer (kernel.get(), nullptr, samples, frames);
    EXPECT_EQ (samples, nullptr);
    EffectKernel::getDataBuffer (nullptr, "stutter_buffer", samples, frames);
    EXPECT_EQ (samples, nullptr);
    EXPECT_EQ (frames, 0);
}

//==============================================================================
TEST (EffectKernelReset, RestoresDefaultsAndClearsEveryBufferInPlace)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // Moves every number to its maximum, which differs from the default for most rows, so reset
    // has something to restore.
    for (const auto& r : effectKernelParamRows)
        if (r.type == kernelParamNumber)
            kernel.get()->*r.number = r.maxValue;

    double* lane = nullptr;
    int32_t frames = 0;
    EffectKernel::getDataBuffer (kernel.get(), "pattern_source", lane, frames);
    // Fills the lane with 1..16, making every frame nonzero.
    for (int i = 0; i < frames; ++i)
        lane[i] = 1.0 + i;
    // 2 × 1439999 + 1 = 2879999. Reading it back as 0.0 after reset shows the clear reaches that
    // far into the buffer.
    kernel->tape_buffer.samples[2 * 1439999 + 1] = 0.5;
    // Writing and advancing moves the head off 0 and puts 3.0 into the ring, so reset must rewind
    // the head and zero the memory.
    kernel->combLineLeft.write (3.0);
    kernel->combLineLeft.advance();
    kernel->stutterClock = 0.75;
    // A nonzero clock and a sticky error code are planted so that reset must clear both.
    kernel->errorCode = nullBuffer;

    EffectKernel::reset (kernel.get());

    for (const auto& r : effectKernelParamRows)
        if (r.type == kernelParamNumber)
        {
            EXPECT_EQ (kernel.get()->*r.number, r.defaultValue) << r.name;
        }

    double* laneAfter = nullptr;
    EffectKernel::getDataBuffer (kernel.get(), "pattern_source", laneAfter, frames);
    // The same pointer as before means the lane was cleared in place, not reallocated.
    EXPECT_EQ (laneAfter, lane);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (laneAfter[i], 0.0);

    EXPECT_EQ (kernel->tape_buffer.samples[2 * 1439999 + 1], 0.0);
    EXPECT_EQ (kernel->combLineLeft.head, 0);
    EXPECT_EQ (kernel->combLineLeft.memory[0], 0.0);
    EXPECT_EQ (kernel->stutterClock, 0.0);
    EXPECT_EQ (kernel->errorCode, ok);
    // Reset keeps the rate and vector size given to create.
    EXPECT_EQ (kernel->sampleRate, 48000.0);
    EXPECT_EQ (kernel->vectorSize, 512);
}

TEST (EffectKernelReset, TwiceInARowLeavesTheSameStateAsOnce)
{
    // A fresh kernel is compared with one that was created and then reset. Numbers, error code,
    // clocks, vector size and every buffer byte must match.
    auto once = makeKernel();
    auto twice = makeKernel();
    ASSERT_NE (once, nullptr);
    ASSERT_NE (twice, nullptr);
    EffectKernel::reset (twice.get());

    EXPECT_EQ (numberValues (*once), numberValues (*twice));
    EXPECT_EQ (once->errorCode, twice->errorCode);
    EXPECT_EQ (once->vectorSize, twice->vectorSize);
    EXPECT_EQ (once->dropoutClock, twice->dropoutClock);
    EXPECT_EQ (once->jumpClock, twice->jumpClock);

    for (const auto& r : effectKernelParamRows)
    {
        if (r.type != kernelParamDataBuffer)
            continue;

        const auto& a = once.get()->*r.buffer;
        const auto& b = twice.get()->*r.buffer;
        EXPECT_EQ (a.frames, b.frames) << r.name;
        EXPECT_EQ (a.channels, b.channels) << r.name;
        // Sizes were checked equal just above, so a's size bounds both comparisons.
        EXPECT_EQ (std::memcmp (a.samples, b.samples, sizeof (double) * (size_t) a.frames * (size_t) a.channels), 0) << r.name;
    }

    EXPECT_EQ (twice->combLineRight.size, 65536);
    EXPECT_EQ (twice->combLineRight.head, 0);
}

TEST (EffectKernelReset, IsSafeOnANullState)
{
    EffectKernel::reset (nullptr);
    EffectKernel::destroy (nullptr);
}

//==============================================================================
TEST (EffectKernelPerform, ProcessesAnEmptyBlockWithoutWritingAnything)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    Block block (8);

    // A length of 0 returns ok, is stored as the vector size and writes no output.
    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, 0), ok);
    EXPECT_EQ (kernel->vectorSize, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE (block.outputIs (c, sentinel));
}

TEST (EffectKernelPerform, CountsANegativeLengthAsZero)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    Block block (8);

    // -5 is stored as 0 and treated like an empty block: no error and no writes.
    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, -5), ok);
    EXPECT_EQ (kernel->vectorSize, 0);
    EXPECT_EQ (kernel->errorCode, ok);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE (block.outputIs (c, sentinel));
}

TEST (EffectKernelPerform, ProcessesALongBlockWithinItsBudget)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    constexpr int n = 32768;
    Block block (n);

    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, n), ok);
    EXPECT_EQ (kernel->vectorSize, n);

    // n x 100000 units, computed in 64 bits (above the int32 range), minus what the block spent.
    EXPECT_LT (kernel->loopBudget, int64_t { n } * 100000);
    EXPECT_GT (kernel->loopBudget, int64_t { 3000000000 });
}

struct PointerFault
{
    const char* what;
    // These indices are nulled inside Block's arrays before the call.
    int nullInput;    // -1: none
    int nullOutput;   // -1: none
    // These pass null for the whole array instead.
    bool nullInsArray, nullOutsArray;
    int numIns, numOuts;
};

TEST (EffectKernelPerform, ReportsAMissingInputOrOutputAndSilencesEveryOutputGiven)
{
    const PointerFault faults[] = {
        { "in1 missing", 0, -1, false, false, 4, 3 },
        { "in2 missing", 1, -1, false, false, 4, 3 },
        { "in3 missing", 2, -1, false, false, 4, 3 },
        { "in4 missing", 3, -1, false, false, 4, 3 },
        { "out1 missing", -1, 0, false, false, 4, 3 },
        { "out2 missing", -1, 1, false, false, 4, 3 },
        { "out3 missing", -1, 2, false, false, 4, 3 },
        { "no input array", -1, -1, true, false, 4, 3 },
        { "no output array", -1, -1, false, true, 4, 3 },
        { "three inputs", -1, -1, false, false, 3, 3 },
        { "two outputs", -1, -1, false, false, 4, 2 },
        { "no inputs", -1, -1, false, false, 0, 3 },
    };

    // Each fault gets a fresh kernel because an error stays until reset, as the next test shows.
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        auto kernel = makeKernel();
        ASSERT_NE (kernel, nullptr);
        constexpr int n = 64;
        Block block (n);

        if (fault.nullInput >= 0)
            block.ins[fault.nullInput] = nullptr;
        if (fault.nullOutput >= 0)
            block.outs[fault.nullOutput] = nullptr;

        const auto result = EffectKernel::perform (kernel.get(),
                                                   fault.nullInsArray ? nullptr : block.ins, fault.numIns,
                                                   fault.nullOutsArray ? nullptr : block.outs, fault.numOuts, n);
        EXPECT_EQ (result, nullBuffer);
        EXPECT_EQ (kernel->errorCode, nullBuffer);

        for (int c = 0; c < 3; ++c)
        {
            // Only channels that are within numOuts and have a non-null pointer are zeroed. For
            // example, for "two outputs", out3 keeps the sentinel even though its pointer is
            // valid, and "no output array" leaves all three untouched.
            const bool given = ! fault.nullOutsArray && c < fault.numOuts && c != fault.nullOutput;
            EXPECT_TRUE (block.outputIs (c, given ? 0.0 : sentinel)) << "out" << c + 1;
        }
    }
}

TEST (EffectKernelPerform, KeepsAnErrorUntilResetAndSilencesEveryLaterBlock)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);
    constexpr int n = 32;

    {
        // The block is scoped so that later calls get complete, valid pointers.
        Block block (n);
        block.outs[2] = nullptr;
        EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, n), nullBuffer);
    }

    for (int call = 0; call < 3; ++call)
    {
        Block block (n);
        // Even with every pointer valid, the stored error makes perform return nullBuffer and zero
        // every output.
        EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, n), nullBuffer);
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE (block.outputIs (c, 0.0)) << "call " << call << " out" << c + 1;
    }

    EffectKernel::reset (kernel.get());
    Block block (n);
    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, n), ok);
}

TEST (EffectKernelPerform, ReturnsAnExhaustedBudgetAsAStickyErrorWithSilence)
{
    auto kernel = makeKernel();
    ASSERT_NE (kernel, nullptr);

    // With a budget of 2, two spends succeed, and the third fails and records loopBudgetExhausted
    // in errorCode.
    kernel->loopBudget = 2;
    EXPECT_TRUE (kernel->spendLoopBudget());
    EXPECT_TRUE (kernel->spendLoopBudget());
    EXPECT_FALSE (kernel->spendLoopBudget());
    EXPECT_EQ (kernel->errorCode, loopBudgetExhausted);

    Block block (16);
    // perform returns the stored error and silences its outputs.
    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, 16), loopBudgetExhausted);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE (block.outputIs (c, 0.0));

    EffectKernel::reset (kernel.get());
    // After reset the same block processes with ok again.
    EXPECT_EQ (EffectKernel::perform (kernel.get(), block.ins, 4, block.outs, 3, 16), ok);
}

TEST (EffectKernelPerform, SilencesTheOutputsWhenThereIsNoKernel)
{
    Block block (16);
    // Without a kernel, perform still zeroes every output it is given and reports nullBuffer.
    EXPECT_EQ (EffectKernel::perform (nullptr, block.ins, 4, block.outs, 3, 16), nullBuffer);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE (block.outputIs (c, 0.0));
}
} // namespace
