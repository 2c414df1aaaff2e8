/*
 * Tests a WavetablePage on its own, without the shell around it, for its starting state, its
 * reaction to units coming and going, its hit areas and what it paints. The fixture builds the
 * page on the controller at a fixed size and puts a probe on it. A test changes slots, faders or
 * the simulated unit, then reads the page's state, asks which part lies under a point, or looks
 * for colours in a rendered image. Changes of unit reach the page through the controller, so those
 * tests scan, choose a unit and let things settle before they check.
 */
#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"

namespace
{
    using Kind = SlotGrid::Part;
    // The middle of a slot label: "B1" + dot + "0" names slot (0, 0), as banks are labelled from 1
    // and waves from 0. It goes through fromUTF8 because juce::String does not take bytes above
    // 127 from a plain literal.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 W");
}

struct WavetablePageTest : public ControllerFixture
{
    WavetablePageTest()
    {
        // The pixel positions written into the tests below hold for this size only.
        page->setBounds (0, 0, 1180, 648);
    }

    // Declared before the probe, which binds to *page when it is constructed. Held by pointer so
    // that a test can destroy the page early and see what its destructor does.
    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };

    // A named part and, for the slot grid, its slot. Bank and wave stay -1 for a part that belongs
    // to no slot, so { "follow" } equals { "follow", -1, -1 }. The two operators let EXPECT_EQ
    // compare parts and print them.
    struct PartAt
    {
        juce::String name;
        int bank = -1, wave = -1;

        bool operator== (const PartAt& other) const { return name == other.name && bank == other.bank && wave == other.wave; }
        friend std::ostream& operator<< (std::ostream& s, const PartAt& p) { return s << p.name << " " << p.bank << " " << p.wave; }
    };

    /** What the child under a point of the page says lies there. */
    PartAt partUnder (juce::Point<int> p)
    {
        // getComponentAt finds nothing in a hidden component, and a JUCE component starts hidden.
        page->setVisible (true);
        auto* child = page->getComponentAt (p);

        if (child == nullptr)
            return { "outside" };

        // Each partAt expects a point relative to its own component, not to the page.
        const auto local = child->getLocalPoint (page.get(), p);

        if (child == &page->getMorphPad())
            return { page->getMorphPad().isOverFollowSwitch (local) ? "follow" : "none" };

        if (child == &probe.grid())
        {
            // Indexed by the enum's value, here and in the tables below, so the names must stay in
            // the order of the enum they stand for.
            static const char* const names[] { "none", "slot", "add", "remove" };
            const auto hit = probe.grid().partAt (local);
            return { names[(int) hit.part], hit.bank, hit.wave };
        }

        // getComponentAt returns the deepest component, so a part that is a component of its own
        // needs its own case beside its parent's.
        if (child == &probe.grid().getStepper())
        {
            static const char* const names[] { "none", "down", "up" };
            return { names[(int) probe.grid().getStepper().partAt (local)] };
        }

        if (child == &probe.switches())
        {
            // Value 0, a point on no switch, reads as "well", the same name the editor gives its
            // open area.
            static const char* const names[] { "well", "findCycle", "zeroCross", "lock" };
            return { names[(int) probe.switches().partAt (local)] };
        }

        if (child == &probe.editor().getOverview())
            return { probe.editor().getOverview().isOnStrip (local) ? "overview" : "none" };

        if (child == &probe.editor())
        {
            static const char* const names[] { "none", "start", "end", "well" };
            return { names[(int) probe.editor().partAt (local)] };
        }

        // Also reached when the point lies on the bare page, since getComponentAt then returns the
        // page itself.
        return { "none" };
    }

    /** Whether any pixel of the area is within tolerance of the colour. */
    static bool anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
    {
        // The right and bottom edges are exclusive, and an empty area gives false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (pixelIs (image, x, y, colour, tolerance))
                    return true;

        return false;
    }
};

TEST_F (WavetablePageTest, StartsWithTheFactorySetSelectingB2W1)
{
    // Indices count from 0, so bank 1 is the one labelled B2, while wave 1 is also labelled 1.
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
            SCOPED_TRACE (WavetableSlots::slotLabel (b, w));
            EXPECT_EQ (probe.slot (b, w).cycle.size(), 1024u);
            EXPECT_FALSE (probe.slot (b, w).touched);
            EXPECT_FALSE (probe.slot (b, w).onUnit);
            // A slot without samples still has a full cycle of 1024 but names no source; only
            // slots with samples say "@factory".
            EXPECT_EQ (probe.slot (b, w).source, probe.slot (b, w).samples.empty() ? juce::String() : juce::String ("@factory"));
            withSamples += probe.slot (b, w).samples.empty() ? 0 : 1;
        }
    }

    // Without this, a set in which no slot had samples would pass the loop above.
    EXPECT_GT (withSamples, 0);
    EXPECT_TRUE (probe.yFader().isEnabled());
}

