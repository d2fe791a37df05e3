/*
 * Edits one lane of the processor's pattern at a time. A scrolling column of radio buttons sets
 * currentLane. A press or drag on the step area turns x into a step and y into a proportion, runs
 * it through PatternLaneMapping and writes the result with setLaneValue for the edit row; paint
 * reads the values back with getLaneValue. RUN hands the processor the sequencer and swaps the
 * lane view for a ring of steps, refreshed by a fast timer from the processor's atomics. While
 * stopped and visible, a slower timer repaints only when a fresh lane-view snapshot differs from
 * shownLaneView. Saving goes through SaveNameFlow, with each dialog's result routed back through a
 * SafePointer.
 */
#include "editor/panels/PatternPanel.h"
#include "editor/widgets/Palette.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr int laneColumnWidth = 80;
constexpr int topBarHeight = 30;
constexpr int laneButtonHeight = 25;
// All lane buttons share this group, so turning one on turns the others off.
constexpr int laneRadioGroup = 999;
// Tick used while the sequencer runs, for a smooth progress arc.
constexpr int runningTimerMs = 16;
constexpr int laneWatchTimerMs = 40;   // the window's 25 Hz refresh

// JUCE's drawText with its last argument true shortens text that does not fit with an ellipsis
// instead of wrapping it.
void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Colour colour, float height)
{
    g.setColour (colour);
    g.setFont (juce::Font (height));
    g.drawText (text, area, juce::Justification::centred, true);
}
} // namespace

//==============================================================================
PatternPanel::PatternPanel (VexaAudioProcessor& p, PresetManager& store)
    : processor (p), presetManager (store)
{
    initLanes();

    // These three buttons report to buttonClicked through the listener; the save button uses
    // onClick instead.
    for (auto* button : { &closeButton, &runButton, &clearButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    runButton.setColour (juce::TextButton::buttonColourId, Palette::cyan.darker (0.5f));
    clearButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    clearButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000));

    addAndMakeVisible (saveButton);
    saveButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    saveButton.onClick = [this] { showSavePatternDialog(); };

    addAndMakeVisible (patternCombo);
    // The combo keeps a pointer to this look and feel, which the destructor clears again.
    patternCombo.setLookAndFeel (&filterMenuLookAndFeel);
    patternCombo.setJustificationType (juce::Justification::centred);
    patternCombo.setTextWhenNothingSelected ("Load Pattern...");
    patternCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    patternCombo.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    patternCombo.setColour (juce::ComboBox::outlineColourId, Palette::cyan.withAlpha ((juce::uint8) 0x4c));
    patternCombo.setColour (juce::ComboBox::textColourId, Palette::cyan);
    patternCombo.onChange = [this] { patternComboChanged(); };
    // rereadNames asks this callback for the current list on disk.
    patternCombo.readNames = [this] { return presetManager.getPatternPresetList(); };
    refreshPatternPresetCombo();

    // false: the viewport does not delete the container, which the panel holds.
    laneViewport.setViewedComponent (&laneButtonContainer, false);
    // Vertical scroll bar only, since the column is one button wide.
    laneViewport.setScrollBarsShown (true, false);
    laneViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (laneViewport);
    // Buttons are built from lanes, so initLanes must already have run; the button for currentLane
    // starts on.
    createLaneButtons();

    // Taken here so the first idle timer tick finds nothing new and does not repaint.
    shownLaneView = readLaneView();

    // A reopened panel finds the sequencer as the processor has it.
    if (processor.isSequencerActive())
        showRunState (true);
}

PatternPanel::~PatternPanel()
{
    stopTimer();
    // Clears the pointer set in the constructor before the look and feel member is destroyed.
    patternCombo.setLookAndFeel (nullptr);
}

