/*
 * Runs the per-sample effect path for one block. Timing and tempo-synced divisions are rebuilt
 * first, then the parameter values each engine needs are copied once into settings structs. The
 * loop then advances, per sample, the smoothers, window, history write, tape, stutter trigger,
 * repeat or jump read, dropout and output mix. The loop stops early when the loop budget is spent.
 * resetEngine returns every unit to its starting state and marks the window tables for rebuilding.
 */
#include "dsp/effect/EffectKernelState.h"

#include "dsp/effect/Divisions.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/effect/WindowShapes.h"

#include <cmath>
#include <cstring>

// The per-sample signal path. Each engine is a unit with its own state (EffectKernelState's
// engine section); this file only calls them in their fixed order and routes the values
// between them.

namespace
{
    // What one sample hands from step to step.
    struct SampleFrame
    {
        double in1 = 0.0, in2 = 0.0, in3 = 0.0, in4 = 0.0;
        bool repeatSounds = false;      // a stutter repeat plays this sample
        bool stutterHoldsStage = false; // a stutter is in progress with repeats left
        // Can leave the history range; it is wrapped into [0, tape_buffer.frames) before the read.
        double readPosition = 0.0;      // continuous read position in tape_buffer
        // The continuous signal after the tape and dropout gains are applied.
        double contL = 0.0, contR = 0.0;
        double repL = 0.0, repR = 0.0;  // processed repeat signal
    };

    // Smoother targets are collected once per block, since parameters do not change during a call.
    FrameSmoothers::Inputs smootherInputs (const EffectKernelState& s) noexcept
    {
        FrameSmoothers::Inputs in;
        in.distortion = s.stutter_distortion;
        in.cutoff = s.stutter_filter_cutoff_hz;
        in.resonance = s.stutter_filter_resonance;
        in.vowel = s.stutter_filter_vowel_shape;
        in.pan = s.stutter_pan;
        in.vibratoRate = s.stutter_vibrato_rate_hz;
        in.fmRate = s.stutter_fm_rate_hz;
        in.bendDelay = s.stutter_bend_delay_norm;
        in.bendDuration = s.stutter_bend_duration_norm;
        in.shaper = s.window_meta_shaper;
        return in;
    }

    TempoDivisionValues tempoDivisions (const EffectKernelState& s) noexcept
    {
        const FrameTiming& t = s.timing;
        // Jump and stutter lengths are capped to this many frames.
        const int32_t historyFrames = s.tape_buffer.frames;

        TempoDivisionValues d;
        // Synced rates are a division factor times beats per second: a factor of 0.5 at 2 beats
        // per second gives 1 event per second.
        d.dropoutRate = limitedRateDivision (s.dropout_rhythm_division) * t.bps;
        // syncBlend combines the free millisecond length with the beat length (division × t.spb)
        // according to the sync mode.
        d.dropoutLength = syncBlend (t.dropoutLengthMs, limitedLengthDivision (s.dropout_duration_division) * t.spb,
                                     s.dropout_sync_mode);
        d.jumpRate = limitedRateDivision (s.jump_rhythm_division) * t.bps;
        // The jump and stutter lengths pass through limitToHistory with the history size; the
        // dropout length does not, since it only scales gain.
        d.jumpLength = limitToHistory (syncBlend (t.jumpLengthMs, limitedLengthDivision (s.jump_duration_division) * t.spb,
                                                  s.jump_sync_mode),
                                       historyFrames);
        d.stutterRate = limitedRateDivision (s.stutter_rhythm_division) * t.bps;
        d.stutterLength = limitToHistory (syncBlend (t.stutterLengthMs, limitedLengthDivision (s.stutter_length_division) * t.spb,
                                                     s.stutter_sync_mode),
                                          historyFrames);
        d.rampUpDivisionLength = limitedLengthDivision (s.ramp_up_division) * t.spb;
        d.rampDownDivisionLength = limitedLengthDivision (s.ramp_down_division) * t.spb;
        d.tapeLfoDivisionRate = limitedRateDivision (s.tape_lfo_rate_division) * t.bps;
        return d;
    }

