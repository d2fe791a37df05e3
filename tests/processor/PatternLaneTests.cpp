// Pattern lanes and step slots on their own, pushed into stand-in kernel buffers.
#include <gtest/gtest.h>
#include "processor/PatternLanes.h"
#include "processor/StepSlotCache.h"
#include "dsp/effect/EffectKernel.h"
#include "tests/processor/StateTestFixtures.h"

namespace
{
// Stand-in for the effect kernel's lane buffers: 16 frames each, by name.
struct FakeKernelBuffers
{
    // Fills one buffer for each table entry whose kernel buffer name is not an empty C string, so
    // the three sequencer lanes get none. Buffers start at -1.0, so a frame that push never wrote
    // can be told apart from a written 0.0.
    FakeKernelBuffers (int framesPerBuffer = 16)
    {
        for (const auto& entry : laneKernelBufferNames)
            if (*entry.kernelBufferName != 0)
                buffers[entry.kernelBufferName].assign ((size_t) framesPerBuffer, -1.0);
    }

    // Returns whatever pushDirtyPatternLanes counts as written. For each name it asks for, the
    // callback points samples and frames at the matching vector. For a name with no vector it
    // leaves both out-parameters as the caller passed them.
    int push (const PatternLaneMap& lanes)
    {
        return pushDirtyPatternLanes (lanes, [this] (const char* name, double*& samples, int& frames) {
            // The name is recorded before the lookup, so a request for a missing buffer still
            // shows in requested.
            requested.push_back (name);
            auto found = buffers.find (name);
            if (found == buffers.end())
                return;
            samples = found->second.data();
            frames = (int) found->second.size();
        });
    }

    // The std::map key is the kernel buffer name. A reference to one of these vectors stays valid
    // when a test calls assign on it.
    std::map<std::string, std::vector<double>> buffers;
    // Every name push asked for, in request order; tests clear it between pushes.
    std::vector<std::string> requested;
};

// Counts the lanes whose dirty flag is set, so a test can see how many lanes a call marked or
// cleared.
int countDirty (const PatternLaneMap& lanes)
{
    int dirty = 0;
    for (auto& entry : lanes)
        dirty += entry.second->dirty.load() ? 1 : 0;
    return dirty;
}

using StateTestSupport::clearDirtyFlags;
} // namespace

// The lanes iterate in code point order, not alphabetically by letter. "v_depth" and "v_rate" come
// before "vowel" because '_' sorts before 'o', and "dist_mix" comes before "dist_type" for the
// same reason.
TEST (PatternLanes, TwentyFourLanesInCodePointOrderAllDirtyAndZero)
{
    auto lanes = makePatternLanes();
    const juce::StringArray expected { "bend", "bias", "cutoff", "depth", "direction", "dist_mix", "dist_type", "duration",
                                       "filter", "fm", "interval", "pan", "pitch", "preset", "q", "reps", "reverb",
                                       "size", "source", "start", "trigger", "v_depth", "v_rate", "vowel" };
    juce::StringArray ids;
    for (auto& entry : lanes)
        ids.add (entry.first);
    // Comparing two StringArrays checks order as well as content.
    EXPECT_EQ (ids, expected);
    EXPECT_EQ (countDirty (lanes), 24);

    for (auto& entry : lanes)
        for (int cell = 0; cell < PatternLane::numCells; ++cell)
            ASSERT_EQ (entry.second->values[(size_t) cell].load(), 0.0f);

    // Kernel buffer names do not follow from lane ids ("bias" maps to "pattern_wf_bias"), so a few
    // of them are checked by hand.
    EXPECT_EQ (findPatternLane (lanes, "cutoff")->kernelBufferName, "pattern_filt_cutoff");
    EXPECT_EQ (findPatternLane (lanes, "dist_mix")->kernelBufferName, "pattern_distort");
    EXPECT_EQ (findPatternLane (lanes, "bias")->kernelBufferName, "pattern_wf_bias");
    // The three sequencer lanes have no kernel buffer, which is why a push reaches 21 buffers and
    // not 24.
    for (auto* id : { "trigger", "preset", "reps" })
        EXPECT_TRUE (findPatternLane (lanes, id)->kernelBufferName.isEmpty()) << id;
}

