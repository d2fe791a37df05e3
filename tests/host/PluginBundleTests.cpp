// End-to-end: the Vexa.vst3 bundle this build made, loaded through the framework's VST3
// hosting code as a DAW loads it.
#include "tests/host/HostSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace
{
    // Every test here uses these settings. loadBuiltPlugin passes them to the loader, and later
    // tests pass them to setPlayConfigDetails and prepareToPlay, so an instance is created and
    // played at the same rate and block size.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // VEXA_BUNDLE_BINARY_FOLDER is the folder that holds the shared library. Two
    // getParentDirectory steps climb from the <arch>-linux folder, past Contents, to the bundle
    // folder itself, which is the path given to the scanner and the loader.
    juce::File builtBundle()
    {
        // The bundle's binary lives in Vexa.vst3/Contents/<arch>-linux.
        return juce::File (VEXA_BUNDLE_BINARY_FOLDER).getParentDirectory().getParentDirectory();
    }

    // EXPECT_NE is used here, not ASSERT_NE, because googletest's ASSERT macros only work in
    // functions that return void. A failed load is still reported with loaded.error, and the
    // result is still returned, so every caller asserts on instance before using it.
    VexaHost::LoadedPlugin loadBuiltPlugin()
    {
        auto loaded = VexaHost::loadPlugin (builtBundle(), sampleRate, blockSize);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        return loaded;
    }

    // One row per parameter: the name the host sees, the text for its default value (also its
    // current text on a fresh instance), and its unit label, which is empty where the parameter
    // reports none.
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

    // Builds a layout with exactly one input bus and one output bus. That matches the single bus
    // in each direction that the bus test asserts, so the result can go straight to
    // checkBusesLayoutSupported or setBusesLayout.
    juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add (in);
        result.outputBuses.add (out);
        return result;
    }
}

// Scans the bundle the way a host's plug-in scan does. Exactly one description must come back, so
// a second class that is listed as its own effect fails the size check before any field is read.
TEST (PluginBundle, IsFoundAsOneEffectNamedVexaByHalvaneVersion110)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtBundle().getFullPathName());

    // ASSERT rather than EXPECT, because getFirst is dereferenced on the next line and is null
    // when no type was found.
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

// Skips the framework's hosting and opens the shared library directly. It calls the exported
// functions in the order a VST3 host must: ModuleEntry before the factory is requested, and
// ModuleExit only after every factory reference has been released.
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
    // On Linux the SDK's ModuleEntry takes the handle of the loaded library. Nothing below may run
    // unless it returns true.
    ASSERT_TRUE (moduleEntry (library.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    // Zero-initialised, so any field the factory leaves unfilled reads as zero instead of whatever
    // was on the stack.
    Steinberg::PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Halvane");
    // Exact equality means that, of the factory flags, only kUnicode is set.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface adds a reference to factory2 under the SDK's reference counting.
    // That is why factory2 is released on its own below, besides factory.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, (void**) &factory2), Steinberg::kResultOk);
    // Two classes in a fixed order: the audio processor component first, then its edit controller.
    // expectedCategories checks them index by index.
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
        // Zero means neither component flag is set on either class.
        EXPECT_EQ (classInfo.classFlags, 0u);
    }

    // Releases the reference from queryInterface first, then the one from GetPluginFactory.
    // ModuleExit is called only after both, because unloading while references are still held
    // would leave them dangling.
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
    // MIDI input is accepted because trigger notes reach the plug-in (see the trigger test). It
    // sends no MIDI and reports no latency.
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

    // checkBusesLayoutSupported only asks; it does not change the current stereo layout. Each
    // failure prints both channel-set descriptions, so the report names the pair that was wrongly
    // accepted or refused.
    for (auto& c : cases)
        EXPECT_EQ (plugin.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " in, " << c.out.getDescription() << " out";
}

TEST (PluginBundle, ListsThe72ParametersInOrderWithNamesDefaultsAndLabelsThenBypass)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    const auto& parameters = loaded.instance->getParameters();

    // The framework appends its own bypass after the plug-in's parameters, so the count is the
    // table's 72 rows plus one.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters) + 1);

    for (int i = 0; i < (int) std::size (expectedParameters); ++i)
    {
        auto& expected = expectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.name);
        // 1024 is the maximum length asked for, far above the longest name in the table, so no
        // name is cut short before comparison.
        EXPECT_EQ (parameter->getName (1024), expected.name);
        // The default text is checked two ways: by converting the default value, and by reading
        // the current value of a fresh instance. Both must match the table, so a new instance has
        // to start at its defaults.
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), expected.defaultText);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    // Only the bypass's name is checked. Its default text and automatable flag are left untested.
    EXPECT_EQ (parameters.getLast()->getName (1024), "Bypass");
}

