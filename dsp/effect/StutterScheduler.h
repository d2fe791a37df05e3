#pragma once
#include <array>
#include <cstdint>

#include "dsp/effect/FrameSmoothers.h"
#include "dsp/runtime/KernelNoise.h"
#include "dsp/effect/PatternLaneReader.h"

// The parameter values the stutter engine reads on one sample.
struct StutterSettings
{
    double sampleRate = 0.0;
    double ms = 0.0;              // samples per millisecond
    double stutterRate = 0.0;     // synced triggers per second
    double stutterLength = 0.0;   // samples

    double triggerSource = 0.0;   // stutter_trigger_source
    double syncMode = 0.0;        // stutter_sync_mode
    double latencyComp = 1.0;     // stutter_latency_comp
    double densityPerMin = 15.0;  // stutter_density_per_min
    double inTrig = 0.0;          // in_trig

    double repeats = 4.0;             // stutter_repeats
    double repeatIntervalMs = 100.0;  // stutter_repeat_interval_ms
    double patternMode = 0.0;         // stutter_pattern_mode
    double rerandOnRepeat = 0.0;      // stutter_rerand_on_repeat
    double captureMode = 0.0;         // stutter_capture_mode
    double jumpTarget = 0.0;          // stutter_jump_target

    double secondSourceEnable = 0.0;  // second_source_enable
    double sourceMix = 0.0;           // stutter_source_mix

    double pitchRandMode = 0.0;       // pitch_rand_mode
    double pitchRandomRange = 0.0;    // stutter_pitch_random_range
    double pitchFixed = 0.0;          // stutter_pitch_fixed
    double reverseChance = 0.2;       // stutter_reverse_chance

    double wfBias = 0.0;              // wf_bias
    double distortionType = 0.0;      // distortion_type
    double filterType = 0.0;          // stutter_filter_type
    double filterCutoffHz = 6000.0;   // stutter_filter_cutoff_hz
    double filterResonance = 0.5;     // stutter_filter_resonance
    double filterVowelShape = 0.5;    // stutter_filter_vowel_shape
    double filterRandom = 0.0;        // stutter_filter_random
};

// Where a segment can be taken from.
struct StutterHistory
{
    double playHead = 0.0;
    double secondWriteHead = 0.0;
    int32_t frames = 0;   // rows of the main history
};

using LaneTargets = std::array<double, smoothedLaneCount>;

// The control side of the stutter engine: triggers, the start of a stutter, the gap before each
// repeat, repeat ends with their count, jump target, capture and the re-draw of the per-repeat
// values. Every random choice is one draw from the kernel's noise stream, made in a fixed order.
struct StutterScheduler
{
    double repeatActive = 0.0;
    double repeatsLeft = 0.0;
    double repeatIndex = 0.0;
    double repeatGap = 0.0;
    double repeatPos = 0.0;
    double repeatLength = 0.0;
    double repeatStart = 0.0;
    double repeatReverse = 0.0;
    double repeatUsesSecondSource = 0.0;
    double pitchRatio = 1.0;

    double repeatDistType = 0.0;
    double repeatFilterType = 0.0;
    double repeatCutoff = 20000.0;
    double repeatResonance = 0.5;
    double repeatVowel = 0.5;
    double repeatWfBias = 0.0;

    double stutterClockPrev = 0.0;
    double stutterClockLatch = 0.0;
    double prevStutterTrigger = 0.0;
    double prevInTrig = 0.0;
    double prevJumpTarget = 0.0;

    void reset() noexcept { *this = StutterScheduler(); }

    // The trigger condition of this sample in the selected mode (free chance, synced clock
    // with or without the 50 ms lead, or a rising edge of in_trig); moves the synced clock
    // phase (the kernel's stutter clock memory) and the edge memories.
    bool evaluateTrigger (const StutterSettings& s, KernelNoiseStream& noise, double& stutterClock) noexcept;

    // Accepts t only on its first sample, while no stutter runs and no jump plays; a refused
    // trigger is dropped. Remembers t either way.
    bool acceptTrigger (bool t, bool jumpPlaying) noexcept;

    // Starts a stutter: 50 ms gap, the repeat count, the first repeat's values and its segment.
    // The caller restarts the repeat voice's modulation and zeroes both state-variable filters.
    void start (const StutterSettings& s, KernelNoiseStream& noise, const PatternLaneReader& lanes, const StutterHistory& history,
                LaneTargets& laneTarget) noexcept;

    // Trigger evaluation, acceptance and start together; true when a stutter started.
    bool triggerStep (const StutterSettings& s, KernelNoiseStream& noise, double& stutterClock, const PatternLaneReader& lanes,
                      const StutterHistory& history, LaneTargets& laneTarget, bool jumpPlaying) noexcept;

    // True when a repeat sounds this sample; counts the gap down.
    bool updateGap() noexcept;

    // Pattern mode, every sounding sample: the lanes that may change during a repeat.
    void rereadLanes (const PatternLaneReader& lanes, LaneTargets& laneTarget) const noexcept;

    // The segment has been played through. Returns true when the state-variable filters must
    // be zeroed (a repeat's filter was chosen anew).
    bool endRepeat (const StutterSettings& s, KernelNoiseStream& noise, const PatternLaneReader& lanes, const StutterHistory& history,
                    LaneTargets& laneTarget) noexcept;

    // While a stutter holds the stage the continuous signal fades out.
    bool holdsStage() const noexcept { return repeatActive != 0.0 && repeatsLeft > 0.0; }

private:
    void takeSegment (const StutterHistory& history) noexcept;
    void takeFilterFromParameters (const StutterSettings& s) noexcept;
    void blendFilterDraws (KernelNoiseStream& noise, double baseType, double baseCutoff, double baseResonance, double baseVowel, double amount) noexcept;
    void readRepeatLanes (const StutterSettings& s, const PatternLaneReader& lanes, const StutterHistory& history) noexcept;
    bool redrawFresh (const StutterSettings& s, KernelNoiseStream& noise) noexcept;
    bool redrawRandom (const StutterSettings& s, KernelNoiseStream& noise) noexcept;
    bool redrawByCoins (const StutterSettings& s, KernelNoiseStream& noise) noexcept;
};

// The draws of one pitch choice: r in semitones by pitch_rand_mode (1 up, 2 down, else both
// ways), returned as a rate factor with the fixed pitch added.
double drawPitchRatio (const StutterSettings& s, KernelNoiseStream& noise) noexcept;

// Mode-0 second-source spread: of n = repeats, floor (n x mix) repeats read the second source,
// spread evenly over the stutter.
bool spreadUsesSecondSource (double repeatIndex, double repeats, double sourceMix) noexcept;