// Rows run 0..20 and steps 0..15, so row 21, step 16 and the negatives are all out of range.
// "tempo", the empty id and "Size" (the lookup is case-sensitive) name no lane.
TEST (PatternLanes, OutOfRangeCellsAndUnknownLanesReadZeroAndChangeNothing)
{
    struct Case { const char* lane; int row; int step; };
    const Case cases[] = { { "size", 21, 0 }, { "size", 0, 16 }, { "size", -1, 0 }, { "size", 0, -1 },
                           { "tempo", 0, 0 }, { "", 0, 0 }, { "Size", 0, 0 } };
    auto lanes = makePatternLanes();
    // Flags are cleared first, so a rejected write that still raised a flag would show up in
    // countDirty.
    clearDirtyFlags (lanes);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.lane) + " " + juce::String (c.row) + " " + juce::String (c.step));
        // Each rejected write of 5.0 must leave every cell at zero and every flag down.
        setPatternLaneValue (lanes, c.lane, c.row, c.step, 5.0f);
        EXPECT_EQ (getPatternLaneValue (lanes, c.lane, c.row, c.step), 0.0f);
        EXPECT_EQ (countDirty (lanes), 0);
    }
    for (auto& entry : lanes)
        for (int cell = 0; cell < PatternLane::numCells; ++cell)
            ASSERT_EQ (entry.second->values[(size_t) cell].load(), 0.0f);
}

// The cell index is step + row * 16. Row 20, step 15 gives 15 + 320 = 335, the last of 336 cells.
// Row 2, step 3 gives 35.
TEST (PatternLanes, CellsAreAddressedByStepPlusRowTimesSixteen)
{
    auto lanes = makePatternLanes();
    setPatternLaneValue (lanes, "pitch", 20, 15, 7.5f);
    setPatternLaneValue (lanes, "pitch", 2, 3, -1.25f);
    auto* pitch = findPatternLane (lanes, "pitch");
    EXPECT_EQ (pitch->values[335].load(), 7.5f);
    EXPECT_EQ (pitch->values[3 + 2 * 16].load(), -1.25f);
    EXPECT_EQ (getPatternLaneValue (lanes, "pitch", 20, 15), 7.5f);
    EXPECT_EQ (getPatternLaneValue (lanes, "pitch", 2, 3), -1.25f);
}

// A fresh map has all 24 lanes dirty. Push writes only the 21 that have a buffer and clears their
// flags. Every -1.0 turning into 0.0 shows each buffer was written over all 16 frames.
TEST (PatternLanes, FirstPushWritesAllTwentyOneKernelLanes)
{
    auto lanes = makePatternLanes();
    FakeKernelBuffers kernel;
    EXPECT_EQ (kernel.push (lanes), 21);
    EXPECT_EQ (kernel.requested.size(), 21u);
    for (auto& [name, buffer] : kernel.buffers)
        for (double v : buffer)
            ASSERT_EQ (v, 0.0) << name;
    EXPECT_EQ (countDirty (lanes), 3);   // trigger, preset and reps are never pushed
    // The three sequencer lanes are still dirty here, yet the push writes nothing, so a dirty lane
    // with no buffer name is never counted.
    EXPECT_EQ (kernel.push (lanes), 0);
}

// The copy seems limited by the buffer's frame count. With 16 frames only row 0 (cells 0..15)
// fits, and any other row changes the lane's flag but not what the kernel receives.
TEST (PatternLanes, OnlyChangedLanesArePushedAndOnlyRowZeroReachesTheKernel)
{
    auto lanes = makePatternLanes();
    FakeKernelBuffers kernel;
    // The first push clears every buffered lane's flag, so only later changes are pushed.
    kernel.push (lanes);
    kernel.requested.clear();

    setPatternLaneValue (lanes, "cutoff", 0, 3, 1000.0f);
    EXPECT_EQ (kernel.push (lanes), 1);
    ASSERT_EQ (kernel.requested, std::vector<std::string> { "pattern_filt_cutoff" });
    const auto& cutoff = kernel.buffers["pattern_filt_cutoff"];
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (cutoff[(size_t) s], s == 3 ? 1000.0 : 0.0);
    EXPECT_EQ (kernel.push (lanes), 0);

    // The buffer is refilled with -1.0, so the next push has to write all 16 frames for the loop
    // below to pass.
    kernel.buffers["pattern_filt_cutoff"].assign (16, -1.0);
    // A write to row 5 still marks the lane dirty. The push then re-sends row 0: zeros, with 1000
    // at step 3.
    setPatternLaneValue (lanes, "cutoff", 5, 3, 2000.0f);
    EXPECT_TRUE (findPatternLane (lanes, "cutoff")->dirty.load());
    EXPECT_EQ (kernel.push (lanes), 1);
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (cutoff[(size_t) s], s == 3 ? 1000.0 : 0.0);   // row 0 re-sent unchanged
}