// Sends a typed text through the host's text-to-value conversion, then formats that value back as
// the host would show it. Both directions of the plug-in's text handling cross the VST3 boundary.
// For example, "35" with no unit is read as 35 and shown as "35 %", and "2.5 Hz" is shown with two
// decimals as "2.50 Hz".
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
        // ASSERT per case, so a renamed parameter stops the test and reports the name that was not
        // found.
        auto* parameter = VexaHost::findParameter (plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        // getValueForText returns a normalised value and getText formats it again. The comparison
        // uses std::string so a mismatch prints both texts readably.
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 1024).toStdString(), std::string (c.shown)) << c.name << " typed " << c.typed;
    }
}

// Turns on stutter at a high density plus the jump engine, then plays two seconds (96000 samples)
// in 512-sample blocks. The output must be finite, keep some level and peak no higher than full
// scale.
TEST (PluginBundle, ProcessesAudioToFiniteSoundingOutputWithEnginesOn)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    // setPlayConfigDetails sets two channels in and two out before prepareToPlay, so the plug-in
    // prepares for the stereo buffers that makeTestSignal's output is processed in.
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    // Each setting is asserted, so the run never goes ahead with an engine left at its default.
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Enable", "On"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Density", "60"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Jump Enable", "On"));

    const auto input = VexaHost::makeTestSignal (sampleRate, (int) sampleRate * 2);
    // Works on a copy, keeping input unchanged for the rms printed in the failure message.
    auto audio = input;
    VexaHost::processInBlocks (plugin, audio, blockSize);
    plugin.releaseResources();

    EXPECT_TRUE (VexaHost::allFinite (audio));
    // 0.01 is a floor that rules out output collapsing to near silence. The input's rms is printed
    // beside it for comparison.
    EXPECT_GT (VexaHost::rms (audio), 0.01f) << "a signal of rms " << VexaHost::rms (input) << " went in";
    EXPECT_LE (VexaHost::peak (audio), 1.0f);
}

// Twelve rounds, each loading, preparing, playing eight blocks and releasing resources. Each
// round's loaded goes out of scope at the end of that round, so a problem left over from an
// earlier instance would show in a later round's output.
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

