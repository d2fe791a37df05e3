#pragma once

struct KernelDataBuffer;

// The end of the per-sample path: the level of the continuous signal in the wet mix, the mix
// itself, the wet history shown by the waveform display, and the three outputs.
struct OutputStage
{
    double continuousLevel = 1.0;
    double stutterBufferHead = 0.0;

    void reset() noexcept { *this = OutputStage(); }

    // Fades the continuous signal out while a stutter holds the stage, back in otherwise.
    void updateContinuousLevel (bool stutterHoldsStage, double levelStep) noexcept;

    struct Frame
    {
        double out1 = 0.0, out2 = 0.0, out3 = 0.0;
    };

    // Mixes the continuous and repeat signals, records the wet pair in `stutter_buffer`
    // (wrapping at its own frame count) and returns the outputs. `send` is the reverb send of
    // a sounding repeat.
    Frame mix (KernelDataBuffer& stutterBuffer, double in1, double in2, double contL, double contR,
               double repL, double repR, bool repeatSounds, double send, double dryWet,
               double outputGain) noexcept;
};
