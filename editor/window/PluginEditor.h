#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "editor/widgets/CustomLookAndFeel.h"
#include "editor/dialogs/DialogHolder.h"
#include "editor/dialogs/SaveNameFlow.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/PointerOverWindow.h"
#include "editor/widgets/EnvelopeVisualizer.h"
#include "editor/widgets/FilterMenuLookAndFeel.h"
#include "editor/widgets/KnobGroup.h"
#include "editor/widgets/MomentaryDrawableButton.h"
#include "editor/widgets/MultiStateImageButton.h"
#include "editor/widgets/ParameterListener.h"
#include "editor/panels/PatternPanel.h"
#include "editor/panels/PresetBrowserPanel.h"
#include "editor/panels/PresetComboBox.h"
#include "editor/panels/SnapshotPanel.h"
#include "editor/widgets/StatefulDrawableButton.h"
#include "editor/widgets/WaveformVisualizer.h"

class VexaAudioProcessor;

// Vexa's window: five engine columns (dropout, jump, stutter, tape, output), the header with
// presets, the help line, and the overlays (pattern panel, preset browser, snapshot pads).
class VexaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 private juce::Timer
{
public:
    static constexpr int defaultWidth = 1200, defaultHeight = 450;
    static constexpr int minimumWidth = 640, minimumHeight = 240;
    static constexpr double aspectRatio = 1200.0 / 450.0;

    explicit VexaAudioProcessorEditor (VexaAudioProcessor&);
    ~VexaAudioProcessorEditor() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The control laid out under this member name ("dropoutPowerButton", "pageComboBox"), or null.
    juce::Component* findControl (const juce::String& name) const;
    // The knob group of this knob name ("dropoutDepth"), or null.
    KnobGroup* findKnob (const juce::String& name) const;

    EditorViewState getViewState() const;
    juce::Rectangle<int> getDisplayBounds() const noexcept      { return displayBounds; }
    juce::ComponentBoundsConstrainer& getBoundsConstrainer()    { return *boundsConstrainer; }

    // The save dialog and its completions (the dialog calls them; tests call them directly).
    void showSavePresetDialog();
    void savePresetFromDialog (int result);
    void overwritePresetFromDialog (int result);
    // The dialog open inside the window (save, replace question or a failure), or null.
    DialogBox* getOpenDialog() const noexcept    { return dialogs.get(); }

    // The help text of whatever lies under this point (editor coordinates), or empty.
    juce::String helpTextAt (juce::Point<int> position);
    // The help line as the timer sets it for a mouse at this point.
    void updateHelpLine (juce::Point<int> mousePosition);

    // Opens the maker's page; tests replace it so no browser starts.
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    const juce::URL& getWebsiteUrl() const noexcept      { return websiteUrl; }

    // One row of the control table (EditorCatalogue.cpp).
    struct CatalogueRow;
    using Icon = std::pair<const char*, int>;

private:
    static const std::vector<CatalogueRow>& catalogue();

    // Construction helpers.
    void registerControls();
    void setUpHeader();
    void setUpCatalogue();
    void setUpRow (const CatalogueRow&);
    void setupKnobCaption (juce::Slider& knob, juce::Label& caption, const juce::String& text);
    void styleValueLabel (juce::Label& label);
    void bindValueLabel (juce::AudioProcessorValueTreeState& state, juce::Slider& knob, juce::Label& label, const juce::String& parameterID);
    void setToggleIcons (StatefulDrawableButton& button, const char* offData, int offSize, const char* onData, int onSize);
    void attachButton (juce::Button& button, const juce::String& parameterID);
    void setUpWindowShapeSlider();
    void setUpBiasSlider();
    void setUpPageComboBox();
    void setUpManualTrigger();
    void setUpPatternPanel();
    void resetPatternView();
    void runKnobModeClicks();

    // Visibility updaters.
    void updateViewMode();
    void updateReverbPanel();
    void updateTapeSection();
    void updateDropoutSyncVisibility();
    void updateJumpSyncVisibility();
    void updateStutterSyncVisibility();
    void updatePageVisibility();

    // Callbacks of the controls.
    void viewToggleClicked();
    void sequencerViewClicked();
    void patternPanelClosed();
    void presetBrowserToggleClicked();
    void presetBrowserClosed();
    void reverbSettingsClicked();
    void lfoSettingsClicked();
    void pageComboChanged();
    void distortionKnobModeClicked();
    void vowelKnobModeClicked();
    void multiStateButtonClicked (MultiStateImageButton& button, const juce::String& parameterID);
    void multiStateParameterChanged (MultiStateImageButton& button, float newValue);
    void manualTriggerStateChanged();
    void releaseManualTrigger();