namespace
{
    // The same stereo preparation the earlier tests do inline, shared by the tests that follow.
    void prepareStereo (juce::AudioPluginInstance& plugin)
    {
        plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    // Compares the pointer with the framework's bypass parameter. Callers skip bypass when
    // randomising so the plug-in keeps processing instead of passing audio through.
    bool isBypass (const juce::AudioProcessor& plugin, const juce::AudioProcessorParameter* parameter)
    {
        return parameter == plugin.getBypassParameter();
    }

    // Moving these starts something of their own (a pad recall, a trigger press), so a saved
    // session is checked with them where they are.
    bool startsAnAction (const juce::AudioProcessorParameter& parameter)
    {
        // Matched by the name the host shows, so renaming either parameter would quietly take it
        // out of this exclusion.
        const auto name = parameter.getName (1024);
        return name == "Active Snapshot" || name == "Manual Trig";
    }

    // A value from the seed; switches and choices land on one of their steps.
    float randomValueFor (const juce::AudioProcessorParameter& parameter, juce::Random& random)
    {
        // The framework gives continuous parameters a very large default step count, so the bound
        // of 1000 separates switches and choices from them. A three-step choice gives nextInt(3)
        // in {0, 1, 2}, which maps to 0, 0.5 or 1.0. A two-step switch gives 0 or 1.
        const int steps = parameter.getNumSteps();

        if (steps > 1 && steps < 1000)
            return (float) random.nextInt (steps) / (float) (steps - 1);

        // Any other parameter takes a uniform value in [0, 1) from the same seeded generator, so a
        // given seed always produces the same spread.
        return random.nextFloat();
    }

    // Normalised values in getParameters order, with bypass last. The session tests compare them
    // element by element, position for position.
    std::vector<float> parameterValues (const juce::AudioProcessor& plugin)
    {
        std::vector<float> values;

        for (auto* parameter : plugin.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // 1.0 means on and 0.0 means off, sent as a host automation move. Returns false only when no
    // parameter has that name, so callers can EXPECT on the result.
    bool setSwitch (juce::AudioProcessor& plugin, const juce::String& name, bool on)
    {
        auto* parameter = VexaHost::findParameter (plugin, name);

        if (parameter == nullptr)
            return false;

        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
        return true;
    }

    // The whole session the hosting wrapper hands a DAW to store, not only the plug-in's own part.
    juce::MemoryBlock sessionOf (juce::AudioProcessor& plugin)
    {
        juce::MemoryBlock session;
        plugin.getStateInformation (session);
        return session;
    }

    // The plug-in's own part of a session as the host stores it (the component's state).
    juce::MemoryBlock componentStateOf (const juce::MemoryBlock& session)
    {
        // The session is the framework's binary-wrapped XML, and the IComponent child holds the
        // component state in base64. If the XML does not parse or the child is missing, the block
        // stays empty.
        juce::MemoryBlock component;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());

        return component;
    }

    // A session the host reads without complaint, carrying `component` as the plug-in's state.
    juce::MemoryBlock sessionWithComponentState (const juce::MemoryBlock& component)
    {
        // Only the IComponent child is written, using the same tag names componentStateOf reads.
        // The session therefore carries nothing else, and whatever is in component reaches the
        // plug-in unchanged.
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock session;
        juce::AudioProcessor::copyXmlToBinary (state, session);
        return session;
    }

    // The same size and seed always give the same bytes, so each damaged case is repeatable from
    // run to run.
    juce::MemoryBlock randomBytes (int size, juce::int64 seed)
    {
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random random (seed);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        return bytes;
    }

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t count)
    {
        // The count is clamped to the data's size, so asking for more bytes than exist returns the
        // whole block.
        return { data.getData(), juce::jmin (count, data.getSize()) };
    }

    juce::AudioBuffer<float> firstChannel (const juce::AudioBuffer<float>& audio)
    {
        // Copies channel 0 into a one-channel buffer of the same length. The mono test feeds this
        // to the plug-in.
        juce::AudioBuffer<float> mono (1, audio.getNumSamples());
        mono.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
        return mono;
    }
}

TEST (PluginBundle, SavedSessionReopensInANewInstanceWithEveryParameterAndSavesTheSameBytesAgain)
{
    auto first = loadBuiltPlugin();
    ASSERT_NE (first.instance, nullptr);
    auto& original = *first.instance;
    prepareStereo (original);

    // A fixed seed, so every run spreads the parameters to the same values.
    juce::Random random (3141);
    int moved = 0;

    for (auto* parameter : original.getParameters())
    {
        if (isBypass (original, parameter) || startsAnAction (*parameter))
            continue;

        parameter->setValueNotifyingHost (randomValueFor (*parameter, random));
        // A random value can land on a default; a two-step switch does so half the time. So of the
        // 70 parameters that are moved (72 minus the two actions), only more than 60 are required
        // to end up off their defaults.
        moved += parameter->getValue() != parameter->getDefaultValue() ? 1 : 0;
    }

    EXPECT_GT (moved, 60) << "the spread should move nearly every parameter off its default";

    // Eight blocks are played before saving, so the session comes from an instance that has
    // processed audio, not one that was only set.
    auto audio = VexaHost::makeTestSignal (sampleRate, blockSize * 8);
    VexaHost::processInBlocks (original, audio, blockSize);

    const auto session = sessionOf (original);
    ASSERT_GT (session.getSize(), 0u);

    // Each call loads a fresh instance, prepares it for stereo and restores the given data. It
    // returns the LoadedPlugin so the caller owns the instance and asserts it is there.
    auto openSession = [] (const juce::MemoryBlock& data)
    {
        auto loaded = loadBuiltPlugin();
        if (loaded.instance != nullptr)
        {
            prepareStereo (*loaded.instance);
            loaded.instance->setStateInformation (data.getData(), (int) data.getSize());
        }
        return loaded;
    };

    // The host keeps the value it sent while the plug-in holds it on its own grid, so the first
    // reopening is compared by what both show; from then on the values themselves must hold.
    auto second = openSession (session);
    ASSERT_NE (second.instance, nullptr);
    auto& reopened = *second.instance;
    const auto& parameters = reopened.getParameters();
    ASSERT_EQ (parameters.size(), original.getParameters().size());

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), original.getParameters()[i]->getCurrentValueAsText())
            << parameters[i]->getName (1024);

    const auto reopenedValues = parameterValues (reopened);
    // Saving straight after the restore must reproduce the original bytes exactly, so loading and
    // saving carry every value without change.
    EXPECT_EQ (sessionOf (reopened), session) << "saving the reopened session at once";

    audio = VexaHost::makeTestSignal (sampleRate, blockSize * 8);
    VexaHost::processInBlocks (reopened, audio, blockSize);
    EXPECT_TRUE (VexaHost::allFinite (audio));
    // Playing must not move any parameter by itself. The values read just after the restore still
    // have to hold.
    EXPECT_EQ (parameterValues (reopened), reopenedValues) << "after playing";
    const auto savedAgain = sessionOf (reopened);
    EXPECT_EQ (savedAgain, session) << "saving the reopened session after it played";

    auto third = openSession (savedAgain);
    ASSERT_NE (third.instance, nullptr);
    const auto& thirdParameters = third.instance->getParameters();
    ASSERT_EQ (thirdParameters.size(), parameters.size());

    // Exact float equality against the second instance's values: from the second generation on, a
    // value must survive saving and loading unchanged.
    for (int i = 0; i < thirdParameters.size(); ++i)
        EXPECT_EQ (thirdParameters[i]->getValue(), reopenedValues[(size_t) i]) << thirdParameters[i]->getName (1024);

    EXPECT_EQ (sessionOf (*third.instance), session);

    original.releaseResources();
    reopened.releaseResources();
    third.instance->releaseResources();
}

