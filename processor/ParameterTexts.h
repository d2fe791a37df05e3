#pragma once
#include <JuceHeader.h>
#include <array>

// Names of the tempo divisions. The effect kernel turns the same indices into beats,
// so what the user reads and what the kernel plays always agree.
extern const std::array<const char*, 24> rhythmDivisionNames;
extern const std::array<const char*, 18> durationDivisionNames;

// Value-to-text functions (the maximum length is ignored: a cut text would misname a value).
juce::String hzText (float value, int maximumLength);
juce::String percentText (float value, int maximumLength);
juce::String msText (float value, int maximumLength);
juce::String rhythmDivisionText (int value, int maximumLength);
juce::String durationDivisionText (int value, int maximumLength);

// Text-to-value functions: each reads back what its text function shows, and also
// the bare number a user types (a percent is read as percent: "70" gives 0.7).
float hzValue (const juce::String& text);
float percentValue (const juce::String& text);
float msValue (const juce::String& text);
int rhythmDivisionValue (const juce::String& text);
int durationDivisionValue (const juce::String& text);
