// The compiled-in icons: their bytes, their canvases, and that each one draws.
#include "editor/widgets/Icons.h"
#include "editor/widgets/MomentaryDrawableButton.h"
#include "tests/editor/EditorTestSupport.h"
#include <IconData.h>

namespace
{
// Expected canvas of each icon: 28 x 20 for stutter_rerand_off_svg, 24 x 28 for any name starting
// with pitch_spread_, and 48 x 48 for all the rest. Two tests use it, one against the parsed
// drawable and one against the SVG header text.
juce::Rectangle<float> canvasOf (const juce::String& name)
{
    if (name == "stutter_rerand_off_svg")
        return { 0, 0, 28, 20 };
    if (name.startsWith ("pitch_spread_"))
        return { 0, 0, 24, 28 };
    return { 0, 0, 48, 48 };
}

// The icon's stored bytes decoded as UTF-8, using the pointer and byte count that Icons::find
// returns.
juce::String textOf (const juce::String& name)
{
    const auto data = Icons::find (name);
    return juce::String::fromUTF8 (data.bytes, data.size);
}
}

TEST (EmbeddedIcons, AllFortySevenIconsAreCompiledIn)
{
    const auto names = Icons::allNames();
    // Exactly 47 names, with twelve names from across the icon families checked one by one.
    EXPECT_EQ (names.size(), 47);
    for (const auto* name : { "Modes_svg", "Modes2_svg", "power_off_svg", "sync_icon_on_svg", "second_source_1_svg",
                              "stutter_rerand_on_2_svg", "pitch_spread_down_svg", "filter_type6_svg", "T0_svg", "T1_svg",
                              "reverse_icon_on_svg", "Presets_svg" })
        EXPECT_TRUE (names.contains (name)) << name;
}

TEST (EmbeddedIcons, EveryIconParsesToADrawableWhoseContentAreaIsItsCanvas)
{
    // The ASSERTs inside the loop end the whole test at the first icon that fails to parse or is
    // not a composite, and the message names it.
    for (const auto& name : Icons::allNames())
    {
        auto drawable = Icons::create (name);
        ASSERT_NE (drawable, nullptr) << name;
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr) << name;
        // The composite's content area must equal the canvas from canvasOf. It must also have at
        // least one child, and its drawable bounds must not be empty.
        EXPECT_EQ (composite->getContentArea(), canvasOf (name)) << name;
        EXPECT_GT (composite->getNumChildComponents(), 0) << name;
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty()) << name;
    }
}

TEST (EmbeddedIcons, EveryIconIsUtf8TextWithCrLfLineEndsADeclarationAndItsOwnCanvas)
{
    for (const auto& name : Icons::allNames())
    {
        const auto text = textOf (name);
        const auto canvas = canvasOf (name);
        // True only for the canvases that are not 48 wide, that is stutter_rerand_off_svg and the
        // pitch_spread_ icons.
        const bool small = canvas.getWidth() != 48.0f;

        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << name;
        // The DOCTYPE line must appear in exactly the small icons and in none of the 48 x 48 ones.
        EXPECT_EQ (text.contains ("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\""), small) << name;
        EXPECT_TRUE (text.endsWith ("</svg>")) << name;
        EXPECT_EQ (text.removeCharacters ("\r").length() + text.retainCharacters ("\r").length(), text.length());
        // An LF without its CR would make these counts differ; together with the check below for a
        // doubled CR, the line ends are held to CRLF.
        EXPECT_EQ (text.retainCharacters ("\n").length(), text.retainCharacters ("\r").length()) << name << ": a lone LF";
        EXPECT_FALSE (text.contains ("\r\r")) << name;

        // Whole-number sizes, for example "28" and "20" for the re-randomise off icon, so its
        // header must read width="28px" height="20px" viewBox="0 0 28 20".
        const auto w = juce::String ((int) canvas.getWidth());
        const auto h = juce::String ((int) canvas.getHeight());
        EXPECT_TRUE (text.contains ("xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "px\" height=\""
                                    + h + "px\" viewBox=\"0 0 " + w + " " + h + "\"")) << name;
        EXPECT_FALSE (text.contains ("<text")) << name << ": text needs a font that may not be installed";
    }
}

