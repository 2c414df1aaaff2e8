/*
 * Compares the built-in table of models field by field with a second, hand-written copy, then
 * checks how a definition is found by id or by port name. Both lookups return a pointer into the
 * vector they were given, so the vector has to outlive the result.
 */
#include <gtest/gtest.h>
#include "device/UnitDefinitions.h"

TEST (UnitDefinitions, TableHoldsTheThreeModelsInOrder)
{
    auto defs = makeUnitDefinitions();
    ASSERT_EQ (defs.size(), 3u);

    struct Row { const char* id; const char* name; float glyph; std::vector<const char*> pages; };
    const Row rows[] = { { "ithrane", "Ithrane", 18.0f, { "userconfig", "firmware" } },
                         { "veloria", "Veloria", 26.0f, { "firmware", "userconfig", "waveform" } },
                         { "zandrel", "Zandrel", 32.0f, { "firmware", "userconfig" } } };

    for (size_t i = 0; i < 3; ++i)
    {
        auto& d = defs[i];
        auto& r = rows[i];
        EXPECT_EQ (d.id, r.id);
        EXPECT_EQ (d.name, r.name);
        // The name doubles as the text looked for in port names, and the art names are the id
        // behind a fixed prefix.
        EXPECT_EQ (d.portMatch, r.name);
        EXPECT_EQ (d.creatureArt, juce::String ("creature_") + r.id);
        EXPECT_EQ (d.glyphArt, juce::String ("glyph_") + r.id);
        EXPECT_EQ (d.heroArt, juce::String ("hero_") + r.id);
        EXPECT_FLOAT_EQ (d.glyphHeight, r.glyph);
        ASSERT_EQ (d.pages.size(), r.pages.size());

        for (size_t p = 0; p < r.pages.size(); ++p)
        {
            EXPECT_EQ (d.pages[p].id, r.pages[p]);
            EXPECT_EQ (d.pages[p].kind, r.pages[p]);
            EXPECT_EQ (d.pages[p].icon, juce::String ("icon_") + r.pages[p]);
        }
    }

    EXPECT_EQ (defs[1].pages[0].title, "FIRMWARE");
    EXPECT_EQ (defs[1].pages[1].title, "USER CONFIG");
    EXPECT_EQ (defs[1].pages[2].title, "WAVEFORM");
}

TEST (UnitDefinitions, LookupAndPortMatching)
{
    auto defs = makeUnitDefinitions();

    EXPECT_EQ (findDefinition (defs, "veloria"), &defs[1]);
    EXPECT_EQ (findDefinition (defs, "Veloria"), nullptr);
    EXPECT_EQ (findDefinition (defs, "nothing"), nullptr);

    struct Case { const char* port; int expected; };
    // The match ignores case and may sit anywhere in the port name; -1 stands for no match.
    const Case cases[] = { { "VELORIA MIDI 1", 1 }, { "my veloria", 1 }, { "Ithrane_DFU", 0 },
                           { "zAnDrEl", 2 }, { "Some Keyboard", -1 }, { "", -1 } };

    for (auto& c : cases)
    {
        auto* d = matchDefinition (defs, c.port);
        EXPECT_EQ (d, c.expected < 0 ? nullptr : &defs[(size_t) c.expected]) << c.port;
    }

    // With no portMatch set, a definition takes a port whose name has nothing in common with it.
    DeviceDefinition wildcard;
    wildcard.id = "any";
    std::vector<DeviceDefinition> withWildcard { wildcard };
    EXPECT_EQ (matchDefinition (withWildcard, "whatever"), &withWildcard[0]);
}
