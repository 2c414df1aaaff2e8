#include <gtest/gtest.h>
#include "shell/DeviceSelectionComponent.h"
#include "support/ComponentTesting.h"
#include "support/ShellHarness.h"

namespace
{
    /** True when some pixel inside area has this colour (text strokes are anti-aliased, but
        the middle of a stem carries the colour itself).
    */
    bool showsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (pixelIs (image, x, y, colour, tolerance))
                    return true;

        return false;
    }

    /** The home view inside the real shell, against simulated units. */
    struct HomeView : ::testing::Test
    {
        using Model = SimulatedUnit::Model;

        ShellHarness h;
        DeviceSelectionComponent& home = h.shell->getHome();

        SimulatedUnit& addUnit (Model model, const juce::String& name = {})
        {
            return h.addUnit (model, name);
        }

        /** Rescans the ports and lets the home view's folded refresh run. */
        void rescan()
        {
            h.rescan();
            pumpFor (20);
        }

        DeviceTile& tile (const juce::String& id)
        {
            for (int i = 0; i < home.getNumTiles(); ++i)
                if (home.getTile (i)->getDefinitionId() == id)
                    return *home.getTile (i);

            ADD_FAILURE() << "no tile " << id;
            return *home.getTile (0);
        }
    };
}

TEST_F (HomeView, TilesFollowTheUnitsFoundOnThePorts)
{
    struct TileExpectation { juce::String id, text; int lamp; juce::String tooltip; };
    struct Case
    {
        const char* name;
        std::function<void (HomeView&)> plugIn;
        juce::String count;
        std::vector<TileExpectation> tiles;
    };

    const Case cases[] = {
        { "no unit", [] (HomeView&) {}, "0 CONNECTED",
          { { "ithrane", "NOT CONNECTED", LedIndicator::off, "" },
            { "veloria", "NOT CONNECTED", LedIndicator::off, "" },
            { "zandrel", "NOT CONNECTED", LedIndicator::off, "" } } },

        { "one Veloria", [] (HomeView& f) { f.addUnit (Model::veloria); }, "1 CONNECTED",
          { { "veloria", "CONNECTED", LedIndicator::green, "Veloria" },
            { "ithrane", "NOT CONNECTED", LedIndicator::off, "" } } },

        { "two Veloria and an Ithrane in update mode",
          [] (HomeView& f)
          {
              f.addUnit (Model::veloria);
              f.addUnit (Model::veloria, "Veloria B");
              f.addUnit (Model::ithrane).enterUpdateModeNow();
          },
          "3 CONNECTED",
          { { "veloria", "2 CONNECTED", LedIndicator::green, "#1  Veloria\n#2  Veloria B" },
            { "ithrane", "UPDATE MODE", LedIndicator::amber, "Ithrane_DFU" },
            { "zandrel", "NOT CONNECTED", LedIndicator::off, "" } } },

        // One unit of two waiting in update mode does not make the model's state amber.
        { "two Zandrel, one in update mode",
          [] (HomeView& f)
          {
              f.addUnit (Model::zandrel);
              f.addUnit (Model::zandrel, "Zandrel B").enterUpdateModeNow();
          },
          "2 CONNECTED",
          { { "zandrel", "2 CONNECTED", LedIndicator::green, "#1  Zandrel\n#2  Zandrel B_DFU" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        h.units.clear();
        rescan();

        c.plugIn (*this);
        rescan();

        EXPECT_EQ (home.getCountLabel().getText(), c.count);

        for (auto& expected : c.tiles)
        {
            auto& t = tile (expected.id);
            EXPECT_EQ (t.getStatusText(), expected.text) << expected.id;
            EXPECT_EQ (t.getLampState(), expected.lamp) << expected.id;
            EXPECT_EQ (t.getTooltip(), expected.tooltip) << expected.id;
        }
    }

    // Unplugging everything brings every tile back to its empty state.
    h.units.clear();
    rescan();
    EXPECT_EQ (home.getCountLabel().getText(), "0 CONNECTED");
    EXPECT_EQ (tile ("veloria").getLampState(), LedIndicator::off);
}

TEST_F (HomeView, StatusIsPaintedInItsColourWithAHaloOnlyWithUnits)
{
    addUnit (Model::veloria);
    addUnit (Model::ithrane).enterUpdateModeNow();
    rescan();

    struct Case { juce::String id; juce::Colour text; bool halo; };
    const Case cases[] = { { "veloria", Palette::green, true },
                           { "ithrane", Palette::amber, true },
                           { "zandrel", Palette::dimText, false } };

    for (auto& c : cases)
    {
        auto& t = tile (c.id);
        ASSERT_EQ (t.getBounds().getWidth(), 240);
        ASSERT_EQ (t.getBounds().getHeight(), 248);
        const auto image = renderComponent (t);

        const auto pill = t.getPillBounds();
        EXPECT_EQ (pill, juce::Rectangle<int> (54, 210, 132, 24));
        EXPECT_TRUE (showsColour (image, { pill.getX() + 26, pill.getY(), 96, 24 }, c.text)) << c.id;

        // Left of the art, inside the outer halo disc but outside the inner one.
        const auto halo = blendedOver (Palette::card, Palette::withPercent (Palette::parchment, 10));
        EXPECT_TRUE (pixelIs (image, 60, 78, c.halo ? halo : Palette::card, 1)) << c.id;
    }

    // The art is drawn at full strength over the halo: its brightest stroke is as bright as
    // on a tile without units.
    auto brightestArt = [] (DeviceTile& t)
    {
        const auto image = renderComponent (t);
        float brightest = 0.0f;

        for (int y = 29; y < 126; ++y)
            for (int x = 67; x < 173; ++x)
                brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());

        return brightest;
    };

    auto& veloria = tile ("veloria");
    const auto lit = brightestArt (veloria);
    veloria.setUnitCount (0, false);
    EXPECT_NEAR (lit, brightestArt (veloria), 0.02f);
    EXPECT_GT (lit, Palette::parchment.getBrightness() - 0.05f);
}

TEST_F (HomeView, LongNamesAndCountsStayInsideTheirBoxes)
{
    // The name and status come from the definitions and the port count; neither may spill
    // over the card's edge, whatever their length.
    DeviceTile t;
    t.setSize (240, 248);
    DeviceDefinition odd;
    odd.id = "odd";
    odd.name = juce::String::repeatedString ("Wide Name ", 12);
    odd.creatureArt = "creature_none";
    t.setDefinition (odd);
    t.setUnitCount (1234567, false);
    EXPECT_EQ (t.getStatusText(), "1234567 CONNECTED");

    const auto image = renderComponent (t);

    // The strip between the card's outline and the text boxes stays the card's colour.
    for (int y = 160; y < 240; ++y)
    {
        EXPECT_TRUE (pixelIs (image, 10, y, Palette::card, 1)) << y;
        EXPECT_TRUE (pixelIs (image, 229, y, Palette::card, 1)) << y;
    }

    // Inside the pill, the text keeps clear of the lamp and the right-hand rim.
    for (int y = 212; y < 232; ++y)
        EXPECT_FALSE (showsColour (image, { 180, y, 3, 1 }, Palette::green, 20)) << y;

    // The name is drawn although the art is missing.
    EXPECT_TRUE (showsColour (image, { 14, 153, 212, 57 }, Palette::text));
}

TEST_F (HomeView, TilesAreLaidOutInCentredRows)
{
    struct Case { int width; std::vector<juce::Point<int>> positions; int height; };
    const Case cases[] = {
        { 1084, { { 158, 0 }, { 422, 0 }, { 686, 0 } }, 248 },
        { 600,  { { 48, 0 }, { 312, 0 }, { 180, 272 } }, 520 },   // the short last row is centred on its own
        { 200,  { { 0, 0 }, { 0, 272 }, { 0, 544 } }, 792 },       // narrower than a tile: still one column
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (home.layoutTiles (c.width), c.height) << c.width;

        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ (home.getTile ((int) i)->getBounds(), juce::Rectangle<int> (240, 248).withPosition (c.positions[i]))
                << c.width << " tile " << i;
    }

    // At the window's size one row fits without a scroll bar; in a small view the tiles stack
    // and leave room for the vertical bar.
    struct ViewCase { int width, height; juce::Rectangle<int> area; bool scrolls; juce::Rectangle<int> countLabel; };
    const ViewCase views[] = { { 1180, 760, { 0, 0, 1084, 248 }, false, { 872, 12, 260, 24 } },
                               { 400, 500, { 0, 0, 294, 792 }, true, { 352, 12, 0, 24 } } };

    for (auto& v : views)
    {
        home.setSize (v.width, v.height);
        auto& viewport = home.getViewport();
        EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (48, 96, v.width - 96, v.height - 120));
        EXPECT_EQ (viewport.getViewedComponent()->getBounds(), v.area);
        EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), v.scrolls);
        EXPECT_EQ (home.getCountLabel().getBounds(), v.countLabel);
        EXPECT_EQ (home.getVersionLabel().getBounds(), v.countLabel.translated (0, 24));
    }
}