TEST (EmbeddedIcons, TheTriggerIconsAre336BytesAndDifferOnlyInColour)
{
    // Both trigger icons are exactly 336 bytes. Swapping every #FFFFFF in T0 for #00FFFF must give
    // T1's text exactly.
    EXPECT_EQ (IconData::T0_svgSize, 336);
    EXPECT_EQ (IconData::T1_svgSize, 336);
    EXPECT_EQ (textOf ("T0_svg").replace ("#FFFFFF", "#00FFFF"), textOf ("T1_svg"));
}

TEST (EmbeddedIcons, TheSameDrawingIsStoredUnderBothOfItsNames)
{
    // Two names for one drawing, so the two texts must be identical.
    EXPECT_EQ (textOf ("capture_mode1_svg"), textOf ("reverse_icon_off_svg"));
}

TEST (EmbeddedIcons, AnUnknownNameGivesNoData)
{
    // An unknown name gives a null pointer with size 0 from find, and a null drawable from create.
    EXPECT_EQ (Icons::find ("nope_svg").bytes, nullptr);
    EXPECT_EQ (Icons::find ("nope_svg").size, 0);
    EXPECT_EQ (Icons::create ("nope_svg"), nullptr);
}

TEST (EmbeddedIcons, EveryIconLeavesInkWhenDrawnIntoAButtonSizedSquare)
{
    for (const auto& name : Icons::allNames())
    {
        auto drawable = Icons::create (name);
        // A 32 x 32 ARGB image cleared to transparent, so any opaque pixel afterwards is ink from
        // the icon.
        juce::Image image (juce::Image::ARGB, 32, 32, true);
        {
            juce::Graphics g (image);
            Icons::drawCentred (g, drawable.get(), { 0, 0, 32, 32 });
        }
        // Each icon must leave more than 10 pixels above half alpha (128).
        EXPECT_GT (EditorTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 10)
            << name;
    }
}

TEST (EmbeddedIcons, TheSecondSourceTwoIsDrawnWithoutAnyFont)
{
    // The "2" sits in the top right corner of the canvas, above the wave.
    for (const auto& [name, colour] : { std::pair { "second_source_0_svg", juce::Colour (0xff808080) },
                                        std::pair { "second_source_1_svg", juce::Colour (0xff00ffff) } })
    {
        // Drawn at scale 1 with no fitting, so image pixels match canvas units.
        auto drawable = Icons::create (name);
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        {
            juce::Graphics g (image);
            drawable->draw (g, 1.0f);
        }
        // The region at (35, 7), 9 x 12, spans x 35 to 43 and y 7 to 18. More than 25 of its
        // pixels must be nearly opaque (alpha above 200) and near the state colour, grey for off
        // and cyan for on.
        const auto inTwo = EditorTest::countPixels (image, { 35, 7, 9, 12 }, [&] (juce::Colour c)
                                                    { return c.getAlpha() > 200 && EditorTest::isRoughly (c, colour); });
        EXPECT_GT (inTwo, 25) << name;
        EXPECT_TRUE (EditorTest::isRoughly (image.getPixelAt (39, 17), colour)) << name << ": the foot of the 2";
    }
}

TEST (EmbeddedIcons, AGalleryOfEveryIconIsWrittenForAPersonToLookAt)
{
    const auto names = Icons::allNames();
    const int cell = 64, columns = 8;
    // Eight 64 px columns, with each cell 76 tall to hold a 12 px caption strip. The row count is
    // rounded up, so 47 icons need (47 + 7) / 8 = 6 rows and the image is 512 x 456.
    juce::Image gallery (juce::Image::ARGB, columns * cell, ((names.size() + columns - 1) / columns) * (cell + 12), true);
    {
        juce::Graphics g (gallery);
        g.fillAll (juce::Colour (0xff202226));
        g.setFont (9.0f);
        for (int i = 0; i < names.size(); ++i)
        {
            // Cell i sits at column i % 8 and row i / 8, so icon 9 lands at (64, 76).
            auto area = juce::Rectangle<int> ((i % columns) * cell, (i / columns) * (cell + 12), cell, cell + 12);
            // The icon is drawn in the top 64 x 64 square inset by 8, a 48 x 48 area. The caption
            // goes in the bottom 12 px with the name cut before its last _svg.
            Icons::drawCentred (g, Icons::create (names[i]).get(), area.withHeight (cell).reduced (8).toFloat());
            g.setColour (juce::Colours::lightgrey);
            g.drawText (names[i].upToLastOccurrenceOf ("_svg", false, false), area.removeFromBottom (12),
                        juce::Justification::centred, true);
        }
    }
    // The test only checks that the PNG was written and that the file exists; what it shows is
    // left for a person to judge.
    EXPECT_TRUE (EditorTest::writePng (gallery, "icon-gallery.png"));
    EXPECT_TRUE (Artefacts::file ("icon-gallery.png").existsAsFile());
}

