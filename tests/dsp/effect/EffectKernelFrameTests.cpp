/*
 * Checks the per-sample frame of the effect kernel through EffectKernelFixture. It covers the
 * dry/wet path with every engine off and shows that the output does not depend on block size. It
 * also covers the window tables built on the first call after a reset, the display window and how
 * it skips rows while the shaper holds, and the parameter smoothers. The rest covers tempo-based
 * lengths and where the history and comb heads wrap. Expected values are worked out by hand from
 * the same formulas, usually with a concrete case per check.
 */
#include "tests/dsp/effect/EffectKernelTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dsp/effect/Divisions.h"
#include "dsp/effect/WindowShapes.h"

using P = EffectKernelParam::Index;

namespace
{
    // Each input signal is a pure function of the absolute sample index. Any expected sample,
    // including the one before it, can therefore be recomputed regardless of block boundaries.
    Signal leftMusic()
    {
        return [] (int64_t k) { return 0.6 * std::sin (0.013 * (double) k) + 0.3 * std::sin (0.371 * (double) k); };
    }

    Signal rightMusic()
    {
        return [] (int64_t k) { return 0.5 * std::cos (0.007 * (double) k) - 0.2 * std::sin (0.913 * (double) k); };
    }

    double displayRow (EffectKernelState& kernel, int row)
    {
        double* samples = nullptr;
        int32_t frames = 0;
        EffectKernel::getDataBuffer (&kernel, "window_display_buffer", samples, frames);
        // A missing buffer or an out-of-range row returns -1, so the comparison fails instead of
        // reading outside the buffer.
        return samples != nullptr && row < frames ? samples[row] : -1.0;
    }
}

class EffectKernelFrame : public EffectKernelFixture {};

