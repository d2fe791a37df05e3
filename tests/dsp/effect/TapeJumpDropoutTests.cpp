/*
 * Exercises the effect kernel's tape-stop, jump and dropout stages one at a time. The fixture
 * builds a kernel at a given rate and sets parameters. The tests then step it one sample at a time
 * and read the engines' fields (speed, gain, LFO, play head, countdowns) after each step. Expected
 * timings are exact sample counts at 48 kHz: millisecond ramps of ms × 48 samples and tempo
 * divisions taken at 120 bpm. A countdown that grows from one sample to the next is read as a new
 * event. One test drives a JumpEngine directly with a seeded noise stream.
 */
#include "tests/dsp/effect/EffectKernelTestSupport.h"

#include <cmath>
#include <vector>

#include "dsp/effect/JumpEngine.h"

using P = EffectKernelParam::Index;

namespace
{
    // Dividing an output by scale gives back the history row it was read from, which is how the
    // jump, reverse and lag tests locate the play head.
    constexpr double scale = 1e-3;   // ramp input: row r holds r x scale

    // The dropout gain j samples into a dropout of length L (depth d, ms samples per millisecond).
    double expectedDropoutGain (int j, double L, double depth, double ms)
    {
        // c counts the samples still left in the dropout, so j = 0 gives c = L and the first
        // sample sits at the very start of the down ramp.
        const double c = L - j;
        const double g0 = 1.0 - depth;
        // The ramp length is 5 ms of samples, capped at a fifth of the dropout and never under one
        // sample. For example, 20 ms at 48 kHz gives L = 960 and r = min (240, 192) = 192.
        const double r = std::max (1.0, std::min (ms * 5.0, 0.2 * L));
        // unit maps t to [0, 1], with zero and negative t giving 0, so each ramp is a straight
        // line that stops at its end value.
        const auto unit = [] (double t) { return t <= 0.0 ? 0.0 : std::min (1.0, t); };
        // This branch covers the first r samples, where the gain falls from 1 toward g0. With r =
        // 192 and depth 0.7, j = 96 gives 1 + (0.3 - 1) × 0.5 = 0.65.
        if (c > L - r)
            return 1.0 + (g0 - 1.0) * unit ((L - c) / r);
        // This branch covers the last r samples, where the gain climbs back. Half a ramp from the
        // end, c = r / 2 gives g0 + 0.5 × (1 - g0).
        if (r > c)
            return g0 + (1.0 - unit (c / r)) * (1.0 - g0);
        // Between the two ramps the gain holds the floor 1 - depth.
        return g0;
    }
}

//==============================================================================
class TapeEngineTest : public EffectKernelFixture {};

// A 500 ms ramp at 48 kHz lasts 24000 samples, so the speed falls by 1/24000 per sample. The gain
// follows min (1, 100 × speed), so it only starts to fall once the speed drops below 0.01, in the
// last 240 samples.
TEST_F (TapeEngineTest, AStopRampsTheSpeedToZeroAndFadesTheLevelOverItsLastHundredth)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::tape_mode, 0.0);
    set (P::ramp_down_ms, 500.0);

    int stoppedAt = -1, fadeStart = -1;
    // 25000 steps cover the 24000-sample ramp with room to spare, so stoppedAt and fadeStart are
    // both found.
    for (int k = 1; k <= 25000; ++k)
    {
        const double out = step (constant (1.0));
        const double speed = kernel->tape.tapeSpeed;
        if (fadeStart < 0 && kernel->tape.tapeGain < 1.0)
            fadeStart = k;
        if (stoppedAt < 0 && speed == 0.0)
            stoppedAt = k;

        // After k steps the speed is 1 - k/24000, for example 0.5 at k = 12000.
        if (k < 23000)
            ASSERT_NEAR (speed, 1.0 - k / 24000.0, 1e-9) << k;
        // The gain is tied to the speed at every sample: a speed of 0.005 gives a gain of 0.5.
        ASSERT_NEAR (kernel->tape.tapeGain, std::min (1.0, 100.0 * speed), 1e-12) << k;
        // With a constant input of 1 the output equals the tape gain, checked from the eleventh
        // sample on.
        if (k > 10)
            ASSERT_NEAR (out, kernel->tape.tapeGain, 1e-7) << k;
    }

    // The stop lands on sample 24000, and the fade starts about 240 samples earlier, when the
    // speed passes 0.01.
    EXPECT_NEAR (stoppedAt, 24000, 1);
    EXPECT_NEAR (stoppedAt - fadeStart, 240, 1);

    // Stopped: silent, and the play head holds still.
    const double head = kernel->jump.playHead;
    // Once stopped, every output is exactly 0 and the play head is not advanced.
    for (int k = 0; k < 500; ++k)
        ASSERT_EQ (step (constant (1.0)), 0.0);
    EXPECT_EQ (kernel->jump.playHead, head);
}