    // Preset actions.
    void refreshPresetList();
    // The header combo and the browser after a global preset went or turned out to be gone.
    void globalPresetsChanged();
    void presetComboChanged();
    void presetDeleteRequested (const juce::String& name);
    void presetsChanged();
    void saveButtonClicked();
    SaveNameFlow::Rules presetSavingRules();
    void savePresetNamed (const juce::String& name);

    void timerCallback() override;
    void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> bounds);

    //==============================================================================
    juce::Label titleLabel, versionLabel;
    juce::URL websiteUrl { "https://halvane.com" };
    juce::Rectangle<int> dropoutBounds, jumpBounds, stutterBounds, outputBounds, displayBounds;

    VexaAudioProcessor& audioProcessor;

    EnvelopeVisualizer envelopeVisualizer;
    WaveformVisualizer waveformVisualizer;
    CustomLookAndFeel customLookAndFeel;

    StatefulDrawableButton dropoutPowerButton, dropoutSyncButton;
    KnobGroup dropoutDepth, dropoutDensity, dropoutDurationMs, dropoutRhythmDivision, dropoutDurationDivision;

    StatefulDrawableButton jumpPowerButton, jumpSyncButton;
    KnobGroup jumpRange, jumpDensity, jumpDurationMs, jumpRhythmDivision, jumpDurationDivision;

    juce::Rectangle<int> tapeBounds;
    StatefulDrawableButton tapePowerButton, tapeSyncButton, tapeModeButton;
    KnobGroup rampUpMs, rampUpDivision, rampDownMs, rampDownDivision;

    StatefulDrawableButton lfoSettingsButton;
    bool lfoPanelOpen = false;
    StatefulDrawableButton lfoPowerButton;
    KnobGroup lfoRateHz, lfoRateDivision, lfoRateMode;

    StatefulDrawableButton stutterPowerButton, stutterSyncButton, filterRandomButton, dualSourceButton,
                           captureModeButton, patternModeButton, triggerSourceButton, sequencerViewButton;

    KnobGroup stutterDensity, stutterLengthMs, stutterRhythmDivision, stutterLengthDivision, stutterRepeats;
    MultiStateImageButton rerandButton;
    std::unique_ptr<ParameterListener> rerandListener;
    juce::Slider windowShapeSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> windowShapeAttachment;
    KnobGroup pitchFixed, pitchSpread, reverseChance, distortion;

    KnobGroup sourceMix;
    MultiStateImageButton pitchDirectionButton;
    KnobGroup jumpTarget, pan;
    MultiStateImageButton distortionTypeButton;
    juce::Slider biasSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> biasAttachment;
    MultiStateImageButton filterTypeButton;
    std::unique_ptr<ParameterListener> pitchDirectionListener, distortionTypeListener, filterTypeListener;
    KnobGroup cutoff, resonance;

    int currentPage = 0;
    FilterMenuLookAndFeel filterMenuLookAndFeel;
    juce::ComboBox pageComboBox;
    KnobGroup bendTarget, bendDuration, bendDelay, vibratoRate, vibratoDepth, fmRate, fmDepth;

    MomentaryDrawableButton manualTriggerButton;
    bool manualTriggerDown = false;   // the last pressed state written to "in_trig"
    StatefulDrawableButton reverseButton;
    KnobGroup outputGain, dryWet;

    StatefulDrawableButton reverbSettingsButton;
    bool reverbPanelOpen = false;
    KnobGroup reverbDecay, reverbDamping, reverbSize;

    std::vector<float> waveformHistory;

    std::unique_ptr<juce::ComponentBoundsConstrainer> boundsConstrainer;
    juce::ResizableCornerComponent resizer;

    PresetComboBox presetComboBox;
    juce::TextButton savePresetButton;
    DialogHolder dialogs { *this };
    SaveNameFlow presetSaving { dialogs, presetSavingRules() };
    StatefulDrawableButton presetsButton;

    PresetBrowserPanel presetBrowser;
    PatternPanel patternPanel;

    StatefulDrawableButton distortionKnobModeButton, vowelKnobModeButton;
    KnobGroup vowelShape;

    juce::Label statusLabel;
    juce::String helpLineTooltip;        // the tooltip the help line was last set from
    PointerOverWindow pointerOverWindow;  // which window the pointer is over, asked of the X server

    StatefulDrawableButton viewToggleButton;
    bool snapshotViewActive = false;

    SnapshotPanel snapshotPanel;

    // Declared after every button, so each attachment goes before the button it drives.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    // Member name -> control, for the layout.
    std::vector<std::pair<juce::String, juce::Component*>> namedControls;
    std::vector<std::pair<juce::String, KnobGroup*>> namedKnobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaAudioProcessorEditor)
};
