/*
 * Checks the look as JUCE and the widgets use it: shared resources, fonts, colours, menu sizes and
 * menu painting. Fonts are compared down to the typeface object, so a system font that happens to
 * have the same name does not pass. The tables list inputs beside exact results, and the drawing
 * tests probe chosen pixels, blending translucent layers in the order they are painted. Each test
 * builds its own look, which brings the shared typefaces and art to life for as long as it exists.
 */
#include <gtest/gtest.h>
#include "look/VTMLookAndFeel.h"
#include "support/ComponentTesting.h"

TEST (VTMLookAndFeel, LooksShareFontsAndArtWhileAnyIsAlive)
{
    auto first = std::make_unique<VTMLookAndFeel>();
    auto second = std::make_unique<VTMLookAndFeel>();
    EXPECT_EQ (first->getTypefaces(), second->getTypefaces());
    EXPECT_EQ (first->getPanelArt(), second->getPanelArt());

    // Weak pointers watch the shared sets without keeping them alive. One remaining look must be
    // enough to hold them, and when the last look goes both must be freed, so nothing else may own
    // them.
    std::weak_ptr<VTMTypefaces> fonts = first->getTypefaces();
    std::weak_ptr<VTMPanelArt> art = first->getPanelArt();
    first.reset();
    EXPECT_FALSE (fonts.expired());
    second.reset();
    EXPECT_TRUE (fonts.expired());
    EXPECT_TRUE (art.expired());

    // A look created after the sets were freed has to load them again, with no position left
    // empty.
    VTMLookAndFeel later;
    ASSERT_NE (later.getTypefaces(), nullptr);
    for (int i = 0; i < VTMTypefaces::numPositions; ++i)
        EXPECT_NE (later.getTypefaces()->get (i), nullptr) << VTMTypefaces::getResourceName (i);
}