    TapeEngine::Settings tapeSettings (const EffectKernelState& s) noexcept
    {
        TapeEngine::Settings t;
        t.enable = s.tape_enable;
        t.mode = s.tape_mode;
        t.rampUpMs = s.ramp_up_ms;
        t.rampDownMs = s.ramp_down_ms;
        t.syncMode = s.tape_sync_mode;
        t.lfoOn = s.tape_lfo_on;
        t.lfoRateHz = s.tape_lfo_rate_hz;
        t.lfoRateMode = s.tape_lfo_rate_mode;
        return t;
    }

    JumpEngine::Settings jumpSettings (const EffectKernelState& s) noexcept
    {
        JumpEngine::Settings j;
        j.enable = s.jump_enable;
        j.syncMode = s.jump_sync_mode;
        j.density = s.jump_density;
        j.range = s.jump_range;
        j.reverse = s.reverse;
        return j;
    }

    DropoutEngine::Settings dropoutSettings (const EffectKernelState& s) noexcept
    {
        DropoutEngine::Settings d;
        d.enable = s.dropout_enable;
        d.syncMode = s.dropout_sync_mode;
        d.density = s.dropout_density;
        d.depth = s.dropout_depth;
        return d;
    }

    StutterSettings stutterSettings (const EffectKernelState& s) noexcept
    {
        StutterSettings t;
        t.sampleRate = s.sampleRate;
        t.ms = s.timing.ms;
        t.stutterRate = s.divisions.stutterRate;
        t.stutterLength = s.divisions.stutterLength;
        t.triggerSource = s.stutter_trigger_source;
        t.syncMode = s.stutter_sync_mode;
        t.latencyComp = s.stutter_latency_comp;
        t.densityPerMin = s.stutter_density_per_min;
        t.inTrig = s.in_trig;
        t.repeats = s.stutter_repeats;
        t.repeatIntervalMs = s.stutter_repeat_interval_ms;
        t.patternMode = s.stutter_pattern_mode;
        t.rerandOnRepeat = s.stutter_rerand_on_repeat;
        t.captureMode = s.stutter_capture_mode;
        t.jumpTarget = s.stutter_jump_target;
        t.secondSourceEnable = s.second_source_enable;
        t.sourceMix = s.stutter_source_mix;
        t.pitchRandMode = s.pitch_rand_mode;
        t.pitchRandomRange = s.stutter_pitch_random_range;
        t.pitchFixed = s.stutter_pitch_fixed;
        t.reverseChance = s.stutter_reverse_chance;
        t.wfBias = s.wf_bias;
        t.distortionType = s.distortion_type;
        t.filterType = s.stutter_filter_type;
        t.filterCutoffHz = s.stutter_filter_cutoff_hz;
        t.filterResonance = s.stutter_filter_resonance;
        t.filterVowelShape = s.stutter_filter_vowel_shape;
        t.filterRandom = s.stutter_filter_random;
        return t;
    }

    StutterHistory stutterHistory (const EffectKernelState& s) noexcept
    {
        // The history view the scheduler reads: the jump play head, the second history's write
        // head and the history length.
        return { s.jump.playHead, s.histories.secondWriteHead, s.tape_buffer.frames };
    }

    // The sounding repeat's modulation: live parameters, or the pattern lanes.
    RepeatModulation repeatModulation (const EffectKernelState& s) noexcept
    {
        const FrameSmoothers& m = s.smoothers;
        RepeatModulation r;

        // Pattern mode counts as on above 0.5, the same threshold used throughout the loop.
        if (s.stutter_pattern_mode < 0.5)
        {
            r.pitchFactor = s.stutter.pitchRatio;
            r.vibratoRate = m.vibratoRateSmoothed();
            r.vibratoDepth = s.stutter_vibrato_depth_st;
            r.bendTarget = s.stutter_bend_target_st;
            r.bendDuration = m.bendDurationSmoothed();
            r.bendDelay = m.bendDelaySmoothed();
            r.fmRate = m.fmRateSmoothed();
            r.fmDepth = s.stutter_fm_depth_st;
        }
        else
        {
            // The pitch lane holds semitones and is converted to a factor, while live mode takes
            // stutter.pitchRatio as a factor directly.
            r.pitchFactor = semitonesToRatio (m.laneSmoothed (SmoothedLane::pitch));
            r.vibratoRate = m.laneSmoothed (SmoothedLane::vibRate);
            r.vibratoDepth = m.laneSmoothed (SmoothedLane::vibDepth);
            r.bendTarget = m.laneSmoothed (SmoothedLane::bendTarget);
            r.bendDuration = m.laneSmoothed (SmoothedLane::bendDuration);
            r.bendDelay = m.laneSmoothed (SmoothedLane::bendDelay);
            r.fmRate = m.laneSmoothed (SmoothedLane::fmRate);
            r.fmDepth = m.laneSmoothed (SmoothedLane::fmDepth);
        }
        return r;
    }