void PatternPanel::initLanes()
{
    // kind 1 lanes are drawn from a middle line; other kinds are drawn from the bottom.
    constexpr juce::uint32 lane = 0xff00ffff, bipolar = 0xffffa500, sequencer = 0xffffff00;
    const LaneEntry table[] {
        { "size", "Size", 0, lane },           { "interval", "Interval", 0, lane },
        { "pitch", "Pitch", 1, bipolar },      { "bend", "Bend", 1, bipolar },
        { "duration", "Dur", 0, lane },        { "start", "Start", 0, lane },
        { "v_rate", "V.Rate", 0, lane },       { "v_depth", "V.Depth", 0, lane },
        { "source", "Source", 0, lane },       { "direction", "Rev", 0, lane },
        { "pan", "Pan", 1, bipolar },          { "dist_type", "D.Type", 2, lane },
        { "dist_mix", "D.Mix", 0, lane },      { "filter", "F.Type", 2, lane },
        { "cutoff", "Cutoff", 0, lane },       { "q", "Reso", 0, lane },
        { "vowel", "Vowel", 0, lane },         { "fm", "FM Rate", 0, lane },
        { "depth", "FM Depth", 0, lane },      { "reverb", "Reverb", 0, lane },
        { "trigger", "Trigger", 2, sequencer }, { "preset", "Preset", 2, sequencer },
        { "reps", "Reps", 2, sequencer },
    };
    // Cleared first, so running it again does not duplicate lanes.
    lanes.clear();
    for (const auto& entry : table)
        addLane (entry.id, entry.label, entry.kind, entry.colour);
}

void PatternPanel::addLane (const juce::String& id, const juce::String& label, int kind, juce::uint32 colour)
{
    lanes.push_back ({ id, label, kind, colour });
}

void PatternPanel::createLaneButtons()
{
    laneButtons.clear();
    // Both lists are emptied together so the container holds no child whose button is gone.
    laneButtonContainer.removeAllChildren();

    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const auto& entry = lanes[i];
        auto button = std::make_unique<juce::TextButton> (entry.label);
        laneButtonContainer.addAndMakeVisible (*button);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (laneRadioGroup);
        button->setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
        button->setColour (juce::TextButton::buttonOnColourId, Palette::cyan.withAlpha ((juce::uint8) 0xe6));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        if (entry.id == currentLane)
            button->setToggleState (true, juce::dontSendNotification);
        // The id is captured by value so each button keeps its lane even if lanes is rebuilt.
        button->onClick = [this, id = entry.id] { laneButtonClicked (id); };
        // Buttons stack 25 px apart: 23 lanes need 575 px, and the viewport scrolls the rest.
        button->setBounds (0, laneButtonHeight * (int) i, laneColumnWidth, laneButtonHeight);
        laneButtons.push_back (std::move (button));
    }
    laneButtonContainer.setSize (laneColumnWidth, laneButtonHeight * (int) lanes.size());
}

void PatternPanel::laneButtonClicked (const juce::String& laneId)
{
    // The radio group has already switched the buttons' states; only the lane and the view change
    // here.
    currentLane = laneId;
    repaintLaneView();
}

const PatternPanel::LaneEntry& PatternPanel::getCurrentLane() const
{
    // Falls back to the first lane when currentLane matches none, which needs lanes to be
    // non-empty.
    for (const auto& entry : lanes)
        if (entry.id == currentLane)
            return entry;
    return lanes.front();
}

void PatternPanel::refreshPatternPresetCombo()
{
    patternCombo.rereadNames();
}

void PatternPanel::resetView()
{
    // Editing returns to row 0.
    editRow = 0;
    repaintLaneView();
}

//==============================================================================
float PatternPanel::quantiseLaneValue (float proportion, const juce::String& laneId) const
{
    return PatternLaneMapping::quantise (proportion, laneId, isSizeSynced());
}

juce::String PatternPanel::formatLaneValue (float quantised, const juce::String& laneId) const
{
    return PatternLaneMapping::text (quantised, laneId, isSizeSynced());
}

float PatternPanel::laneValueFor (float quantised, const juce::String& laneId) const
{
    // Only the size lane needs timing; the default SizeTiming is ignored for other lanes.
    return PatternLaneMapping::storedValue (quantised, laneId, laneId == "size" ? getSizeTiming() : PatternLaneMapping::SizeTiming {});
}

float PatternPanel::getLaneBaseValue (const juce::String& laneId)
{
    return PatternLaneMapping::baseValue (laneId);
}

