/*
 * Decides when a stutter starts and, for each repeat, which segment it plays with which pitch,
 * direction, length, distortion and filter. triggerStep evaluates a trigger (an input edge, a
 * random density or a wrapping clock), accepts only new ones while nothing plays, and lets start
 * fill the repeat fields. updateGap counts down the silence before each repeat. endRepeat closes a
 * repeat, moves the segment when the jump target changes, and takes the next repeat's values,
 * either drawn from the noise stream or read from the pattern lanes at repeatIndex. Changing the
 * order or number of draws in any path changes every later value taken from the stream.
 */
#include "dsp/effect/StutterScheduler.h"

#include "dsp/effect/Divisions.h"
#include "dsp/effect/FrameTiming.h"
#include "dsp/runtime/KernelMath.h"
#include "dsp/runtime/KernelNoise.h"

#include <algorithm>
#include <cmath>

namespace
{
// NaN counts as off.
bool isOn (double x) noexcept { return x > 0.5; }

// Lengths, gaps and counts come from parameters that may hold anything a host sent; a
// non-finite one must not keep a stutter alive.
double finiteCount (double x) noexcept { return std::max (0.0, fixNonFinite (x)); }

// The smoothed lanes in the order they are read; the last is read only at repeat starts.
constexpr KernelLane smoothedLaneSources[smoothedLaneCount] = {
    KernelLane::pitchSt,    KernelLane::distort,     KernelLane::pan,          KernelLane::vibRate,
    KernelLane::vibDepth,   KernelLane::bendTarget,  KernelLane::bendDuration, KernelLane::bendDelay,
    KernelLane::fmRate,     KernelLane::fmDepth,     KernelLane::filtCutoff,   KernelLane::filtVowelShape,
    KernelLane::filtReso,   KernelLane::reverbSend,  KernelLane::wfBias,
};

// rereadLanes stops one short of the array and endRepeat writes the wfBias target itself, so
// wfBias must stay the last entry.
static_assert (static_cast<int> (SmoothedLane::wfBias) == smoothedLaneCount - 1, "wf bias is the lane not re-read");

double& target (LaneTargets& t, SmoothedLane lane) noexcept { return t[static_cast<size_t> (lane)]; }
}

double drawPitchRatio (const StutterSettings& s, KernelNoiseStream& noise) noexcept
{
    // Each call takes exactly one draw. Mode 1 offsets by nextUnipolar() times the range, mode 2
    // by its negative, and any other mode by next() times the range. pitchFixed is added in all
    // modes.
    const double mode = std::floor (s.pitchRandMode);
    double r;

    if (mode == 1.0)
        r = noise.nextUnipolar() * s.pitchRandomRange;
    else if (mode == 2.0)
        r = -noise.nextUnipolar() * s.pitchRandomRange;
    else
        r = noise.next() * s.pitchRandomRange;

    return semitonesToRatio (r + s.pitchFixed);
}

bool spreadUsesSecondSource (double repeatIndex, double repeats, double sourceMix) noexcept
{
    // Example: 4 repeats at mix 0.5 give m = 2, and indices 0, 1, 2, 3 map to 0, 2, 0, 2, so the
    // second source plays on even indices. Mix 0 never uses it, and no noise is drawn.
    const double n = std::max (1.0, fixNonFinite (std::floor (repeats)));
    const double m = std::floor (n * sourceMix);
    return m > 0.0 && m > safeFmod (safeFmod (repeatIndex, n) * m, n);
}

bool StutterScheduler::evaluateTrigger (const StutterSettings& s, KernelNoiseStream& noise, double& stutterClock) noexcept
{
    if (s.triggerSource >= 0.5)
    {
        // Input mode fires on a rising edge through 0.5 and draws no noise.
        const bool t = s.inTrig > 0.5 && prevInTrig <= 0.5;
        prevInTrig = s.inTrig;
        return t;
    }

    if (s.syncMode < 0.5)
        return safeDiv (s.densityPerMin * 0.016666666666667, s.sampleRate) > noise.nextUnipolar();

    stutterClock = wrapRange (stutterClock + fixNonFinite (safeDiv (s.stutterRate, s.sampleRate)), 0.0, 1.0);
    const double phase = stutterClock;

    if (s.latencyComp > 0.5)
    {
        // Fire 50 ms before the wrap, so that the 50 ms gap puts the first repeat on it.
        const double threshold = 1.0 - 0.05 * s.stutterRate;
        // Fires once per cycle, when the phase reaches the threshold from a latched phase below
        // it.
        const bool t = phase >= threshold && threshold > stutterClockLatch;
        stutterClockLatch = phase;
        return t;
    }

    // Without compensation the trigger is the wrap itself, seen as the phase dropping. The latch
    // is kept current so that turning compensation on mid-cycle does not fire at once.
    const bool t = phase - stutterClockPrev < 0.0;
    stutterClockPrev = phase;
    stutterClockLatch = phase;
    return t;
}