TEST_F (EffectKernelFrame, WithEveryEngineOffTheWetPathIsTheInputOneSampleLate)
{
    struct Case { double sampleRate, outputGain, dryWet; };
    const Case cases[] = {
        { 48000.0, 1.0, 1.0 }, { 44100.0, 0.5, 1.0 }, { 96000.0, 2.0, 1.0 },
        { 48000.0, 1.5, 0.0 }, { 44100.0, 1.0, 0.0 }, { 48000.0, 0.8, 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, gain " << c.outputGain << ", dry/wet " << c.dryWet);
        create (c.sampleRate);
        switchEnginesOff();
        set (P::output_gain, c.outputGain);
        set (P::dry_wet, c.dryWet);

        const Signal left = leftMusic(), right = rightMusic();
        const auto out = run (3000, left, right, 256);

        for (int64_t k = 0; k < 3000; ++k)
        {
            const double previousL = k > 0 ? left (k - 1) : 0.0;
            const double previousR = k > 0 ? right (k - 1) : 0.0;
            // With the engines off, the wet signal is the input one sample late, so the mix is
            // current + (previous - current) x dryWet, times the output gain. At dry/wet 0.25 and
            // gain 0.8 that is 0.8 x (0.75 x[k] + 0.25 x[k-1]). The sample before the first one
            // counts as zero.
            const double expectedL = c.outputGain * (left (k) + (previousL - left (k)) * c.dryWet);
            const double expectedR = c.outputGain * (right (k) + (previousR - right (k)) * c.dryWet);
            ASSERT_NEAR (out.out1[(size_t) k], expectedL, 1e-12) << k;
            ASSERT_NEAR (out.out2[(size_t) k], expectedR, 1e-12) << k;
            ASSERT_EQ (out.out3[(size_t) k], 0.0) << k;
        }
        EXPECT_EQ (kernel->output.continuousLevel, 1.0);
    }
}

TEST_F (EffectKernelFrame, BlockBoundariesDoNotChangeTheSignal)
{
    const auto render = [this] (int blockSize)
    {
        create (48000.0);
        // The noise stream is reseeded the same way for each render, so the random engines draw
        // the same values whatever the block size.
        kernel->noise = KernelNoiseStream (99);
        set (P::tape_enable, 1.0);
        set (P::tape_mode, 0.0);
        set (P::ramp_down_ms, 40.0);
        set (P::tape_lfo_on, 1.0);
        set (P::dropout_density, 5.0);
        set (P::jump_enable, 1.0);
        set (P::jump_density, 20.0);
        set (P::jump_range, 0.01);
        return run (6000, leftMusic(), rightMusic(), blockSize);
    };

    // A single 6000-sample block is the reference. With blocks of 333 the last block holds six
    // samples (18 x 333 = 5994), and every output must still match exactly.
    const auto reference = render (6000);
    for (int blockSize : { 1, 64, 333 })
    {
        const auto other = render (blockSize);
        EXPECT_EQ (other.out1, reference.out1) << blockSize;
        EXPECT_EQ (other.out2, reference.out2) << blockSize;
    }
}

TEST_F (EffectKernelFrame, TheFirstCallAfterAResetWritesTheWindowTables)
{
    create (48000.0);
    // The tables are written lazily: the flag is 0 after creation and becomes 1 only once perform
    // has run.
    EXPECT_EQ (kernel->tablesBuilt, 0.0);
    run (1, silence(), silence());
    EXPECT_EQ (kernel->tablesBuilt, 1.0);

    for (int i = 0; i < WindowShapes::sequenceLength; ++i)
        EXPECT_EQ (kernel->shape_sequence_map.readFrame (i, 0), WindowShapes::shapeSequence[i]) << i;

    for (int row = 0; row < WindowShapes::rows; ++row)
        for (int column = 0; column < WindowShapes::shapeCount; ++column)
            ASSERT_EQ (kernel->window_shapes_buffer.readFrame (row, column),
                       WindowShapes::value (column, row * WindowShapes::rowStep)) << row << " " << column;

    EffectKernel::reset (kernel);
    EXPECT_EQ (kernel->tablesBuilt, 0.0);
    // Reset clears both the flag and the table contents, so row 512 of shape 0 reads 0 until the
    // next call rebuilds it.
    EXPECT_EQ (kernel->window_shapes_buffer.readFrame (512, 0), 0.0);
    run (1, silence(), silence());
    EXPECT_EQ (kernel->window_shapes_buffer.readFrame (512, 0), WindowShapes::value (0, 512 * WindowShapes::rowStep));
    EXPECT_GT (kernel->window_shapes_buffer.readFrame (512, 0), 0.99);
}

TEST_F (EffectKernelFrame, TheDisplayWindowShowsTheBlendOfTheShaperPosition)
{
    struct Case { double shaper; int shapeA, shapeB; double blend; };
    // Each case names the two shapes that the shaper value blends and the weight of the second.
    // That weight equals the shaper's fractional part.
    const Case cases[] = {
        { 0.0, 5, 7, 0.0 },   // falling ramp alone
        { 2.5, 0, 2, 0.5 },   // Hann and sine half and half
        { 8.0, 6, 6, 0.0 },   // rising ramp alone
        { 4.25, 1, 3, 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shaper " << c.shaper);
        create (48000.0);
        set (P::window_meta_shaper, c.shaper);
        // Let the 10 ms smoother settle, then give the cursor one full pass.
        run (20000 + 1024, silence(), silence(), 4096);
        // 20000 samples are about 42 time constants of the 480-sample smoother at 48 kHz. The
        // extra 1024 samples move the cursor over every display row once.
        ASSERT_NEAR (kernel->smoothers.shaperSmoothed(), c.shaper, 1e-12);

        for (int row = 0; row < 1024; ++row)
        {
            const double x = row * WindowShapes::rowStep;
            const double a = WindowShapes::value (c.shapeA, x);
            const double b = WindowShapes::value (c.shapeB, x);
            ASSERT_NEAR (displayRow (*kernel, row), a + (b - a) * c.blend, 1e-9) << row;
        }
    }
}

TEST_F (EffectKernelFrame, TheDisplayWindowFollowsAShaperChangeOneRowPerSample)
{
    create (48000.0);
    set (P::window_meta_shaper, 8.0);
    run (20000 + 1024, silence(), silence(), 4096);
    // At shaper 8 the display holds the rising ramp, whose value at a row is row x rowStep.
    ASSERT_NEAR (displayRow (*kernel, 300), 300 * WindowShapes::rowStep, 1e-9);

    const int cursor = (int) kernel->window.windowCursor;
    set (P::window_meta_shaper, 0.0);
    run (1, silence(), silence());

    // One smoothing step below 8 the blend runs between shapes 4 and 6, and only the row under
    // the cursor shows it yet.
    const double shaper = 8.0 - 8.0 / 480.0;
    // One step of a smoother with coefficient 1/480, from 8 toward 0, gives 8 - 8/480, about
    // 7.983. The weight of shape 6 is therefore about 0.983.
    const double blend = shaper - 7.0;
    const double x = cursor * WindowShapes::rowStep;
    const double a = WindowShapes::value (4, x), b = WindowShapes::value (6, x);
    EXPECT_NEAR (displayRow (*kernel, cursor), a + (b - a) * blend, 1e-9);

    // The neighbouring row still shows the old ramp, and the cursor has moved on by one, wrapping
    // at 1024.
    const int next = (cursor + 1) % 1024;
    EXPECT_NEAR (displayRow (*kernel, next), next * WindowShapes::rowStep, 1e-9);
    EXPECT_EQ (kernel->window.windowCursor, (double) next);
}

TEST_F (EffectKernelFrame, RowsSkippedWhileTheShaperHoldsLeaveTheDisplayWindowBitIdentical)
{
    // The second kernel's count of steady steps is cleared before every block, so it writes
    // every row; the first skips rows once the shaper has held for a whole pass.
    EffectKernelState& skipping = create (48000.0);
    // This second kernel is created outside the fixture, so the test destroys it at the end.
    EffectKernelState* writing = EffectKernel::create (48000.0, 512);
    ASSERT_NE (writing, nullptr);

    std::vector<double> zeros (256, 0.0), out (256);
    double* ins[4] = { zeros.data(), zeros.data(), zeros.data(), zeros.data() };
    double* outs[3] = { out.data(), out.data(), out.data() };

    struct Stretch { double shaper; int samples; };
    // Long holds let the skipping kernel settle, and short stretches change the shaper partway
    // through a pass. Each stretch is rounded up to whole 256-sample blocks, so 700 runs 768
    // samples.
    const Stretch stretches[] = { { 2.5, 30000 }, { 6.5, 30000 }, { 6.5, 700 }, { 0.0, 3000 }, { 8.0, 25000 }, { 3.75, 1100 } };

    for (const auto& stretch : stretches)
    {
        EffectKernel::setParameter (&skipping, P::window_meta_shaper, stretch.shaper);
        EffectKernel::setParameter (writing, P::window_meta_shaper, stretch.shaper);

        for (int done = 0; done < stretch.samples; done += 256)
        {
            writing->window.steadySteps = 0;
            ASSERT_EQ (EffectKernel::perform (&skipping, ins, 4, outs, 3, 256), ok);
            ASSERT_EQ (EffectKernel::perform (writing, ins, 4, outs, 3, 256), ok);
        }

        // After the long stretches the shaper has settled and a whole pass has been skipped.
        if (stretch.samples > 20000)
            EXPECT_EQ (skipping.window.steadySteps, WindowShapes::rows + 1) << "shaper " << stretch.shaper;
        for (int row = 0; row < 1024; ++row)
        {
            const double a = displayRow (skipping, row), b = displayRow (*writing, row);
            // memcmp compares bit patterns, so even a difference in the sign of a zero or in the
            // last bit fails.
            ASSERT_EQ (std::memcmp (&a, &b, sizeof (double)), 0) << "shaper " << stretch.shaper << ", row " << row;
        }
    }

    EffectKernel::destroy (writing);
}

TEST_F (EffectKernelFrame, SmoothersRiseFromZeroWithTenAndTwentyMillisecondTimes)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        create (sampleRate);
        // Smoother lengths in samples: 10 ms for knobs (480 at 48 kHz) and 20 ms for lanes.
        const double knob = sampleRate * 0.01;
        const double lane = sampleRate * 0.02;

        run (1, silence(), silence());
        // Each smoother starts at 0 and closes 1/length of the gap every sample. After one sample
        // it therefore holds target/length, for example 6000 / 480 = 12.5 for the cutoff at 48
        // kHz.
        EXPECT_DOUBLE_EQ (kernel->smoothers.cutoffSmoothed(), 6000.0 / knob);
        EXPECT_DOUBLE_EQ (kernel->smoothers.shaperSmoothed(), 2.0 / knob);
        EXPECT_DOUBLE_EQ (kernel->smoothers.laneSmoothed (SmoothedLane::filtCutoff), 20000.0 / lane);
        EXPECT_DOUBLE_EQ (kernel->smoothers.laneSmoothed (SmoothedLane::filtReso), 0.5 / lane);
        EXPECT_EQ (kernel->smoothers.laneSmoothed (SmoothedLane::pitch), 0.0);

        const int n = (int) std::lround (knob) - 1;
        run (n, silence(), silence(), 1000);
        // After knob samples in all, the resonance has covered 1 - (1 - 1/knob)^knob of the way to
        // 0.5. That is close to 1 - 1/e, about 0.632, which gives a value near 0.316.
        EXPECT_NEAR (kernel->smoothers.resonanceSmoothed(), 0.5 * (1.0 - std::pow (1.0 - 1.0 / knob, n + 1)), 1e-12);
        EXPECT_NEAR (kernel->smoothers.resonanceSmoothed() / 0.5, 1.0 - std::exp (-1.0), 1e-3);
    }
}

