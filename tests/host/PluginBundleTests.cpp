// End-to-end: the Vexa.vst3 bundle this build made, loaded through the framework's VST3
// hosting code as a DAW loads it.
#include "HostSupport.h"
#include <gtest/gtest.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::File builtBundle()
    {
        // The bundle's binary lives in Vexa.vst3/Contents/<arch>-linux.
        return juce::File (VEXA_BUNDLE_BINARY_FOLDER).getParentDirectory().getParentDirectory();
    }

    VexaHost::LoadedPlugin loadBuiltPlugin()
    {
        auto loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return loaded;
    }

    struct ExpectedParameter
    {
        const char* name;
        const char* defaultText;
        const char* label;
    };

    // The 72 parameters in the order the host lists them, then the framework's bypass.
    const ExpectedParameter expectedParameters[] {
        { "Dropout Density", "0.50 Hz", "Hz" },     { "Dropout Depth", "70 %", "%" },
        { "Dropout Dura Div", "1/4", "" },          { "Dropout Dura MS", "20.0 ms", "ms" },
        { "Dropout Rhythm Div", "1/4", "" },        { "Dropout Enable", "On", "" },
        { "Dropout Mode", "0", "" },                { "Dry/Wet", "1.00", "" },
        { "Host Tempo", "120.00", "" },             { "Jump Density", "1.00", "" },
        { "Jump Dura Div", "1/4", "" },             { "Jump Dura MS", "50.00", "" },
        { "Jump Enable", "Off", "" },               { "Jump Range", "0.50", "" },
        { "Jump Rhythm Div", "1/4", "" },           { "Jump Sync Mode", "0", "" },
        { "Tape Enable", "Off", "" },               { "Tape Sync Mode", "0", "" },
        { "Tape Mode", "1", "" },                   { "Ramp Up MS", "500.0 ms", "ms" },
        { "Ramp Up Div", "1/4", "" },               { "Ramp Down MS", "500.0 ms", "ms" },
        { "Ramp Down Div", "1/4", "" },             { "Tape LFO On", "Off", "" },
        { "LFO Rate Hz", "8.00 Hz", "Hz" },         { "LFO Rate Div", "1/4", "" },
        { "LFO Mode", "0", "" },                    { "2nd Source", "Off", "" },
        { "Capture Mode", "Off", "" },              { "Pattern Mode", "Off", "" },
        { "Pattern Chan", "0", "" },                { "Trig Source", "Off", "" },
        { "Output Gain", "1.00", "" },              { "Reverse", "Off", "" },
        { "Dropout Sync Mode", "0", "" },           { "Window Meta Shaper", "2.00", "" },
        { "Stutter Density", "15.00", "" },         { "Stutter Distortion", "0.00", "" },
        { "Stutter Enable", "Off", "" },            { "Stutter Filter Rand", "0.00", "" },
        { "Stutter Jump Target", "0.00", "" },      { "Stutter Len Div", "1/16", "" },
        { "Stutter Len MS", "100.00", "" },         { "Stutter Pitch", "0.00", "" },
        { "Stutter Pitch Rand", "0.00", "" },       { "Stutter Repeat Int MS", "0.00", "" },
        { "Stutter Repeats", "4", "" },             { "Stutter Rerand", "0", "" },
        { "Stutter Reverse Chance", "0.20", "" },   { "Stutter Rhythm Div", "1 Bar", "" },
        { "Stutter Sync Mode", "0", "" },           { "Source Mix", "0.00", "" },
        { "Pitch Rand Mode", "0", "" },             { "Stutter Pan", "0.00", "" },
        { "Dist Type", "0", "" },                   { "Bias", "0.00", "" },
        { "Filter Type", "0", "" },                 { "Filter Cutoff", "6000", "" },
        { "Filter Reso", "0.50", "" },              { "Vowel", "0.00", "" },
        { "Bend Target", "0.00", "" },              { "Bend Dur", "0.50", "" },
        { "Bend Delay", "0.50", "" },               { "Vib Rate", "5.0", "" },
        { "Vib Depth", "0.00", "" },                { "FM Rate", "100.1", "" },
        { "FM Depth", "0.00", "" },                 { "Manual Trig", "0.00", "" },
        { "Decay", "5.0", "" },                     { "Damping", "0.40", "" },
        { "Size", "1.0", "" },                      { "Active Snapshot", "-1", "" },
    };

    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }
}

