#include "EffectKernelState.h"

#include "Divisions.h"
#include "KernelMath.h"
#include "WindowShapes.h"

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
        double readPosition = 0.0;      // continuous read position in tape_buffer
        double contL = 0.0, contR = 0.0;
        double repL = 0.0, repR = 0.0;  // processed repeat signal
    };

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
        const int32_t historyFrames = s.tape_buffer.frames;

        TempoDivisionValues d;
        d.dropoutRate = limitedRateDivision (s.dropout_rhythm_division) * t.bps;
        d.dropoutLength = syncBlend (t.dropoutLengthMs, limitedLengthDivision (s.dropout_duration_division) * t.spb,
                                     s.dropout_sync_mode);
        d.jumpRate = limitedRateDivision (s.jump_rhythm_division) * t.bps;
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

    // The window tables, once after every reset; each row is charged to the loop budget.
    bool buildWindowTables (EffectKernelState& s) noexcept
    {
        WindowTables::writeShapeSequence (s.shape_sequence_map);

        bool complete = true;
        for (int32_t row = 0; row < WindowShapes::rows; ++row)
        {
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
    timing = FrameTiming::make (sampleRate, host_tempo, dropout_duration_ms, jump_duration_ms, stutter_length_ms);

    for (int32_t i = 0; i < n; ++i)
    {
        SampleFrame f;
        f.in1 = ins[0][i];
        f.in2 = ins[1][i];
        f.in3 = ins[2][i];
        f.in4 = ins[3][i];

        smoothers.step (smootherInputs (*this), timing.ms);

        if (tablesBuilt == 0.0 && ! buildWindowTables (*this))
            return;

        if (! spendLoopBudget())
            return;

        window.step (shape_sequence_map, window_shapes_buffer, window_display_buffer, smoothers.shaperSmoothed());

        divisions = tempoDivisions (*this);

        histories.write (tape_buffer, tape_buffer2, f.in1, f.in2, f.in3, f.in4, second_source_enable);

        tape.step (tapeSettings (*this), divisions, timing.ms, sampleRate);

        // stutter: trigger and start of a stutter (only while stutter_enable > 0.5); it may
        //          not start while jump.isPlaying()

        // stutter: repeat gap -> f.repeatSounds
        f.repeatSounds = false;

        // The synced jump clock keeps time on every sample, also while a jump or a repeat plays.
        const JumpEngine::Settings jumpNow = jumpSettings (*this);
        const bool jumpClockWrapped = jumpNow.enable > 0.5 && ! (jumpNow.syncMode < 0.5)
                                   && jump.advanceClock (jumpClock, divisions.jumpRate, sampleRate);

        if (f.repeatSounds)
        {
            // stutter: lane re-read, playback rate, advance of the repeat and its end
            //          -> f.readPosition
        }
        else
        {
            f.readPosition = jump.step (jumpNow, jumpClockWrapped, divisions.jumpLength, histories.writeHead,
                                        tape_buffer.frames, tape.tapeSpeed, sampleRate);
        }

        f.readPosition = wrapRange (f.readPosition, 0.0, static_cast<double> (tape_buffer.frames));

        const double dropoutGain = dropout.step (dropoutSettings (*this), dropoutClock, divisions.dropoutRate,
                                                 divisions.dropoutLength, timing.ms, sampleRate);

        // stutter: f.stutterHoldsStage = a stutter is active with repeats left
        output.updateContinuousLevel (f.stutterHoldsStage, timing.levelStep);

        // Tape and dropout shape the continuous signal only, never the repeats.
        readHistoryCubic (tape_buffer, f.readPosition, f.contL, f.contR);
        f.contL = f.contL * tape.tapeLfoLevel * tape.tapeGain * dropoutGain;
        f.contR = f.contR * tape.tapeLfoLevel * tape.tapeGain * dropoutGain;

        if (f.repeatSounds)
        {
            // stutter: repeat read, window, distortion, filter and pan -> f.repL, f.repR
        }

        const double send = stutter_pattern_mode < 0.5 ? stutter_reverb_send
                                                       : smoothers.laneSmoothed (SmoothedLane::reverbSend);
        const OutputStage::Frame out = output.mix (stutter_buffer, f.in1, f.in2, f.contL, f.contR, f.repL, f.repR,
                                                   f.repeatSounds, send, dry_wet, output_gain);
        outs[0][i] = out.out1;
        outs[1][i] = out.out2;
        outs[2][i] = out.out3;

        combLineRight.advance();
        combLineLeft.advance();
    }
}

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
}