// Builds a valid session, then restores a series of damaged versions of it. After each one, every
// parameter value and the saved bytes must be exactly as they were before any damage.
TEST (PluginBundle, DamagedSessionNeitherCrashesNorChangesAnyParameter)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    prepareStereo (plugin);

    juce::Random random (2718);
    for (auto* parameter : plugin.getParameters())
        if (! isBypass (plugin, parameter) && ! startsAnAction (*parameter))
            parameter->setValueNotifyingHost (randomValueFor (*parameter, random));

    auto audio = VexaHost::makeTestSignal (sampleRate, blockSize * 4);
    VexaHost::processInBlocks (plugin, audio, blockSize);

    // Reopened once, so the host shows the values the plug-in holds on its own grid.
    const auto session = sessionOf (plugin);
    // Restores its own session once, so the values settle onto the plug-in's grid. The ASSERT
    // confirms that saving again gives identical bytes, so "equals session" later means nothing
    // changed.
    plugin.setStateInformation (session.getData(), (int) session.getSize());
    ASSERT_EQ (sessionOf (plugin), session);
    const auto component = componentStateOf (session);
    // Large enough to hold the marker, the length, the text and the trailer that the following
    // checks take apart.
    ASSERT_GT (component.getSize(), 64u);

    // The plug-in's document as the framework wraps it (marker, length, text, a closing zero),
    // then the framework's own trailer (eight bytes, eight bytes of size, "JUCEPrivateData").
    ASSERT_EQ (juce::ByteOrder::littleEndianInt (component.getData()), 0x21324356u);
    // The four bytes after the marker, read as little-endian, give the length of the text.
    const auto documentLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (component.getData(), 4));
    // Eight header bytes, then the text, then one closing zero. A 1000-byte text gives 1009, so
    // the trailer starts at offset 1009.
    const auto documentEnd = 8 + documentLength + 1;
    // Strictly less than the size, so at least some trailer follows the document.
    ASSERT_LT (documentEnd, component.getSize());
    const juce::MemoryBlock document (component.getData(), documentEnd);
    const juce::MemoryBlock trailer (juce::addBytesToPointer (component.getData(), documentEnd), component.getSize() - documentEnd);
    const juce::String trailerEnd ("JUCEPrivateData");
    ASSERT_GT (trailer.getSize(), (size_t) trailerEnd.length());
    // The last fifteen bytes of the trailer must spell the framework's closing string.
    ASSERT_EQ (std::memcmp (juce::addBytesToPointer (trailer.getData(), trailer.getSize() - (size_t) trailerEnd.length()),
                            trailerEnd.toRawUTF8(), (size_t) trailerEnd.length()), 0);

    // Adds the untouched trailer after a damaged front, so only the document part is damaged while
    // the framework's tail stays valid.
    auto withTrailer = [&trailer] (juce::MemoryBlock front)
    {
        front.append (trailer.getData(), trailer.getSize());
        return front;
    };

    // Writes the length little-endian into bytes 4 to 7 of a copy, leaving the marker and the text
    // alone. 0x01020304 becomes the bytes 04 03 02 01.
    auto withLength = [&document] (juce::uint32 length)
    {
        auto changed = document;
        auto* bytes = static_cast<juce::uint8*> (changed.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (length >> (8 * i));
        return changed;
    };

    // Takes the text between the eight-byte header and the closing zero (size minus 9 bytes) and
    // renames the root tag. It then wraps it again with copyXmlToBinary, so the marker and length
    // are consistent and only the document's type is wrong.
    auto documentOfAnotherType = [&document]
    {
        auto text = juce::String::fromUTF8 (static_cast<const char*> (document.getData()) + 8, (int) (document.getSize() - 9));
        auto xml = juce::parseXML (text);
        xml->setTagName ("SOMETHING_ELSE");
        juce::MemoryBlock other;
        juce::AudioProcessor::copyXmlToBinary (*xml, other);
        return other;
    };

    auto cutInsideTheText = [&document]
    {
        // A complete wrapper whose text stops halfway through an element.
        const auto keep = (juce::uint32) ((document.getSize() - 9) / 2);
        // Header plus half the text, with the length field rewritten to that half and a closing
        // zero appended. The wrapper is consistent but the XML stops partway through. A 1000-byte
        // text gives keep = 500 and a 509-byte block.
        juce::MemoryBlock cut (document.getData(), 8 + keep);
        auto* bytes = static_cast<juce::uint8*> (cut.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (juce::uint8) (keep >> (8 * i));
        cut.append ("", 1);
        return cut;
    };

    // The document's marker and original length, followed by 2048 random bytes, so the stated
    // length no longer describes what follows.
    juce::MemoryBlock markerThenNoise;
    markerThenNoise.append (document.getData(), 8);
    markerThenNoise.append (randomBytes (2048, 7).getData(), 2048);

    struct Case { const char* what; juce::MemoryBlock data; };
    // The first cases damage the host's whole session. The rest keep the host wrapper valid and
    // damage only the component state, from its outer bytes down to the document's length, text
    // and type.
    const Case cases[] {
        { "an empty session", {} },
        { "a single zero byte", juce::MemoryBlock (1, true) },
        { "the first half of a saved session", firstBytes (session, session.getSize() / 2) },
        { "a saved session without its last sixteen bytes", firstBytes (session, session.getSize() - 16) },
        { "random bytes", randomBytes (4096, 1) },
        { "random bytes behind the host's own marker", [&] { auto d = firstBytes (session, 8); d.append (randomBytes (4096, 2).getData(), 4096); return d; }() },
        { "an empty plug-in state", sessionWithComponentState ({}) },
        { "random bytes as the plug-in state", sessionWithComponentState (randomBytes (3000, 3)) },
        { "the first half of the plug-in state", sessionWithComponentState (firstBytes (component, component.getSize() / 2)) },
        { "the plug-in's document cut short before the framework's trailer",
          sessionWithComponentState (withTrailer (firstBytes (document, document.getSize() / 2))) },
        { "the plug-in's document with a length beyond its data",
          sessionWithComponentState (withTrailer (withLength ((juce::uint32) documentLength * 4))) },
        { "the plug-in's document with the largest length",
          sessionWithComponentState (withTrailer (withLength (0xffffffffu))) },
        { "the plug-in's document with a zero length", sessionWithComponentState (withTrailer (withLength (0))) },
        { "the plug-in's document cut inside its text", sessionWithComponentState (withTrailer (cutInsideTheText())) },
        { "the plug-in's marker followed by noise", sessionWithComponentState (withTrailer (markerThenNoise)) },
        { "a document of another type", sessionWithComponentState (withTrailer (documentOfAnotherType())) },
        { "only the framework's trailer", sessionWithComponentState (trailer) },
    };

    // Every case is compared with this one snapshot, so a change left by an earlier case also
    // shows up in each case after it.
    const auto before = parameterValues (plugin);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The damaged data goes through the same call a DAW makes when it opens a project.
        plugin.setStateInformation (c.data.getData(), (int) c.data.getSize());

        const auto after = parameterValues (plugin);
        ASSERT_EQ (after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ (after[i], before[i]) << plugin.getParameters()[(int) i]->getName (1024);

        // Saving again must give the original session byte for byte, so nothing that gets saved
        // was changed either.
        EXPECT_EQ (sessionOf (plugin), session);
    }

    // Still playing after all of that.
    audio = VexaHost::makeTestSignal (sampleRate, blockSize * 4);
    // Four more blocks after all the damaged restores. The output must still be finite.
    VexaHost::processInBlocks (plugin, audio, blockSize);
    EXPECT_TRUE (VexaHost::allFinite (audio));
    plugin.releaseResources();
}

// Compares one-second runs with and without a trigger note, with manual triggering on and dropouts
// off. Notes 48 to 51 must change the output; notes 35 and 52 must leave every sample identical to
// the run without a note.
TEST (PluginBundle, StutterTriggerNoteThroughTheHostStartsAStutterThatOtherNotesDoNot)
{
    const auto input = VexaHost::makeTestSignal (sampleRate, (int) sampleRate);
    // At 512 samples per block, the note-on lands in the block starting at sample 5120, at offset
    // 100 (sample 5220). The note-off comes at sample 20480, about 0.43 s in at 48 kHz.
    constexpr int noteOnBlock = 10, noteOffBlock = 40;

    // Manual triggering only, dropouts off: without a trigger nothing random happens.
    auto run = [&input] (int note)
    {
        auto loaded = loadBuiltPlugin();
        auto audio = input;

        if (loaded.instance == nullptr)
            return audio;

        auto& plugin = *loaded.instance;
        prepareStereo (plugin);
        EXPECT_TRUE (setSwitch (plugin, "Stutter Enable", true));
        EXPECT_TRUE (setSwitch (plugin, "Trig Source", true));
        EXPECT_TRUE (setSwitch (plugin, "Dropout Enable", false));

        // The callback gets each block's index and MIDI buffer before that block is processed. A
        // negative note adds no events, giving the run without a note.
        VexaHost::processInBlocks (plugin, audio, blockSize, [note] (int block, juce::MidiBuffer& midi)
        {
            if (note < 0)
                return;
            if (block == noteOnBlock)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 100);
            if (block == noteOffBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        });

        plugin.releaseResources();
        return audio;
    };

    // memcmp compares bit patterns, so any difference at all, however small, counts as different.
    // The loops take their channel and sample counts from a.
    auto sameSamples = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    };

    const auto withoutNote = run (-1);
    ASSERT_TRUE (VexaHost::allFinite (withoutNote));
    // Two runs without a note must match bit for bit. Otherwise a difference in a run with a note
    // could not be put down to the note.
    ASSERT_TRUE (sameSamples (withoutNote, run (-1))) << "two runs without a note should be alike";

    struct Case { int note; bool startsStutter; };
    const Case cases[] { { 48, true }, { 49, true }, { 50, true }, { 51, true }, { 35, false }, { 52, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("note " + std::to_string (c.note));
        const auto withNote = run (c.note);
        EXPECT_TRUE (VexaHost::allFinite (withNote));
        EXPECT_LE (VexaHost::peak (withNote), 1.0f);
        // A trigger note must change at least one sample, and any other note must change none.
        EXPECT_EQ (! sameSamples (withNote, withoutNote), c.startsStutter);

        // Nothing may change before the note arrives.
        juce::AudioBuffer<float> head (2, noteOnBlock * blockSize), headWithout (2, noteOnBlock * blockSize);
        // Compares the first 5120 samples of each channel, everything before the note-on block.
        for (int ch = 0; ch < 2; ++ch)
        {
            head.copyFrom (ch, 0, withNote, ch, 0, head.getNumSamples());
            headWithout.copyFrom (ch, 0, withoutNote, ch, 0, head.getNumSamples());
        }
        EXPECT_TRUE (sameSamples (head, headWithout));
    }
}

// Moves parameters between every block for three seconds (144000 samples) and, every 24th block,
// moves all of them and then turns the four engines back on. The output must stay finite, bounded
// and not silent.
TEST (PluginBundle, StaysFiniteAndBoundedWhileTheHostAutomatesParametersBetweenEveryBlock)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;
    prepareStereo (plugin);

    // Only bypass is left out. Unlike the session tests, snapshot recall and the manual trigger
    // are moved here too.
    std::vector<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : plugin.getParameters())
        if (! isBypass (plugin, parameter))
            automatable.push_back (parameter);

    const char* engines[] { "Stutter Enable", "Jump Enable", "Dropout Enable", "Tape Enable" };
    juce::Random random (1618);
    const auto input = VexaHost::makeTestSignal (sampleRate, (int) sampleRate * 3);
    auto audio = input;

    VexaHost::processInBlocks (plugin, audio, blockSize, [&] (int block, juce::MidiBuffer&)
    {
        // Every block a handful of moves; every quarter second the whole set, engines on.
        const bool everything = block % 24 == 0;
        const int moves = everything ? (int) automatable.size() : 6;

        for (int i = 0; i < moves; ++i)
        {
            // On a full-set block every index is visited in order. Otherwise six indices are drawn
            // at random, and the same one may come up twice.
            auto* parameter = everything ? automatable[(size_t) i]
                                         : automatable[(size_t) random.nextInt ((int) automatable.size())];
            parameter->setValueNotifyingHost (randomValueFor (*parameter, random));
        }

        // The engines are switched on after the full randomisation, which may have turned some of
        // them off, so each full block leaves all four running.
        if (everything)
            for (auto* engine : engines)
                setSwitch (plugin, engine, true);
    });
    plugin.releaseResources();

    EXPECT_TRUE (VexaHost::allFinite (audio));
    // A looser bound than the stereo and mono tests, since every parameter here is moved at
    // random. The input's peak is printed for comparison.
    EXPECT_LE (VexaHost::peak (audio), 8.0f) << "a signal of peak " << VexaHost::peak (input) << " went in";
    EXPECT_GT (VexaHost::rms (audio), 0.0f);
}