TEST_F (WavetablePageTest, TransferButtonsAndPreviewTargetFollowTheUnit)
{
    struct Case { const char* name; int state; bool enabled; const char* reason; };
    // The rows run in order on one unit and build on each other: it starts unplugged, is plugged
    // in, then enters update mode. The VELORIA choice made in the second row is what the last
    // check finds undone.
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
            // The connected row has an empty reason, which any ending matches; for that row the
            // exact text of the preview target below shows that no reason is added.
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

    // 1.7 here and -1 further down lie outside the range 0 to 1; the progress is held to it and
    // reads 1 and 0.
    page->setStatus (true, 1.7f, "Uploading 16 slots...", Palette::amber);
    EXPECT_FALSE (probe.uploadAllButton().isEnabled());
    EXPECT_FALSE (probe.readAllButton().isEnabled());
    EXPECT_EQ (probe.statusProgress(), 1.0f);

    page->setStatus (false, -1.0f, "Done", Palette::green);
    EXPECT_TRUE (probe.uploadAllButton().isEnabled());
    EXPECT_EQ (probe.statusProgress(), 0.0f);
}

TEST_F (WavetablePageTest, OnUnitMarksAreClearedWhenAnotherUnitIsChosenNotWhenOneIsPluggedIn)
{
    connect (Model::veloria, "Veloria A", "a");
    page->uploadAllSlots();
    // The upload goes on after the call returns, so messages are pumped until the page is no
    // longer busy. The marks are looked at only then.
    ASSERT_TRUE (pumpUntil ([this] { return ! page->isBusy(); }));
    ASSERT_TRUE (probe.slot (0, 0).onUnit && probe.slot (2, 3).onUnit);

    // The scan lists the units afresh; the one that got the tables is still among them.
    addUnit (Model::veloria, "Veloria B", "b");
    controller->scanPorts();
    controller->autoSelectUnit();
    settle();
    // Makes sure the scan has kept unit "a"; otherwise the next checks would be about a change of
    // unit and not about a second one being plugged in.
    ASSERT_EQ (controller->getState().getInputIdentifier(), "a");
    EXPECT_TRUE (probe.slot (0, 0).onUnit);
    EXPECT_EQ (probe.syncedUnitId(), "a");

    controller->chooseUnit ("b");
    settle();
    ASSERT_EQ (controller->getState().getInputIdentifier(), "b");
    EXPECT_FALSE (probe.slot (0, 0).onUnit);
    EXPECT_FALSE (probe.slot (2, 3).onUnit);
    // The remembered unit goes together with the marks: neither says anything about unit "b",
    // which has received no tables.
    EXPECT_TRUE (probe.syncedUnitId().isEmpty());
}

TEST_F (WavetablePageTest, SlotLabelsAndTooltips)
{
    EXPECT_EQ (WavetableSlots::slotLabel (0, 0), "B1" + dot + "0");
    EXPECT_EQ (WavetableSlots::slotLabel (1, 1), "B2" + dot + "1");
    EXPECT_EQ (WavetableSlots::slotLabel (3, 3), "B4" + dot + "3");

    // tooltipAt works with screen positions, so the page is first shown in a window.
    TestWindow window (*page, 1180, 648);
    const auto centre = slotCellOnPage (2, 1).getCentre();
    const auto label = WavetableSlots::slotLabel (2, 1);

    // Only the middle of the tooltip changes with the slot's state; the label before it and the
    // invitation to click after it stay the same.
    const auto expectFlags = [&] (const juce::String& flags)
    {
        EXPECT_EQ (probe.tooltipAt (centre), label + flags + " Click to edit.");
    };

    expectFlags (".");
    // Cutting the cycle again counts as a change, even though the window has not moved.
    page->extractCycle (2, 1);
    expectFlags (": changed here, not uploaded.");
    probe.markOnUnit (2, 1);
    expectFlags (": on the unit.");
}

