#pragma once

class VexaAudioProcessor;

// The window turns the processor's display hand-off on when it opens and off when it closes,
// always through the processor's own call (switching off also withdraws the published history).
// The process keeps count of the processors whose hand-off is on, for hosts' tests to read.
void setDisplayHandOff (VexaAudioProcessor& processor, bool shouldBeOn);
int displayHandOffsOn() noexcept;