bool PatternPanel::isSizeSynced() const
{
    // The stored parameter value is above 0.5 when sync is on; a missing parameter counts as
    // unsynced.
    auto* parameter = processor.getValueTreeState().getParameter ("stutter_sync_mode");
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

PatternLaneMapping::SizeTiming PatternPanel::getSizeTiming() const
{
    const auto synced = isSizeSynced();
    // The tempo is only looked up when it matters.
    return { synced, synced ? getHostTempo() : 120.0 };
}

double PatternPanel::getHostTempo() const
{
    // The processor's last host tempo wins, then the host_tempo parameter, then 120.
    const auto hostTempo = processor.getLastHostTempo();
    if (hostTempo > 0.0)
        return hostTempo;

    if (auto* value = processor.getValueTreeState().getRawParameterValue ("host_tempo"))
        if (const auto tempo = (double) value->load(); tempo > 0.0)
            return tempo;
    return 120.0;
}

//==============================================================================
juce::Rectangle<int> PatternPanel::getStepArea() const
{
    // Leaves a 10 px margin past the lane column and bar and 10 px at the right and bottom,
    // clamped to zero on a tiny panel: a 400 by 300 panel gives x 90, y 40, 300 by 250.
    const auto laneWidth = juce::jmin (getWidth(), laneColumnWidth);
    const auto barHeight = juce::jmin (getHeight(), topBarHeight);
    return { laneWidth + 10, barHeight + 10,
             juce::jmax (getWidth() - laneWidth - 20, 0), juce::jmax (getHeight() - barHeight - 20, 0) };
}

bool PatternPanel::hitsStepArea (juce::Point<float> position) const
{
    const auto area = getStepArea();
    // Truncated to whole pixels, the same way proportionAt counts rows.
    const auto ix = (int) position.x, iy = (int) position.y;
    return ix >= area.getX() && ix < area.getRight() && iy >= area.getY() && iy < area.getBottom();
}

int PatternPanel::stepAt (float x) const
{
    const auto area = getStepArea();
    if (numSteps <= 0 || area.getWidth() <= 0)
        return 0;
    // 300 px and 16 steps give 18.75 px per step, so x = 190 maps to (190 - 90) / 18.75 = 5.33 and
    // step 5. The clamp sends drags past either side to the end steps.
    const auto stepWidth = (float) area.getWidth() / (float) numSteps;
    return juce::jlimit (0, numSteps - 1, (int) ((x - (float) area.getX()) / stepWidth));
}

// Whole-pixel rows, as the hit test counts them, so both end rows reach the lane's ends.
float PatternPanel::proportionAt (float y) const
{
    const auto area = getStepArea();
    // With a height of 250, lastRow is 249: the top row gives 1.0 and the bottom row 0.0. A zero
    // or one pixel area always gives 1.
    const auto lastRow = area.getHeight() - 1;
    if (lastRow <= 0)
        return 1.0f;
    const auto row = juce::jlimit (0, lastRow, (int) std::floor (y) - area.getY());
    return 1.0f - (float) row / (float) lastRow;
}

//==============================================================================
void PatternPanel::mouseDown (const juce::MouseEvent& e)
{
    // Reset on every press, so only a press that starts on the steps while stopped can draw past
    // their edges.
    drawingFromSteps = false;
    if (! hitsStepArea (e.position))
        return;

    // Preset steps are assigned by menu, not drawn; a left press on them does nothing.
    if (currentLane != "preset")
    {
        drawingFromSteps = ! isRunning;
        editAt (e.position);
        return;
    }

    if (e.mods.isPopupMenu())
        showStepMenu (stepAt (e.position.x));
}

void PatternPanel::mouseDrag (const juce::MouseEvent& e)
{
    // editAt makes every check, so a drag that starts elsewhere draws only while over the steps.
    editAt (e.position);
}

void PatternPanel::mouseUp (const juce::MouseEvent&)
{
    // Ending the stroke hides the bubble.
    drawingFromSteps = false;
    showValueBubble = false;
    repaint();
}

void PatternPanel::editAt (juce::Point<float> position)
{
    // Lanes cannot be edited while the sequencer runs.
    if (isRunning || currentLane == "preset")
        return;

    // A drag that began on the steps goes on drawing above and below them: a quick stroke past
    // an edge sets the end value instead of stopping short of it.
    const auto area = getStepArea();
    const auto overStepColumns = (int) position.x >= area.getX() && (int) position.x < area.getRight();
    if (! (hitsStepArea (position) || (drawingFromSteps && overStepColumns)))
    {
        showValueBubble = false;
        repaint();
        return;
    }

    showValueBubble = true;
    // Remembered so getValueBubbleBounds can place the bubble beside the pointer.
    valueBubblePosition = { (int) position.x, (int) position.y };

    const auto step = stepAt (position.x);
    const auto quantised = quantiseLaneValue (proportionAt (position.y), currentLane);
    // The stored value goes to the processor for this lane, the edit row and the step under the
    // pointer.
    processor.setLaneValue (currentLane, editRow, step, laneValueFor (quantised, currentLane));
    valueBubbleText = formatLaneValue (quantised, currentLane);
    // Also records the snapshot, so the next idle tick does not repaint this change a second time.
    repaintLaneView();
}

void PatternPanel::showStepMenu (int step)
{
    const auto names = presetManager.getPatternPresetList();
    if (names.isEmpty())
    {
        dialogs.showMessage ("No Presets Found",
                             "Please save at least one pattern preset using the SAVE button before assigning it to a step.");
        return;
    }

    juce::PopupMenu menu;
    menu.addSectionHeader ("Load into Step " + juce::String (step + 1));
    // Item ids start at 1 because a PopupMenu result of 0 means it was dismissed.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i], true, false);

    // The deletion check drops the menu if the panel goes away. names travels with the completion,
    // so a result indexes the list as it was shown even if the disk changes meanwhile.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withParentComponent (&findPluginWindow (*this))
                            .withDeletionCheck (*this)
                            .withMousePosition(),
                        stepMenuCompletion (step, names));
}