// Switches both buses to mono, then repeats the stereo test's engine settings and checks on
// channel 0 of the same test signal.
TEST (PluginBundle, ProcessesMonoInputToFiniteSoundingMonoOutput)
{
    auto loaded = loadBuiltPlugin();
    ASSERT_NE (loaded.instance, nullptr);
    auto& plugin = *loaded.instance;

    // setBusesLayout comes before prepareToPlay so the plug-in prepares for one channel each way.
    // The channel-count ASSERTs confirm the layout took.
    ASSERT_TRUE (plugin.setBusesLayout (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    plugin.prepareToPlay (sampleRate, blockSize);
    ASSERT_EQ (plugin.getTotalNumInputChannels(), 1);
    ASSERT_EQ (plugin.getTotalNumOutputChannels(), 1);

    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Enable", "On"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Stutter Density", "60"));
    ASSERT_TRUE (VexaHost::setParameterText (plugin, "Jump Enable", "On"));

    const auto input = firstChannel (VexaHost::makeTestSignal (sampleRate, (int) sampleRate * 2));
    auto audio = input;
    VexaHost::processInBlocks (plugin, audio, blockSize);
    plugin.releaseResources();

    EXPECT_TRUE (VexaHost::allFinite (audio));
    EXPECT_GT (VexaHost::rms (audio), 0.01f) << "a signal of rms " << VexaHost::rms (input) << " went in";
    EXPECT_LE (VexaHost::peak (audio), 1.0f);
}
