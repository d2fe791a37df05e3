// At every window size and in every view, no two controls or texts shown together overlap, so
// each one can be clicked and read: checked on a real processor's editor, resized in 8-pixel steps.
#include "tests/editor/window/WindowTestSupport.h"
#include <map>

using namespace editortest;

namespace
{
    using Rect = juce::Rectangle<int>;

    // Pairs the layout lays over one another at full size. They may overlap at any size, but
    // never by more than they do at 1200 x 450 (in width or in height).
    struct AllowedOverlap
    {
        const char* first;
        const char* second;
        const char* reason;
    };

    constexpr const char* onTheBorder = "the value text's empty bottom border row lies on the help line's empty top one";

    const AllowedOverlap allowedOverlaps[] {
        { "resizer", "statusLabel", "the corner grip sits at the right end of the help line" },
        { "snapshotPanel", "statusLabel", "the help line lies over the pad panel's empty bottom margin" },
        // The stutter's bottom row.
        { "pan.value", "statusLabel", onTheBorder },        { "reverseChance.value", "statusLabel", onTheBorder },
        { "distortion.value", "statusLabel", onTheBorder }, { "cutoff.value", "statusLabel", onTheBorder },
        { "resonance.value", "statusLabel", onTheBorder },  { "vowelShape.value", "statusLabel", onTheBorder },
    };

    juce::String pairName (const juce::String& a, const juce::String& b)
    {
        return a < b ? a + " / " + b : b + " / " + a;
    }

    bool isAllowed (const juce::String& pair)
    {
        for (auto& o : allowedOverlaps)
            if (pair == pairName (o.first, o.second))
                return true;
        return false;
    }

    // A face of the window as a user reaches it: page, snapshot view, reverb panel, and the
    // toggles that swap knobs in a shared cell (sync, LFO, Bias, vowel shape).
    struct View
    {
        const char* name;
        int pageId = 1;
        bool snapshot = false;
        bool reverb = false;
        bool alternates = false;
    };

    const View views[] {
        { "pitch page" },
        { "bend page", 2 },
        { "vibrato page", 3 },
        { "FM page", 4 },
        { "reverb panel", 1, false, true },
        { "synced, LFO, Bias and vowel knobs", 1, false, false, true },
        { "snapshot view", 1, true },
        { "snapshot view, synced and LFO", 1, true, true, true },
    };

    // In the order a user gets there: the knob-mode toggles can only be clicked in the normal view.
    void enter (Window& w, const View& view)
    {
        auto set = [&] (const char* toggle, bool on) { w.as<juce::Button> (toggle).setToggleState (on, juce::sendNotificationSync); };

        set ("viewToggleButton", false);
        w.as<juce::ComboBox> ("pageComboBox").setSelectedId (view.pageId, juce::sendNotificationSync);
        set ("reverbSettingsButton", view.reverb);
        for (auto* toggle : { "dropoutSyncButton", "jumpSyncButton", "stutterSyncButton", "tapeSyncButton",
                              "lfoSettingsButton", "distortionKnobModeButton", "vowelKnobModeButton" })
            set (toggle, view.alternates);
        set ("viewToggleButton", view.snapshot);

        const auto state = w.editor->getViewState();
        EXPECT_EQ (state.snapshotViewActive, view.snapshot) << view.name;
        EXPECT_EQ (state.reverbPanelOpen, view.reverb) << view.name;
        EXPECT_EQ (state.currentPage, view.pageId - 1) << view.name;
    }

    // Every child of the editor under the layout's name for it; a knob's caption and value
    // text are "<knob>.caption" and "<knob>.value".
    std::map<juce::Component*, juce::String> childNames (const Window& w)
    {
        std::map<juce::Component*, juce::String> names;
        EditorViewState every[6];
        for (int page = 0; page < 4; ++page)
            every[page].currentPage = page;
        every[4].snapshotViewActive = true;
        every[5].reverbPanelOpen = every[5].patternPanelVisible = every[5].presetBrowserVisible = true;

        for (auto& view : every)
        {
            const auto layout = layoutEditor (1200, 450, view);
            for (auto& [name, bounds] : layout.components)
                if (auto* c = w.editor->findControl (name))
                    names[c] = name;
            for (auto& [name, cell] : layout.knobs)
                if (auto* k = w.editor->findKnob (name))
                {
                    names[&k->slider] = name;
                    names[&k->label] = name + ".caption";
                    names[&k->valueLabel] = name + ".value";
                }
        }
        return names;
    }