std::function<void (int)> PatternPanel::stepMenuCompletion (int step, const juce::StringArray& names)
{
    // The SafePointer turns into null once the panel is deleted, so a late result is dropped.
    return [safe = SafePointer<PatternPanel> (this), step, names] (int result) {
        if (safe != nullptr)
            safe->stepMenuChosen (step, names, result);
    };
}

void PatternPanel::stepMenuChosen (int step, const juce::StringArray& names, int result)
{
    // Rejects dismissal (0) and any id outside the list the menu was built from.
    if (result <= 0 || result > names.size())
        return;

    const auto& name = names[result - 1];
    // On failure the step keeps its pattern and the lists are reread from disk.
    if (! processor.loadPatternPresetIntoStep (step, name))
    {
        dialogs.showMessage ("Assign Failed", "The pattern preset \"" + name + "\" could not be read, so step "
                                          + juce::String (step + 1) + " keeps its pattern.");
        refreshPatternPresetLists();
    }
    repaintLaneView();
}

//==============================================================================
void PatternPanel::buttonClicked (juce::Button* button)
{
    if (button == &clearButton)
    {
        clearCurrentLane();
    }
    else if (button == &closeButton)
    {
        // Closing only hides the panel; onClose lets the owner react.
        setVisible (false);
        if (onClose != nullptr)
            onClose();
    }
    else if (button == &runButton)
    {
        runButtonClicked();
    }
}

void PatternPanel::clearCurrentLane()
{
    const auto base = getLaneBaseValue (currentLane);
    // Every step of the edit row gets the base value. On the preset lane, each step slot's name is
    // also reset under the slot lock.
    for (int i = 0; i < numSteps; ++i)
    {
        processor.setLaneValue (currentLane, editRow, i, base);
        if (currentLane == "preset")
            StepSlots::setPresetName (processor.stepSlots, processor.stepSlotLock, i, PresetNames::emptyStepName);
    }
    repaintLaneView();
}