    // The sounding repeat's distortion and filter. Outside pattern mode the filter follows the
    // live (smoothed) controls unless each repeat drew its own.
    RepeatTone repeatTone (const EffectKernelState& s) noexcept
    {
        const FrameSmoothers& m = s.smoothers;
        const StutterScheduler& st = s.stutter;
        RepeatTone t;
        t.distortionType = st.repeatDistType;

        if (s.stutter_pattern_mode < 0.5)
        {
            // Any positive stutter_filter_random means the repeat's own drawn filter settings are
            // used.
            const bool drawn = s.stutter_filter_random > 0.0;
            t.distortionAmount = m.distortionSmoothed();
            t.wfBias = st.repeatWfBias;
            // The live filter type is floored to a whole type, so 2.7 selects type 2.
            t.filterType = drawn ? st.repeatFilterType : std::floor (s.stutter_filter_type);
            t.cutoff = drawn ? st.repeatCutoff : m.cutoffSmoothed();
            t.resonance = drawn ? st.repeatResonance : m.resonanceSmoothed();
            t.vowel = drawn ? st.repeatVowel : m.vowelSmoothed();
        }
        else
        {
            t.distortionAmount = m.laneSmoothed (SmoothedLane::distort);
            t.wfBias = m.laneSmoothed (SmoothedLane::wfBias);
            // In pattern mode the filter type always comes from the scheduler, never from a lane.
            t.filterType = st.repeatFilterType;
            t.cutoff = m.laneSmoothed (SmoothedLane::filtCutoff);
            t.resonance = m.laneSmoothed (SmoothedLane::filtReso);
            t.vowel = m.laneSmoothed (SmoothedLane::filtVowelShape);
        }
        return t;
    }

    // Clears both repeat channels' state-variable filter memory so a new stutter or repeat does
    // not carry on the previous one's filter state.
    void zeroStateVariableFilters (EffectKernelState& s) noexcept
    {
        s.repeatLeft.svf = {};
        s.repeatRight.svf = {};
    }

    // The window tables, once after every reset; each row is charged to the loop budget.
    bool buildWindowTables (EffectKernelState& s) noexcept
    {
        // The shape sequence map is written before any row and is not charged to the budget.
        WindowTables::writeShapeSequence (s.shape_sequence_map);

        bool complete = true;
        for (int32_t row = 0; row < WindowShapes::rows; ++row)
        {
            // If the budget runs out mid-build, false stops the block; tablesBuilt is still set
            // below, so the build is not retried before resetEngine clears it.
            if (! s.spendLoopBudget())
            {
                complete = false;
                break;
            }
            WindowTables::writeShapeRow (s.window_shapes_buffer, row);
        }

        s.tablesBuilt = 1.0;
        return complete;
    }
}

