/*
 * Paints pieces of the look into small in-memory images and checks what lands on them, pixel by
 * pixel. drawInto supplies a clear canvas, and the tests then probe single pixels with pixelIs or
 * tally an area with countPixels. Labels are mostly left empty so that text cannot cover a probed
 * pixel. Where a position depends on font or art metrics, the test works it out from the same look
 * that does the drawing, so the expected numbers follow the embedded fonts and art.
 */
#include <gtest/gtest.h>
#include "look/DrawingHelpers.h"
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"

namespace
{
    // The image starts fully transparent, so alpha found afterwards was put there by paint. The
    // Graphics ends with this call, so anything wanted from it, such as its current font, has to
    // be copied out inside paint.
    juce::Image drawInto (int w, int h, const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // The right and bottom edges are exclusive: { 60, 0, 1, 20 } is column 60 alone, 20 pixels
    // tall. An empty area counts as 0.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += test (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }

    // Even the faintest antialiased edge counts as visible, which suits checks that an area is
    // blank. Checks of a shape's size use a higher alpha threshold instead.
    bool isVisible (juce::Colour c) { return c.getAlpha() > 0; }
}

TEST (VTMPanelArt, ParsesEachNameOnceAndKeepsMissingOnesEmpty)
{
    VTMPanelArt art;
    auto* star = art.getDrawable ("star");
    // Stops the test here, because two null results would compare equal on the next line and hide
    // the failure.
    ASSERT_NE (star, nullptr);
    EXPECT_EQ (art.getDrawable ("star"), star);

    EXPECT_EQ (art.getDrawable ("nothing"), nullptr);
    EXPECT_EQ (art.getDrawable ("nothing"), nullptr);
    // Four requests for two names leave two entries, so a name without art is remembered too and
    // is not looked up afresh each time.
    EXPECT_EQ (art.getNumEntries(), 2u);
    EXPECT_TRUE (art.getArtBounds ("nothing").isEmpty());

    // The star is 4.951 x 5.110 mm.
    VTMLookAndFeel look;
    // The width follows from the asked height and the drawing's proportions: 11 * 4.951 / 5.110 is
    // about 10.66.
    EXPECT_NEAR (look.getArtWidth ("star", 11.0f), 11.0f * 4.951f / 5.110f, 0.01f);
    EXPECT_FLOAT_EQ (look.getArtWidth ("nothing", 11.0f), 0.0f);
    // Nothing is asserted here; the line passes as long as drawing an unknown name returns
    // normally.
    drawInto (20, 20, [&] (juce::Graphics& g) { look.drawArt (g, "nothing", { 0, 0, 20, 20 }, 1.0f); });
}

TEST (VTMPanelArt, WindowColourIsShownAsParchmentAndOthersAreKept)
{
    VTMLookAndFeel look;

    auto colourCount = [] (const juce::Image& image, juce::Colour colour)
    {
        // Only opaque pixels are compared, since antialiased edges are partly transparent and
        // would not match a colour exactly.
        return countPixels (image, image.getBounds(), [colour] (juce::Colour c) { return c.getAlpha() == 255 && c == colour; });
    };

    for (auto* name : { "star", "hand", "glyph_veloria" })
    {
        auto image = drawInto (120, 120, [&] (juce::Graphics& g) { look.drawArt (g, name, { 0, 0, 120, 120 }, 1.0f); });
        EXPECT_GT (colourCount (image, Palette::parchment), 50) << name;
        EXPECT_EQ (colourCount (image, Palette::window), 0) << name;
    }

    // A drawing in its own colour keeps it.
    auto creature = drawInto (200, 200, [&] (juce::Graphics& g) { look.drawArt (g, "creature_veloria", { 0, 0, 200, 200 }, 1.0f); });
    EXPECT_GT (colourCount (creature, juce::Colour (0xffc9bc9c)), 50);
}

TEST (DrawingHelpers, TaperedRuleIsLensShaped)
{
    juce::Colour ink (0xffffffff);

    // A zero length, a zero thickness and a negative length must each leave the canvas blank.
    for (auto [length, thickness] : { std::pair { 0.0f, 4.0f }, std::pair { 100.0f, 0.0f }, std::pair { -5.0f, 4.0f } })
    {
        auto image = drawInto (120, 20, [&] (juce::Graphics& g) { g.setColour (ink); drawTaperedRule (g, 10.0f, 10.0f, length, thickness); });
        EXPECT_EQ (countPixels (image, image.getBounds(), isVisible), 0);
    }

    auto image = drawInto (120, 20, [&] (juce::Graphics& g) { g.setColour (ink); drawTaperedRule (g, 10.0f, 10.0f, 100.0f, 6.0f); });
    // Height of the rule at one column, counting pixels that are more than about half covered. The
    // rule runs from x = 10 to 110, so column 60 is its middle and shows the full 6, while 13 and
    // 107 lie close to the tips and must be thinner than 3.
    auto columnHeight = [&] (int x) { return countPixels (image, { x, 0, 1, 20 }, [] (juce::Colour c) { return c.getAlpha() > 128; }); };
    EXPECT_EQ (columnHeight (60), 6);
    EXPECT_LT (columnHeight (13), 3);
    EXPECT_LT (columnHeight (107), 3);
    EXPECT_EQ (countPixels (image, { 0, 0, 9, 20 }, isVisible), 0);
    EXPECT_EQ (countPixels (image, { 111, 0, 9, 20 }, isVisible), 0);
}

TEST (DrawingHelpers, SectionHeaderDrawsItsRuleOnlyWithRoomForIt)
{
    VTMLookAndFeel look;
    const juce::String title ("Settings");
    const auto starWidth = look.getArtWidth ("star", 11.0f);
    const auto titleWidth = look.getFont (VTMLookAndFeel::smallCaps, 15.0f).getStringWidthFloat (title);
    // Where the rule would begin: star, 7 px gap, title, 14 px gap.
    const auto ruleStart = starWidth + 7.0f + titleWidth + 14.0f;

    // The rooms sit at the 24 px limit, just above it and far beyond it.
    for (auto room : { 24.0f, 25.0f, 200.0f })
    {
        const auto width = (int) std::ceil (ruleStart + room);
        const auto startColumn = (int) std::ceil (ruleStart);
        auto image = drawInto (width + 10, 30, [&] (juce::Graphics& g) { look.drawSectionHeader (g, { 0, 0, juce::roundToInt (ruleStart + room), 30 }, title); });
        const auto ruleArea = juce::Rectangle<int> (startColumn, 0, width + 10 - startColumn, 30);
        // The header gets a whole-pixel width, so the real room can differ from the asked one by
        // up to half a pixel. With ruleStart 90.3 and room 24 the width is 114 and 23.7 remain, so
        // no rule; with 90.6 it is 115 and 24.4 remain, so a rule is due.
        const auto ruleRoom = (float) juce::roundToInt (ruleStart + room) - ruleStart;

        EXPECT_EQ (countPixels (image, ruleArea, isVisible) > 0, ruleRoom > 24.0f) << room;
    }

    // The star sits at the left edge; without it the title would start 7 px in.
    auto image = drawInto (300, 30, [&] (juce::Graphics& g) { look.drawSectionHeader (g, { 0, 0, 300, 30 }, {}); });
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (starWidth / 2.0f), 15, Palette::parchment, 3));
    EXPECT_TRUE (pixelIs (image, juce::roundToInt (starWidth / 2.0f), 24, Palette::transparent));
}