TEST_F (WavetablePageTest, HiddenPageStopsAUnitPreviewAndTheDestructorLetsGoOfTheLink)
{
    connect (Model::veloria);
    // The page has to be visible first: JUCE's setVisible does nothing when the state is already
    // the one asked for, so hiding a hidden page would not stop the preview.
    page->setVisible (true);
    probe.previewTarget().setSelectedIndex (1, false);
    page->startPreview (WavetablePage::PreviewMode::slot);
    ASSERT_TRUE (probe.unitPreviewActive());
    page->setVisible (false);
    EXPECT_FALSE (probe.unitPreviewActive());

    // Shows that the callbacks were set, so that finding them null below can be put down to the
    // destructor.
    EXPECT_NE (controller->onPreviewStatus, nullptr);
    EXPECT_NE (controller->onUnitControls, nullptr);
    // The controller outlives the page, and a callback left in it would call into a destroyed
    // object. The probe refers to that object too and is not used from here on.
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
    probe.editor().showWholeSource();
    // The well starts at x 750 and is 415 wide. With the whole source in view, the handles at 0.25
    // and 0.75 fall, in integer division, at 750 + 103 = 853 and 750 + 311 = 1061.
    const auto startX = 750 + 415 / 4, endX = 750 + 415 * 3 / 4;

    struct Case { int x, y; const char* part; int bank, wave; };
    // Many rows straddle an edge: (359, 522) is still slot (0, 0), but x 360 or y 523 hits
    // nothing, so a cell starting at x 248 is 112 wide. Banks stack upwards, with bank 0 lowest:
    // its bottom row of pixels is y 522, that of bank 3 is y 192.
    const Case cases[] {
        { 15, 47, "follow", -1, -1 },             { 118, 72, "follow", -1, -1 },
        { 119, 60, "none", -1, -1 },
        { 1059, 106, "findCycle", -1, -1 },       { 1086, 133, "findCycle", -1, -1 },
        { 1091, 120, "zeroCross", -1, -1 },       { 1150, 120, "lock", -1, -1 },
        { 1088, 120, "well", -1, -1 },            { 1100, 134, "well", -1, -1 },
        { 640, 53, "down", -1, -1 },              { 666, 78, "down", -1, -1 },
        { 667, 60, "none", -1, -1 },              { 693, 53, "up", -1, -1 },
        { 720, 60, "none", -1, -1 },              { 719, 79, "none", -1, -1 },
        { 750, 400, "overview", -1, -1 },         { 1164, 439, "overview", -1, -1 },
        { 900, 392, "none", -1, -1 },
        { 900, 200, "well", -1, -1 },
        { startX + 7, 200, "start", -1, -1 },     { startX - 6, 300, "start", -1, -1 },
        { startX + 8, 200, "well", -1, -1 },      { endX - 6, 200, "end", -1, -1 },
        { 248, 423, "slot", 0, 0 },               { 359, 522, "slot", 0, 0 },
        { 360, 450, "none", -1, -1 },             { 248, 523, "none", -1, -1 },
        { 608, 193, "none", -1, -1 },             { 719, 192, "slot", 3, 3 },
        // Bank 1 (three waves): the remove box sits on wave 2, the add cell is wave 3.
        { 576, 316, "remove", 1, 2 },             { 595, 335, "remove", 1, 2 },
        { 596, 335, "slot", 1, 2 },               { 456, 316, "slot", 1, 1 },
        { 650, 360, "add", 1, 3 },
        // Bank 2 (two waves): remove box on wave 1, add cell wave 2, nothing beyond.
        { 456, 206, "remove", 2, 1 },             { 500, 250, "add", 2, 2 },
        { 650, 250, "none", -1, -1 },
        // Bank 3 (four waves): wave 2's box is a plain slot, wave 3 has the remove box.
        { 576, 96, "slot", 3, 2 },                { 696, 96, "remove", 3, 3 },
    };

    // The brackets around PartAt keep the commas in its braces from being read as separate macro
    // arguments.
    for (const auto& c : cases)
        EXPECT_EQ (partUnder ({ c.x, c.y }), (PartAt { c.part, c.bank, c.wave })) << "at " << c.x << ", " << c.y;

    // Locked, the handles are plain well; a bank beyond the count hits nothing.
    probe.switches().setWindowLocked (true);
    EXPECT_EQ (partUnder ({ startX, 200 }).name, "well");
    // Of the two points below, y 323 lies in the row of bank 1, now out of use, and y 423 in that
    // of bank 0.
    page->setBankCount (1);
    EXPECT_EQ (partUnder ({ 300, 323 }).name, "none");
    EXPECT_EQ (partUnder ({ 300, 423 }).name, "slot");
}