// With sync on, the ramp length comes from the division index, not from ramp_down_ms. A quarter
// second at 48 kHz is 12000 samples, so the speed is still above 0 after 11999 samples and is 0
// two samples later.
TEST_F (TapeEngineTest, SyncedRampsTakeTheirLengthFromTheDivision)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::tape_mode, 0.0);
    set (P::tape_sync_mode, 1.0);
    set (P::ramp_down_division, 8.0);   // "1/8": a quarter of a second at 120 bpm
    run (11999, silence(), silence());
    EXPECT_GT (kernel->tape.tapeSpeed, 0.0);
    run (2, silence(), silence());
    EXPECT_EQ (kernel->tape.tapeSpeed, 0.0);
}

// Ramps of 480 samples down and 960 up. lag adds 1 - speed each sample, which is how many rows the
// play head falls behind the input. The test then checks that the settled output reads exactly
// that far back.
TEST_F (TapeEngineTest, AStopAndStartResumeWhereThePlaybackStoodAndLeaveTheLag)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::ramp_down_ms, 10.0);   // 480 samples
    set (P::ramp_up_ms, 20.0);     // 960 samples
    const Signal ramp = rampSignal (scale);

    // 1000 samples of ramp input fill the history before the stop begins.
    run (1000, ramp, ramp);
    double lag = 0.0;
    const auto track = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            step (ramp);
            lag += 1.0 - kernel->tape.tapeSpeed;
        }
    };

    set (P::tape_mode, 0.0);
    // 680 samples are the 480-sample ramp plus 200 samples at a standstill. On the way down the
    // lag sums k/480 for k = 1..480, which is 481/2 = 240.5.
    track (680);
    EXPECT_EQ (kernel->tape.tapeSpeed, 0.0);
    const double heldHead = kernel->jump.playHead;

    set (P::tape_mode, 1.0);
    // The first sample of the start moves at 1/960 of full speed, so the head advances by exactly
    // that from where it was held.
    step (ramp);
    lag += 1.0 - kernel->tape.tapeSpeed;
    // Playback picks up exactly where it stopped.
    EXPECT_NEAR (kernel->jump.playHead, heldHead + 1.0 / 960.0, 1e-9);
    // Together with the sample above, 1460 steps cover the 960-sample ramp up and 500 at full
    // speed. The ramp up adds the sum of 1 - k/960, which is 960 - 480.5 = 479.5.
    track (1459);
    EXPECT_EQ (kernel->tape.tapeSpeed, 1.0);

    // 240.5 samples lost on the way down, 200 while stopped, 479.5 on the way up.
    EXPECT_NEAR (lag, 920.0, 1e-6);
    // Each output now reads the row lag samples behind the newest input row k - 1.
    for (int i = 0; i < 200; ++i)
    {
        const int64_t k = samplesDone;
        const double out = step (ramp);
        ASSERT_NEAR (out / scale, (double) (k - 1) - lag, 1e-3) << k;
    }
}