TEST (DrawingHelpers, ToggleStatesAndDisabledOpacity)
{
    VTMLookAndFeel look;
    const juce::Rectangle<float> area (0, 0, 160, 28);   // corner 14, knob centre (16, 14)

    auto toggle = [&] (bool on, bool enabled, bool highlighted)
    {
        // The empty label keeps the middle of the toggle free for probing its fill.
        return drawInto (160, 28, [&] (juce::Graphics& g) { look.drawToggle (g, area, {}, on, enabled, 13.0f, highlighted); });
    };

    auto off = toggle (false, true, false);
    EXPECT_TRUE (pixelIs (off, 80, 14, Palette::darkFill));
    EXPECT_TRUE (pixelIs (off, 16, 14, Palette::nearBlack));
    // Row 0 is the outline, which is translucent and painted over the fill, so the expected colour
    // is a blend of both.
    EXPECT_TRUE (pixelIs (off, 80, 0, blendedOver (Palette::darkFill, Palette::withPercent (Palette::brass, 45))));

    auto on = toggle (true, true, false);
    EXPECT_TRUE (pixelIs (on, 80, 14, Palette::withPercent (Palette::parchment, 14)));
    EXPECT_TRUE (pixelIs (on, 16, 14, Palette::text));
    EXPECT_TRUE (pixelIs (on, 80, 0, blendedOver (Palette::withPercent (Palette::parchment, 14), Palette::withPercent (Palette::parchment, 80)), 3));

    auto hot = toggle (true, true, true);
    EXPECT_TRUE (pixelIs (hot, 80, 0, Palette::parchment));

    // Disabled: everything at 0.4, and never hot.
    auto disabled = toggle (false, false, false);
    // 0.4 * 255 = 102. The tolerance absorbs rounding when translucent colours are stored.
    EXPECT_TRUE (pixelIs (disabled, 80, 14, Palette::darkFill.withAlpha ((juce::uint8) 102), 2));
    EXPECT_TRUE (pixelIs (disabled, 16, 14, Palette::nearBlack.withAlpha ((juce::uint8) 102), 2));

    auto disabledHot = toggle (true, false, true), disabledOn = toggle (true, false, false);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ (disabledHot.getPixelAt (x, y), disabledOn.getPixelAt (x, y)) << x << ", " << y;
}