//==============================================================================
void PatternPanel::showSavePatternDialog()
{
    // show returns null while a name dialog is already open, so a second SAVE click does nothing.
    if (auto* dialog = patternSaving.show())
        dialog->onResult = [safe = SafePointer<PatternPanel> (this)] (int result) {
            if (safe != nullptr)
                safe->savePatternFromDialog (result);
        };
}

void PatternPanel::savePatternFromDialog (int result)
{
    // A question comes back only when a pattern preset of that name exists. Otherwise the flow has
    // saved, closed, or kept the name dialog open with a reason, and that dialog's onResult still
    // leads back here.
    if (auto* question = patternSaving.nameChosen (result))
        question->onResult = [safe = SafePointer<PatternPanel> (this)] (int answer) {
            if (safe != nullptr)
                safe->overwritePatternFromDialog (answer);
        };
}

void PatternPanel::overwritePatternFromDialog (int result)
{
    // Closes the flow and saves the pending name only if the answer was to replace.
    patternSaving.replaceAnswered (result);
}

// occupant and save capture this panel, so they stay usable only while it exists.
SaveNameFlow::Rules PatternPanel::patternSavingRules()
{
    SaveNameFlow::Rules rules;
    rules.dialogTitle = "Save Pattern";
    rules.prompt = "Enter a name for this pattern preset.";
    rules.fieldLabel = "Name:";
    rules.replaceTitle = "Replace Pattern";
    rules.kindName = "pattern preset";
    rules.whyRefused = [] (const juce::String& name) { return PresetNames::whyPatternPresetNameRefused (name); };
    // Tells the flow whether the name's place on disk is free, a pattern preset, or something
    // else.
    rules.occupant = [this] (const juce::String& name) { return presetManager.patternPresetOccupant (name); };
    rules.save = [this] (const juce::String& name) { savePattern (name); };
    return rules;
}

void PatternPanel::savePattern (const juce::String& name)
{
    if (! presetManager.savePatternPreset (name))
    {
        dialogs.showMessage ("Save Failed", "The pattern preset \"" + name + "\" could not be written.");
        return;
    }
    // Refreshed before setting the text so the combo already lists the new name.
    refreshPatternPresetLists();
    // No notification, so patternComboChanged does not load the pattern that was just saved.
    patternCombo.setText (name, juce::dontSendNotification);
}

void PatternPanel::patternComboChanged()
{
    const auto name = patternCombo.getText();
    // Empty text, as when nothing is selected, loads nothing.
    if (name.isEmpty())
        return;
    if (! presetManager.loadPatternPreset (name))
    {
        dialogs.showMessage ("Load Failed", "The pattern preset \"" + name + "\" could not be read.");
        // A failed load may mean the file is gone, so the lists are reread.
        refreshPatternPresetLists();
    }
    repaintLaneView();
}

// After a save, or a load or an assignment that failed (it may have found the file gone): the
// combo box and the window's other lists show what is on disk.
void PatternPanel::refreshPatternPresetLists()
{
    refreshPatternPresetCombo();
    if (onPatternPresetsChanged != nullptr)
        onPatternPresetsChanged();
}


//==============================================================================
void PatternPanel::runButtonClicked()
{
    // The processor is told first, then the panel shows the new state.
    const auto running = ! isRunning;
    processor.setSequencerRunning (running);
    showRunState (running);
}

void PatternPanel::showRunState (bool running)
{
    // Also called from the constructor, so a reopened panel matches a sequencer that is already
    // running.
    isRunning = running;
    if (running)
    {
        runButton.setButtonText ("STOP");
        runButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffff0000).darker (0.5f));
        stepDisplay.active = true;
        // The arc starts full for the new run.
        stepDisplay.progress = 0.0f;
    }
    else
    {
        runButton.setButtonText ("RUN");
        runButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000).darker (0.5f));
        stepDisplay.active = false;
    }
    updateTimer();
    repaintLaneView();
}

void PatternPanel::updateTimer()
{
    // Three states: 16 ms while running, 40 ms while stopped and visible, no timer while hidden.
    if (isRunning)
        startTimer (runningTimerMs);
    else if (isVisible())
        startTimer (laneWatchTimerMs);
    else
        stopTimer();
}