    struct Shown
    {
        juce::String name;
        Rect bounds;
    };

    std::vector<Shown> shownChildren (const Window& w, const std::map<juce::Component*, juce::String>& names)
    {
        std::vector<Shown> shown;
        for (auto* child : w.editor->getChildren())
        {
            if (! child->isVisible() || child->getBounds().isEmpty())
                continue;
            const auto found = names.find (child);
            shown.push_back ({ found != names.end() ? found->second : "unnamed " + child->getComponentID(), child->getBounds() });
        }
        return shown;
    }

    // Every shown child outlined over the rendered window, for a person to look at.
    void saveOutlinedRender (const Window& w, const std::vector<Shown>& shown, const juce::String& name)
    {
        auto image = w.editor->createComponentSnapshot (w.editor->getLocalBounds(), true, 1.0f);
        juce::Graphics g (image);
        g.setColour (juce::Colours::magenta.withAlpha (0.7f));
        for (auto& s : shown)
            g.drawRect (s.bounds, 1);
        savePng (image, name);
    }
}

TEST (EditorOverlap, NoTwoControlsShownTogetherOverlapAtAnySizeInAnyView)
{
    Window w;
    w.open();
    const auto names = childNames (w);

    struct Overlap { juce::String size; Rect first, second; };
    std::map<juce::String, std::vector<Overlap>> faults;   // "<view>: <pair>" -> every size
    std::map<juce::String, Rect> fullSizeOverlaps;          // allowed pair -> its largest overlap at 1200 x 450

    // From full size down, so each allowed overlap is measured before it is held to that measure.
    for (int width = 1200; width >= 640; width -= 8)
    {
        const int height = width * 3 / 8;
        w.editor->setSize (width, height);
        ASSERT_EQ (w.editor->getBounds(), Rect (0, 0, width, height));
        const juce::String size = juce::String (width) + "x" + juce::String (height);

        for (auto& view : views)
        {
            enter (w, view);
            const auto shown = shownChildren (w, names);

            for (size_t i = 0; i < shown.size(); ++i)
                for (size_t j = i + 1; j < shown.size(); ++j)
                {
                    const auto& [first, second] = shown[i].name < shown[j].name ? std::pair { shown[i], shown[j] }
                                                                                  : std::pair { shown[j], shown[i] };
                    const auto overlap = first.bounds.getIntersection (second.bounds);
                    if (overlap.isEmpty())
                        continue;

                    const auto pair = pairName (first.name, second.name);
                    if (isAllowed (pair))
                    {
                        auto& measure = fullSizeOverlaps[pair];
                        if (width == 1200)
                        {
                            measure.setSize (juce::jmax (measure.getWidth(), overlap.getWidth()),
                                             juce::jmax (measure.getHeight(), overlap.getHeight()));
                            continue;
                        }
                        if (overlap.getWidth() <= measure.getWidth() && overlap.getHeight() <= measure.getHeight())
                            continue;
                    }
                    faults[juce::String (view.name) + ": " + pair].push_back ({ size, first.bounds, second.bounds });
                }

            const juce::String viewName (view.name);
            if ((viewName == "pitch page" || viewName == "snapshot view") && (width == 640 || width == 800))
                saveOutlinedRender (w, shown, "editor-outlined-" + size + (view.snapshot ? "-snapshot" : "") + ".png");
        }
    }

    for (auto& [pair, list] : faults)
    {
        juce::String message = pair + " overlap at " + juce::String ((int) list.size()) + " sizes:";
        for (auto& o : list)
            message << "\n  " << o.size << ": " << o.first.toString() << " and " << o.second.toString();
        ADD_FAILURE() << message;
    }

    for (auto& o : allowedOverlaps)
        EXPECT_FALSE (fullSizeOverlaps[pairName (o.first, o.second)].isEmpty())
            << o.first << " / " << o.second << " may overlap (" << o.reason << ") but do not at 1200x450";
}