TEST_F (EffectKernelFrame, TempoDivisionsFollowTheTempoAndTheSyncBlend)
{
    // In these cases the rate is tempo / 60, and a beat lasts 60 / tempo seconds. A quarter at 120
    // bpm is 24000 samples, a bar at 90 bpm is 4 x 32000, and 1/64 at 240 bpm is 0.0625 x 12000 =
    // 750. Sync 0.5 averages 4800 and 24000.
    struct Case { double tempo, syncMode; double lengthDivision; double expectedRate, expectedLength; };
    // 48 kHz; stutter rhythm "1/4" and free length 100 ms (4800 samples).
    const Case cases[] = {
        { 120.0, 0.0, 5.0, 2.0, 4800.0 },
        { 120.0, 1.0, 5.0, 2.0, 24000.0 },                  // "1/4" is half a second
        { 120.0, 0.5, 5.0, 2.0, 14400.0 },                  // the mean of both
        { 90.0, 1.0, 0.0, 1.5, 4.0 * 32000.0 },             // "1 Bar"
        { 240.0, 1.0, 17.0, 4.0, 0.0625 * 12000.0 },        // "1/64"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.tempo << " bpm, sync " << c.syncMode);
        create (48000.0);
        set (P::host_tempo, c.tempo);
        set (P::stutter_sync_mode, c.syncMode);
        set (P::stutter_length_division, c.lengthDivision);
        run (1, silence(), silence());
        EXPECT_NEAR (kernel->divisions.stutterRate, c.expectedRate, 1e-9);
        EXPECT_NEAR (kernel->divisions.stutterLength, c.expectedLength, 1e-6);
    }
}

