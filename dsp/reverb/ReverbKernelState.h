#pragma once
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelError.h"
#include "dsp/runtime/KernelHeader.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/reverb/ReverbKernelParams.h"

#include <cmath>
#include <cstdint>

// The fixed feedback-delay network of the reverb and the small pure functions it is built
// from. Each is used once per sample by perform, and tested on its own.
namespace ReverbNetwork
{
    inline constexpr int numLines = 8;

    // The lines wrap at no more than this, and a line is never longer than lineFramesLimit - 1.
    inline constexpr int32_t lineFramesLimit = 384000;
    inline constexpr double maxLineLength = 383999.0;
    inline constexpr int32_t preDelayFramesLimit = 240010;

    inline constexpr double lineBaseMs[numLines] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 67.3, 74.1 };
    inline constexpr double lineDiffusion[numLines] = { 1.01, 0.98, 1.03, 0.97, 1.02, 0.99, 1.04, 0.96 };

    // Row = the line that receives, column = the line whose diffused output is taken. Rows are
    // orthonormal, so the mix neither adds nor loses energy; the loop gains alone set the decay.
    inline constexpr double mixMatrix[numLines][numLines] = {
        { -0.3532779,  -0.3506687,  -0.12223637,  0.2277795,   0.09166359,  0.03521189,  0.79541086, -0.20755826 },
        { -0.25508288, -0.6342143,   0.58141489,  0.01268527, -0.02743567, -0.30060168, -0.3115056,  -0.07969279 },
        {  0.43166667, -0.52658633, -0.32098658,  0.02443377, -0.32427496, -0.08703522,  0.09019361,  0.55845955 },
        { -0.32097572, -0.12542501,  0.1692908,  -0.17561082,  0.08181922,  0.79906243, -0.05774979,  0.41619038 },
        { -0.07196813, -0.07152422, -0.09522358, -0.95175715,  0.0441748,  -0.19006942,  0.18251794, -0.05835304 },
        {  0.20128303,  0.27451379,  0.55111119,  0.01990599,  0.32412108, -0.25548529,  0.39483059,  0.50377487 },
        { -0.14576093, -0.16553019, -0.41328168,  0.07693108,  0.7991217,  -0.18098387, -0.25697726,  0.19299072 },
        {  0.67366565, -0.27185532,  0.17813036, -0.0660538,   0.36523289,  0.35800641,  0.05978784, -0.41356682 },
    };

    // Anything smaller than this (-600 dB) is inaudible; stored state below it is flushed to 0 so
    // decaying glides and tails never sink into subnormal numbers, which are very slow to compute.
    inline constexpr double tinyValue = 1e-30;

    inline double flushTiny (double x) noexcept
    {
        return std::fabs (x) < tinyValue ? 0.0 : x;
    }

    inline double clampTo (double x, double lo, double hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    inline double samplesPerMs (double sampleRate) noexcept
    {
        return sampleRate * 0.001;
    }

    // Length of the pre-delay ring in frames: 500 ms plus a margin of 10 frames.
    inline double preDelayRingLength (double samplesPerMillisecond) noexcept
    {
        return std::trunc (samplesPerMillisecond * 500.0 + 10.0);
    }

    // The pre-delay in samples, at least 1 and at most the ring length - 1.
    inline double preDelaySamples (double samplesPerMillisecond, double preDelayMs, double ringLength) noexcept
    {
        const double pd = samplesPerMillisecond * preDelayMs;

        if (! (pd > 1.0))
            return 1.0;
        if (pd > ringLength - 1.0)
            return ringLength - 1.0;
        return pd;
    }

    // Line length in whole samples: the scaled base length limited to [1, 383999], rounded with
    // halves away from zero.
    inline double lineLength (double sizeFactor, double baseSamples) noexcept
    {
        double x = sizeFactor * baseSamples;

        if (! (x >= 1.0))
            x = 1.0;
        else if (x > maxLineLength)
            x = maxLineLength;

        return std::round (x);
    }

    // The decay time in samples, at least 1.
    inline double decaySamples (double decayTimeS, double sampleRate) noexcept
    {
        const double d = decayTimeS * sampleRate;
        return d > 1.0 ? d : 1.0;
    }

    // Loop gain of a line: without the 0.98 a signal circulating through it would fall by 60 dB
    // (ln 1000) over the decay time. Limited to [0, 0.999].
    inline double feedbackGain (double length, double decayInSamples) noexcept
    {
        const double e = 0.98 * std::exp (-6.907755 * length / decayInSamples);

        if (! (e > 0.0))
            return 0.0;
        return e > 0.999 ? 0.999 : e;
    }

    // The two all-pass coefficients of line k at a diffusion setting.
    inline double firstDiffusionGain (double diffusion, int line) noexcept
    {
        return clampTo (diffusion * lineDiffusion[line], 0.1, 0.95);
    }

    inline double secondDiffusionGain (double firstGain, int line) noexcept
    {
        return clampTo (firstGain * -0.9 * lineDiffusion[line], -0.95, -0.1);
    }

    // First-order all-pass stage: w = x - g s, y = g w + s, then s = w.
    inline double allpass (double x, double g, double& s) noexcept
    {
        g = clampTo (g, -0.99, 0.99);
        const double w = x - g * s;
        const double y = g * w + s;
        s = flushTiny (w);
        return y;
    }

    // One step of a value gliding toward its target, with separate rise and fall coefficients
    // (the reciprocals of the glide times in samples).
    inline double glide (double current, double target, double riseCoeff, double fallCoeff) noexcept
    {
        const double c = target > current ? riseCoeff : fallCoeff;
        return flushTiny ((1.0 - c) * current + c * target);
    }

    // Cubic read of the pre-delay at a position within its ring. All four taps wrap within the
    // ring; taps beyond the buffer (a ring longer than the buffer) read 0.
    inline double preDelayRead (const KernelDataBuffer& buffer, double position, double ringLength, int channel) noexcept
    {
        const double j = std::floor (position);
        const double t = position - j;
        const double before = j - 1.0 < 0.0 ? j - 1.0 + ringLength : j - 1.0;
        const double next = j + 1.0 >= ringLength ? j + 1.0 - ringLength : j + 1.0;
        const double after = j + 2.0 >= ringLength ? j + 2.0 - ringLength : j + 2.0;

        return cubicInterpolate (t, buffer.readAt (before, channel), buffer.readAt (j, channel),
                                 buffer.readAt (next, channel), buffer.readAt (after, channel));
    }

    // Frames line k needs at a sample rate: one more than the longest length the size factor can
    // reach (never more than lineFramesLimit). A shorter ring gives the same output as a full one.
    inline int32_t lineRingFrames (double samplesPerMillisecond, int line) noexcept
    {
        const double maxSize = reverbKernelParamRows[ReverbKernelParam::size_factor].maxValue;
        const double longest = std::ceil (maxSize * samplesPerMillisecond * lineBaseMs[line]) + 2.0;

        if (! (longest < static_cast<double> (lineFramesLimit)))
            return lineFramesLimit;
        return static_cast<int32_t> (longest);
    }

    // Frames the pre-delay needs: the ring length, at most preDelayFramesLimit (above 480 kHz the
    // ring is longer than the buffer, and frames beyond it read 0 and are not written).
    inline int32_t preDelayFrames (double samplesPerMillisecond) noexcept
    {
        const double ring = preDelayRingLength (samplesPerMillisecond);

        if (! (ring < static_cast<double> (preDelayFramesLimit)))
            return preDelayFramesLimit;
        return static_cast<int32_t> (ring);
    }
}

