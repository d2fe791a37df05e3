// vexa_host: loads an installed Vexa.vst3 the way a DAW does, plays a generated test signal
// through it with the stutter, jump and dropout engines on, writes the result as a WAV file
// and prints a one-line summary.
#include "tests/host/HostSupport.h"
#include <iostream>

namespace
{
    // The rate and block size are used both to instantiate the plug-in and to prepare it. At 48000
    // Hz, 6 s gives 288000 samples, which is 562 full blocks of 512 and a last block of 256.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double seconds = 6.0;

    // The floor is -120 dB, so a silent buffer reads "-120.0 dBFS" rather than minus infinity. One
    // decimal place is kept, so a gain of 0.5 prints "-6.0 dBFS".
    juce::String decibels (float gain)
    {
        return juce::String (juce::Decibels::gainToDecibels (gain, -120.0f), 1) + " dBFS";
    }

    // Parameter name (as the host lists it) and the text typed for it.
    const char* const demoSettings[][2] {
        { "Stutter Enable", "On" },
        { "Stutter Density", "40" },
        { "Stutter Repeats", "6" },
        { "Stutter Len MS", "90" },
        { "Stutter Reverse Chance", "0.3" },
        { "Stutter Pitch Rand", "5" },
        { "Jump Enable", "On" },
        { "Jump Density", "1.5" },
        { "Dropout Enable", "On" },
        { "Dropout Density", "2 Hz" },
        { "Dropout Depth", "60 %" },
    };
}

int main (int argc, char* argv[])
{
    // Both paths are required. A usage error exits with 2, and every later failure exits with 1.
    if (argc < 3)
    {
        std::cerr << "usage: vexa_host <path to Vexa.vst3> <output.wav>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    // Relative paths given on the command line are resolved against the current working directory.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));

    auto loaded = VexaHost::loadPlugin (bundle, sampleRate, blockSize);

    if (loaded.instance == nullptr)
    {
        std::cerr << "vexa_host: " << loaded.error << std::endl;
        return 1;
    }

    auto& plugin = *loaded.instance;
    // The stereo in/out layout is set before prepareToPlay, so the plug-in prepares for two
    // channels each way.
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    // Each name is matched against the names the host lists. Each text is turned into a value by
    // the plug-in's own parser. The first name not found stops the run before any audio is
    // processed.
    for (auto& setting : demoSettings)
    {
        if (! VexaHost::setParameterText (plugin, setting[0], setting[1]))
        {
            std::cerr << "vexa_host: the plug-in has no parameter \"" << setting[0] << "\"" << std::endl;
            return 1;
        }
    }

    const int numSamples = (int) (sampleRate * seconds);
    const auto input = VexaHost::makeTestSignal (sampleRate, numSamples);
    // The input is kept unchanged because processing works in place and the difference below needs
    // the original.
    auto audio = input;
    VexaHost::processInBlocks (plugin, audio, blockSize);
    plugin.releaseResources();

    // NaN or infinite output stops the run before anything is written.
    if (! VexaHost::allFinite (audio))
    {
        std::cerr << "vexa_host: the plug-in produced non-finite samples" << std::endl;
        return 1;
    }

    if (! VexaHost::writeWav (audio, sampleRate, output))
    {
        std::cerr << "vexa_host: cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }

    // Each channel ends up holding output minus input, so its rms measures how much the plug-in
    // changed the signal.
    juce::AudioBuffer<float> difference (audio);
    for (int c = 0; c < difference.getNumChannels(); ++c)
        difference.addFrom (c, 0, input, c, 0, numSamples, -1.0f);

    // The host adds its own bypass parameter after the plug-in's.
    const int numParameters = plugin.getParameters().size() - (plugin.getBypassParameter() != nullptr ? 1 : 0);

    // Everything is printed on one line, so a script can read the result from standard output.
    std::cout << loaded.description.name << " " << loaded.description.version
              << " by " << loaded.description.manufacturerName
              << ": " << numParameters << " parameters"
              << ", processed " << juce::String (seconds, 1) << " s at " << (int) sampleRate << " Hz"
              << " with stutter, jump and dropout on"
              << "; output peak " << decibels (VexaHost::peak (audio))
              << ", rms " << decibels (VexaHost::rms (audio))
              << ", change from input " << decibels (VexaHost::rms (difference))
              << "; wrote " << output.getFullPathName() << std::endl;
    return 0;
}