// The trigger cell keeps 3.0 and can be read back, but no buffer is requested for it.
TEST (PatternLanes, SequencerLanesStoreValuesButFeedNoBuffer)
{
    auto lanes = makePatternLanes();
    FakeKernelBuffers kernel;
    kernel.push (lanes);
    kernel.requested.clear();

    setPatternLaneValue (lanes, "trigger", 0, 2, 3.0f);
    EXPECT_EQ (getPatternLaneValue (lanes, "trigger", 0, 2), 3.0f);
    EXPECT_EQ (kernel.push (lanes), 0);
    EXPECT_TRUE (kernel.requested.empty());
}

// With 400 frames the whole 336-cell lane fits. Erasing "pattern_pan" makes the callback find
// nothing for the pan lane.
TEST (PatternLanes, UnknownBuffersClearTheFlagAndLongBuffersTakeAllCells)
{
    auto lanes = makePatternLanes();
    FakeKernelBuffers kernel (400);
    kernel.buffers.erase ("pattern_pan");
    setPatternLaneValue (lanes, "size", 20, 15, 9.0f);

    // 21 buffered lanes minus pan gives 20 writes, and pan's flag is still cleared, so a lane with
    // no buffer is not retried on every push.
    EXPECT_EQ (kernel.push (lanes), 20);
    EXPECT_FALSE (findPatternLane (lanes, "pan")->dirty.load());
    const auto& size = kernel.buffers["pattern_length_ms"];
    // Row 20, step 15 is cell 335 and arrives at frame 335. Frame 336 lies past the lane's cells
    // and keeps the -1.0 filler.
    EXPECT_EQ (size[335], 9.0);
    EXPECT_EQ (size[336], -1.0);   // beyond the lane's cells: untouched
}

TEST (PatternLanes, MarkAllDirtyMarksEveryLane)
{
    auto lanes = makePatternLanes();
    clearDirtyFlags (lanes);
    // Marks all 24 lanes, including the three that have no kernel buffer.
    markAllPatternLanesDirty (lanes);
    EXPECT_EQ (countDirty (lanes), 24);
}

//==============================================================================
TEST (StepSlots, StartEmptyAndIgnoreOutOfRangeSteps)
{
    // Each StepSlots call takes the SpinLock passed in. Steps 0..15 start with the name "Empty"
    // and no lane values.
    StepSlotArray slots;
    juce::SpinLock lock;
    for (int step = 0; step < 16; ++step)
    {
        EXPECT_TRUE (StepSlots::isEmpty (slots, lock, step));
        EXPECT_EQ (StepSlots::getPresetName (slots, lock, step), "Empty");
        EXPECT_TRUE (StepSlots::copy (slots, lock, step).laneValues.empty());
    }
    // Steps 16 and -1 are out of range. Writes to them are dropped, reads of them report empty,
    // and no valid step changes.
    StepSlots::setPresetName (slots, lock, 16, "Groove");
    StepSlots::assign (slots, lock, -1, "Groove", {});
    EXPECT_TRUE (StepSlots::isEmpty (slots, lock, 16));
    EXPECT_TRUE (StepSlots::isEmpty (slots, lock, -1));
    for (int step = 0; step < 16; ++step)
        EXPECT_EQ (StepSlots::copy (slots, lock, step).presetName, "Empty");
}

// assign replaces both the name and the lane values. setPresetName replaces only the name.
TEST (StepSlots, AssignReplacesNameAndLanesAndRenameKeepsLanes)
{
    StepSlotArray slots;
    juce::SpinLock lock;
    StepSlotLaneValues values;
    values["pitch"].fill (2.0f);
    StepSlots::assign (slots, lock, 4, "Groove", values);
    EXPECT_FALSE (StepSlots::isEmpty (slots, lock, 4));
    EXPECT_EQ (StepSlots::getPresetName (slots, lock, 4), "Groove");
    EXPECT_EQ (StepSlots::copy (slots, lock, 4).laneValues, values);

    // A reader's reference keeps what it took; the change swaps in a new slot.
    const auto taken = StepSlots::share (slots, lock, 4);
    StepSlots::setPresetName (slots, lock, 4, "Empty");
    EXPECT_EQ (taken->presetName, "Groove");
    EXPECT_EQ (taken->laneValues, values);
    EXPECT_TRUE (StepSlots::isEmpty (slots, lock, 4));
    EXPECT_EQ (StepSlots::copy (slots, lock, 4).laneValues, values);
    ASSERT_TRUE (lock.tryEnter());   // every access let the lock go
    lock.exit();
}