// Per line and channel: the two all-pass states, the damping low-pass and the DC blocker.
struct ReverbLineChannelState
{
    double allpass1 = 0.0;
    double allpass2 = 0.0;
    double damped = 0.0;
    double dcIn = 0.0;
    double dcOut = 0.0;
};

struct ReverbKernelState
{
    KernelHeader header;

    KernelDataBuffer delay_line_6;
    KernelDataBuffer delay_line_4;
    KernelDataBuffer delay_line_5;
    KernelDataBuffer delay_line_7;
    KernelDataBuffer delay_line_3;
    KernelDataBuffer delay_line_1;
    KernelDataBuffer delay_line_2;
    KernelDataBuffer pre_delay_buffer;
    KernelDataBuffer delay_line_8;

    int32_t errorCode = 0;
    int32_t vectorSize = 0;

    // The slewed values, gliding toward their targets every sample.
    double decayTimeSlewed = 0.0;
    double sizeFactorSlewed = 0.0;
    double wetSlewed = 0.0;
    double diffusionSlewed = 0.0;
    double preDelayMsSlewed = 0.0;
    double freezeSlewed = 0.0;
    double inputGainSlewed = 0.0;
    double outputGainSlewed = 0.0;
    double dampingSlewed = 0.0;

    double preDelayWrite = 0.0;
    // Samples in a row (up to the longest ring) that left the whole network at +0.
    int32_t emptyRun = 0;
    int32_t lineWrite[ReverbNetwork::numLines] = {};
    ReverbLineChannelState lineState[ReverbNetwork::numLines][2] = {};

