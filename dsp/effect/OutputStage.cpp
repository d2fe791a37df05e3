/*
 * Ends the per-sample path. updateContinuousLevel ramps the continuous level by levelStep within 0
 * to 1. mix scales the continuous pair by that level, adds the repeat, records the wet pair and
 * forms the three outputs.
 */
#include "dsp/effect/OutputStage.h"

#include <algorithm>

#include "dsp/effect/InputHistories.h"
#include "dsp/runtime/KernelDataBuffer.h"
#include "dsp/runtime/KernelMath.h"

void OutputStage::updateContinuousLevel (bool stutterHoldsStage, double levelStep) noexcept
{
    continuousLevel = stutterHoldsStage ? std::max (0.0, continuousLevel - levelStep)
                                        : std::min (1.0, continuousLevel + levelStep);
}

OutputStage::Frame OutputStage::mix (KernelDataBuffer& stutterBuffer, double in1, double in2, double contL,
                                     double contR, double repL, double repR, bool repeatSounds, double send,
                                     double dryWet, double outputGain) noexcept
{
    const double wetL = contL * continuousLevel + repL;
    const double wetR = contR * continuousLevel + repR;

    // An empty buffer leaves the head where it was.
    if (stutterBuffer.frames > 0)
        writeRow (stutterBuffer, stutterBufferHead, wetL, wetR);

    Frame out;
    out.out1 = outputGain * (in1 + (wetL - in1) * dryWet);
    out.out2 = outputGain * (in2 + (wetR - in2) * dryWet);
    // The send grows as the continuous level fades, so it reaches its full value only once the
    // continuous signal is at 0.
    out.out3 = repeatSounds ? (1.0 - continuousLevel) * send : 0.0;
    return out;
}