// 20000 samples into a stop, the speed is below one half. Turning tape_enable off must put speed,
// gain and LFO level back to 1 within a single sample rather than ramping them.
TEST_F (TapeEngineTest, SwitchingTheTapeOffRestoresFullSpeedAtOnce)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::tape_mode, 0.0);
    set (P::tape_lfo_on, 1.0);
    run (20000, silence(), silence());
    ASSERT_LT (kernel->tape.tapeSpeed, 0.5);

    set (P::tape_enable, 0.0);
    run (1, silence(), silence());
    EXPECT_EQ (kernel->tape.tapeSpeed, 1.0);
    EXPECT_EQ (kernel->tape.tapeGain, 1.0);
    EXPECT_EQ (kernel->tape.tapeLfoLevel, 1.0);
}

// An 8 Hz LFO on the level. It stays at level 1 and phase 0 at full speed, swings over nearly its
// whole range while the speed ramps, and rests again once stopped.
TEST_F (TapeEngineTest, TheLfoModulatesTheLevelOnlyWhileTheSpeedRamps)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::tape_lfo_on, 1.0);
    set (P::tape_lfo_rate_hz, 8.0);

    // At full speed the LFO rests.
    run (2000, silence(), silence());
    EXPECT_EQ (kernel->tape.tapeLfoLevel, 1.0);
    EXPECT_EQ (kernel->tape.tapeLfoPhase, 0.0);

    set (P::tape_mode, 0.0);
    double lowest = 1.0, highest = 0.0;
    // Over 23000 samples of the stop, the level must dip below 0.05 and rise above 0.95, so the
    // LFO reaches close to both ends.
    for (int k = 0; k < 23000; ++k)
    {
        step (silence());
        lowest = std::min (lowest, kernel->tape.tapeLfoLevel);
        highest = std::max (highest, kernel->tape.tapeLfoLevel);
    }
    EXPECT_LT (lowest, 0.05);
    EXPECT_GT (highest, 0.95);

    // Stopped: the phase returns to 0 and the level settles back to 1 through its smoothing.
    run (2000, silence(), silence());
    EXPECT_EQ (kernel->tape.tapeSpeed, 0.0);
    EXPECT_EQ (kernel->tape.tapeLfoPhase, 0.0);
    EXPECT_NEAR (kernel->tape.tapeLfoLevel, 1.0, 1e-12);
}

// Each row picks a rate law: mode 0 keeps 4 Hz, mode 1 scales it by speed + 1, mode -1 by 2 -
// speed, and sync uses the division (8 Hz). The phase is in cycles, so one sample adds rate /
// 48000, for example 4 / 48000 ≈ 8.3e-5 at the fixed rate.
TEST_F (TapeEngineTest, TheLfoRateCanFollowTheSpeed)
{
    struct Row { double rateMode, syncMode; int kind; };
    const Row rows[] = { { 0.0, 0.0, 0 }, { 1.0, 0.0, 1 }, { -1.0, 0.0, 2 }, { 0.0, 1.0, 3 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "rate mode " << row.rateMode << ", sync " << row.syncMode);
        create (48000.0);
        switchEnginesOff();
        set (P::tape_enable, 1.0);
        set (P::tape_mode, 0.0);
        set (P::tape_lfo_on, 1.0);
        set (P::tape_lfo_rate_hz, 4.0);
        set (P::tape_lfo_rate_mode, row.rateMode);
        set (P::tape_sync_mode, row.syncMode);
        set (P::tape_lfo_rate_division, 16.0);   // "1/16": 8 Hz at 120 bpm
        set (P::ramp_down_division, 0.0);         // with sync: 2 s ramp
        // After 1000 samples of the stop the speed lies strictly between 0 and 1, so the
        // speed-following modes give rates that differ from the fixed one.
        run (1000, silence(), silence());

        const double before = kernel->tape.tapeLfoPhase;
        run (1, silence(), silence());
        const double speed = kernel->tape.tapeSpeed;
        const double rate = row.kind == 0 ? 4.0 : row.kind == 1 ? 4.0 * (speed + 1.0)
                          : row.kind == 2 ? 4.0 * (2.0 - speed) : 8.0;
        EXPECT_NEAR (kernel->tape.tapeLfoPhase - before, rate / 48000.0, 1e-12);
    }
}