//==============================================================================
TEST_F (WavetablePageTest, WeightBarsLightTheBanksAroundY)
{
    struct Case { int banks; double y; std::array<bool, 4> lit; };
    // Y is spread over the banks in use: with four, 0.5 falls at 1.5, between banks 1 and 2, and
    // 1.0 at 3, the top bank alone. With one bank, Y has no effect and bank 0 stays lit.
    const Case cases[] {
        { 4, 0.5, { false, true, true, false } },
        { 4, 1.0, { false, false, false, true } },
        { 1, 0.5, { true, false, false, false } },
    };

    // X at 0 puts each bank's whole weight on wave 0, the cell whose bar is looked at below.
    probe.xFader().setValue (0.0, juce::sendNotificationSync);

    for (const auto& c : cases)
    {
        page->setBankCount (c.banks);
        probe.yFader().setValue (c.y, juce::sendNotificationSync);
        const auto image = renderComponent (*page);

        for (int b = 0; b < 4; ++b)
        {
            const auto cell = slotCellOnPage (b, 0);
            const auto barPixel = juce::Point<int> (cell.getX() + 10, cell.getY() + 93);
            // Compares in both directions: a bar that is lit but should be dark fails as well.
            EXPECT_EQ (pixelIs (image, barPixel.x, barPixel.y, Palette::parchment, 40), c.lit[(size_t) b])
                << c.banks << " banks, y " << c.y << ", bank " << b;
        }
    }
}

TEST_F (WavetablePageTest, PaintsStatusRemoveBoxAndNarrowWindowMarker)
{
    // The status is given in Palette::red but its text is painted in Palette::errorText; the two
    // colour checks below tell them apart.
    page->setStatus (false, 0.0f, "Upload failed: the unit went away", Palette::red);
    // With two waves in use, wave 1 is the bank's last and so the one that carries the remove box,
    // which is painted while the mouse is over the slot.
    page->setWaveCount (0, 2);
    TestWindow window (*page, 1180, 648);
    window.moveTo (slotCellOnPage (0, 1).getCentre());
    ASSERT_EQ (probe.grid().getHover(), (SlotGrid::Hit { Kind::slot, 0, 1 }));

    // A window of 2 overview pixels gets the marker above the overview.
    probe.setWindow (0, 1, 0.5f, 0.5f + 2.0f / 409.0f);
    probe.select (0, 1);

    auto image = renderComponent (*page);
    EXPECT_TRUE (anyPixelNear (image, WavetableLayout::statusText, Palette::errorText, 30));
    EXPECT_FALSE (anyPixelNear (image, WavetableLayout::statusText, Palette::red, 30));

    // The box's centre lies 98 across and 13 down in its cell. The square of 18 searched around it
    // stays inside the box, which is 20 wide in the hit test above.
    const auto removeCentre = slotCellOnPage (0, 1).getTopLeft() + juce::Point<int> (98, 13);
    EXPECT_TRUE (anyPixelNear (image, juce::Rectangle<int> (removeCentre.x - 9, removeCentre.y - 9, 18, 18), Palette::parchment, 20));

    // The overview's source starts at x 753 and is 409 wide, so the window runs from 753 + 204.5 =
    // 957.5 to 959.5, and the added 1 gives its middle, 958.5.
    const auto markerX = juce::roundToInt (753.0f + 0.5f * 409.0f + 1.0f);
    EXPECT_TRUE (pixelIs (image, markerX, 395, Palette::parchment, 30));

    // Hovering wave 0 of a one-wave bank shows no remove box there; a wide window has no marker.
    page->setWaveCount (0, 1);
    window.moveTo (slotCellOnPage (0, 0).getCentre());
    // Confirms the hover, so that a missing box is due to the bank having one wave and not to a
    // mouse that is elsewhere.
    ASSERT_EQ (probe.grid().getHover(), (SlotGrid::Hit { Kind::slot, 0, 0 }));
    probe.setWindow (0, 0, 0.0f, 1.0f);
    image = renderComponent (*page);
    const auto wave0Box = slotCellOnPage (0, 0).getTopLeft() + juce::Point<int> (98, 13);
    EXPECT_FALSE (anyPixelNear (image, juce::Rectangle<int> (wave0Box.x - 3, wave0Box.y - 3, 6, 6), Palette::parchment, 20));
    // The strip covers y 393 to 398, which includes the row at 395 where the marker was found, and
    // reaches the page's right edge at 1180.
    EXPECT_FALSE (anyPixelNear (image, { 740, 393, 440, 6 }, Palette::parchment, 20));
}