bool StutterScheduler::acceptTrigger (bool t, bool jumpPlaying) noexcept
{
    // prevStutterTrigger is updated even when the trigger is refused, so a trigger still high as a
    // stutter ends does not start another.
    const bool accepted = t && prevStutterTrigger == 0.0 && repeatActive == 0.0 && ! jumpPlaying;
    prevStutterTrigger = t ? 1.0 : 0.0;
    return accepted;
}

void StutterScheduler::takeSegment (const StutterHistory& history) noexcept
{
    // repeatUsesSecondSource is 0 or 1 here and chooses the play head or the second write head as
    // the segment's end. Example: 1000 frames, an end at 100 and a length of 300 give a start of
    // 800 after wrapping.
    const double end = history.playHead + (history.secondWriteHead - history.playHead) * repeatUsesSecondSource;
    repeatStart = wrapRange (end - repeatLength, 0.0, (double) history.frames);
}

void StutterScheduler::takeFilterFromParameters (const StutterSettings& s) noexcept
{
    repeatFilterType = std::floor (s.filterType);
    repeatCutoff = s.filterCutoffHz;
    repeatResonance = s.filterResonance;
    repeatVowel = s.filterVowelShape;
}

void StutterScheduler::blendFilterDraws (KernelNoiseStream& noise, double baseType, double baseCutoff, double baseResonance, double baseVowel,
                                         double amount) noexcept
{
    // Four draws, always in this order.
    const double type = std::floor (5.0 * noise.nextUnipolar());
    // For draws in [0, 1), type falls in 0 to 4, cutoff in 200 to 10000 Hz weighted low by the
    // cube, resonance in 0.4 to 0.9 and vowel in 0 to 1.
    const double cutoff = safePow (noise.nextUnipolar(), 3.0) * 9800.0 + 200.0;
    const double resonance = 0.5 * noise.nextUnipolar() + 0.4;
    const double vowel = noise.nextUnipolar();

    // Amount 1 takes the draws outright and 0.5 goes halfway: a base of 20000 Hz and a cutoff draw
    // of 1425 Hz give 10712.5 Hz. The blended type stays unfloored.
    repeatFilterType = baseType + (type - baseType) * amount;
    repeatCutoff = baseCutoff + (cutoff - baseCutoff) * amount;
    repeatResonance = baseResonance + (resonance - baseResonance) * amount;
    repeatVowel = baseVowel + (vowel - baseVowel) * amount;
}

void StutterScheduler::start (const StutterSettings& s, KernelNoiseStream& noise, const PatternLaneReader& lanes, const StutterHistory& history,
                              LaneTargets& laneTarget) noexcept
{
    repeatActive = 1.0;
    repeatsLeft = finiteCount (std::floor (s.repeats));
    // The first repeat waits s.ms times 50, the 50 ms gap that the synced clock's early trigger
    // allows for.
    repeatGap = finiteCount (s.ms * 50.0);
    repeatPos = 0.0;
    repeatIndex = 0.0;

    if (s.patternMode < 0.5)
    {
        // Rerand mode 0 fixes the source: the second source plays whenever floor (16 mix) > 0,
        // that is at a mix of 1/16 or more. In other modes one draw decides.
        if (s.secondSourceEnable > 0.5)
            repeatUsesSecondSource = std::floor (s.rerandOnRepeat) == 0.0
                                         ? (std::floor (16.0 * s.sourceMix) > 0.0 ? 1.0 : 0.0)
                                         : (s.sourceMix > noise.nextUnipolar() ? 1.0 : 0.0);
        else
            repeatUsesSecondSource = 0.0;

        repeatLength = finiteCount (s.stutterLength);
        pitchRatio = drawPitchRatio (s, noise);
        repeatReverse = s.reverseChance > noise.nextUnipolar() ? 1.0 : 0.0;
        repeatWfBias = s.wfBias;
        repeatDistType = std::floor (s.distortionType);
        takeFilterFromParameters (s);

        if (s.filterRandom > 0.0)
            blendFilterDraws (noise, repeatFilterType, repeatCutoff, repeatResonance, repeatVowel, s.filterRandom);
    }
    else
    {
        // Pattern mode reads every lane at repeat 0 and draws no noise. Every smoothed target,
        // wfBias included, is set here.
        readRepeatLanes (s, lanes, history);

        for (int i = 0; i < smoothedLaneCount; ++i)
            laneTarget[(size_t) i] = lanes.read (smoothedLaneSources[i], repeatIndex);
    }

    // Comes last because the segment depends on repeatLength and repeatUsesSecondSource.
    takeSegment (history);
}