//==============================================================================
class JumpEngineTest : public EffectKernelFixture
{
protected:
    // Prepares synced jumps at 48 kHz with every other engine off. A range of 0.01 keeps each
    // landing within 1% of the tape buffer behind the write head.
    void setUpSyncedJumps (double rhythmDivision, double durationDivision)
    {
        create (48000.0);
        switchEnginesOff();
        set (P::jump_enable, 1.0);
        set (P::jump_sync_mode, 1.0);
        set (P::jump_range, 0.01);
        set (P::jump_rhythm_division, rhythmDivision);
        set (P::jump_duration_division, durationDivision);
    }

    // Samples (1-based) on which a jump fired.
    std::vector<int> collectFires (int samples, const Signal& input)
    {
        std::vector<int> fires;
        for (int k = 1; k <= samples; ++k)
        {
            const double before = kernel->jump.jumpCountdown;
            step (input);
            if (kernel->jump.jumpCountdown > before)
                fires.push_back (k);
        }
        return fires;
    }
};

// A "1/4" grid at 120 bpm fires after 24000 samples with a 1500-sample countdown. During the jump
// the output reads consecutive rows from the landing point while the play head stays put.
// Afterwards playback continues from that held head, now 1500 rows behind the input.
TEST_F (JumpEngineTest, ASyncedJumpPlaysItsRowsAndPlaybackResumesFromThePlayHead)
{
    setUpSyncedJumps (10.0, 17.0);   // every "1/4" (24000 samples), "1/64" long (1500 samples)
    const Signal ramp = rampSignal (scale);

    int fired = -1;
    for (int k = 1; k <= 30000 && fired < 0; ++k)
    {
        step (ramp);
        if (kernel->jump.jumpCountdown > 0.0)
            fired = k;
    }
    ASSERT_NEAR (fired, 24000, 1);
    ASSERT_DOUBLE_EQ (kernel->jump.jumpCountdown, 1500.0);

    const double landing = kernel->jump.jumpPos;
    const double heldHead = kernel->jump.playHead;
    // The landing point must be at least two rows behind the write head and no further than 1% of
    // the buffer.
    const double distance = kernel->histories.writeHead - landing;
    EXPECT_GE (distance, 2.0);
    EXPECT_LE (distance, 0.01 * kernel->tape_buffer.frames);

    for (int j = 0; j < 1500; ++j)
    {
        const double out = step (ramp);
        // Row j of the jump is landing + j, so the jump plays forward through the history at full
        // speed.
        ASSERT_NEAR (out / scale, landing + j, 1e-2) << j;
        ASSERT_EQ (kernel->jump.playHead, heldHead);
    }
    EXPECT_EQ (kernel->jump.jumpCountdown, 0.0);

    // Back on the play head, now 1500 samples further behind the input.
    for (int j = 1; j <= 100; ++j)
    {
        const int64_t k = samplesDone;
        const double out = step (ramp);
        ASSERT_NEAR (out / scale, heldHead + j, 1e-6) << j;
        // The held head trails the newest input row k - 1 by exactly the 1500 samples the jump
        // took.
        ASSERT_NEAR (out / scale, (double) (k - 1 - 1500), 1e-6) << j;
    }
}