TEST (VTMLookAndFeel, FontRoles)
{
    VTMLookAndFeel look;

    // position is the index into the typefaces, and expectedHeight is what JUCE ends up with after
    // the role's own scaling.
    struct Case { int role; float height; bool bold; const char* family; const char* style; int position; float expectedHeight; float kerning; };
    // The sans and mono roles are scaled by 1.15, so 13 becomes 14.95 and 14 becomes 16.1;
    // headings keep their height, and small caps gain both height and letter spacing. Bold moves
    // body from position 1 to 3, while the heading, mono and label rows that ask for it stay in
    // their one weight.
    const Case cases[] = {
        { VTMLookAndFeel::heading,   28.0f, false, "Cormorant Garamond", "Medium",   0, 28.0f,    0.0f },
        { VTMLookAndFeel::heading,   28.0f, true,  "Cormorant Garamond", "Medium",   0, 28.0f,    0.0f },
        { VTMLookAndFeel::body,      13.0f, false, "IBM Plex Sans",      "Regular",  1, 14.95f,   0.0f },
        { VTMLookAndFeel::body,      13.0f, true,  "IBM Plex Sans",      "SemiBold", 3, 14.95f,   0.0f },
        { VTMLookAndFeel::bodyAlt,   13.0f, true,  "IBM Plex Sans",      "SemiBold", 3, 14.95f,   0.0f },
        { VTMLookAndFeel::mono,      14.0f, true,  "IBM Plex Mono",      "Regular",  4, 16.1f,    0.0f },
        { VTMLookAndFeel::label,     11.0f, true,  "IBM Plex Sans",      "Medium",   2, 12.65f,   0.0f },
        { VTMLookAndFeel::smallCaps, 15.0f, false, "IM FELL English SC", "Regular",  5, 19.029f,  0.0630616f },
    };

    for (auto& c : cases)
    {
        auto font = look.getFont ((VTMLookAndFeel::FontRole) c.role, c.height, c.bold);
        EXPECT_EQ (font.getTypefaceName(), c.family) << c.role;
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << c.role;
        EXPECT_NEAR (font.getHeight(), c.expectedHeight, 1.0e-3f) << c.role;
        EXPECT_NEAR (font.getExtraKerningFactor(), c.kerning, 1.0e-6f) << c.role;
        EXPECT_EQ (font.getTypefacePtr(), look.getTypefaces()->get (c.position)) << c.role;
    }

    // The table's six roles are numbered from 0, so these values lie outside them. They must fall
    // back to the default sans font at the plain height, without the 1.15 scaling.
    for (auto role : { -1, 6, 7 })
    {
        auto font = look.getFont ((VTMLookAndFeel::FontRole) role, 12.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    }

    // Widgets that do not use this look get JUCE's default font at the asked height.
    juce::Component plain;
    auto fallback = VTMLookAndFeel::getFontFor (plain, VTMLookAndFeel::mono, 14.0f, true);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (fallback.getHeight(), 14.0f);
    // The fallback honours bold, although the look's own mono role ignores it.
    EXPECT_TRUE (fallback.isBold());

    plain.setLookAndFeel (&look);
    EXPECT_EQ (VTMLookAndFeel::getFontFor (plain, VTMLookAndFeel::mono, 14.0f).getTypefaceName(), "IBM Plex Mono");
    // Detaches the component so that it no longer points at the look when the two are destroyed.
    plain.setLookAndFeel (nullptr);
}

TEST (VTMLookAndFeel, DefaultFontsMapToTheEmbeddedTypefaces)
{
    VTMLookAndFeel look;
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const auto mono = juce::Font::getDefaultMonospacedFontName();

    struct Case { juce::String name, style; int position; };
    // A style containing "bold" in either case picks SemiBold, even as "SemiBold" or "Bold
    // Italic". Italic alone gives the regular face, and mono has a single face for both styles.
    const Case cases[] = { { sans, "Bold", 3 }, { sans, "bold", 3 }, { sans, "SemiBold", 3 }, { sans, "Bold Italic", 3 },
                           { sans, "Regular", 1 }, { sans, "Italic", 1 }, { mono, "Regular", 4 }, { mono, "Bold", 4 } };

    for (auto& c : cases)
        EXPECT_EQ (look.getTypefaceForFont (juce::Font (c.name, c.style, 12.0f)), look.getTypefaces()->get (c.position))
            << c.name << " " << c.style;

    // Any other name is left to JUCE.
    auto other = look.getTypefaceForFont (juce::Font (juce::Font::getDefaultSerifFontName(), "Regular", 12.0f));
    // The serif font must match none of the embedded faces, which shows that only the default sans
    // and mono names are redirected.
    for (int i = 0; i < VTMTypefaces::numPositions; ++i)
        EXPECT_NE (other, look.getTypefaces()->get (i));
}

TEST (VTMLookAndFeel, ColourTable)
{
    VTMLookAndFeel look;

    struct Case { int id; juce::uint32 argb; };
    // Alpha is part of the comparison. The highlighted menu background, for example, has alpha
    // 0x29: 16 per cent of 255 is 40.8, rounded to 41.
    const Case cases[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff213b26 }, { juce::Label::backgroundColourId, 0x00000000 },
        { juce::TextButton::textColourOnId, 0xff122314 },          { juce::Slider::trackColourId, 0xffc8b896 },
        { juce::ProgressBar::foregroundColourId, 0xffecc54a },     { juce::ComboBox::outlineColourId, 0xffa69672 },
        { juce::ToggleButton::tickDisabledColourId, 0xff5e6b54 },  { juce::PopupMenu::backgroundColourId, 0xfc27442d },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x29c8b896 }, { juce::TooltipWindow::backgroundColourId, 0xff161a12 },
        { juce::TooltipWindow::outlineColourId, 0xffa69672 },
    };

    for (auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // The per-cent convention: ties go to the even byte.
    struct Alpha { int percent; int byte; };
    // Ties occur at 10, 30, 50 and 90 per cent: 25.5 goes up to 26 (0x1a), but 76.5 goes down to
    // 76 (0x4c). Adding a half and truncating would give 77 there and fail.
    const Alpha alphas[] = { { 10, 0x1a }, { 12, 0x1f }, { 14, 0x24 }, { 16, 0x29 }, { 20, 0x33 }, { 25, 0x40 }, { 30, 0x4c },
                             { 35, 0x59 }, { 40, 0x66 }, { 45, 0x73 }, { 50, 0x80 }, { 55, 0x8c }, { 80, 0xcc }, { 90, 0xe6 }, { 99, 0xfc } };

    for (auto& a : alphas)
        EXPECT_EQ (Palette::withPercent (Palette::parchment, a.percent).getAlpha(), a.byte) << a.percent;
}

