#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"

namespace
{
    using Kind = WavetablePage::HitKind;
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 W");
}

struct WavetablePageTest : public ControllerFixture
{
    WavetablePageTest()
    {
        page->setBounds (0, 0, 1180, 648);
    }

    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };

    /** Whether any pixel of the area is within tolerance of the colour. */
    static bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (pixelIs (image, x, y, colour, tolerance))
                    return true;

        return false;
    }
};

TEST_F (WavetablePageTest, StartsWithTheFactorySetSelectingB2W1)
{
    EXPECT_EQ (probe.slots().getSelectedBank(), 1);
    EXPECT_EQ (probe.slots().getSelectedWave(), 1);
    EXPECT_EQ (probe.slots().getBankCount(), 4);
    EXPECT_EQ (probe.slots().getWaveCounts(), (std::array<int, 4> { 4, 4, 4, 4 }));
    EXPECT_TRUE (probe.statusText().isEmpty());
    EXPECT_EQ (probe.morphTable().size(), 1024u);

    int withSamples = 0;

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            SCOPED_TRACE (WavetablePage::slotLabel (b, w));
            EXPECT_EQ (probe.slot (b, w).cycle.size(), 1024u);
            EXPECT_FALSE (probe.slot (b, w).touched);
            EXPECT_FALSE (probe.slot (b, w).onUnit);
            EXPECT_EQ (probe.slot (b, w).source, probe.slot (b, w).samples.empty() ? juce::String() : juce::String ("@factory"));
            withSamples += probe.slot (b, w).samples.empty() ? 0 : 1;
        }
    }

    EXPECT_GT (withSamples, 0);
    EXPECT_TRUE (probe.yFader().isEnabled());
}

TEST_F (WavetablePageTest, TransferButtonsAndPreviewTargetFollowTheUnit)
{
    struct Case { const char* name; int state; bool enabled; const char* reason; };
    const Case cases[] {
        { "no unit",     0, false, " Connect a Veloria first." },
        { "connected",   1, true,  "" },
        { "update mode", 2, false, " The unit is in update mode: flash its firmware first." },
    };

    auto& unit = addUnit (Model::veloria);
    unit.unplug();
    controller->setDefinition ("veloria");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.state == 1)
        {
            unit.plugIn();
            controller->scanPorts();
            controller->autoSelectUnit();
            probe.previewTarget().setSelectedIndex (1, false);
        }
        else if (c.state == 2)
        {
            unit.enterUpdateModeNow();
            controller->scanPorts();
            controller->chooseUnit (unit.getUpdateIdentifier());
        }

        settle();
        EXPECT_EQ (page->isUnitUsable(), c.enabled);

        for (auto* button : { &probe.uploadAllButton(), &probe.readAllButton(), &probe.uploadSlotButton() })
        {
            EXPECT_EQ (button->isEnabled(), c.enabled) << button->getButtonText();
            EXPECT_TRUE (button->getTooltip().endsWith (c.reason)) << button->getTooltip();
        }

        EXPECT_TRUE (probe.uploadAllButton().getTooltip().startsWith ("Send every slot in use, up to BANK COUNT, to the unit."));
        EXPECT_EQ (probe.previewTarget().isEnabled(), c.enabled);
        EXPECT_EQ (probe.previewTarget().getTooltip(),
                   c.enabled ? juce::String ("Where PREVIEW plays") : "Where PREVIEW plays: this computer." + juce::String (c.reason));
    }

    // The VELORIA choice made while connected fell back to the PC in update mode.
    EXPECT_EQ (probe.previewTarget().getSelectedIndex(), 0);
}

TEST_F (WavetablePageTest, ABusyStatusLineHoldsTheTransferButtons)
{
    connect (Model::veloria);
    ASSERT_TRUE (probe.uploadAllButton().isEnabled());

    page->setStatus (true, 1.7f, "Uploading 16 slots...", Palette::amber);
    EXPECT_FALSE (probe.uploadAllButton().isEnabled());
    EXPECT_FALSE (probe.readAllButton().isEnabled());
    EXPECT_EQ (probe.statusProgress(), 1.0f);

    page->setStatus (false, -1.0f, "Done", Palette::green);
    EXPECT_TRUE (probe.uploadAllButton().isEnabled());
    EXPECT_EQ (probe.statusProgress(), 0.0f);
}

