/*
 * Fades the continuous signal against stutter repeats and builds the three outputs.
 * updateContinuousLevel moves continuousLevel one levelStep toward 0 while a stutter holds the
 * stage, and toward 1 otherwise, clamped to [0, 1]. mix scales the continuous part by that level,
 * records the wet sum in stutterBuffer and blends it with the dry input.
 */
#include "OutputStage.h"

#include <algorithm>

#include "KernelDataBuffer.h"
#include "KernelMath.h"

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

    // A zero-frame buffer is skipped, so the head never wraps against a zero length.
    if (stutterBuffer.frames > 0)
    {
        stutterBuffer.writeAt (stutterBufferHead, 0, wetL);
        stutterBuffer.writeAt (stutterBufferHead, 1, wetR);
        stutterBufferHead = wrapRange (stutterBufferHead + 1.0, 0.0, static_cast<double> (stutterBuffer.frames));
    }

    Frame out;
    // For example, in1 0.2, wetL 0.6 and dryWet 0.5 give 0.4, times outputGain.
    out.out1 = outputGain * (in1 + (wetL - in1) * dryWet);
    out.out2 = outputGain * (in2 + (wetR - in2) * dryWet);
    // For example, level 0.25 and send 0.8 give 0.6.
    out.out3 = repeatSounds ? (1.0 - continuousLevel) * send : 0.0;
    return out;
}