    // The feedback gain of each line with the length and decay it was computed for: the
    // exponential is only re-evaluated when one of them changes.
    double feedbackLength[ReverbNetwork::numLines] = {};
    double feedbackDecay = -1.0;
    double feedback[ReverbNetwork::numLines] = {};

    double damping = 0.0;
    double decay_time_s = 0.0;
    double freeze = 0.0;
    double input_gain = 0.0;
    double late_diffusion_coeff = 0.0;
    double late_diffusion_mod_depth = 0.0;   // kept and clamped; nothing modulates with it
    double output_gain = 0.0;
    double pre_delay_ms = 0.0;
    double ramp_duration_ms_down = 0.0;
    double ramp_duration_ms_up = 0.0;
    double size_factor = 0.0;
    double sampleRate = 0.0;

    ReverbKernelState() = default;
    ReverbKernelState (const ReverbKernelState&) = delete;
    ReverbKernelState& operator= (const ReverbKernelState&) = delete;

    // Stores the rate and block size, clears the error, restores every parameter default and
    // internal value, and sizes (first time) or clears the buffers for the rate. When a buffer
    // cannot get its shape the state reports nullBuffer instead of running, and reset is false.
    bool reset (double newSampleRate, int32_t newVectorSize) noexcept;

    // Releases the samples and storage of all nine buffers.
    void releaseBuffers() noexcept;

    // The opening checks (sticky error, missing pointers), then n samples of in1..in3 into out1
    // and out2. Writes nothing when the result is not ok.
    KernelError perform (const double* const* ins, double* const* outs, int32_t n) noexcept;
};

// delay_line_1 to delay_line_8, by line number - 1.
inline constexpr KernelDataBuffer ReverbKernelState::* reverbLineBuffers[ReverbNetwork::numLines] = {
    &ReverbKernelState::delay_line_1, &ReverbKernelState::delay_line_2, &ReverbKernelState::delay_line_3,
    &ReverbKernelState::delay_line_4, &ReverbKernelState::delay_line_5, &ReverbKernelState::delay_line_6,
    &ReverbKernelState::delay_line_7, &ReverbKernelState::delay_line_8,
};

// The state's number parameter at a table index, or null for a data buffer or an unknown index.
inline double* reverbNumberParameter (ReverbKernelState& state, int32_t index) noexcept
{
    switch (index)
    {
        case ReverbKernelParam::damping:                  return &state.damping;
        case ReverbKernelParam::decay_time_s:             return &state.decay_time_s;
        case ReverbKernelParam::freeze:                   return &state.freeze;
        case ReverbKernelParam::input_gain:               return &state.input_gain;
        case ReverbKernelParam::late_diffusion_coeff:     return &state.late_diffusion_coeff;
        case ReverbKernelParam::late_diffusion_mod_depth: return &state.late_diffusion_mod_depth;
        case ReverbKernelParam::output_gain:              return &state.output_gain;
        case ReverbKernelParam::pre_delay_ms:             return &state.pre_delay_ms;
        case ReverbKernelParam::ramp_duration_ms_down:    return &state.ramp_duration_ms_down;
        case ReverbKernelParam::ramp_duration_ms_up:      return &state.ramp_duration_ms_up;
        case ReverbKernelParam::size_factor:              return &state.size_factor;
        default:                                          return nullptr;
    }
}

// The state's data buffer at a table index, or null for a number or an unknown index.
inline KernelDataBuffer* reverbDataBuffer (ReverbKernelState& state, int32_t index) noexcept
{
    if (index >= ReverbKernelParam::delay_line_1 && index <= ReverbKernelParam::delay_line_8)
        return &(state.*reverbLineBuffers[index - ReverbKernelParam::delay_line_1]);
    if (index == ReverbKernelParam::pre_delay_buffer)
        return &state.pre_delay_buffer;
    return nullptr;
}
