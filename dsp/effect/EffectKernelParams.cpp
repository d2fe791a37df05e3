/*
 * Expands the parameter list into the row table, checks at compile time that the list's number and
 * buffer counts match the declared constants, and fills the host-facing KernelParamInfo records
 * from the rows and a reset state.
 */
#include "dsp/effect/EffectKernelParams.h"
#include "dsp/effect/EffectKernelState.h"

// A number row sets the member pointer to its double and leaves the buffer pointer null with zero
// frames and channels.
#define VEXA_NUMBER_ROW(name, defaultValue, minValue, maxValue) \
    { #name, kernelParamNumber, defaultValue, minValue, maxValue, &EffectKernelState::name, nullptr, 0, 0, false },
// A buffer row has a fixed 0..1 range and only a buffer member pointer.
#define VEXA_BUFFER_ROW(name, frames, channels, byName) \
    { #name, kernelParamDataBuffer, 0.0, 0.0, 1.0, nullptr, &EffectKernelState::name, frames, channels, byName },

const EffectKernelParamRow effectKernelParamRows[EffectKernelParam::count] = {
    VEXA_EFFECT_KERNEL_PARAMETERS (VEXA_NUMBER_ROW, VEXA_BUFFER_ROW)
};

#undef VEXA_NUMBER_ROW
#undef VEXA_BUFFER_ROW

// Each matching row expands to +1, so 0 +1 +1 … sums to the number of rows of that kind.
#define VEXA_COUNT_ONE(...) +1
#define VEXA_COUNT_NONE(...)
static_assert (0 VEXA_EFFECT_KERNEL_PARAMETERS (VEXA_COUNT_ONE, VEXA_COUNT_NONE) == effectKernelNumberCount);
static_assert (0 VEXA_EFFECT_KERNEL_PARAMETERS (VEXA_COUNT_NONE, VEXA_COUNT_ONE) == effectKernelBufferCount);
#undef VEXA_COUNT_ONE
#undef VEXA_COUNT_NONE

const char* const effectKernelInputNames[4] = { "in1", "in2", "in3", "in4" };
const char* const effectKernelOutputNames[3] = { "out1", "out2", "out3" };

void fillEffectKernelParamTable (KernelParamInfo* table, const EffectKernelState& state) noexcept
{
    for (int32_t i = 0; i < EffectKernelParam::count; ++i)
    {
        const auto& row = effectKernelParamRows[i];
        auto& info = table[i];

        // Each record starts zeroed, so buffer rows keep default fields apart from name and type.
        info = KernelParamInfo {};
        info.name = row.name;
        info.type = row.type;

        if (row.type == kernelParamNumber)
        {
            // The default is read from the state rather than row.defaultValue, so it matches what
            // reset actually stored.
            info.defaultValue = state.*row.number;
            info.hasMinMax = true;
            info.outputMin = row.minValue;
            info.outputMax = row.maxValue;
        }
    }
}
