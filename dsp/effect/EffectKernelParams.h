/*
 * Declares the effect kernel's parameter list as an X-macro, along with what is derived from it:
 * the index enumeration, the row record type and table, the per-kind counts and the input and
 * output names. Each expansion passes one macro for number rows and one for buffer rows, so a new
 * row updates the enumeration and the row table together. The counts 71, 28 and 99 are written by
 * hand and checked by static asserts, so any added row must update them too. A row's position is
 * the index setParameter receives.
 */
#pragma once
#include "dsp/runtime/KernelHeader.h"

#include <cstdint>

// Forward declarations are enough here, because the rows only hold member pointers and the table
// only pointers.
struct EffectKernelState;
struct KernelDataBuffer;

// The effect kernel's parameters, one row each, in byte-wise ascending order of their names
// (a parameter's index is its row). Everything about a parameter is derived from this one list:
// the index enumeration, setParameter's clamp, the reset defaults, the KernelParamInfo records
// and the data-buffer shapes.
//   NUMBER (name, reset default, min, max)
//   BUFFER (name, frames, channels, handed out by getDataBuffer)
#define VEXA_EFFECT_KERNEL_PARAMETERS(NUMBER, BUFFER) \
    /*  0 */ NUMBER (distortion_type, 0, 0, 3) \
    /*  1 */ NUMBER (dropout_density, 0.5, 0, 5) \
    /*  2 */ NUMBER (dropout_depth, 0.7, 0, 1) \
    /*  3 */ NUMBER (dropout_duration_division, 5, 0, 17) \
    /*  4 */ NUMBER (dropout_duration_ms, 20, 1, 4000) \
    /*  5 */ NUMBER (dropout_enable, 1, 0, 1) \
    /*  6 */ NUMBER (dropout_mode, 0, 0, 1) \
    /*  7 */ NUMBER (dropout_rhythm_division, 10, 0, 23) \
    /*  8 */ NUMBER (dropout_sync_mode, 0, 0, 1) \
    /*  9 */ NUMBER (dry_wet, 1, 0, 1) \
    /* 10 */ NUMBER (host_tempo, 120, 20, 300) \
    /* 11 */ NUMBER (in_trig, 0, 0, 1) \
    /* 12 */ NUMBER (jump_density, 1, 0, 20) \
    /* 13 */ NUMBER (jump_duration_division, 5, 0, 17) \
    /* 14 */ NUMBER (jump_duration_ms, 50, 1, 4000) \
    /* 15 */ NUMBER (jump_enable, 0, 0, 1) \
    /* 16 */ NUMBER (jump_range, 0.5, 0.01, 1) \
    /* 17 */ NUMBER (jump_rhythm_division, 10, 0, 23) \
    /* 18 */ NUMBER (jump_sync_mode, 0, 0, 1) \
    /* 19 */ NUMBER (output_gain, 1, 0, 2) \
    /* 20 */ BUFFER (pattern_bend_delay, 16, 1, true) \
    /* 21 */ BUFFER (pattern_bend_duration, 16, 1, true) \
    /* 22 */ BUFFER (pattern_bend_target, 16, 1, true) \
    /* 23 */ BUFFER (pattern_buffer, 16, 1, false) \
    /* 24 */ NUMBER (pattern_channel, 0, 0, 20) \
    /* 25 */ BUFFER (pattern_direction, 16, 1, true) \
    /* 26 */ BUFFER (pattern_dist_type, 16, 1, true) \
    /* 27 */ BUFFER (pattern_distort, 16, 1, true) \
    /* 28 */ BUFFER (pattern_filt_cutoff, 16, 1, true) \
    /* 29 */ BUFFER (pattern_filt_reso, 16, 1, true) \
    /* 30 */ BUFFER (pattern_filt_type, 16, 1, true) \
    /* 31 */ BUFFER (pattern_filt_vowel_shape, 16, 1, true) \
    /* 32 */ BUFFER (pattern_fm_depth, 16, 1, true) \
    /* 33 */ BUFFER (pattern_fm_rate, 16, 1, true) \
    /* 34 */ BUFFER (pattern_interval_ms, 16, 1, true) \
    /* 35 */ BUFFER (pattern_length_ms, 16, 1, true) \
    /* 36 */ BUFFER (pattern_pan, 16, 1, true) \
    /* 37 */ BUFFER (pattern_pitch_st, 16, 1, true) \
    /* 38 */ NUMBER (pattern_rate_hz, 2, 0.1, 32) \
    /* 39 */ BUFFER (pattern_reverb_send, 16, 1, true) \
    /* 40 */ BUFFER (pattern_source, 16, 1, true) \
    /* 41 */ BUFFER (pattern_vib_depth, 16, 1, true) \
    /* 42 */ BUFFER (pattern_vib_rate, 16, 1, true) \
    /* 43 */ BUFFER (pattern_wf_bias, 16, 1, true) \
    /* 44 */ NUMBER (pitch_rand_mode, 0, 0, 2) \
    /* 45 */ NUMBER (ramp_down_division, 5, 0, 17) \
    /* 46 */ NUMBER (ramp_down_ms, 500, 10, 5000) \
    /* 47 */ NUMBER (ramp_up_division, 5, 0, 17) \
    /* 48 */ NUMBER (ramp_up_ms, 500, 10, 5000) \
    /* 49 */ NUMBER (reverse, 0, 0, 1) \
    /* 50 */ NUMBER (second_source_enable, 0, 0, 1) \
    /* 51 */ BUFFER (shape_sequence_map, 9, 1, false) \
    /* 52 */ NUMBER (stutter_bend_delay_norm, 0.5, 0, 1) \
    /* 53 */ NUMBER (stutter_bend_duration_norm, 0.5, 0, 1) \
    /* 54 */ NUMBER (stutter_bend_target_st, 0, -24, 24) \
    /* 55 */ BUFFER (stutter_buffer, 192000, 2, true) \
    /* 56 */ NUMBER (stutter_capture_mode, 0, 0, 1) \
    /* 57 */ NUMBER (stutter_density_per_min, 15, 0, 60) \
    /* 58 */ NUMBER (stutter_distortion, 0, 0, 1) \
    /* 59 */ NUMBER (stutter_enable, 0, 0, 1) \
    /* 60 */ NUMBER (stutter_filter_cutoff_hz, 6000, 20, 20000) \
    /* 61 */ NUMBER (stutter_filter_random, 0, 0, 1) \
    /* 62 */ NUMBER (stutter_filter_resonance, 0.5, 0, 1) \
    /* 63 */ NUMBER (stutter_filter_type, 0, 0, 6) \
    /* 64 */ NUMBER (stutter_filter_vowel_shape, 0.5, 0, 1) \
    /* 65 */ NUMBER (stutter_fm_depth_st, 0, 0, 48) \
    /* 66 */ NUMBER (stutter_fm_rate_hz, 100, 0.1, 5000) \
    /* 67 */ NUMBER (stutter_jump_target, 0, -1, 1) \
    /* 68 */ NUMBER (stutter_latency_comp, 1, 0, 1) \
    /* 69 */ NUMBER (stutter_length_division, 5, 0, 17) \
    /* 70 */ NUMBER (stutter_length_ms, 100, 10, 3000) \
    /* 71 */ NUMBER (stutter_pan, 0, -1, 1) \
    /* 72 */ NUMBER (stutter_pattern_mode, 0, 0, 1) \
    /* 73 */ NUMBER (stutter_pitch_fixed, 0, -12, 12) \
    /* 74 */ NUMBER (stutter_pitch_random_range, 0, 0, 12) \
    /* 75 */ NUMBER (stutter_repeat_interval_ms, 100, 0, 1000) \
    /* 76 */ NUMBER (stutter_repeats, 4, 1, 16) \
    /* 77 */ NUMBER (stutter_rerand_on_repeat, 0, 0, 2) \
    /* 78 */ NUMBER (stutter_reverb_send, 0, 0, 1) \
    /* 79 */ NUMBER (stutter_reverse_chance, 0.2, 0, 1) \
    /* 80 */ NUMBER (stutter_rhythm_division, 10, 0, 23) \
    /* 81 */ NUMBER (stutter_source_mix, 0, 0, 1) \
    /* 82 */ NUMBER (stutter_sync_mode, 0, 0, 1) \
    /* 83 */ NUMBER (stutter_trigger_source, 0, 0, 1) \
    /* 84 */ NUMBER (stutter_vibrato_depth_st, 0, 0, 12) \
    /* 85 */ NUMBER (stutter_vibrato_rate_hz, 5, 0.1, 20) \
    /* 86 */ BUFFER (tape_buffer, 1440000, 2, false) \
    /* 87 */ BUFFER (tape_buffer2, 1440000, 2, false) \
    /* 88 */ NUMBER (tape_enable, 0, 0, 1) \
    /* 89 */ NUMBER (tape_lfo_on, 0, 0, 1) \
    /* 90 */ NUMBER (tape_lfo_rate_division, 10, 0, 23) \
    /* 91 */ NUMBER (tape_lfo_rate_hz, 8, 0.1, 40) \
    /* 92 */ NUMBER (tape_lfo_rate_mode, 0, -1, 1) \
    /* 93 */ NUMBER (tape_mode, 1, 0, 1) \
    /* 94 */ NUMBER (tape_sync_mode, 0, 0, 1) \
    /* 95 */ NUMBER (wf_bias, 0, 0, 1) \
    /* 96 */ BUFFER (window_display_buffer, 1024, 1, true) \
    /* 97 */ NUMBER (window_meta_shaper, 2, 0, 8) \
    /* 98 */ BUFFER (window_shapes_buffer, 1024, 9, false)