TEST_F (JumpEngineTest, SyncedJumpsStayOnTheTempoGrid)
{
    // A grid point every 24000 samples and jumps of "1/16", shorter than the gap. In 100000
    // samples that gives fires near 24000, 48000, 72000 and 96000, and no others.
    setUpSyncedJumps (10.0, 11.0);   // every "1/4", "1/16" long
    const auto fires = collectFires (100000, silence());

    ASSERT_EQ (fires.size(), 4u);
    for (size_t i = 0; i < fires.size(); ++i)
        EXPECT_NEAR (fires[i], 24000.0 * (double) (i + 1), 2.0) << i;
}

TEST_F (JumpEngineTest, AGridPointPassedWhileAJumpPlaysFiresNothing)
{
    // A jump fired at 6000 runs to 22000, so the grid points at 12000 and 18000 pass unused. The
    // next fire is at 24000, running to 40000, then 42000; 48000 falls inside that last jump.
    setUpSyncedJumps (16.0, 6.0);   // every "1/16" (6000 samples), "1/4 T" long (16000 samples)
    const auto fires = collectFires (50000, silence());

    ASSERT_EQ (fires.size(), 3u);
    EXPECT_NEAR (fires[0], 6000, 2);
    EXPECT_NEAR (fires[1], 24000, 2);
    EXPECT_NEAR (fires[2], 42000, 2);
}

// At 20 jumps a second, 480000 samples (10 s) should give about 200. Each fire is checked to start
// from a countdown of exactly 0.
TEST_F (JumpEngineTest, FreeJumpsFireAtTheirDensityAndNeverDuringAJump)
{
    create (48000.0);
    switchEnginesOff();
    set (P::jump_enable, 1.0);
    set (P::jump_density, 20.0);
    set (P::jump_duration_ms, 1.0);
    set (P::jump_range, 0.01);

    int fires = 0;
    for (int k = 0; k < 480000; ++k)
    {
        const double before = kernel->jump.jumpCountdown;
        step (silence());
        if (kernel->jump.jumpCountdown > before)
        {
            ++fires;
            ASSERT_EQ (before, 0.0) << "a jump fired while another played";
        }
    }
    // 20 per second over 10 s; the bounds leave room far beyond any seed.
    EXPECT_GT (fires, 100);
    EXPECT_LT (fires, 320);
}

// At a 10 Hz sample rate a density of 20 a second hits on every sample. A 1 ms jump is over within
// a sample, yet no second jump fires because no sample ever misses.
TEST_F (JumpEngineTest, AFreeJumpNeedsAMissBeforeTheNextCanFire)
{
    // At 10 Hz a density of 20 hits on every sample: only the first hit fires.
    create (10.0);
    switchEnginesOff();
    set (P::jump_enable, 1.0);
    set (P::jump_density, 20.0);
    set (P::jump_duration_ms, 1.0);
    int fires = 0;
    for (int k = 0; k < 200; ++k)
    {
        const double before = kernel->jump.jumpCountdown;
        step (silence());
        if (kernel->jump.jumpCountdown > before)
            ++fires;
    }
    EXPECT_EQ (fires, 1);
}

// The tape is first brought to a full stop. With jumps enabled (density 0, so none fire) the play
// head moves one row per sample regardless, 100 rows over 100 samples.
TEST_F (JumpEngineTest, WhileJumpsAreOnThePlayHeadIgnoresTheTapeSpeed)
{
    create (48000.0);
    switchEnginesOff();
    set (P::tape_enable, 1.0);
    set (P::tape_mode, 0.0);
    set (P::ramp_down_ms, 10.0);
    run (1000, silence(), silence());
    ASSERT_EQ (kernel->tape.tapeSpeed, 0.0);

    set (P::jump_enable, 1.0);
    set (P::jump_density, 0.0);
    const double head = kernel->jump.playHead;
    run (100, silence(), silence());
    EXPECT_EQ (kernel->jump.playHead, head + 100.0);
}