TEST_F (WavetablePageTest, OnUnitMarksAreClearedOnlyWhenAnotherUnitConnects)
{
    auto& first = connect (Model::veloria, "Veloria A", "a");
    probe.markOnUnit (0, 0);
    probe.markOnUnit (2, 3);
    probe.syncedUnitId() = "a";

    first.unplug();
    controller->scanPorts();
    settle();
    ASSERT_FALSE (controller->getState().isConnected());
    EXPECT_TRUE (probe.slot (0, 0).onUnit);
    EXPECT_EQ (probe.syncedUnitId(), "a");

    first.plugIn();
    controller->scanPorts();
    controller->autoSelectUnit();
    settle();
    EXPECT_TRUE (probe.slot (2, 3).onUnit) << "the same unit came back";

    first.unplug();
    addUnit (Model::veloria, "Veloria B", "b");
    controller->scanPorts();
    controller->autoSelectUnit();
    settle();
    ASSERT_EQ (controller->getState().getInputIdentifier(), "b");
    EXPECT_FALSE (probe.slot (0, 0).onUnit);
    EXPECT_FALSE (probe.slot (2, 3).onUnit);
    EXPECT_TRUE (probe.syncedUnitId().isEmpty());
}

TEST_F (WavetablePageTest, SlotLabelsAndTooltips)
{
    EXPECT_EQ (WavetablePage::slotLabel (0, 0), "B1" + dot + "0");
    EXPECT_EQ (WavetablePage::slotLabel (1, 1), "B2" + dot + "1");
    EXPECT_EQ (WavetablePage::slotLabel (3, 3), "B4" + dot + "3");

    TestWindow window (*page, 1180, 648);
    const auto centre = WavetableLayout::slotCell (2, 1).getCentre();
    const auto label = WavetablePage::slotLabel (2, 1);

    const auto expectFlags = [&] (const juce::String& flags)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (page->localPointToGlobal (centre).toFloat());
        EXPECT_EQ (page->getTooltip(), label + flags + " Click to edit.");
    };

    expectFlags (".");
    page->extractCycle (2, 1);
    expectFlags (": changed here, not uploaded.");
    probe.markOnUnit (2, 1);
    expectFlags (": on the unit.");
}

TEST_F (WavetablePageTest, HiddenPageStopsAUnitPreviewAndTheDestructorLetsGoOfTheLink)
{
    page->setVisible (true);
    probe.unitPreviewActive() = true;
    page->setVisible (false);
    EXPECT_FALSE (probe.unitPreviewActive());

    EXPECT_NE (controller->onPreviewStatus, nullptr);
    EXPECT_NE (controller->onUnitControls, nullptr);
    page.reset();
    EXPECT_EQ (controller->onPreviewStatus, nullptr);
    EXPECT_EQ (controller->onUnitControls, nullptr);
}

//==============================================================================
TEST_F (WavetablePageTest, HitTestOverEveryRegion)
{
    // Bank 1 plays three waves, bank 2 two, so the add cells and remove boxes move.
    page->setWaveCount (1, 3);
    page->setWaveCount (2, 2);
    probe.select (0, 0);
    probe.setWindow (0, 0, 0.25f, 0.75f);
    page->showWholeSource();
    const auto startX = 750 + 415 / 4, endX = 750 + 415 * 3 / 4;

    struct Case { int x, y; Kind kind; int bank, wave; };
    const Case cases[] {
        { 15, 47, Kind::followUnit, -1, -1 },     { 118, 72, Kind::followUnit, -1, -1 },
        { 119, 60, Kind::none, -1, -1 },
        { 1059, 106, Kind::findCycle, -1, -1 },  { 1086, 133, Kind::findCycle, -1, -1 },
        { 1091, 120, Kind::autoZeroCross, -1, -1 }, { 1150, 120, Kind::windowLock, -1, -1 },
        { 1088, 120, Kind::editor, -1, -1 },      { 1100, 134, Kind::editor, -1, -1 },
        { 640, 53, Kind::bankCountDown, -1, -1 }, { 666, 78, Kind::bankCountDown, -1, -1 },
        { 667, 60, Kind::none, -1, -1 },          { 693, 53, Kind::bankCountUp, -1, -1 },
        { 720, 60, Kind::none, -1, -1 },          { 719, 79, Kind::none, -1, -1 },
        { 750, 400, Kind::overview, -1, -1 },     { 1164, 439, Kind::overview, -1, -1 },
        { 900, 392, Kind::none, -1, -1 },
        { 900, 200, Kind::editor, -1, -1 },
        { startX + 7, 200, Kind::startHandle, -1, -1 }, { startX - 6, 300, Kind::startHandle, -1, -1 },
        { startX + 8, 200, Kind::editor, -1, -1 },      { endX - 6, 200, Kind::endHandle, -1, -1 },
        { 248, 423, Kind::slot, 0, 0 },           { 359, 522, Kind::slot, 0, 0 },
        { 360, 450, Kind::none, -1, -1 },         { 248, 523, Kind::none, -1, -1 },
        { 608, 193, Kind::none, -1, -1 },         { 719, 192, Kind::slot, 3, 3 },
        // Bank 1 (three waves): the remove box sits on wave 2, the add cell is wave 3.
        { 576, 316, Kind::removeWave, 1, 2 },     { 595, 335, Kind::removeWave, 1, 2 },
        { 596, 335, Kind::slot, 1, 2 },           { 456, 316, Kind::slot, 1, 1 },
        { 650, 360, Kind::addWave, 1, 3 },
        // Bank 2 (two waves): remove box on wave 1, add cell wave 2, nothing beyond.
        { 456, 206, Kind::removeWave, 2, 1 },     { 500, 250, Kind::addWave, 2, 2 },
        { 650, 250, Kind::none, -1, -1 },
        // Bank 3 (four waves): wave 2's box is a plain slot, wave 3 has the remove box.
        { 576, 96, Kind::slot, 3, 2 },            { 696, 96, Kind::removeWave, 3, 3 },
    };

    for (const auto& c : cases)
    {
        const auto hit = page->hitTest (juce::Point<int> (c.x, c.y));
        EXPECT_EQ ((int) hit.kind, (int) c.kind) << "at " << c.x << ", " << c.y;
        EXPECT_EQ (hit.bank, c.bank) << "at " << c.x << ", " << c.y;
        EXPECT_EQ (hit.wave, c.wave) << "at " << c.x << ", " << c.y;
    }

    // Locked, the handles are plain editor; a bank beyond the count hits nothing.
    probe.windowLocked() = true;
    EXPECT_EQ (page->hitTest (juce::Point<int> (startX, 200)).kind, Kind::editor);
    page->setBankCount (1);
    EXPECT_EQ (page->hitTest (juce::Point<int> (300, 323)).kind, Kind::none);
    EXPECT_EQ (page->hitTest (juce::Point<int> (300, 423)).kind, Kind::slot);
}