void EffectKernelState::processBlock (const double* const* ins, double* const* outs, int32_t n) noexcept
{
    // Rebuilt once per block from the sample rate, tempo and the three millisecond lengths.
    timing = FrameTiming::make (sampleRate, host_tempo, dropout_duration_ms, jump_duration_ms, stutter_length_ms);

    // Parameters and timing stand still during a call, and so do the synced rates and lengths.
    divisions = tempoDivisions (*this);

    // The lane buffers and pattern_channel do not change during a call.
    PatternLaneReader lanes;
    // Bound once per block, since lane buffers and pattern_channel stay fixed during a call.
    lanes.bind (*this);

    // Hence re-reading the lanes for the repeat already read, with the targets still as that
    // read left them, would only write the same values again: it is skipped.
    LaneTargets rereadTargets {};
    // rereadIndex and rereadTargets remember the last lane read in this block; starting at -1, the
    // first repeat sample of a block rereads unless its index is -1.
    double rereadIndex = -1.0;

    // Built from parameters, timing and divisions only, none of which the loop writes.
    const FrameSmoothers::Inputs smootherNow = smootherInputs (*this);
    // One pass object per block, built from timing.ms, is shared by every smoother step in the
    // loop.
    FrameSmoothers::Pass smootherPass (timing.ms);
    const TapeEngine::Settings tapeNow = tapeSettings (*this);
    const StutterSettings stutterNow = stutterSettings (*this);
    const JumpEngine::Settings jumpNow = jumpSettings (*this);
    const DropoutEngine::Settings dropoutNow = dropoutSettings (*this);

    for (int32_t i = 0; i < n; ++i)
    {
        SampleFrame f;
        f.in1 = ins[0][i];
        f.in2 = ins[1][i];
        f.in3 = ins[2][i];
        f.in4 = ins[3][i];

        // Smoothers advance first so every later step this sample reads the same smoothed values.
        smoothers.step (smootherNow, smootherPass);

        // Tables are built lazily on the first sample after a reset, inside the loop, so their
        // rows draw on the same budget as the samples.
        if (tablesBuilt == 0.0 && ! buildWindowTables (*this))
            return;

        // Each sample costs one budget unit; once spent, the rest of the block is not processed.
        if (! spendLoopBudget())
            return;

        // The window writes window_display_buffer here, which repeatWindowGain reads later in the
        // same sample.
        window.step (shape_sequence_map, window_shapes_buffer, window_display_buffer, smoothers.shaperSmoothed());

        // History is written before any read, so every read this sample sees the current input.
        histories.write (tape_buffer, tape_buffer2, f.in1, f.in2, f.in3, f.in4, second_source_enable);

        tape.step (tapeNow, divisions, timing.ms, sampleRate);

        // Triggering is tried only while stutter_enable is on; a trigger starts the voice and
        // clears both repeat filters.
        if (stutter_enable > 0.5
            && stutter.triggerStep (stutterNow, noise, stutterClock, lanes, stutterHistory (*this), smoothers.laneTarget,
                                    jump.isPlaying()))
        {
            voice.startStutter();
            zeroStateVariableFilters (*this);
        }

        // updateGap decides whether a repeat plays this sample, including any gap between repeats.
        f.repeatSounds = stutter.updateGap();

        // The synced jump clock keeps time on every sample, also while a jump or a repeat plays.
        const bool jumpClockWrapped = jumpNow.enable > 0.5 && ! (jumpNow.syncMode < 0.5)
                                   && jump.advanceClock (jumpClock, divisions.jumpRate, sampleRate);

        if (f.repeatSounds)
        {
            // Lanes are reread only when the repeat index or the lane targets differ from the last
            // read in this block.
            if (stutter_pattern_mode > 0.5
                && ! (stutter.repeatIndex == rereadIndex
                      && std::memcmp (rereadTargets.data(), smoothers.laneTarget.data(), sizeof (rereadTargets)) == 0))
            {
                stutter.rereadLanes (lanes, smoothers.laneTarget);
                rereadIndex = stutter.repeatIndex;
                rereadTargets = smoothers.laneTarget;
            }

            const RepeatModulation modulation = repeatModulation (*this);
            // While a repeat sounds, the continuous read also follows the repeat position, and
            // jump.step is not called.
            f.readPosition = repeatOffset (stutter.repeatPos, stutter.repeatLength, stutter.repeatReverse) + stutter.repeatStart;
            // The repeat position advances by the voice's playback rate, which applies pitch,
            // vibrato, bend and FM.
            stutter.repeatPos += voice.playbackRate (modulation, stutter.repeatPos, stutter.repeatLength, sampleRate);

            // endRepeat runs only once the position reaches the repeat length; when it returns
            // true the filters are cleared for the next repeat.
            if (stutter.repeatPos >= stutter.repeatLength
                && stutter.endRepeat (stutterNow, noise, lanes, stutterHistory (*this), smoothers.laneTarget))
                zeroStateVariableFilters (*this);
        }
        else
        {
            // Outside repeats the jump engine supplies the read position from the write head, tape
            // speed and, in sync mode, the clock wrap.
            f.readPosition = jump.step (jumpNow, noise, jumpClockWrapped, divisions.jumpLength, histories.writeHead,
                                        tape_buffer.frames, tape.tapeSpeed, sampleRate);
        }

        f.readPosition = wrapRange (f.readPosition, 0.0, static_cast<double> (tape_buffer.frames));

        // Dropout steps every sample, even during repeats, so its countdown keeps running; its
        // gain only touches the continuous signal.
        const double dropoutGain = dropout.step (dropoutNow, noise, dropoutClock, divisions.dropoutRate,
                                                 divisions.dropoutLength, timing.ms, sampleRate);

        f.stutterHoldsStage = stutter.holdsStage();
        // The continuous level moves by timing.levelStep per sample toward a target set by whether
        // a stutter holds the stage.
        output.updateContinuousLevel (f.stutterHoldsStage, timing.levelStep);

        // Tape and dropout shape the continuous signal only, never the repeats.
        readHistoryCubic (tape_buffer, f.readPosition, f.contL, f.contR);
        f.contL = f.contL * tape.tapeLfoLevel * tape.tapeGain * dropoutGain;
        f.contR = f.contR * tape.tapeLfoLevel * tape.tapeGain * dropoutGain;

        if (f.repeatSounds)
        {
            // Computed after repeatPos advanced and endRepeat may have run, so q can differ from
            // the position used for the continuous read.
            const double q = repeatReadPosition (stutter.repeatPos, stutter.repeatLength, stutter.repeatReverse,
                                                 stutter.repeatStart, tape_buffer.frames);
            // The second history is read only when both the global switch and this repeat's source
            // choice ask for it.
            const bool second = second_source_enable > 0.5 && stutter.repeatUsesSecondSource > 0.5;
            readHistoryCubic (second ? tape_buffer2 : tape_buffer, q, f.repL, f.repR);

            // The window gain scales the raw repeat before distortion and filtering.
            const double w = repeatWindowGain (window_display_buffer, stutter.repeatPos, stutter.repeatLength);
            const RepeatTone tone = repeatTone (*this);
            // Shared tone values are computed once and used by both channels.
            const RepeatToneShared shared = shareRepeatTone (tone, sampleRate);
            f.repL = repeatLeft.process (w * f.repL, tone, shared, combLineLeft, stutter.repeatPos, timing.ms, sampleRate);
            f.repR = repeatRight.process (w * f.repR, tone, shared, combLineRight, stutter.repeatPos, timing.ms, sampleRate);

            applyRepeatPan (stutter_pattern_mode < 0.5 ? smoothers.panSmoothed() : smoothers.laneSmoothed (SmoothedLane::pan),
                            f.repL, f.repR);
        }

        // The reverb send is the live parameter or, in pattern mode, the smoothed reverb lane.
        const double send = stutter_pattern_mode < 0.5 ? stutter_reverb_send
                                                       : smoothers.laneSmoothed (SmoothedLane::reverbSend);
        const OutputStage::Frame out = output.mix (stutter_buffer, f.in1, f.in2, f.contL, f.contR, f.repL, f.repR,
                                                   f.repeatSounds, send, dry_wet, output_gain);
        outs[0][i] = out.out1;
        outs[1][i] = out.out2;
        outs[2][i] = out.out3;

        // Both comb lines advance once per sample, after both channels have been processed.
        combLineRight.advance();
        combLineLeft.advance();
    }
}

// Returns timing, divisions and every engine unit to their starting state; clearing tablesBuilt
// makes the next processed sample rebuild the window tables.
void EffectKernelState::resetEngine() noexcept
{
    timing = FrameTiming();
    divisions = TempoDivisionValues();
    smoothers.reset();
    tablesBuilt = 0.0;
    window.reset();
    histories.reset();
    tape.reset();
    jump.reset();
    dropout.reset();
    output.reset();
    stutter.reset();
    voice.reset();
    repeatLeft.reset();
    repeatRight.reset();
}
