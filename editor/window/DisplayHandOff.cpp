#include "editor/window/DisplayHandOff.h"
#include "processor/PluginProcessor.h"
#include <atomic>

namespace
{
    std::atomic<int> handOffsOn { 0 };
}

void setDisplayHandOff (VexaAudioProcessor& processor, bool shouldBeOn)
{
    const bool wasOn = processor.visualiserActive.load();
    processor.setVisualiserActive (shouldBeOn);
    const bool isOn = processor.visualiserActive.load();
    if (wasOn != isOn)
        handOffsOn += isOn ? 1 : -1;
}

int displayHandOffsOn() noexcept
{
    return handOffsOn.load();
}

// Read by the window test that loads the built bundle: it cannot see inside the processor.
extern "C" __attribute__ ((visibility ("default"))) int vexaDisplayHandOffsOn()
{
    return displayHandOffsOn();
}