//==============================================================================
TEST_F (WavetablePageTest, WeightBarsLightTheBanksAroundY)
{
    struct Case { int banks; double y; std::array<bool, 4> lit; };
    const Case cases[] {
        { 4, 0.5, { false, true, true, false } },
        { 4, 1.0, { false, false, false, true } },
        { 1, 0.5, { true, false, false, false } },
    };

    probe.xFader().setValue (0.0);

    for (const auto& c : cases)
    {
        page->setBankCount (c.banks);
        probe.yFader().setValue (c.y);
        const auto image = renderComponent (*page);

        for (int b = 0; b < 4; ++b)
        {
            const auto cell = WavetableLayout::slotCell (b, 0);
            const auto barPixel = juce::Point<int> (cell.getX() + 10, cell.getY() + 93);
            EXPECT_EQ (pixelIs (image, barPixel.x, barPixel.y, Palette::parchment, 40), c.lit[(size_t) b])
                << c.banks << " banks, y " << c.y << ", bank " << b;
        }
    }
}

TEST_F (WavetablePageTest, PaintsStatusRemoveBoxAndNarrowWindowMarker)
{
    page->setStatus (false, 0.0f, "Upload failed: the unit went away", Palette::red);
    page->setWaveCount (0, 2);
    probe.hover() = { Kind::slot, 0, 1 };

    // A window of 2 overview pixels gets the marker above the overview.
    probe.setWindow (0, 1, 0.5f, 0.5f + 2.0f / 409.0f);
    probe.select (0, 1);

    auto image = renderComponent (*page);
    EXPECT_TRUE (anyPixelNear (image, WavetableLayout::statusText, Palette::errorText, 30));
    EXPECT_FALSE (anyPixelNear (image, WavetableLayout::statusText, Palette::red, 30));

    const auto removeCentre = WavetableLayout::slotCell (0, 1).getTopLeft() + juce::Point<int> (98, 13);
    EXPECT_TRUE (anyPixelNear (image, juce::Rectangle<int> (removeCentre.x - 9, removeCentre.y - 9, 18, 18), Palette::parchment, 20));

    const auto markerX = juce::roundToInt (753.0f + 0.5f * 409.0f + 1.0f);
    EXPECT_TRUE (pixelIs (image, markerX, 395, Palette::parchment, 30));

    // Hovering wave 0 of a one-wave bank shows no remove box there; a wide window has no marker.
    page->setWaveCount (0, 1);
    probe.hover() = { Kind::slot, 0, 0 };
    probe.setWindow (0, 0, 0.0f, 1.0f);
    image = renderComponent (*page);
    const auto wave0Box = WavetableLayout::slotCell (0, 0).getTopLeft() + juce::Point<int> (98, 13);
    EXPECT_FALSE (anyPixelNear (image, juce::Rectangle<int> (wave0Box.x - 3, wave0Box.y - 3, 6, 6), Palette::parchment, 20));
    EXPECT_FALSE (anyPixelNear (image, { 740, 393, 440, 6 }, Palette::parchment, 20));
}