bool StutterScheduler::triggerStep (const StutterSettings& s, KernelNoiseStream& noise, double& stutterClock, const PatternLaneReader& lanes,
                                    const StutterHistory& history, LaneTargets& laneTarget, bool jumpPlaying) noexcept
{
    // Evaluated before acceptance, so the input edge and the clock advance even while a stutter
    // plays.
    const bool t = evaluateTrigger (s, noise, stutterClock);

    if (! acceptTrigger (t, jumpPlaying))
        return false;

    start (s, noise, lanes, history, laneTarget);
    return true;
}

bool StutterScheduler::updateGap() noexcept
{
    // Tested before the decrement: a gap of 3 gives three silent calls, and the fourth call
    // sounds.
    const bool sounds = repeatActive != 0.0 && repeatGap <= 0.0;

    if (repeatActive != 0.0)
        repeatGap = std::max (0.0, repeatGap - 1.0);

    return sounds;
}

void StutterScheduler::rereadLanes (const PatternLaneReader& lanes, LaneTargets& laneTarget) const noexcept
{
    // wfBias, the last lane, is left to endRepeat so that it changes only at repeat starts.
    for (int i = 0; i < smoothedLaneCount - 1; ++i)
        laneTarget[(size_t) i] = lanes.read (smoothedLaneSources[i], repeatIndex);
}

void StutterScheduler::readRepeatLanes (const StutterSettings& s, const PatternLaneReader& lanes,
                                        const StutterHistory& history) noexcept
{
    // The source lane counts only when the second source is enabled. Source and direction lanes
    // are on above 0.5.
    repeatUsesSecondSource = s.secondSourceEnable > 0.5 && isOn (lanes.read (KernelLane::source, repeatIndex)) ? 1.0 : 0.0;
    // A lane length addresses the history like the stutter length, so it is held the same way.
    repeatLength = limitToHistory (finiteCount (s.ms * lanes.read (KernelLane::lengthMs, repeatIndex)), history.frames);
    repeatReverse = isOn (lanes.read (KernelLane::direction, repeatIndex)) ? 1.0 : 0.0;
    repeatDistType = std::floor (lanes.read (KernelLane::distType, repeatIndex));
    repeatFilterType = lanes.read (KernelLane::filtType, repeatIndex);
}

bool StutterScheduler::endRepeat (const StutterSettings& s, KernelNoiseStream& noise, const PatternLaneReader& lanes, const StutterHistory& history,
                                  LaneTargets& laneTarget) noexcept
{
    repeatPos = 0.0;
    repeatsLeft -= 1.0;

    // The jump target moves the segment once per change, in buffer rows.
    const double j = s.jumpTarget;
    if (j != prevJumpTarget)
    {
        // Example: 1000 frames, length 200 and start 300. j = 0.5 moves the start to 550, halfway
        // to the last start that fits; j = -0.5 moves it to 150.
        if (j > 0.0)
            repeatStart = repeatStart + ((double) history.frames - repeatLength - repeatStart) * j;
        else if (j < 0.0)
            repeatStart = repeatStart - repeatStart * std::fabs (j);

        prevJumpTarget = j;
    }

    // Example: repeats 4 plays four repeats as the count goes 3, 2, 1, 0. Repeats 0 still plays
    // the first repeat, because the count is only tested here.
    if (! (repeatsLeft > 0.0))
    {
        repeatActive = 0.0;
        return false;
    }

    repeatIndex += 1.0;
    bool filterChosen = false;

    if (s.patternMode < 0.5)
    {
        repeatGap = finiteCount (s.ms * s.repeatIntervalMs);

        // A mode other than 0, 1 or 2 keeps every value from the previous repeat.
        const double mode = std::floor (s.rerandOnRepeat);
        if (mode == 0.0)
            filterChosen = redrawFresh (s, noise);
        else if (mode == 1.0)
            filterChosen = redrawRandom (s, noise);
        else if (mode == 2.0)
            filterChosen = redrawByCoins (s, noise);
    }
    else
    {
        readRepeatLanes (s, lanes, history);
        repeatGap = finiteCount (s.ms * lanes.read (KernelLane::intervalMs, repeatIndex));
        target (laneTarget, SmoothedLane::wfBias) = lanes.read (KernelLane::wfBias, repeatIndex);
        filterChosen = true;
    }

    // Otherwise the segment stays where it was and moves only on a jump change.
    if (s.captureMode > 0.5)
        takeSegment (history);

    return filterChosen;
}