TEST (DrawingHelpers, ToggleLeavesTheCallersColourAndFont)
{
    VTMLookAndFeel look;
    const juce::Font font (21.0f, juce::Font::italic);

    // The disabled path fades the whole toggle, so restoring the caller's state is checked on both
    // paths.
    for (auto enabled : { true, false })
    {
        juce::Font fontAfter;
        auto image = drawInto (200, 40, [&] (juce::Graphics& g)
        {
            g.setColour (Palette::red);
            g.setFont (font);
            look.drawToggle (g, { 0, 0, 160, 28 }, "LOOP", true, enabled, 13.0f, false);
            fontAfter = g.getCurrentFont();
            // No colour is set after drawToggle, so this block, to the right of the toggle, shows
            // whatever colour the call left behind.
            g.fillRect (170, 0, 30, 40);
        });

        EXPECT_TRUE (pixelIs (image, 185, 20, Palette::red)) << "enabled " << enabled;
        EXPECT_EQ (fontAfter, font) << "enabled " << enabled;
    }
}

TEST (DrawingHelpers, HintBoxKeepsTheHandNearItsTop)
{
    VTMLookAndFeel look;
    const auto handWidth = look.getArtWidth ("hand", 21.0f);
    ASSERT_GT (handWidth, 20.0f);

    // First row where the hand is clearly drawn, or -1 if there is none, which fails the checks
    // below. The 0x80 threshold passes over the box's own faint fill.
    auto firstHandRow = [&] (int boxHeight)
    {
        auto image = drawInto (300, boxHeight, [&] (juce::Graphics& g) { look.drawHintBox (g, { 0, 0, 300, boxHeight }, "Choose a file."); });

        for (int y = 0; y < boxHeight; ++y)
            if (countPixels (image, { 10, y, (int) handWidth - 2, 1 }, [] (juce::Colour c) { return c.getAlpha() > 0x80; }) > 0)
                return y;

        return -1;
    };

    EXPECT_NEAR (firstHandRow (33), 6, 1);
    // In a 33 px box, centring a 21 px hand would also give row 6. At 100 px centring would give
    // about row 39, so this height proves the hand stays near the top.
    EXPECT_NEAR (firstHandRow (100), 6, 1);

    auto image = drawInto (300, 33, [&] (juce::Graphics& g) { look.drawHintBox (g, { 0, 0, 300, 33 }, {}); });
    EXPECT_TRUE (pixelIs (image, 150, 16, Palette::withPercent (Palette::parchment, 8)));
}