TEST_F (EffectKernelFrame, TempoAndFreeLengthsTakeEffectFromTheNextCall)
{
    create (48000.0);
    set (P::jump_duration_ms, 10.0);
    run (1, silence(), silence());
    EXPECT_NEAR (kernel->divisions.jumpLength, 480.0, 1e-9);

    // Division indices are read every sample, the free milliseconds once per call.
    set (P::jump_duration_ms, 20.0);
    // Setting the parameter does not update the length by itself; the new 20 ms (960 samples)
    // appears only after the next perform.
    EXPECT_NEAR (kernel->divisions.jumpLength, 480.0, 1e-9);
    run (1, silence(), silence());
    EXPECT_NEAR (kernel->divisions.jumpLength, 960.0, 1e-9);
}

TEST_F (EffectKernelFrame, LengthsThatAddressTheHistoryNeverReachTheWriteHead)
{
    // 20 bpm at 192 kHz: a bar lasts 12 s, far more than the 7.5 s history.
    create (192000.0);
    set (P::host_tempo, 20.0);
    set (P::stutter_sync_mode, 1.0);
    set (P::stutter_length_division, 0.0);
    set (P::jump_sync_mode, 1.0);
    set (P::jump_duration_division, 0.0);
    set (P::dropout_sync_mode, 1.0);
    set (P::dropout_duration_division, 0.0);
    run (1, silence(), silence());

    // At 20 bpm a beat lasts 3 s, which is 576000 samples at 192 kHz, so a bar is 2304000 samples.
    // The synced stutter and jump lengths are clamped to the history length minus 4.
    const double limit = kernel->tape_buffer.frames - 4.0;
    EXPECT_EQ (kernel->divisions.stutterLength, limit);
    EXPECT_EQ (kernel->divisions.jumpLength, limit);
    // The dropout length addresses no history and stays as it is.
    EXPECT_NEAR (kernel->divisions.dropoutLength, 4.0 * 3.0 * 192000.0, 1e-6);
}