bool StutterScheduler::redrawFresh (const StutterSettings& s, KernelNoiseStream& noise) noexcept
{
    // Draw order: pitch, then the four filter draws when filterRandom > 0, then reverse. The
    // source follows the spread and takes no draw.
    repeatLength = finiteCount (s.stutterLength);
    pitchRatio = drawPitchRatio (s, noise);
    repeatDistType = std::floor (s.distortionType);

    takeFilterFromParameters (s);
    const bool filterChosen = s.filterRandom > 0.0;
    if (filterChosen)
        blendFilterDraws (noise, repeatFilterType, repeatCutoff, repeatResonance, repeatVowel, s.filterRandom);

    repeatReverse = s.reverseChance > noise.nextUnipolar() ? 1.0 : 0.0;

    repeatUsesSecondSource = s.secondSourceEnable > 0.5 && spreadUsesSecondSource (repeatIndex, s.repeats, s.sourceMix) ? 1.0 : 0.0;
    return filterChosen;
}

bool StutterScheduler::redrawRandom (const StutterSettings& s, KernelNoiseStream& noise) noexcept
{
    if (s.secondSourceEnable > 0.5)
        repeatUsesSecondSource = s.sourceMix > noise.nextUnipolar() ? 1.0 : 0.0;
    else
        repeatUsesSecondSource = 0.0;

    pitchRatio = drawPitchRatio (s, noise);
    repeatReverse = s.reverseChance > noise.nextUnipolar() ? 1.0 : 0.0;
    // The length is at least s.ms times 5; a stutter length below that gives exactly that floor.
    repeatLength = finiteCount (std::max (noise.nextUnipolar() * s.stutterLength, s.ms * 5.0));

    const bool filterChosen = s.filterRandom > 0.0;
    // Blends from a neutral filter (type 0, 20000 Hz, resonance 0.5) rather than from the filter
    // parameters.
    if (filterChosen)
        blendFilterDraws (noise, 0.0, 20000.0, 0.5, s.filterVowelShape, s.filterRandom);

    repeatDistType = std::floor (4.0 * noise.nextUnipolar());
    repeatWfBias = noise.nextUnipolar();
    return filterChosen;
}

bool StutterScheduler::redrawByCoins (const StutterSettings& s, KernelNoiseStream& noise) noexcept
{
    // Each group: a coin below 0.333 draws at random, below 0.666 takes the fixed choice, else
    // the group keeps its value.
    bool filterChosen = false;

    if (s.secondSourceEnable > 0.5)
    {
        // The source group has no fixed choice: a coin of 0.333 or more keeps the source.
        if (noise.nextUnipolar() < 0.333)
            repeatUsesSecondSource = s.sourceMix > noise.nextUnipolar() ? 1.0 : 0.0;
    }
    else
    {
        repeatUsesSecondSource = 0.0;
    }

    // The number of draws varies with the coins, so later groups read the stream at different
    // positions from call to call.
    double coin = noise.nextUnipolar();
    if (coin < 0.333)
        pitchRatio = drawPitchRatio (s, noise);
    else if (coin < 0.666)
        pitchRatio = semitonesToRatio (s.pitchFixed);

    coin = noise.nextUnipolar();
    if (coin < 0.333)
        repeatReverse = s.reverseChance > noise.nextUnipolar() ? 1.0 : 0.0;
    else if (coin < 0.666)
        repeatReverse = 0.0;

    coin = noise.nextUnipolar();
    if (coin < 0.333)
        repeatLength = finiteCount (std::max (noise.nextUnipolar() * s.stutterLength, s.ms * 5.0));
    else if (coin < 0.666)
        repeatLength = finiteCount (s.stutterLength);

    // The filter coin is drawn only when filterRandom > 0. Its fixed choice is the neutral,
    // unfiltered setting with the vowel parameter.
    if (s.filterRandom > 0.0)
    {
        coin = noise.nextUnipolar();
        if (coin < 0.333)
        {
            blendFilterDraws (noise, 0.0, 20000.0, 0.5, s.filterVowelShape, s.filterRandom);
            filterChosen = true;
        }
        else if (coin < 0.666)
        {
            repeatFilterType = 0.0;
            repeatCutoff = 20000.0;
            repeatResonance = 0.5;
            repeatVowel = s.filterVowelShape;
            filterChosen = true;
        }
    }

    coin = noise.nextUnipolar();
    if (coin < 0.333)
        repeatDistType = std::floor (4.0 * noise.nextUnipolar());
    else if (coin < 0.666)
        repeatDistType = std::floor (s.distortionType);

    coin = noise.nextUnipolar();
    if (coin < 0.333)
        repeatWfBias = noise.nextUnipolar();
    else if (coin < 0.666)
        repeatWfBias = s.wfBias;

    return filterChosen;
}
