#pragma once
#include <JuceHeader.h>
#include "editor/dialogs/DialogHolder.h"
#include "editor/dialogs/SaveNameFlow.h"
#include "editor/widgets/FilterMenuLookAndFeel.h"
#include "editor/widgets/NameListComboBox.h"
#include "editor/panels/PatternLaneMapping.h"
#include "editor/panels/PatternPanelLaneView.h"

class VexaAudioProcessor;
class PresetManager;

// The sequencer view: a list of lanes on the left, the 16 steps of the chosen lane to draw
// with the mouse, the step slots' pattern presets on the "preset" lane, CLEAR, SAVE and the
// pattern combo box, and RUN/STOP with the running display that replaces the lane view while
// the sequencer plays. Message thread only; it reads the sequencer's position through atomics
// and the step slots' names through their lock-holding helpers.
//
// One timer: 16 ms for the running display while the sequencer runs (hidden or not), else the
// window's 25 Hz refresh while the panel is visible, which repaints the lane view when what it
// shows has changed behind its back (a preset, a snapshot, a restored state, a sequencer step).
class PatternPanel : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Timer
{
public:
    struct LaneEntry
    {
        juce::String id;
        juce::String label;
        int kind;               // 0 continuous, 1 bipolar (drawn from the centre), 2 stepped
        juce::uint32 colour;
    };

    struct StepDisplay
    {
        bool active = false;
        int currentStep = -1;
        float progress = 0.0f;
        juce::String presetName { "1" };
        juce::String stepText { "Step 1" };
        juce::String remainingText { "0 ms" };
    };

    PatternPanel (VexaAudioProcessor& processor, PresetManager& presetManager);
    ~PatternPanel() override;

    std::function<void()> onClose;
    // Called when the pattern presets on disk turned out different from what the combo held: after
    // a save, and after a load or a step assignment that failed (the file may be gone). Other
    // lists refresh from it.
    std::function<void()> onPatternPresetsChanged;

    void refreshPatternPresetCombo();
    void resetView();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void timerCallback() override;
    void visibilityChanged() override;

    //==============================================================================
    // Lane values.
    float quantiseLaneValue (float proportion, const juce::String& laneId) const;
    juce::String formatLaneValue (float quantised, const juce::String& laneId) const;
    float laneValueFor (float quantised, const juce::String& laneId) const;
    static float getLaneBaseValue (const juce::String& laneId);
    bool isSizeSynced() const;
    // Whether the size lane is synced, and the tempo it converts with while it is.
    PatternLaneMapping::SizeTiming getSizeTiming() const;
    // The tempo the synced size lane converts with: the host's, as the last block used it, or
    // the "host_tempo" parameter when the host gives none (120 when that is missing too).
    double getHostTempo() const;

    // Geometry: the area the steps are drawn into and the step under an x position.
    juce::Rectangle<int> getStepArea() const;
    bool hitsStepArea (juce::Point<float> position) const;
    int stepAt (float x) const;
    // The proportion a mouse at height y draws: 1 on the area's top row of whole pixels, 0 on
    // its bottom row, held to those above and below the area.
    float proportionAt (float y) const;

    const LaneEntry& getCurrentLane() const;
    const juce::String& getCurrentLaneId() const noexcept  { return currentLane; }
    const std::vector<LaneEntry>& getLanes() const noexcept { return lanes; }

    //==============================================================================
    // Step menu of the preset lane: the completion the menu gets (it holds the panel only
    // through a SafePointer), and what a chosen item does.
    std::function<void (int)> stepMenuCompletion (int step, const juce::StringArray& names);
    void stepMenuChosen (int step, const juce::StringArray& names, int result);

    // Save: the name dialog, its completion, and the overwrite question's completion.
    void showSavePatternDialog();
    void savePatternFromDialog (int result);
    void overwritePatternFromDialog (int result);
    // The pattern combo box's change: loads the shown pattern preset.
    void patternComboChanged();

    DialogBox* getOpenDialog() const noexcept       { return dialogs.get(); }

    //==============================================================================
    // Running display.
    bool isShowingRunning() const noexcept          { return isRunning; }
    const StepDisplay& getStepDisplay() const noexcept  { return stepDisplay; }

    juce::TextButton& getRunButton() noexcept       { return runButton; }
    juce::TextButton& getClearButton() noexcept     { return clearButton; }
    juce::TextButton& getCloseButton() noexcept     { return closeButton; }
    juce::TextButton& getSaveButton() noexcept      { return saveButton; }
    juce::ComboBox& getPatternCombo() noexcept      { return patternCombo; }
    juce::Viewport& getLaneViewport() noexcept      { return laneViewport; }
    const std::vector<std::unique_ptr<juce::TextButton>>& getLaneButtons() const noexcept { return laneButtons; }

private:
    VexaAudioProcessor& processor;
    PresetManager& presetManager;
    FilterMenuLookAndFeel filterMenuLookAndFeel;

    juce::TextButton closeButton { "X" };
    juce::TextButton runButton { "RUN" };
    juce::TextButton clearButton { "CLEAR" };
    juce::Viewport laneViewport;
    juce::Component laneButtonContainer;
    std::vector<std::unique_ptr<juce::TextButton>> laneButtons;

    juce::String currentLane { "size" };
    int editRow = 0;
    int numSteps = 16;
    bool isRunning = false;
    std::vector<LaneEntry> lanes;

    bool showValueBubble = false;
    juce::String valueBubbleText;
    juce::Point<int> valueBubblePosition;
    StepDisplay stepDisplay;
    juce::int64 shownRemainingMs = 0;   // the number remainingText shows
    bool drawingFromSteps = false;      // the mouse went down on the steps of an editable lane
    PatternPanelLaneView shownLaneView; // what the lane view last repainted with

    juce::TextButton saveButton { "SAVE" };
    NameListComboBox patternCombo;
    // The one dialog open at a time (save, overwrite question, messages).
    DialogHolder dialogs { *this };
    SaveNameFlow patternSaving { dialogs, patternSavingRules() };

    void initLanes();
    void addLane (const juce::String& id, const juce::String& label, int kind, juce::uint32 colour);
    void createLaneButtons();
    void laneButtonClicked (const juce::String& laneId);

    void editAt (juce::Point<float> position);
    void showStepMenu (int step);
    void clearCurrentLane();
    void savePattern (const juce::String& name);
    void refreshPatternPresetLists();
    SaveNameFlow::Rules patternSavingRules();

    void runButtonClicked();
    void showRunState (bool running);
    void updateTimer();

    PatternPanelLaneView readLaneView();
    void repaintLaneView();
    void repaintLaneViewIfChanged();

    void drawLane (juce::Graphics&, juce::Rectangle<float> area);
    juce::Rectangle<int> getValueBubbleBounds() const;
    void drawValueBubble (juce::Graphics&);
    void drawRunningDisplay (juce::Graphics&, juce::Rectangle<float> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternPanel)
};