void PatternPanel::visibilityChanged()
{
    // Becoming visible repaints the whole panel anyway.
    if (isVisible())
        shownLaneView = readLaneView();
    // Starts, changes or stops the timer to match the new visibility.
    updateTimer();
}

//==============================================================================
PatternPanelLaneView PatternPanel::readLaneView()
{
    // Reads the lane values the panel would draw for this lane and row, with the size lane's
    // timing.
    return PatternPanelLaneView::read (processor, currentLane, editRow, getSizeTiming());
}

// Every repaint of the lane view records what it shows, so the next tick does not repeat it.
void PatternPanel::repaintLaneView()
{
    shownLaneView = readLaneView();
    repaint();
}

void PatternPanel::repaintLaneViewIfChanged()
{
    const auto view = readLaneView();
    // An unchanged snapshot costs no repaint.
    if (view == shownLaneView)
        return;
    shownLaneView = view;
    repaint();
}

void PatternPanel::timerCallback()
{
    if (! isRunning)
    {
        // While stopped, only lane content that differs from shownLaneView triggers a repaint.
        repaintLaneViewIfChanged();
        return;
    }

    // The sequencer stops by itself at an "Empty" step.
    if (! processor.isSequencerActive())
    {
        // Switches the button and the display back to the stopped state and the slower timer.
        showRunState (false);
        return;
    }

    // Read one by one with relaxed ordering, these three need not come from one moment; they only
    // feed the display.
    const auto length = processor.stepLengthSamples.load (std::memory_order_relaxed);
    const auto counted = processor.samplesIntoStep.load (std::memory_order_relaxed);
    const auto step = processor.currentStep.load (std::memory_order_relaxed);

    // 11025 samples into a 22050-sample step gives 0.5; a length near zero gives 0 so nothing is
    // divided by it.
    stepDisplay.progress = length <= 0.001 ? 0.0f : (float) (counted / length);
    // A step out of range keeps the name shown before.
    if (juce::isPositiveAndBelow (step, numStepSlots))
        stepDisplay.presetName = StepSlots::getPresetName (processor.stepSlots, processor.stepSlotLock, step);

    // Texts are rebuilt only when what they show changes.
    if (step != stepDisplay.currentStep)
        stepDisplay.stepText = "Step " + juce::String (step + 1);
    // Updated after the comparison above, so the text changes only on a new step.
    stepDisplay.currentStep = step;

    // Whole milliseconds, so the text is rebuilt at most once per millisecond change.
    const auto remainingMs = (juce::int64) processor.getStepTimeRemainingMs();
    if (remainingMs != shownRemainingMs)
    {
        shownRemainingMs = remainingMs;
        stepDisplay.remainingText = juce::String (remainingMs) + " ms";
    }
    // Repaints on every tick while running, so the arc moves.
    repaint();
}

//==============================================================================
void PatternPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Every size is clamped with jmin, so a panel smaller than the layout gives empty bounds
    // instead of negative ones.
    const auto barHeight = juce::jmin (h, topBarHeight);
    auto slot = [] (juce::Rectangle<int> r) { return r.reduced (5); };   // never below 0 by 0

    auto bar = juce::Rectangle<int> (0, 0, w, barHeight);
    // The right end holds close (30), run (60) and clear (60); the left end holds save (60) and
    // the combo (150). Each slot is inset 5 px.
    closeButton.setBounds (slot (bar.removeFromRight (juce::jmin (bar.getWidth(), 30))));
    runButton.setBounds (slot (bar.removeFromRight (juce::jmin (bar.getWidth(), 60))));
    clearButton.setBounds (slot (bar.removeFromRight (juce::jmin (bar.getWidth(), 60))));
    saveButton.setBounds (slot (bar.removeFromLeft (juce::jmin (bar.getWidth(), 60))));
    patternCombo.setBounds (slot (bar.removeFromLeft (juce::jmin (bar.getWidth(), 150))));

    // The lane column fills the height below the bar.
    laneViewport.setBounds (0, barHeight, juce::jmin (w, laneColumnWidth), h - barHeight);
}

void PatternPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto laneWidth = juce::jmin (w, laneColumnWidth);
    const auto barHeight = juce::jmin (h, topBarHeight);

    // The whole panel is filled first, then the bar and the lane column are shaded over it.
    g.fillAll (juce::Colour (0xf2080808));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillRect (0, 0, w, barHeight);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (0, barHeight, laneWidth, h - barHeight);

    if (isRunning)
    {
        // While running, the ring replaces the lane view and the value bubble.
        drawRunningDisplay (g, juce::Rectangle<int> (laneWidth, barHeight, w - laneWidth, h - barHeight).toFloat());
        return;
    }

    drawLane (g, getStepArea().toFloat());
    if (showValueBubble)
        drawValueBubble (g);
}

void PatternPanel::drawLane (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Nothing to draw without steps; this also keeps sw from dividing by zero.
    if (numSteps <= 0)
        return;

    const auto& entry = getCurrentLane();
    const auto colour = juce::Colour (entry.colour);
    const auto x = area.getX(), y = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const auto sw = aw / (float) numSteps;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    if (ah > 0.0f)
        for (int i = 0; i < numSteps; ++i)
            g.fillRect ((float) (int) (x + (float) i * sw), y, 1.0f, ah);

    if (entry.kind == 1 && aw > 0.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        // The middle line, drawn for kind 1 lanes only.
        g.fillRect (x, (float) (int) (y + ah / 2.0f), aw, 1.0f);
    }

    if (currentLane == "preset")
    {
        for (int i = 0; i < numSteps; ++i)
        {
            // Each step slot's name is read under the slot lock and drawn in its own box.
            const auto name = StepSlots::getPresetName (processor.stepSlots, processor.stepSlotLock, i);
            const juce::Rectangle<float> box (x + (float) i * sw + 1.0f, y + 1.0f,
                                              juce::jmax (sw - 2.0f, 0.0f), juce::jmax (ah - 2.0f, 0.0f));
            g.setColour (colour.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (colour);
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
            drawCentredText (g, name, { x + (float) i * sw, y, sw, ah }, juce::Colours::white, 12.0f);
        }
        return;
    }

    // Size needs timing so a synced length draws where its division was edited.
    const auto sizeTiming = currentLane == "size" ? getSizeTiming() : PatternLaneMapping::SizeTiming {};
    g.setColour (colour);
    for (int i = 0; i < numSteps; ++i)
    {
        const auto v = processor.getLaneValue (currentLane, editRow, i);
        // drawnProportion is clamped to 0..1, so a bar never leaves the area.
        const auto d = PatternLaneMapping::drawnProportion (v, currentLane, sizeTiming);
        const auto barHeight = d * ah;
        const auto bx = x + (float) i * sw + 1.0f;
        const auto top = y + ah - barHeight;

        if (entry.kind == 1)
        {
            const auto middle = y + ah / 2.0f;
            // The bar spans from the middle to the value, at least 1 px high: in a 250 px area, d
            // 0.5 puts top on the middle and draws a 1 px line.
            g.fillRect (bx, juce::jmin (top, middle), sw - 2.0f,
                        juce::jmax (1.0f, juce::jmax (top, middle) - juce::jmin (top, middle)));
        }
        else
        {
            // Other kinds grow up from the bottom.
            g.fillRect (bx, top, sw - 2.0f, barHeight);
        }
    }
}

// Beside the pointer as it draws, but always wholly inside the panel, below the top bar and
// right of the lane list, so a stroke past an edge neither loses it nor hides a button behind it.
juce::Rectangle<int> PatternPanel::getValueBubbleBounds() const
{
    constexpr int width = 80, height = 20;
    const auto w = getWidth(), h = getHeight();
    const auto left = juce::jmin (w, laneColumnWidth), top = juce::jmin (h, topBarHeight);
    const auto mx = valueBubblePosition.x, my = valueBubblePosition.y;

    // With a width of 400, a pointer at x 350 would overflow (350 + 15 + 80 = 445), so the bubble
    // moves to 320. A pointer at y 35 with the bar ending at 30 puts the bubble below it, at 40.
    const auto bx = mx + 15 + width > w ? w - width : mx + 15;
    const auto by = my - 25 < top ? my + 5 : my - 25;
    // jmax keeps each clamp range valid when the panel is smaller than the bubble.
    return { juce::jlimit (left, juce::jmax (left, w - width), bx),
             juce::jlimit (top, juce::jmax (top, h - height), by),
             width, height };
}

void PatternPanel::drawValueBubble (juce::Graphics& g)
{
    // Recomputed on each paint from the last pointer position and the current size.
    const auto bubble = getValueBubbleBounds().toFloat();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (bubble, 4.0f);
    g.setColour (Palette::cyan);
    g.drawRoundedRectangle (bubble, 4.0f, 1.0f);
    drawCentredText (g, valueBubbleText, bubble, juce::Colours::white, 12.0f);
}

void PatternPanel::drawRunningDisplay (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();

    // The ring sits in the area inset by 40 px, with a radius of 0.35 of the smaller side.
    const juce::Rectangle<float> inner (ax + 40.0f, ay + 40.0f, juce::jmax (aw - 80.0f, 0.0f), juce::jmax (ah - 80.0f, 0.0f));
    const auto ringCentre = inner.getCentre();
    const auto radius = 0.35f * juce::jmin (inner.getWidth(), inner.getHeight());

    for (int i = 0; i < 16; ++i)
    {
        // 16 steps of 0.3926991 rad make a full turn, starting at the top (-1.5707964) and going
        // clockwise because y grows downward.
        const auto angle = (float) i * 0.3926991f - 1.5707964f;
        const auto centre = ringCentre + juce::Point<float> (std::cos (angle) * radius, std::sin (angle) * radius);
        const juce::Rectangle<float> circle (centre.x - 15.0f, centre.y - 15.0f, 30.0f, 30.0f);

        // The current step's circle is filled black and outlined thicker.
        if (i == stepDisplay.currentStep)
        {
            g.setColour (juce::Colours::black);
            g.fillEllipse (circle);
            g.setColour (juce::Colour (0xffff0033));
            g.drawEllipse (circle, 2.0f);
        }
        else
        {
            g.setColour (juce::Colour::fromFloatRGBA (0.12f, 0.12f, 0.15f, 0.3f));
            g.fillEllipse (circle);
            g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0x4c));
            g.drawEllipse (circle, 1.5f);
        }
        drawCentredText (g, juce::String (i + 1), circle, Palette::cyan, 14.0f);
    }

    // When not active, only the ring of steps is shown.
    if (! stepDisplay.active)
        return;

    // Dims the ring beneath the centre texts.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRect (area);

    const auto cx = area.getCentreX(), cy = area.getCentreY();
    drawCentredText (g, stepDisplay.presetName, { (aw - 300.0f) / 2.0f + ax, (ah - 80.0f) / 2.0f + ay - 20.0f, 300.0f, 80.0f },
                     juce::Colours::white, 60.0f);
    drawCentredText (g, stepDisplay.stepText, { (aw - 150.0f) / 2.0f + ax, (ah - 30.0f) / 2.0f + ay + 30.0f, 150.0f, 30.0f },
                     Palette::cyan, 18.0f);
    drawCentredText (g, stepDisplay.remainingText, { (aw - 150.0f) / 2.0f + ax, (ah - 30.0f) / 2.0f + ay + 50.0f, 150.0f, 30.0f },
                     juce::Colours::white.withAlpha ((juce::uint8) 0xcc), 14.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    // A faint full ring behind the progress arc, with the same 65 px radius and centre.
    g.drawEllipse (cx - 65.0f, cy - 65.0f, 130.0f, 130.0f, 6.0f);

    if (stepDisplay.progress < 1.0f)
    {
        const auto pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        // The arc covers the part of the step still to come: progress 0.25 leaves three quarters
        // of a circle, and a progress of 1 or more draws no arc.
        arc.addCentredArc (cx, cy, 65.0f, 65.0f, 0.0f, -pi / 2.0f, (1.0f - stepDisplay.progress) * 2.0f * pi - pi / 2.0f, true);
        g.setColour (juce::Colour (0xffff0000));
        g.strokePath (arc, juce::PathStrokeType (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