// refresh copies the slots into the cache and returns true when it took a new copy.
// applyToLanes(step) then writes each named lane's values into row 0 of that lane and marks it
// dirty.
TEST (StepSlotCache, ApplyWritesRowZeroOfNamedLanesOnlyAndMarksThemDirty)
{
    StepSlotArray slots;
    juce::SpinLock lock;
    auto lanes = makePatternLanes();
    StepSlotCache cache (lanes);
    clearDirtyFlags (lanes);
    // Pan row 0 and pitch row 1 are set and the flags cleared again, so the checks below can show
    // that apply leaves both alone and raises only its own flags.
    setPatternLaneValue (lanes, "pan", 0, 0, 0.5f);
    setPatternLaneValue (lanes, "pitch", 1, 0, 4.0f);
    clearDirtyFlags (lanes);

    StepSlotLaneValues values;
    for (int s = 0; s < 16; ++s)
        values["pitch"][(size_t) s] = (float) s;
    // "reps" has no kernel buffer but is still a pattern lane, so apply writes it.
    values["reps"].fill (14.0f);
    // A lane id with no matching lane is skipped without error.
    values["no_such_lane"].fill (1.0f);
    StepSlots::assign (slots, lock, 7, "Groove", values);
    ASSERT_TRUE (cache.refresh (slots, lock));

    cache.applyToLanes (7);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_EQ (getPatternLaneValue (lanes, "pitch", 0, s), (float) s);
        EXPECT_EQ (getPatternLaneValue (lanes, "reps", 0, s), 14.0f);
    }
    EXPECT_EQ (getPatternLaneValue (lanes, "pitch", 1, 0), 4.0f);   // rows 1..20 untouched
    EXPECT_EQ (getPatternLaneValue (lanes, "pan", 0, 0), 0.5f);
    // Two lanes are marked: pitch and reps. The unknown id marks nothing.
    EXPECT_EQ (countDirty (lanes), 2);
    EXPECT_EQ (StepSlots::getPresetName (slots, lock, 7), "Groove");   // the slot itself unchanged
    EXPECT_EQ (StepSlots::copy (slots, lock, 7).laneValues, values);

    clearDirtyFlags (lanes);
    cache.applyToLanes (3);   // an empty slot names no lane
    // Steps 16 and -1 are out of range and change nothing.
    cache.applyToLanes (16);
    cache.applyToLanes (-1);
    EXPECT_EQ (countDirty (lanes), 0);
}

// The copy holds room for every lane there is, so a step that names them all loses none.
TEST (StepSlotCache, AStepNamingEveryLaneWritesEveryLane)
{
    StepSlotArray slots;
    juce::SpinLock lock;
    auto lanes = makePatternLanes();
    StepSlotCache cache (lanes);
    clearDirtyFlags (lanes);

    StepSlotLaneValues values;
    // Fills a value array for every id in the buffer-name table, including the lanes that have no
    // buffer.
    for (const auto& entry : laneKernelBufferNames)
        values[entry.laneId].fill (3.0f);
    StepSlots::assign (slots, lock, 2, "Everything", values);
    ASSERT_TRUE (cache.refresh (slots, lock));

    cache.applyToLanes (2);
    for (const auto& entry : laneKernelBufferNames)
        EXPECT_EQ (getPatternLaneValue (lanes, entry.laneId, 0, 15), 3.0f) << entry.laneId;
    // Each lane in the table must have been written and marked.
    EXPECT_EQ (countDirty (lanes), (int) laneKernelBufferNames.size());
}