TEST_F (HomeView, AClickOpensTheModelButADragDoesNot)
{
    auto& shell = *h.shell;
    auto& window = h.showInWindow();
    ASSERT_EQ (home.getBounds(), juce::Rectangle<int> (0, 0, 1180, 760));

    // The tile area starts at (48, 96); the first tile 158 in. Clicks on the art and on the lamp both count.
    const juce::Point<int> origin (48 + 158, 96);
    struct Case { juce::Point<int> at; juce::String model; };
    const Case clicks[] = { { { 120, 80 }, "ithrane" }, { { 264 + 70, 222 }, "veloria" }, { { 528 + 120, 180 }, "zandrel" } };

    for (auto& c : clicks)
    {
        window.click (origin + c.at);
        pumpFor (20);
        EXPECT_EQ (shell.getView(), 1) << c.model;
        EXPECT_EQ (h.controller().getCurrentDefinitionId(), c.model);

        window.click (shell.getBackButton().getBounds().getCentre());
        pumpFor (20);
        ASSERT_EQ (shell.getView(), 0) << c.model;
    }

    window.drag (origin + juce::Point<int> (60, 60), origin + juce::Point<int> (180, 200));
    window.drag (origin + juce::Point<int> (60, 60), origin + juce::Point<int> (600, 200));
    window.click ({ 30, 30 });   // the header is no tile
    pumpFor (20);
    EXPECT_EQ (shell.getView(), 0);
}
