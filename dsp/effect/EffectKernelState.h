#pragma once
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelDelayLine.h"
#include "dsp/runtime/KernelError.h"
#include "dsp/runtime/KernelHeader.h"

#include "dsp/effect/DropoutEngine.h"
#include "dsp/effect/FrameSmoothers.h"
#include "dsp/effect/FrameTiming.h"
#include "dsp/effect/InputHistories.h"
#include "dsp/effect/JumpEngine.h"
#include "dsp/effect/OutputStage.h"
#include "dsp/effect/RepeatChannel.h"
#include "dsp/effect/RepeatVoice.h"
#include "dsp/effect/StutterScheduler.h"
#include "dsp/effect/TapeEngine.h"
#include "dsp/effect/WindowTables.h"

#include <cstdint>

// The whole state of one effect kernel. The parameters and buffers carry the names of the
// parameter table (EffectKernelParams.h); the engine reads them by name.
//
// How the per-sample engine plugs in (it lives in EffectKernelFrame.cpp):
//  - perform() (EffectKernelState.cpp) makes the checks that open every call, sets loopBudget
//    and then calls processBlock (ins, outs, n) with n >= 1 and all seven channel pointers valid.
//  - processBlock() runs the samples. Every unit of work (each sample, each window-table row)
//    first calls spendLoopBudget() and ends the block when that returns false. perform() zeroes
//    the outputs whenever the block ends with a non-zero errorCode.
//  - resetEngine() gives every engine member its start value. reset() calls it last, after the
//    delay lines and buffers are sized and cleared and the parameters are back at their defaults.
//  - Engine members are added in the marked section at the end of the struct.
struct EffectKernelState
{
    KernelHeader header;

    // Clock-phase memories of the dropout, stutter and jump timing.
    double dropoutClock = 0.0;
    double stutterClock = 0.0;
    double jumpClock = 0.0;

    // The 28 data buffers; shapes come from the parameter table.
    KernelDataBuffer pattern_filt_vowel_shape;
    KernelDataBuffer pattern_source;
    KernelDataBuffer pattern_filt_reso;
    KernelDataBuffer pattern_pan;
    KernelDataBuffer pattern_vib_rate;
    KernelDataBuffer pattern_vib_depth;
    KernelDataBuffer pattern_bend_target;
    KernelDataBuffer pattern_fm_depth;
    KernelDataBuffer pattern_dist_type;
    KernelDataBuffer pattern_bend_delay;
    KernelDataBuffer pattern_bend_duration;
    KernelDataBuffer pattern_filt_cutoff;
    KernelDataBuffer pattern_filt_type;
    KernelDataBuffer pattern_direction;
    KernelDataBuffer shape_sequence_map;
    KernelDataBuffer window_shapes_buffer;
    KernelDataBuffer window_display_buffer;
    KernelDataBuffer tape_buffer;
    KernelDataBuffer tape_buffer2;
    KernelDataBuffer pattern_reverb_send;
    KernelDataBuffer pattern_buffer;
    KernelDataBuffer pattern_length_ms;
    KernelDataBuffer pattern_distort;
    KernelDataBuffer stutter_buffer;
    KernelDataBuffer pattern_pitch_st;
    KernelDataBuffer pattern_interval_ms;
    KernelDataBuffer pattern_wf_bias;
    KernelDataBuffer pattern_fm_rate;

    // The comb filter's delay lines.
    KernelDelayLine combLineLeft;
    KernelDelayLine combLineRight;

    int64_t loopBudget = 0;   // iteration budget of the current perform call
    int32_t errorCode = ok;   // sticky KernelError, cleared only by reset
    int32_t vectorSize = 0;   // block length of the latest perform call

