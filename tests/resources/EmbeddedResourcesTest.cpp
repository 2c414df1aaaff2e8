/*
 * Checks the files compiled into BinaryData: that each is found by its symbol name, and that the
 * drawings, fonts and icon decode to what the program expects. resource copies an entry into a
 * memory block for the tests that need its content, while the lookup tests call BinaryData
 * directly. composedArtNames gathers the art names from the unit definitions, so a unit whose art
 * isn't embedded makes the drawing test fail.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "BinaryData.h"
#include "device/UnitDefinitions.h"

namespace
{
    // An unknown name gives an empty block, never a null pointer, so callers check the size before
    // using the data.
    juce::MemoryBlock resource (const char* name)
    {
        int size = -1;
        auto* data = BinaryData::getNamedResource (name, size);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    // Every art name the program composes: the helpers' own and the unit definitions'.
    juce::StringArray composedArtNames()
    {
        // These names come without the _svg ending, which the drawing test adds before looking
        // them up.
        juce::StringArray names { "hand", "star" };

        for (auto& d : makeUnitDefinitions())
            names.addArray ({ d.heroArt, d.glyphArt, d.creatureArt });

        return names;
    }
}

TEST (EmbeddedResources, LookupFindsEachResourceByTheNameItsFileGives)
{
    struct Row { const char* name; const char* file; };
    // The symbol name is the file name with its hyphen dropped and its dot turned into an
    // underscore: IBMPlexSans-Medium.ttf becomes IBMPlexSansMedium_ttf.
    const Row rows[] = {
        { "CormorantGaramondMedium_ttf", "CormorantGaramond-Medium.ttf" },
        { "IBMPlexSansRegular_ttf",      "IBMPlexSans-Regular.ttf" },
        { "IBMPlexSansMedium_ttf",       "IBMPlexSans-Medium.ttf" },
        { "IBMPlexSansSemiBold_ttf",     "IBMPlexSans-SemiBold.ttf" },
        { "IBMPlexMonoRegular_ttf",      "IBMPlexMono-Regular.ttf" },
        { "IMFellEnglishSCRegular_ttf",  "IMFellEnglishSC-Regular.ttf" },
        { "logo_svg",                    "logo.svg" },
        { "hand_svg",                    "hand.svg" },
        { "star_svg",                    "star.svg" },
        { "hero_veloria_svg",            "hero_veloria.svg" },
        { "hero_ithrane_svg",            "hero_ithrane.svg" },
        { "hero_zandrel_svg",            "hero_zandrel.svg" },
        { "glyph_veloria_svg",           "glyph_veloria.svg" },
        { "glyph_ithrane_svg",           "glyph_ithrane.svg" },
        { "glyph_zandrel_svg",           "glyph_zandrel.svg" },
        { "creature_veloria_svg",        "creature_veloria.svg" },
        { "creature_ithrane_svg",        "creature_ithrane.svg" },
        { "creature_zandrel_svg",        "creature_zandrel.svg" },
        { "icon_large_png",              "icon_large.png" },
    };

    for (auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (r.name, size), nullptr);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.file);
    }

    int size = 0;
    // Compares addresses, not content: the lookup hands out the embedded array itself, so there is
    // nothing to free.
    EXPECT_EQ (BinaryData::getNamedResource ("logo_svg", size), BinaryData::logo_svg);
    EXPECT_EQ (size, BinaryData::logo_svgSize);
}

TEST (EmbeddedResources, UnknownNullAndEmptyNamesGiveNothing)
{
    // Near misses of a real name: no ending, wrong case, a dot for the underscore, a trailing
    // space, a missing unit. The cast gives the list one element type, which a bare nullptr would
    // prevent.
    for (auto* name : { (const char*) nullptr, "", "star", "STAR_SVG", "star.svg", "star_svg ", "hero_svg" })
    {
        SCOPED_TRACE (name != nullptr ? name : "(null)");
        // A starting value other than 0 shows that a failed lookup resets the size instead of
        // leaving it alone.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, TileDrawingsOfIthraneAndZandrelAreTheirWatermarks)
{
    // Two missing resources would compare equal as empty blocks, so these lines rely on the lookup
    // test for the names being present.
    EXPECT_EQ (resource ("hero_ithrane_svg"), resource ("creature_ithrane_svg"));
    EXPECT_EQ (resource ("hero_zandrel_svg"), resource ("creature_zandrel_svg"));
    EXPECT_NE (resource ("hero_veloria_svg"), resource ("creature_veloria_svg"));
}

TEST (EmbeddedResources, EveryDrawingParsesAtItsDeclaredSizeInItsColours)
{
    // JUCE measures a drawing by what it draws, so a drawing that stops short of its view box
    // would be laid out at the wrong aspect; each must also use the colours its users recolour.
    const auto window = juce::Colour (0xff213b26);
    const auto parchment = juce::Colour (0xffc8b896);
    // Opaque colours by drawing name. The logo has two because both of its colours must be
    // replaceable.
    const std::map<juce::String, std::vector<juce::Colour>> colours {
        { "logo",             { juce::Colour (0xff000000), juce::Colour (0xffc9a063) } },
        { "hand",             { window } },
        { "star",             { window } },
        { "glyph_veloria",    { window } },
        { "glyph_ithrane",    { window } },
        { "glyph_zandrel",    { window } },
        { "hero_veloria",     { parchment } },
        { "hero_ithrane",     { parchment } },
        { "hero_zandrel",     { parchment } },
        { "creature_veloria", { juce::Colour (0xffc9bc9c) } },
        { "creature_ithrane", { parchment } },
        { "creature_zandrel", { parchment } },
    };

    auto names = composedArtNames();
    names.add ("logo");
    // Twelve names are due: hand, star, logo and three for each of three units. A new unit changes
    // the count and needs its own rows in the table.
    EXPECT_EQ (names.size(), (int) colours.size());

    for (auto& name : names)
    {
        SCOPED_TRACE (name);
        auto data = resource ((name + "_svg").toRawUTF8());
        ASSERT_GT (data.getSize(), 0u);
        EXPECT_TRUE (data.toString().startsWith ("<?xml"));

        auto xml = juce::parseXML (data.toString());
        ASSERT_NE (xml, nullptr);
        // getFloatValue reads the leading number and ignores a unit after it.
        const auto declaredAspect = xml->getStringAttribute ("width").getFloatValue()
                                  / xml->getStringAttribute ("height").getFloatValue();

        auto drawable = juce::Drawable::createFromImageData (data.getData(), data.getSize());
        ASSERT_NE (drawable, nullptr);
        auto bounds = drawable->getDrawableBounds();
        ASSERT_FALSE (bounds.isEmpty());
        // The tolerance is half a percent of the declared aspect, so a drawing declared twice as
        // wide as high may be off by 0.01.
        EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), declaredAspect, declaredAspect * 0.005f);

        // Checked first because at throws for a name without a row, which would end the test with
        // a less helpful message.
        ASSERT_EQ (colours.count (name), 1u);
        // replaceColour returns true only if it found the colour. Painting the logo's first colour
        // red doesn't hide its second, as red is neither of them.
        for (auto colour : colours.at (name))
            EXPECT_TRUE (drawable->replaceColour (colour, juce::Colours::red)) << colour.toDisplayString (true);
    }
}

TEST (EmbeddedResources, FontsLoadAsTheirTypefaces)
{
    struct Row { const char* name; const char* family; const char* style; };
    const Row rows[] = {
        { "CormorantGaramondMedium_ttf", "Cormorant Garamond", "Medium" },
        { "IBMPlexSansRegular_ttf",      "IBM Plex Sans",      "Regular" },
        { "IBMPlexSansMedium_ttf",       "IBM Plex Sans",      "Medium" },
        { "IBMPlexSansSemiBold_ttf",     "IBM Plex Sans",      "SemiBold" },
        { "IBMPlexMonoRegular_ttf",      "IBM Plex Mono",      "Regular" },
        { "IMFellEnglishSCRegular_ttf",  "IM FELL English SC", "Regular" },
    };

    for (auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        int size = 0;
        auto* data = BinaryData::getNamedResource (r.name, size);
        ASSERT_NE (data, nullptr);

        // The typeface is built from the embedded bytes, so the font need not be installed on the
        // machine running the test.
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), r.family);
        EXPECT_EQ (typeface->getStyle(), r.style);

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions ("A", glyphs, offsets);
        // One letter must give one glyph before glyphs[0] is read. Its outline then shows that the
        // font holds real shapes and not just a readable name.
        ASSERT_EQ (glyphs.size(), 1);
        juce::Path outline;
        EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline));
        EXPECT_FALSE (outline.isEmpty());
    }
}

TEST (EmbeddedResources, IconIsA196PixelImageWithAlpha)
{
    auto data = resource ("icon_large_png");
    // The image format is recognised from the data itself, not from the resource's name.
    auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 196);
    EXPECT_EQ (image.getHeight(), 196);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // Half of 196 is 98, so this is the centre: the icon is solid there and fully transparent in
    // its top left corner.
    EXPECT_EQ (image.getPixelAt (98, 98).getAlpha(), 255);
}
