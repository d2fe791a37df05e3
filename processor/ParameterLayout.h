#pragma once
#include <JuceHeader.h>
#include <array>

// The 72 host-automatable parameters, in the order the host lists them.
enum class ParameterKind { floatValue, intValue, boolValue };

// Which value text a parameter shows (and reads back); `standard` is the framework's own.
enum class ParameterText { standard, hz, percent, ms, rhythmDivision, durationDivision };

struct ParameterSpec
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum, maximum, step, skew;
    float defaultValue;     // in the parameter's own units (bools: 0 or 1)
    const char* label;
    ParameterText text;
};

constexpr int numParameters = 72;
extern const std::array<ParameterSpec, numParameters> parameterSpecs;

// Every parameter shares this version hint.
constexpr int parameterVersionHint = 0;

juce::AudioProcessorValueTreeState::ParameterLayout createVexaParameterLayout();