namespace EffectKernelParam
{
    // Enumerators follow row order, so each name's value is its row index and count lands at 99.
    enum Index : int32_t
    {
        // Keeps only the name and discards the rest through the variadic parameter, so one macro
        // serves both row kinds.
        #define VEXA_PARAM_INDEX(name, ...) name,
        VEXA_EFFECT_KERNEL_PARAMETERS (VEXA_PARAM_INDEX, VEXA_PARAM_INDEX)
        #undef VEXA_PARAM_INDEX
        count
    };
}

// Adding or removing a row breaks this assertion until the hand-written count is updated.
static_assert (EffectKernelParam::count == 99, "the effect kernel has 99 parameter records");

// One row of the list above, with the state member it addresses.
struct EffectKernelParamRow
{
    const char* name;
    KernelParamType type;
    // Reset default for number rows; buffer rows store 0.
    double defaultValue;
    // setParameter clamps into minValue..maxValue, for example host_tempo into 20..300.
    double minValue;
    double maxValue;
    // Exactly one of number and buffer is non-null, and row.type says which one to use.
    double EffectKernelState::* number;            // numbers only
    KernelDataBuffer EffectKernelState::* buffer;  // data buffers only
    // Buffer shape in frames and channels; both are 0 for number rows.
    int32_t frames;
    int32_t channels;
    // Whether getDataBuffer finds the buffer by name: pattern lanes do, while tape_buffer and
    // pattern_buffer return null.
    bool byName;
};

extern const EffectKernelParamRow effectKernelParamRows[EffectKernelParam::count];

// Number of rows of each kind.
inline constexpr int32_t effectKernelNumberCount = 71;
// 71 number rows plus 28 buffer rows make the 99 records; the static asserts in the source file
// check both counts.
inline constexpr int32_t effectKernelBufferCount = 28;

// The names of perform's inputs and outputs.
extern const char* const effectKernelInputNames[4];
// These sizes match numInputs 4 and numOutputs 3 set in create.
extern const char* const effectKernelOutputNames[3];

// Fills the 99 KernelParamInfo records; number defaults are read from the given (just reset)
// state.
void fillEffectKernelParamTable (KernelParamInfo* table, const EffectKernelState& state) noexcept;