TEST (PluginBundle, IsFoundAsOneEffectNamedVexaByHalvaneVersion110)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundle().getFullPathName());

    ASSERT_EQ (types.size(), 1);
    const auto& description = *types.getFirst();
    EXPECT_EQ (description.name, "Vexa");
    EXPECT_EQ (description.manufacturerName, "Halvane");
    EXPECT_EQ (description.version, "1.1.0");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (PluginBundle, FactoryPublishesVendorAndTheTwoClassesWithSdkLabel)
{
    juce::DynamicLibrary library;
    const auto binary = juce::File (VEXA_BUNDLE_BINARY_FOLDER).getChildFile ("Vexa.so");
    ASSERT_TRUE (library.open (binary.getFullPathName()));

    using ModuleEntryFn = bool (*) (void*);
    using ModuleExitFn = bool (*)();
    using GetFactoryFn = Steinberg::IPluginFactory* (*)();
    auto moduleEntry = (ModuleEntryFn) library.getFunction ("ModuleEntry");
    auto moduleExit = (ModuleExitFn) library.getFunction ("ModuleExit");
    auto getFactory = (GetFactoryFn) library.getFunction ("GetPluginFactory");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);
    ASSERT_TRUE (moduleEntry (library.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Halvane");
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    ASSERT_EQ (factory2->countClasses(), 2);

    const char* expectedCategories[] { kVstAudioEffectClass, kVstComponentControllerClass };
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfo2 classInfo {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.category, expectedCategories[i]);
        EXPECT_STREQ (classInfo.name, "Vexa");
        EXPECT_STREQ (classInfo.subCategories, "Fx");
        EXPECT_STREQ (classInfo.vendor, "Halvane");
        EXPECT_STREQ (classInfo.version, "1.1.0");
        EXPECT_STREQ (classInfo.sdkVersion, "VST 3.7.12");
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
    }

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
}

TEST (PluginBundle, HasStereoInputAndOutputBusesAndTakesOnlyMatchingMonoOrStereo)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    ASSERT_EQ (plugin.getBusCount (true), 1);
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_EQ (plugin.getLatencySamples(), 0);

    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    const Case cases[] {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };

    for (auto& c : cases)
        EXPECT_EQ (plugin.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " in, " << c.out.getDescription() << " out";
}

TEST (PluginBundle, ListsThe72ParametersInOrderWithNamesDefaultsAndLabelsThenBypass)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    const auto& parameters = loaded.instance->getParameters();

    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters) + 1);

    for (int i = 0; i < (int) std::size (expectedParameters); ++i)
    {
        auto& expected = expectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (parameter->getName (1024), expected.name);
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), expected.defaultText);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    EXPECT_EQ (parameters.getLast()->getName (1024), "Bypass");
}

TEST (PluginBundle, ReadsTypedTextsBackThroughTheHost)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    struct Case { const char* name; const char* typed; const char* shown; };
    const Case cases[] {
        { "Dropout Depth", "60 %", "60 %" },
        { "Dropout Depth", "35", "35 %" },
        { "Dropout Density", "2.5 Hz", "2.50 Hz" },
        { "Dropout Dura MS", "120 ms", "120.0 ms" },
        { "Ramp Down MS", "750", "750.0 ms" },
        { "Jump Rhythm Div", "1/2 T", "1/2 T" },
        { "Jump Rhythm Div", "1/8 T", "1/4" },   // beyond its range: held at the last entry
        { "Stutter Len Div", "1/32", "1/32" },
        { "LFO Rate Div", "1/64 T", "1/64 T" },
    };

    for (auto& c : cases)
    {
        auto* parameter = VexaHost::findParameter (plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 1024).toStdString(), std::string (c.shown)) << c.name << " typed " << c.typed;
    }
}

TEST (PluginBundle, ProcessesAudioToFiniteSoundingOutputWithEnginesOn)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Enable", "On"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Density", "60"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Jump Enable", "On"));

    const auto input = VexaHost::makeTestSignal (sampleRate, (int) sampleRate * 2);
    auto audio = input;
    VexaHost::processInBlocks (plugin, audio, blockSize);
    plugin.releaseResources();

    EXPECT_TRUE (VexaHost::allFinite (audio));
    EXPECT_GT (VexaHost::rms (audio), 0.01f) << "a signal of rms " << VexaHost::rms (input) << " went in";
    EXPECT_LE (VexaHost::peak (audio), 1.0f);
}

TEST (PluginBundle, SurvivesBeingCreatedPreparedRunAndDestroyedManyTimes)
{
    const auto input = VexaHost::makeTestSignal (sampleRate, blockSize * 8);

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        auto loaded = loadBuiltPlugin();
        ASSERT_NE (loaded.instance, nullptr);
        auto& plugin = *loaded.instance;
        plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);

        auto audio = input;
        VexaHost::processInBlocks (plugin, audio, blockSize);
        plugin.releaseResources();
        EXPECT_TRUE (VexaHost::allFinite (audio));
    }
}