    // The number parameters, stored clamped by setParameter.
    double distortion_type = 0.0;
    double dropout_density = 0.0;
    double dropout_depth = 0.0;
    double dropout_duration_division = 0.0;
    double dropout_duration_ms = 0.0;
    double dropout_enable = 0.0;
    double dropout_mode = 0.0;
    double dropout_rhythm_division = 0.0;
    double dropout_sync_mode = 0.0;
    double dry_wet = 0.0;
    double host_tempo = 0.0;
    double in_trig = 0.0;
    double jump_density = 0.0;
    double jump_duration_division = 0.0;
    double jump_duration_ms = 0.0;
    double jump_enable = 0.0;
    double jump_range = 0.0;
    double jump_rhythm_division = 0.0;
    double jump_sync_mode = 0.0;
    double output_gain = 0.0;
    double pattern_channel = 0.0;
    double pattern_rate_hz = 0.0;
    double pitch_rand_mode = 0.0;
    double ramp_down_division = 0.0;
    double ramp_down_ms = 0.0;
    double ramp_up_division = 0.0;
    double ramp_up_ms = 0.0;
    double reverse = 0.0;
    double second_source_enable = 0.0;
    double stutter_bend_delay_norm = 0.0;
    double stutter_bend_duration_norm = 0.0;
    double stutter_bend_target_st = 0.0;
    double stutter_capture_mode = 0.0;
    double stutter_density_per_min = 0.0;
    double stutter_distortion = 0.0;
    double stutter_enable = 0.0;
    double stutter_filter_cutoff_hz = 0.0;
    double stutter_filter_random = 0.0;
    double stutter_filter_resonance = 0.0;
    double stutter_filter_type = 0.0;
    double stutter_filter_vowel_shape = 0.0;
    double stutter_fm_depth_st = 0.0;
    double stutter_fm_rate_hz = 0.0;
    double stutter_jump_target = 0.0;
    double stutter_latency_comp = 0.0;
    double stutter_length_division = 0.0;
    double stutter_length_ms = 0.0;
    double stutter_pan = 0.0;
    double stutter_pattern_mode = 0.0;
    double stutter_pitch_fixed = 0.0;
    double stutter_pitch_random_range = 0.0;
    double stutter_repeat_interval_ms = 0.0;
    double stutter_repeats = 0.0;
    double stutter_rerand_on_repeat = 0.0;
    double stutter_reverb_send = 0.0;
    double stutter_reverse_chance = 0.0;
    double stutter_rhythm_division = 0.0;
    double stutter_source_mix = 0.0;
    double stutter_sync_mode = 0.0;
    double stutter_trigger_source = 0.0;
    double stutter_vibrato_depth_st = 0.0;
    double stutter_vibrato_rate_hz = 0.0;
    double tape_enable = 0.0;
    double tape_lfo_on = 0.0;
    double tape_lfo_rate_division = 0.0;
    double tape_lfo_rate_hz = 0.0;
    double tape_lfo_rate_mode = 0.0;
    double tape_mode = 0.0;
    double tape_sync_mode = 0.0;
    double wf_bias = 0.0;
    double window_meta_shaper = 0.0;

    double sampleRate = 0.0;

    //==========================================================================
    // Engine members (smoothers, heads, phases, repeat voice, filter and distortion memories)
    // go here; resetEngine() sets their start values.
    FrameTiming timing;              // worked out at the start of every perform call
    TempoDivisionValues divisions;   // synced rates and lengths of the current sample
    FrameSmoothers smoothers;
    double tablesBuilt = 0.0;        // the window tables have been written since the reset
    WindowCursor window;
    InputHistories histories;
    TapeEngine tape;
    JumpEngine jump;
    DropoutEngine dropout;
    OutputStage output;
    StutterScheduler stutter;        // triggers, repeat schedule and per-repeat values
    RepeatVoice voice;               // playback rate, vibrato, FM and bend of the sounding repeat
    RepeatChannel repeatLeft;        // distortion and filter memories of each repeat channel
    RepeatChannel repeatRight;
    KernelNoiseStream noise;         // this instance's own draws, taken at create; reset leaves it running

    //==========================================================================
    EffectKernelState() = default;
    EffectKernelState (const EffectKernelState&) = delete;
    EffectKernelState& operator= (const EffectKernelState&) = delete;

    // Stores the rate and block size, clears the error, obtains (first time) or clears the delay
    // lines and buffers, restores every parameter default and restarts the engine. Returns false
    // when a buffer or delay line could not be obtained whole; the state must then not run.
    bool reset (double newSampleRate, int32_t newVectorSize) noexcept;

    // Releases every buffer's and delay line's memory.
    void releaseBuffers() noexcept;

    // Opening checks, then processBlock. A non-zero result (also a sticky one) zeroes the n
    // samples of every output given. numIns must be at least 4 and numOuts at least 3.
    KernelError perform (const double* const* ins, int32_t numIns, double* const* outs, int32_t numOuts, int32_t n) noexcept;

    // Charges one unit of the loop budget; false (and errorCode 100) once it has run out.
    bool spendLoopBudget() noexcept
    {
        const int64_t old = loopBudget;
        loopBudget = old - 1;

        if (old <= 0)
        {
            errorCode = loopBudgetExhausted;
            return false;
        }

        return true;
    }

    // The per-sample engine (EffectKernelFrame.cpp).
    void processBlock (const double* const* ins, double* const* outs, int32_t n) noexcept;
    void resetEngine() noexcept;
};