// The audio thread's copy: it never waits for the lock, so while the lock is held it keeps what
// it had, and the first try after the release takes the change.
TEST (StepSlotCache, KeepsItsCopyWhileTheLockIsHeldAndTakesTheChangeAtTheNextTry)
{
    StepSlotArray slots;
    juce::SpinLock lock;
    auto lanes = makePatternLanes();
    StepSlotCache cache (lanes);

    // A fresh cache matches fresh slots. isBehind is false, refresh takes no copy, and every step
    // from -1 to 16 reads empty.
    EXPECT_FALSE (cache.isBehind (slots));
    EXPECT_FALSE (cache.refresh (slots, lock));   // nothing changed: no copy taken
    for (int step = -1; step <= 16; ++step)
        EXPECT_TRUE (cache.isEmpty (step)) << step;

    StepSlotLaneValues values;
    values["cutoff"].fill (900.0f);
    StepSlots::assign (slots, lock, 5, "Groove", values);
    // Step 6 holds lane values but is named "Empty", so the cache treats it as empty.
    StepSlots::assign (slots, lock, 6, "Empty", values);   // named "Empty": plays nothing
    // isBehind takes no lock here and already sees that the slots changed after the cache's copy.
    EXPECT_TRUE (cache.isBehind (slots));

    {
        const juce::SpinLock::ScopedLockType hold (lock);   // SpinLock: a second try fails on this thread too
        // While the lock is held, refresh does not wait. It returns false and the cache keeps its
        // old copy, in which step 5 is empty. So applyToLanes(5) writes nothing and cutoff stays
        // 0.0.
        EXPECT_FALSE (cache.refresh (slots, lock));
        EXPECT_TRUE (cache.isBehind (slots));
        EXPECT_TRUE (cache.isEmpty (5));
        cache.applyToLanes (5);
        EXPECT_EQ (getPatternLaneValue (lanes, "cutoff", 0, 0), 0.0f);
    }

    // Once the lock is free, the next refresh takes the change and the cache is no longer behind.
    EXPECT_TRUE (cache.refresh (slots, lock));
    EXPECT_FALSE (cache.isBehind (slots));
    EXPECT_FALSE (cache.isEmpty (5));
    EXPECT_TRUE (cache.isEmpty (6));
    cache.applyToLanes (5);
    // Step 5's fill reaches every step of row 0, including step 15.
    EXPECT_EQ (getPatternLaneValue (lanes, "cutoff", 0, 15), 900.0f);
    // With nothing new to take, refresh returns false again.
    EXPECT_FALSE (cache.refresh (slots, lock));
    ASSERT_TRUE (lock.tryEnter());   // every refresh let the lock go
    lock.exit();

    // A rename reaches the copy as any other change does.
    StepSlots::setPresetName (slots, lock, 5, "Empty");
    // The rename changes the slots, so refresh takes a new copy, and step 5 now reads empty by its
    // name.
    EXPECT_TRUE (cache.refresh (slots, lock));
    EXPECT_TRUE (cache.isEmpty (5));
}

//==============================================================================
// The table's buffer names against the real effect kernel: a misspelt name would be dropped
// silently by the push.
TEST (PatternLanes, EveryKernelBufferNameIsASixteenFrameBufferOfTheRealKernel)
{
    // Builds the real kernel with the arguments shown; it is destroyed at the end.
    auto* kernel = EffectKernel::create (48000.0, 64);
    ASSERT_NE (kernel, nullptr);
    auto lanes = makePatternLanes();

    // Lane k of the table writes 1.5 + k into step k mod 16 of row 0.
    int k = 0;
    for (const auto& entry : laneKernelBufferNames)
        if (*entry.kernelBufferName != 0)
        {
            // k counts only lanes that have a buffer, so it runs 0..20 and wraps onto steps. For
            // example, k = 17 writes 18.5 into step 1. Every value is different, so two lanes sent
            // to the wrong buffers would fail.
            setPatternLaneValue (lanes, entry.laneId, 0, k % 16, 1.5f + (float) k);
            ++k;
        }

    // Asks the real kernel for each name. getDataBuffer reports an int32_t count, which is handed
    // on as the frame count.
    const auto written = pushDirtyPatternLanes (lanes, [kernel] (const char* name, double*& samples, int& frames) {
        int32_t count = 0;
        EffectKernel::getDataBuffer (kernel, name, samples, count);
        frames = (int) count;
    });
    // All 21 buffered lanes must be found and written.
    EXPECT_EQ (written, 21);

    k = 0;
    for (const auto& entry : laneKernelBufferNames)
    {
        if (*entry.kernelBufferName == 0)
            continue;
        SCOPED_TRACE (entry.kernelBufferName);
        // samples starts null, so a name the kernel does not know fails the check below.
        double* samples = nullptr;
        int32_t frames = 0;
        EffectKernel::getDataBuffer (kernel, entry.kernelBufferName, samples, frames);
        ASSERT_NE (samples, nullptr);
        ASSERT_EQ (frames, 16);
        // The expected value is computed in float, then widened, the same path the cell takes:
        // stored as a float and pushed as a double.
        EXPECT_EQ (samples[k % 16], (double) (1.5f + (float) k));
        ++k;
    }
    EffectKernel::destroy (kernel);
}
