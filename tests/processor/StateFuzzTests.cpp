// Thousands of damaged host states (fixed seed): none may crash the processor, and whatever
// a restore leaves behind must still save as a sound document that restores the same way.
#include <gtest/gtest.h>
#include "tests/processor/StateTestFixtures.h"

#include <cmath>

using namespace StateTestSupport;

namespace
{
struct StateFuzz : FreshPresetFolders {};

juce::MemoryBlock mutateBytes (const juce::MemoryBlock& original, juce::Random& random)
{
    juce::MemoryBlock b (original);
    auto* bytes = static_cast<juce::uint8*> (b.getData());
    auto size = (int) b.getSize();

    switch (random.nextInt (6))
    {
        case 0:   // flip a few bits anywhere, header included
            for (int i = random.nextInt ({ 1, 9 }); --i >= 0;)
                bytes[random.nextInt (size)] ^= (juce::uint8) (1 << random.nextInt (8));
            break;

        case 1:   // cut short
            b.setSize ((size_t) random.nextInt (size));
            break;

        case 2:   // overwrite a run with noise
        {
            auto start = random.nextInt (size);
            auto length = juce::jmin (size - start, random.nextInt ({ 1, 64 }));
            for (int i = 0; i < length; ++i)
                bytes[start + i] = (juce::uint8) random.nextInt (256);
            break;
        }

        case 3:   // insert noise
        {
            juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 32 }));
            for (size_t i = 0; i < noise.getSize(); ++i)
                noise[i] = (char) random.nextInt (256);
            b.insert (noise.getData(), noise.getSize(), (size_t) random.nextInt (size));
            break;
        }

        case 4:   // a different length field
            reinterpret_cast<juce::uint32*> (bytes)[1] = (juce::uint32) random.nextInt();
            break;

        default:  // a slice repeated elsewhere
        {
            auto start = random.nextInt (size);
            auto length = juce::jmin (size - start, random.nextInt ({ 1, 400 }));
            juce::MemoryBlock slice (bytes + start, (size_t) length);
            b.insert (slice.getData(), slice.getSize(), (size_t) random.nextInt (size));
            break;
        }
    }

    return b;
}

// Damage that keeps the wrapper intact, so the document itself is what gets tested.
juce::MemoryBlock mutateText (const juce::String& text, juce::Random& random)
{
    static const char* const replacements[] = { "nan", "inf", "-inf", "1e309", "-1e38", "1e38", "", " ", "  ", "\"",
                                                "<", ">", "/>", "</PATTERNS>", "<PATTERNS>", "<LANE id=\"pan\" val=\"9 9\"/>",
                                                "Empty", "../../x", "s3=\"Gone\"", "<STEP index=\"3\"/>", "&amp;", "&#0;",
                                                "&#xFFFF;", "<!-- -->", "PARAM", "param", "id=\"dry_wet\"" };
    auto result = text;

    for (int n = random.nextInt ({ 1, 4 }); --n >= 0;)
    {
        auto start = random.nextInt (juce::jmax (1, result.length()));
        auto length = random.nextInt (juce::jmin (12, result.length() - start + 1));
        auto replacement = juce::String (replacements[random.nextInt ((int) std::size (replacements))]);
        result = result.replaceSection (start, length, replacement);
    }

    return wrap (result);
}

void expectSoundState (VexaAudioProcessor& p)
{
    auto& tree = p.getValueTreeState().state;
    ASSERT_EQ (tree.getNumChildren(), 72);

    for (const auto& child : tree)
        ASSERT_TRUE (std::isfinite ((double) child.getProperty ("value"))) << child.getProperty ("id").toString();

    for (auto& [laneId, lane] : p.patternLanes)
        for (auto& cell : lane->values)
        {
            auto v = cell.load();
            auto range = LaneValues::rangeFor (laneId);
            ASSERT_TRUE (std::isfinite (v) && v >= range.getStart() && v <= range.getEnd()) << laneId;
        }
}
}

TEST_F (StateFuzz, ThousandsOfDamagedStatesNeitherCrashNorLeaveAnUnsoundState)
{
    juce::Random random (424242);
    VexaAudioProcessor source;
    fillEverything (source, random);
    auto good = stateOf (source);
    auto goodText = stateXmlOf (source)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    VexaAudioProcessor target;
    int applied = 0;

    for (int i = 0; i < 3000; ++i)
    {
        auto damaged = (i % 2 == 0) ? mutateBytes (good, random) : mutateText (goodText, random);
        // A marker value the saved state does not hold: it changes only when a restore applies.
        target.getValueTreeState().getParameter ("dry_wet")->setValueNotifyingHost (0.013f);
        auto marker = parameterValue (target, "dry_wet");
        target.setStateInformation (damaged.getData(), (int) damaged.getSize());
        applied += parameterValue (target, "dry_wet") != marker ? 1 : 0;

        if (i % 50 == 0)
        {
            expectSoundState (target);

            // What was left saves as a document that restores to the very same state.
            auto saved = stateOf (target);
            VexaAudioProcessor fresh;
            restore (fresh, saved);
            auto text = [] (const juce::MemoryBlock& b) { return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize())->toString(); };
            ASSERT_EQ (firstDifference (text (saved), text (stateOf (fresh))), "") << "iteration " << i;

            restore (target, good);   // start the next stretch from the intact state
        }
    }

    expectSoundState (target);
    std::cout << "[   INFO   ] " << applied << " of 3000 damaged states were applied\n";
    EXPECT_GT (applied, 300);   // many damaged documents did get through to the restore code
}