TEST_F (EffectKernelFrame, WriteHeadsWrapAtTheirBuffersOwnLength)
{
    create (48000.0);
    switchEnginesOff();
    // Shrinking both buffers makes them wrap within 2500 samples: 2500 mod 1000 = 500 and 2500 mod
    // 300 = 100.
    ASSERT_TRUE (kernel->tape_buffer.resize (1000, 2));
    ASSERT_TRUE (kernel->stutter_buffer.resize (300, 2));

    const Signal left = leftMusic(), right = rightMusic();
    const auto out = run (2500, left, right, 256);
    EXPECT_EQ (kernel->histories.writeHead, 500.0);
    EXPECT_EQ (kernel->output.stutterBufferHead, 100.0);

    // The play head wraps with the history, so the delayed input carries on across the seam.
    for (int64_t k = 1; k < 2500; ++k)
        ASSERT_NEAR (out.out1[(size_t) k], left (k - 1), 1e-12) << k;

    // The wet history holds the most recent 300 wet samples.
    EXPECT_NEAR (kernel->stutter_buffer.readFrame (99, 0), left (2498), 1e-12);
    // Row 99 is where sample 2499 was written (2499 mod 300 = 99). It holds the input from one
    // sample earlier on both channels.
    EXPECT_NEAR (kernel->stutter_buffer.readFrame (99, 1), right (2498), 1e-12);
}

TEST_F (EffectKernelFrame, TheSecondSourceHistoryStandsStillWhileItIsOff)
{
    create (48000.0);
    const Signal one = constant (0.5), two = constant (-0.25);

    run (2000, silence(), silence(), 512, one, two);
    // While the second source is off, its write head stays at 0 and its buffer is never touched.
    EXPECT_EQ (kernel->histories.secondWriteHead, 0.0);
    EXPECT_EQ (kernel->tape_buffer2.touched, 0);
    for (int row = 0; row < 2000; ++row)
        ASSERT_EQ (kernel->tape_buffer2.readFrame (row, 0), 0.0) << row;

    set (P::second_source_enable, 1.0);
    run (100, silence(), silence(), 512, one, two);
    // After 100 enabled samples, rows 0 to 99 hold the constant inputs and row 100 is still empty.
    EXPECT_EQ (kernel->histories.secondWriteHead, 100.0);
    EXPECT_EQ (kernel->tape_buffer2.readFrame (99, 0), 0.5);
    EXPECT_EQ (kernel->tape_buffer2.readFrame (99, 1), -0.25);
    EXPECT_EQ (kernel->tape_buffer2.readFrame (100, 0), 0.0);

    // Once disabled again, the head stays at 100 while the main history runs on to 2000 + 100 +
    // 100 = 2200.
    set (P::second_source_enable, 0.0);
    run (100, silence(), silence(), 512, one, two);
    EXPECT_EQ (kernel->histories.secondWriteHead, 100.0);
    EXPECT_EQ (kernel->tape_buffer2.readFrame (150, 0), 0.0);
    // The main history ran on all the time.
    EXPECT_EQ (kernel->histories.writeHead, 2200.0);
}

TEST_F (EffectKernelFrame, CombHeadsAdvanceEverySample)
{
    create (48000.0);
    run (70000, silence(), silence(), 8192);
    // The test expects both comb heads to wrap at 65536, so after 70000 samples they sit at 4464.
    EXPECT_EQ (kernel->combLineLeft.head, 70000 - 65536);
    EXPECT_EQ (kernel->combLineRight.head, 70000 - 65536);
}
