/*
 * Declares the reverb kernel's twenty parameter indices, a compile-time table of each parameter's
 * name, data-buffer flag, default and clamp range, and the names of its three inputs and two
 * outputs. An enum value doubles as the table row, so a parameter's details are found at
 * reverbKernelParamRows[index]. The compiler rejects a table with more rows than count.
 */
#pragma once
#include <cstdint>

// The reverb kernel's parameters. An index is the position of the name in byte-wise ascending
// order of all the kernel's names.
namespace ReverbKernelParam
{
    enum Index : int32_t
    {
        damping = 0,
        decay_time_s = 1,
        delay_line_1 = 2,
        delay_line_2 = 3,
        delay_line_3 = 4,
        delay_line_4 = 5,
        delay_line_5 = 6,
        delay_line_6 = 7,
        delay_line_7 = 8,
        delay_line_8 = 9,
        freeze = 10,
        input_gain = 11,
        late_diffusion_coeff = 12,
        late_diffusion_mod_depth = 13,
        output_gain = 14,
        pre_delay_buffer = 15,
        pre_delay_ms = 16,
        ramp_duration_ms_down = 17,
        ramp_duration_ms_up = 18,
        size_factor = 19,
        // count is not a parameter; it sizes the table. A new name goes in at its sorted position,
        // and every later index moves up by one.
        count = 20
    };
}

// One row of the parameter table: defaults, clamps and the published KernelParamInfo records
// all come from here. Data-buffer rows carry no range.
struct ReverbKernelParamRow
{
    const char* name;
    bool isDataBuffer;
    double defaultValue;
    double minValue;
    double maxValue;
};

// Row i must describe enum index i. For example, row 1 is decay_time_s: 5 s by default, clamped to
// [0.5, 60].
inline constexpr ReverbKernelParamRow reverbKernelParamRows[ReverbKernelParam::count] = {
    { "damping",                  false, 0.4,  0.0,  1.0 },
    { "decay_time_s",             false, 5.0,  0.5,  60.0 },
    { "delay_line_1",             true,  0.0,  0.0,  1.0 },
    { "delay_line_2",             true,  0.0,  0.0,  1.0 },
    { "delay_line_3",             true,  0.0,  0.0,  1.0 },
    { "delay_line_4",             true,  0.0,  0.0,  1.0 },
    { "delay_line_5",             true,  0.0,  0.0,  1.0 },
    { "delay_line_6",             true,  0.0,  0.0,  1.0 },
    { "delay_line_7",             true,  0.0,  0.0,  1.0 },
    { "delay_line_8",             true,  0.0,  0.0,  1.0 },
    { "freeze",                   false, 0.0,  0.0,  1.0 },
    { "input_gain",               false, 1.0,  0.0,  2.0 },
    { "late_diffusion_coeff",     false, 0.7,  0.1,  0.95 },
    { "late_diffusion_mod_depth", false, 0.05, 0.0,  0.2 },
    { "output_gain",              false, 0.8,  0.0,  2.0 },
    { "pre_delay_buffer",         true,  0.0,  0.0,  1.0 },
    { "pre_delay_ms",             false, 60.0, 0.0,  500.0 },
    { "ramp_duration_ms_down",    false, 50.0, 1.0,  1000.0 },
    { "ramp_duration_ms_up",      false, 50.0, 1.0,  1000.0 },
    { "size_factor",              false, 1.0,  0.1,  20.0 },
};

// Ports are matched by position, so in3 names the third input pointer.
inline constexpr const char* reverbKernelInputNames[3] = { "in1", "in2", "in3" };
inline constexpr const char* reverbKernelOutputNames[2] = { "out1", "out2" };