// After 5000 ramp samples, switching reverse on makes the first output read row 4997. Each
// following output reads one row earlier.
TEST_F (JumpEngineTest, ReversePlaysTheHistoryBackwardsFromTheMomentItIsSwitchedOn)
{
    create (48000.0);
    switchEnginesOff();
    const Signal ramp = rampSignal (scale);
    run (5000, ramp, ramp);
    set (P::reverse, 1.0);
    const auto out = run (1000, ramp, ramp);
    // Output j reads row 4997 - j.
    for (int j = 0; j < 1000; ++j)
        ASSERT_NEAR (out.out1[(size_t) j] / scale, 4998.0 - 1.0 - j, 1e-6) << j;
}

// Drives a JumpEngine directly: 2000 fresh engines each take one step with the arguments shown,
// and -jumpPos is the landing distance. With range 1, every landing must lie at least 2 rows back
// and no further than frames - 4. That gives [2, 6] for 10 frames and [2, 996] for 1000.
TEST (JumpEngineUnit, JumpsLandBetweenTwoRowsAndTheWholeHistoryBehindTheWriteHead)
{
    // A fixed seed makes the 2000 landings the same on every run.
    KernelNoiseStream noise (7);
    JumpEngine::Settings settings;
    settings.enable = 1.0;
    settings.syncMode = 1.0;
    settings.range = 1.0;

    for (int32_t frames : { 10, 1000 })
    {
        double lowest = 1e9, highest = -1e9;
        for (int i = 0; i < 2000; ++i)
        {
            JumpEngine jump;
            jump.step (settings, noise, true, 5.0, 0.0, frames, 1.0, 48000.0);
            lowest = std::min (lowest, -jump.jumpPos);
            highest = std::max (highest, -jump.jumpPos);
        }
        EXPECT_GE (lowest, 2.0) << frames;
        EXPECT_LE (highest, frames - 4.0) << frames;
    }
}

//==============================================================================
class DropoutEngineTest : public EffectKernelFixture {};

// Compares every sample of one dropout with expectedDropoutGain to 1e-12. Case three at 3 kHz and
// 1 ms gives L = 3 and a ramp of max (1, min (15, 0.6)) = 1 sample. Case four at 44.1 kHz gives L
// = 176.4 and r = min (22.05 × 10, 35.28) = 35.28.
TEST_F (DropoutEngineTest, ADropoutRampsDownHoldsItsFloorAndRampsBackUp)
{
    struct Case { double sampleRate, durationMs, depth; };
    const Case cases[] = {
        { 48000.0, 20.0, 0.7 },    // ramps of min (240, 192) = 192 samples, floor 0.3
        { 48000.0, 100.0, 0.5 },   // ramps of 240 samples
        { 3000.0, 1.0, 1.0 },      // 3 samples: ramps of 1 sample
        { 44100.0, 4.0, 0.9 },     // 176.4 samples: ramps of 35.28
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.durationMs << " ms, depth " << c.depth);
        create (c.sampleRate);
        set (P::dropout_density, 5.0);
        set (P::dropout_duration_ms, c.durationMs);
        set (P::dropout_depth, c.depth);
        const double ms = c.sampleRate * 0.001;
        const double L = ms * c.durationMs;

        // Wait for a dropout to begin on a steady input.
        run (10, constant (1.0), constant (1.0));
        int guard = 0;
        double out = 0.0;
        // The guard caps the wait at ten million samples, so a kernel that never starts a dropout
        // fails the assertion below instead of looping forever.
        while (kernel->dropout.dropoutCountdown <= 0.0 && guard++ < 10000000)
            out = step (constant (1.0));
        ASSERT_GT (kernel->dropout.dropoutCountdown, 0.0);

        // The sample on which the countdown became positive is already step j = 0 of the envelope,
        // which has gain 1.
        EXPECT_NEAR (out, expectedDropoutGain (0, L, c.depth, ms), 1e-12);
        // A fractional length is rounded up, so 176.4 samples are walked as 177 steps.
        const int length = (int) std::ceil (L);
        for (int j = 1; j < length; ++j)
        {
            const double countdown = kernel->dropout.dropoutCountdown;
            out = step (constant (1.0));
            // A countdown already at 0 before the step means the dropout has ended, so the
            // remaining steps no longer follow its envelope.
            if (countdown <= 0.0)
                break;   // a new dropout may only follow a finished one
            ASSERT_NEAR (out, expectedDropoutGain (j, L, c.depth, ms), 1e-12) << j;
        }
        EXPECT_LE (kernel->dropout.dropoutCountdown, 1.0);
    }
}

