/*
 * Builds the plug-in's editor window, names its controls for the layout, and paints the background
 * and the section panels. Construction registers the controls, hands the display to the processor,
 * sets up the header, visualisers and catalogue, and only then sizes the window and starts the
 * timer. resized asks layoutEditor for rectangles from the current size and view state and gives
 * each one to the control or knob group registered under that name. paint reads the section
 * rectangles that resized stored, so the panels always follow the last layout.
 */
#include "editor/window/PluginEditor.h"
#include "editor/window/DisplayHandOff.h"
#include "editor/widgets/Palette.h"
#include "processor/PluginProcessor.h"
#include <IconData.h>

VexaAudioProcessorEditor::VexaAudioProcessorEditor (VexaAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      envelopeVisualizer (p),
      boundsConstrainer (std::make_unique<juce::ComponentBoundsConstrainer>()),
      resizer (this, boundsConstrainer.get()),
      presetBrowser (p.getPresetManager()),
      patternPanel (p, p.getPresetManager()),
      snapshotPanel (p.getSnapshotSystem(), p.getValueTreeState(), [&p] { p.armSnapshotTriggerPulse(); })
{
    // Must come first: setSize below runs resized, which reaches controls only through the name
    // tables this fills.
    registerControls();

    // Paired with the false call in the destructor.
    setDisplayHandOff (audioProcessor, true);

    addAndMakeVisible (viewToggleButton);
    setToggleIcons (viewToggleButton, IconData::Modes_svg, IconData::Modes_svgSize, IconData::Modes2_svg, IconData::Modes2_svgSize);
    viewToggleButton.setTooltip ("TOGGLE VIEW: SWITCH BETWEEN REAL-TIME MODULES AND THE SNAPSHOT PAD SYSTEM");
    viewToggleButton.onClick = [this] { viewToggleClicked(); };
    // Added hidden; the snapshot pads appear only when the view toggle switches to them.
    addChildComponent (snapshotPanel);

    // One constrainer for host resizes and our own grip, and only our grip on screen.
    boundsConstrainer->setSizeLimits (minimumWidth, minimumHeight, defaultWidth, defaultHeight);
    // Both limits have the same shape as the ratio (640/240 and 1200/450 are both 2.667), so the
    // window can shrink but never grow past its default size.
    boundsConstrainer->setFixedAspectRatio (aspectRatio);
    setConstrainer (boundsConstrainer.get());
    setResizable (true, false);
    addAndMakeVisible (resizer);

    setLookAndFeel (&customLookAndFeel);

    setUpHeader();
    addAndMakeVisible (envelopeVisualizer);
    addAndMakeVisible (waveformVisualizer);
    setUpCatalogue();

    // Called before setSize, so the visibility they set is already in place when the first layout
    // runs.
    updateReverbPanel();
    updateDropoutSyncVisibility();
    updateJumpSyncVisibility();
    updateStutterSyncVisibility();

    setSize (defaultWidth, defaultHeight);
    startTimerHz (25);
    refreshPresetList();
    // Sized once here; each tick overwrites it in place, so the timer never resizes it.
    waveformHistory.assign (192000, 0.0f);

    addAndMakeVisible (statusLabel);
    statusLabel.setText ("SYSTEM READY", juce::dontSendNotification);
    statusLabel.setFont (juce::Font (11.0f));
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setAlpha (0.6f);
    // Clicks pass through the help line to whatever lies beneath it.
    statusLabel.setInterceptsMouseClicks (false, false);

    // Starts hidden; the presets button shows and hides it.
    addChildComponent (presetBrowser);
    presetBrowser.setupListModels();
    presetBrowser.onClose = [this] { presetBrowserClosed(); };
    presetBrowser.onPresetsChanged = [this] { presetsChanged(); };

    addAndMakeVisible (presetsButton);
    setToggleIcons (presetsButton, IconData::Presets_svg, IconData::Presets_svgSize, IconData::Presets_svg, IconData::Presets_svgSize);
    presetsButton.setClickingTogglesState (true);
    presetsButton.onClick = [this] { presetBrowserToggleClicked(); };
}

VexaAudioProcessorEditor::~VexaAudioProcessorEditor()
{
    stopTimer();
    setDisplayHandOff (audioProcessor, false);
    releaseManualTrigger();
    // Cleared before the member look-and-feel is destroyed, which happens after this body runs.
    setLookAndFeel (nullptr);
}

void VexaAudioProcessorEditor::setUpHeader()
{
    titleLabel.setText ("Vexa", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (28.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    versionLabel.setText (" Halvane   v1.1.0", juce::dontSendNotification);
    versionLabel.setFont (juce::Font (12.0f));
    versionLabel.setColour (juce::Label::textColourId, Palette::grey);
    versionLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);

    titleLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The editor hears the title's mouse events, and mouseUp keeps only a plain click on it.
    titleLabel.addMouseListener (this, false);

    addAndMakeVisible (presetComboBox);
    presetComboBox.setLookAndFeel (&filterMenuLookAndFeel);
    presetComboBox.setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    presetComboBox.setColour (juce::ComboBox::textColourId, Palette::cyan);
    presetComboBox.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    presetComboBox.setPresetManager (&audioProcessor.getPresetManager());
    // The combo fills its list by calling this, so every reread asks the preset manager again.
    presetComboBox.readNames = [this] { return audioProcessor.getPresetManager().getPresetList(); };
    presetComboBox.onChange = [this] { presetComboChanged(); };
    presetComboBox.onDeleteRequested = [this] (const juce::String& name) { presetDeleteRequested (name); };

    addAndMakeVisible (savePresetButton);
    savePresetButton.setButtonText ("Save");
    savePresetButton.setColour (juce::TextButton::buttonColourId, Palette::headerButton);
    savePresetButton.setColour (juce::TextButton::textColourOffId, Palette::headerButtonText);
    savePresetButton.setColour (juce::TextButton::buttonOnColourId, Palette::headerButton.brighter (0.2f));
    savePresetButton.onClick = [this] { saveButtonClicked(); };
}

//==============================================================================
juce::Component* VexaAudioProcessorEditor::findControl (const juce::String& name) const
{
    // A linear search where the first match wins: if a name were registered twice, only its first
    // control would be placed.
    for (auto& [n, c] : namedControls)
        if (n == name)
            return c;
    return nullptr;
}

KnobGroup* VexaAudioProcessorEditor::findKnob (const juce::String& name) const
{
    for (auto& [n, k] : namedKnobs)
        if (n == name)
            return k;
    return nullptr;
}

EditorViewState VexaAudioProcessorEditor::getViewState() const
{
    EditorViewState view;
    view.snapshotViewActive = snapshotViewActive;
    view.currentPage = currentPage;
    view.reverbPanelOpen = reverbPanelOpen;
    // These two fields come from the components' visibility; the others are the editor's own
    // flags.
    view.patternPanelVisible = patternPanel.isVisible();
    view.presetBrowserVisible = presetBrowser.isVisible();
    return view;
}

// Only sets bounds: it also runs while the editor is being built.
void VexaAudioProcessorEditor::resized()
{
    const auto layout = layoutEditor (getWidth(), getHeight(), getViewState());

    dropoutBounds = layout.dropoutBounds;
    jumpBounds = layout.jumpBounds;
    stutterBounds = layout.stutterBounds;
    tapeBounds = layout.tapeBounds;
    outputBounds = layout.outputBounds;
    displayBounds = layout.displayBounds;

    // A name the layout gives but nothing is registered under is skipped.
    for (auto& [name, bounds] : layout.components)
        if (auto* control = findControl (name))
            control->setBounds (bounds);

    for (auto& [name, cell] : layout.knobs)
        if (auto* knob = findKnob (name))
            knob->setBounds (cell);
}

//==============================================================================
void VexaAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    // A radial gradient from the window's centre that reaches the edge colour at the top-left
    // corner.
    g.setGradientFill (juce::ColourGradient (Palette::backgroundCentre, (float) (w / 2), (float) (h / 2),
                                             Palette::backgroundEdge, 0.0f, 0.0f, true));
    g.fillAll();

    g.setColour (Palette::gridDot);
    // One dot every 20 px in each direction: a 1200x450 window gets 60 columns and 23 rows, 1380
    // dots.
    for (float x = 0.0f; x < (float) w; x += 20.0f)
        for (float y = 0.0f; y < (float) h; y += 20.0f)
            g.fillRect (x, y, 1.5f, 1.5f);

    for (auto bounds : { dropoutBounds, jumpBounds, tapeBounds, stutterBounds, outputBounds })
        drawSectionPanel (g, bounds);

    // The display box is drawn only when the layout gave it some area.
    if (displayBounds.getWidth() > 0 && displayBounds.getHeight() > 0)
    {
        const auto box = displayBounds.toFloat();
        g.setColour (Palette::displayBox);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }
}

void VexaAudioProcessorEditor::drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    // A section the layout leaves empty draws nothing, not even its shadow.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    // A wide, soft shadow first, then a tight, darker one under the edge.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xbf), 10, { 0, 5 }).drawForRectangle (g, bounds);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 3, { 0, 1 }).drawForRectangle (g, bounds);

    const auto r = bounds.toFloat();
    g.setGradientFill (juce::ColourGradient (Palette::panelTop, r.getX(), r.getY(),
                                             Palette::panelBottom, r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    // Inset by half a pixel so the 1 px line lands on whole pixels; jmax keeps the size from going
    // negative on a panel 1 px wide or tall.
    g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                              juce::jmax (0.0f, r.getHeight() - 1.0f) }, 5.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);

    g.setColour (Palette::panelHighlight);
    // Starts and stops 5 px in from each side, the same as the corner radius, so the highlight
    // stays on the straight part of the top edge.
    g.drawLine (r.getX() + 5.0f, r.getY(), r.getRight() - 5.0f, r.getY(), 1.0f);
}