TEST (EmbeddedIcons, EachIconUsesOnlyTheColoursOfItsState)
{
    const juce::String grey ("#808080"), cyan ("#00FFFF"), white ("#FFFFFF"), red ("#FF0000"), green ("#00FF00"),
                       magenta ("#FF00FF"), orange ("#FFA500"), darkGrey ("#666666");
    const std::pair<const char*, juce::StringArray> table[] {
        { "Modes_svg", { cyan } },                { "Modes2_svg", { magenta } },
        { "power_off_svg", { grey } },            { "power_on_svg", { cyan } },
        { "sync_icon_off_svg", { cyan } },        { "sync_icon_on_svg", { cyan } },
        { "stop_svg", { red } },                  { "start_svg", { green } },
        { "lfo0_svg", { grey } },                 { "lfo1_svg", { cyan } },
        { "stutter_power_off_svg", { grey } },    { "stutter_power_on_svg", { cyan } },
        { "second_source_0_svg", { grey } },      { "second_source_1_svg", { cyan } },
        { "capture_mode0_svg", { magenta } },     { "capture_mode1_svg", { cyan } },
        { "pattern_panel_0_svg", { grey } },      { "pattern_panel_1_svg", { cyan } },
        { "trigger_source_off_svg", { grey } },   { "trigger_source_on_svg", { cyan } },
        { "filter_random_off_svg", { grey } },    { "filter_random_on_svg", { orange } },
        { "stutter_rerand_off_svg", { darkGrey } }, { "stutter_rerand_on_1_svg", { cyan } },
        { "stutter_rerand_on_2_svg", { cyan, grey } },
        { "pitch_spread_both_svg", { cyan } },    { "pitch_spread_up_svg", { cyan } },
        { "pitch_spread_down_svg", { cyan } },
        { "settingr_svg", { red } },              { "settingc_svg", { cyan } },   { "settingw_svg", { white } },
        { "dist_type_0_svg", { red } },           { "dist_type_1_svg", { red } },
        { "dist_type_2_svg", { red } },           { "dist_type_3_svg", { red } },
        { "filter_type0_svg", { cyan } },         { "filter_type1_svg", { cyan } },
        { "filter_type2_svg", { cyan } },         { "filter_type3_svg", { cyan } },
        { "filter_type4_svg", { cyan } },         { "filter_type5_svg", { cyan } },
        { "filter_type6_svg", { cyan } },
        { "T0_svg", { white } },                  { "T1_svg", { cyan } },
        { "reverse_icon_off_svg", { cyan } },     { "reverse_icon_on_svg", { red } },
        { "Presets_svg", { cyan } },
    };
    // The table must have as many rows as there are compiled-in icons, 47 in all.
    ASSERT_EQ (std::size (table), (size_t) Icons::allNames().size());

    for (const auto& [name, expected] : table)
    {
        // Upper-cased, so lowercase hex digits still match the table. Every # in the text starts a
        // 7-character sample, the # plus six characters, and each distinct sample is kept once.
        const auto text = textOf (name).toUpperCase();
        juce::StringArray used;
        for (int at = text.indexOfChar ('#'); at >= 0; at = text.indexOfChar (at + 1, '#'))
            used.addIfNotAlreadyThere (text.substring (at, at + 7));
        // Both lists are sorted, so the comparison ignores the order in which colours first
        // appear.
        used.sort (false);
        auto wanted = expected;
        wanted.sort (false);
        EXPECT_EQ (used, wanted) << name << ": " << used.joinIntoString (" ").toStdString();
    }

    // The second stutter re-randomise icon alternates its six dashes, cyan first.
    const auto dashes = textOf ("stutter_rerand_on_2_svg");
    juce::StringArray order;
    // Each stroke="# match has 8 characters before the #, so at + 8 to at + 15 is the 7-character
    // colour. This text is not upper-cased, so it must spell #00FFFF and #808080 exactly.
    for (int at = dashes.indexOf ("stroke=\"#"); at >= 0; at = dashes.indexOf (at + 1, "stroke=\"#"))
        order.add (dashes.substring (at + 8, at + 15));
    EXPECT_EQ (order.joinIntoString (" "), juce::StringArray (cyan, grey, cyan, grey, cyan, grey).joinIntoString (" "));
}