TEST_F (DropoutEngineTest, HitsDuringARunningDropoutAreIgnored)
{
    create (48000.0);
    set (P::dropout_sync_mode, 1.0);
    // Hits every 3000 samples and dropouts of 8000. The first dropout runs from 3000 to 11000, so
    // the next start is the hit at 12000, then 21000 and 30000: four starts within 32000 samples,
    // 9000 apart.
    set (P::dropout_rhythm_division, 19.0);     // "1/32": a hit every 3000 samples at 120 bpm
    set (P::dropout_duration_division, 9.0);    // "1/8 T": 8000 samples

    std::vector<int> starts;
    for (int k = 1; k <= 32000; ++k)
    {
        const double before = kernel->dropout.dropoutCountdown;
        step (constant (1.0));
        if (kernel->dropout.dropoutCountdown > before)
            starts.push_back (k);
    }

    // Hits at 3000, 6000, 9000, ...; those at 6000 and 9000 fall inside the first dropout.
    ASSERT_EQ (starts.size(), 4u);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i], 3000.0 + 9000.0 * (double) i, 2.0) << i;
}

TEST_F (DropoutEngineTest, FreeDropoutsArriveAtTheirDensity)
{
    create (48000.0);
    // 5 dropouts a second over 480000 samples (10 s) should give about 50. The bounds 15 and 100
    // allow for the random timing.
    set (P::dropout_density, 5.0);
    set (P::dropout_duration_ms, 1.0);

    int starts = 0;
    for (int k = 0; k < 480000; ++k)
    {
        const double before = kernel->dropout.dropoutCountdown;
        step (silence());
        if (kernel->dropout.dropoutCountdown > before)
            ++starts;
    }
    // 5 per second over 10 s.
    EXPECT_GT (starts, 15);
    EXPECT_LT (starts, 100);
}

// Waits for a 100 ms dropout (4800 samples) at full depth and lets 1000 samples of it pass, which
// is well past its 240-sample down ramp. Disabling then freezes the countdown and passes the input
// at gain 1. Enabling resumes at the floor gain of 0 with one more sample counted off.
TEST_F (DropoutEngineTest, SwitchedOffADropoutFreezesAndTheGainIsOne)
{
    create (48000.0);
    set (P::dropout_density, 5.0);
    set (P::dropout_duration_ms, 100.0);
    set (P::dropout_depth, 1.0);

    int guard = 0;
    while (kernel->dropout.dropoutCountdown <= 0.0 && guard++ < 10000000)
        step (constant (1.0));
    run (1000, constant (1.0), constant (1.0));
    const double frozen = kernel->dropout.dropoutCountdown;
    ASSERT_GT (frozen, 1000.0);

    set (P::dropout_enable, 0.0);
    const auto out = run (500, constant (1.0), constant (1.0));
    EXPECT_EQ (kernel->dropout.dropoutCountdown, frozen);
    for (double v : out.out1)
        ASSERT_NEAR (v, 1.0, 1e-7);

    set (P::dropout_enable, 1.0);
    EXPECT_NEAR (step (constant (1.0)), 0.0, 1e-12);
    EXPECT_EQ (kernel->dropout.dropoutCountdown, frozen - 1.0);
}