TEST (VTMLookAndFeel, MenuMetrics)
{
    VTMLookAndFeel look;
    juce::MenuBarComponent bar;

    EXPECT_EQ (look.getDefaultMenuBarHeight(), 30);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 6);
    EXPECT_EQ (look.getPopupMenuFont().getTypefaceName(), "IBM Plex Sans");
    EXPECT_NEAR (look.getPopupMenuFont().getHeight(), 13.0f * 1.15f, 1.0e-4f);
    EXPECT_NEAR (look.getMenuBarFont (bar, 0, "Help").getHeight(), 12.0f * 1.15f, 1.0e-4f);

    const auto helpWidth = (int) std::ceil (look.getFont (VTMLookAndFeel::body, 12.0f).getStringWidthFloat ("HELP"));
    EXPECT_EQ (look.getMenuBarItemWidth (bar, 0, "Help"), helpWidth + 32);
    // Both spellings have the width of "HELP" plus 32, so the item is measured in capitals,
    // whatever case the name is in.
    EXPECT_EQ (look.getMenuBarItemWidth (bar, 0, "help"), helpWidth + 32);

    struct Case { juce::String text; bool separator; int standard; int width, height; };
    const auto itemWidth = (int) std::ceil (look.getPopupMenuFont().getStringWidthFloat ("About Voltamire Tool")) + 48;
    // A separator is 50 x 9 whatever the standard height. Other items are 48 wider than their
    // text; a positive standard height is taken as it is, even 1, while 0 or a negative one gives
    // 30.
    const Case cases[] = { { {}, true, 24, 50, 9 },
                           { "About Voltamire Tool", false, 0, itemWidth, 30 },
                           { "About Voltamire Tool", false, 1, itemWidth, 1 },
                           { "About Voltamire Tool", false, 24, itemWidth, 24 },
                           { {}, false, -5, 48, 30 } };

    for (auto& c : cases)
    {
        // Starting from -1 makes an output that was never written fail the comparison.
        int w = -1, h = -1;
        look.getIdealPopupMenuItemSize (c.text, c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width) << c.text << c.standard;
        EXPECT_EQ (h, c.height) << c.text << c.standard;
    }
}