TEST (DrawingHelpers, HintBoxBounds)
{
    VTMLookAndFeel look;
    const juce::String shortText ("Pick a firmware file.");
    const auto textWidth = (int) std::ceil (look.getFont (VTMLookAndFeel::body, 12.0f).getStringWidthFloat (shortText));

    // The box hugs its text, with 56 px added to the width, and sits at the area's top left
    // instead of filling the 800 x 200 offered.
    EXPECT_EQ (look.getHintBoxBounds (shortText, { 20, 30, 800, 200 }), juce::Rectangle<int> (20, 30, textWidth + 56, 33));

    const juce::String longText ("This hint is much too long to fit on a single line of a narrow box, so it wraps onto several lines.");
    auto narrow = look.getHintBoxBounds (longText, { 0, 0, 160, 200 });
    EXPECT_EQ (narrow.getWidth(), 160);
    EXPECT_GT (narrow.getHeight(), 33);

    // The available width wins over the text's, and a negative one is treated as 0.
    EXPECT_EQ (look.getHintBoxBounds (shortText, { 0, 0, 10, 50 }).getWidth(), 10);
    EXPECT_EQ (look.getHintBoxBounds (shortText, { 0, 0, -10, 50 }).getWidth(), 0);
}

TEST (DrawingHelpers, PillBoxAndItsTextArea)
{
    juce::Rectangle<float> text;
    auto image = drawInto (200, 30, [&] (juce::Graphics& g) { text = VTMLookAndFeel::drawPillBox (g, { 0, 0, 200, 30 }); });
    EXPECT_FLOAT_EQ (text.getX(), 13.5f);
    // 13.5 px at each side, then 12 and 8 more, leave 153 of 200.
    EXPECT_FLOAT_EQ (text.getWidth(), 200.0f - 27.0f - 12.0f - 8.0f);
    EXPECT_FLOAT_EQ (text.getHeight(), 30.0f);

    EXPECT_TRUE (pixelIs (image, 100, 15, Palette::darkFill));
    EXPECT_TRUE (pixelIs (image, 100, 0, Palette::brass));
    EXPECT_TRUE (pixelIs (image, 180, 17, Palette::parchment, 60));   // the chevron's point, 6 wide strip centre at 180.5

    drawInto (20, 30, [&] (juce::Graphics& g) { text = VTMLookAndFeel::drawPillBox (g, { 0, 0, 20, 30 }); });
    // 20 - 47 would be -27, so the width must stop at 0.
    EXPECT_FLOAT_EQ (text.getWidth(), 0.0f);
}

TEST (DrawingHelpers, CardAndWatermark)
{
    auto card = drawInto (200, 140, [] (juce::Graphics& g) { VTMLookAndFeel::drawCard (g, { 20, 20, 160, 100 }); });
    EXPECT_TRUE (pixelIs (card, 100, 70, Palette::card));
    EXPECT_GT (card.getPixelAt (100, 20).getBrightness(), Palette::card.getBrightness());   // the faint outline
    // Compares alpha just below the card, which ends at y = 120, with alpha just above its top at
    // 20.
    EXPECT_GT (card.getPixelAt (100, 125).getAlpha(), card.getPixelAt (100, 15).getAlpha());   // the shadow falls below

    VTMLookAndFeel look;
    auto hero = drawInto (400, 400, [&] (juce::Graphics& g) { look.drawHeroArt (g, "hero_veloria", { 0, 0, 400, 400 }); });
    int strongest = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            strongest = juce::jmax (strongest, (int) hero.getPixelAt (x, y).getAlpha());

    // 0.09 * 255 is about 23. The strongest pixel is used because edge pixels are weaker still.
    EXPECT_NEAR (strongest, 23, 2);   // opacity 0.09
    // At most 230 wide, centred.
    EXPECT_EQ (countPixels (hero, { 0, 0, 84, 400 }, isVisible), 0);
    // (400 - 230) / 2 = 85, so the art may cover x = 85 to 315 and the strips outside must stay
    // blank.
    EXPECT_EQ (countPixels (hero, { 316, 0, 84, 400 }, isVisible), 0);
}
