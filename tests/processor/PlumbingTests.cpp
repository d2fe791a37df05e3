/*
 * Smoke test: the audio processor can be built and reports its expected name.
 */
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"
TEST (Plumbing, ProcessorConstructs) { VexaAudioProcessor p; EXPECT_EQ (p.getName(), "Vexa"); }