TEST (VTMLookAndFeel, PopupMenuDrawing)
{
    VTMLookAndFeel look;
    auto draw = [&] (auto&& paint)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    };

    // Background: an opaque card with a faint outline and rounded corners.
    auto background = draw ([&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 200, 30); });
    EXPECT_TRUE (pixelIs (background, 100, 15, Palette::card));
    EXPECT_TRUE (pixelIs (background, 100, 0, blendedOver (Palette::card, Palette::withPercent (Palette::parchment, 30))));
    // The corners are cut only where the menu's window can be see-through; elsewhere they
    // would show as white, so they are filled.
    EXPECT_TRUE (pixelIs (background, 0, 0, juce::Desktop::canUseSemiTransparentWindows() ? Palette::transparent
                                                                                         : Palette::card));

    // A ticked, highlighted item: its highlight, and the mark 4 px right of its strip's centre.
    const juce::Rectangle<int> area (0, 0, 200, 30);
    // The flags are separator, active, highlighted, ticked and submenu, in that order. With empty
    // text, only the highlight and the tick mark are drawn.
    auto ticked = draw ([&] (juce::Graphics& g) { look.drawPopupMenuItem (g, area, false, true, true, true, false, {}, {}, nullptr, nullptr); });
    const auto highlight = Palette::withPercent (Palette::parchment, 16);
    EXPECT_TRUE (pixelIs (ticked, 8, 15, highlight));
    // The highlight is inset from the item's edge, so column 8 is filled while column 4 stays
    // clear.
    EXPECT_TRUE (pixelIs (ticked, 4, 15, Palette::transparent));
    EXPECT_TRUE (pixelIs (ticked, 180, 15, Palette::text));
    // Six pixels right of its centre the mark is a translucent ring, here lying over the
    // highlight. The inactive item below has no highlight, so its ring is compared without a
    // blend.
    EXPECT_TRUE (pixelIs (ticked, 186, 15, blendedOver (highlight, Palette::withPercent (Palette::parchment, 25)), 4));

    auto inactive = draw ([&] (juce::Graphics& g) { look.drawPopupMenuItem (g, area, false, false, true, true, false, {}, {}, nullptr, nullptr); });
    EXPECT_TRUE (pixelIs (inactive, 8, 15, Palette::transparent));   // inactive items are never highlighted
    EXPECT_TRUE (pixelIs (inactive, 180, 15, Palette::disabled));
    EXPECT_TRUE (pixelIs (inactive, 186, 15, Palette::withPercent (Palette::parchment, 10), 4));

    // A separator is one brass row across the middle, 16 px in from each side.
    auto separator = draw ([&] (juce::Graphics& g) { look.drawPopupMenuItem (g, { 0, 0, 200, 9 }, true, true, true, false, false, {}, {}, nullptr, nullptr); });
    EXPECT_TRUE (pixelIs (separator, 100, 4, Palette::withPercent (Palette::brass, 35)));
    // The separator is passed as highlighted too, so a clear row just above the line shows that no
    // highlight was painted.
    EXPECT_TRUE (pixelIs (separator, 100, 3, Palette::transparent));
    EXPECT_TRUE (pixelIs (separator, 15, 4, Palette::transparent));
    // The line covers columns 16 to 183; 15 and 184 are the first ones outside it.
    EXPECT_TRUE (pixelIs (separator, 184, 4, Palette::transparent));
}

TEST (VTMLookAndFeel, MenuBarDrawing)
{
    VTMLookAndFeel look;
    juce::MenuBarComponent bar;
    // The bar is mixed a little more than halfway from the window colour to the dark fill.
    const auto barColour = Palette::window.interpolatedWith (Palette::darkFill, 0.55f);

    auto draw = [&] (bool over, bool open)
    {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        look.drawMenuBarBackground (g, 80, 30, false, bar);
        // The item is painted on top of the background, as its translucent fill needs the bar's
        // colour beneath it.
        look.drawMenuBarItem (g, 80, 30, 0, {}, over, open, false, bar);
        return image;
    };

    auto idle = draw (false, false);
    EXPECT_TRUE (pixelIs (idle, 40, 12, barColour));
    EXPECT_TRUE (pixelIs (idle, 40, 29, blendedOver (barColour, Palette::withPercent (Palette::brass, 40))));

    auto hover = draw (true, false);
    EXPECT_TRUE (pixelIs (hover, 40, 12, blendedOver (barColour, Palette::withPercent (Palette::parchment, 12))));
    // The hover fill starts lower down, so row 2 still shows the bare bar.
    EXPECT_TRUE (pixelIs (hover, 40, 2, barColour));

    auto open = draw (true, true);
    // With both flags set, open wins over hover: the fill is 14 per cent, not 12.
    EXPECT_TRUE (pixelIs (open, 40, 12, blendedOver (barColour, Palette::withPercent (Palette::parchment, 14))));
    // An open item also carries a bright mark near its top, which must stand out clearly from the
    // fill at row 12.
    EXPECT_GT (open.getPixelAt (40, 4).getBrightness(), open.getPixelAt (40, 12).getBrightness() + 0.2f);

    bar.setEnabled (false);
    // A disabled bar ignores both flags and shows its plain colour.
    EXPECT_TRUE (pixelIs (draw (true, true), 40, 12, barColour));
}
