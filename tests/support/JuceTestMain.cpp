// Test entry point for programs that use the framework: keeps a message manager alive
// for the whole run and points HOME at a private temporary folder, so no test ever
// touches a real user's preset folders, and parallel test processes never share one.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vexa-test-home-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        return 2;

    const juce::File home (pattern);
    setenv ("HOME", pattern.c_str(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
