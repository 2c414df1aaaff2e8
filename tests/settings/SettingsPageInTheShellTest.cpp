#include "support/ShellHarness.h"
#include "wavetable/WavetablePageProbe.h"

// The CONFIG pages of every model, inside the real shell, beside the other transfers of the link.

namespace
{
    using Kind = VTMShell::PageKind;

    void clickOn (ShellHarness& h, juce::Component& target)
    {
        h.window->click (h.window->getHost().getLocalPoint (&target, target.getLocalBounds().getCentre()));
        h.settle();
    }

    void clickTab (ShellHarness& h, Kind kind)
    {
        h.window->click (h.shell->getTabBounds (kind).getCentre());
        h.settle();
    }

    SettingsPage& configPageOf (ShellHarness& h, SimulatedUnit::Model model)
    {
        if (model == SimulatedUnit::Model::zandrel)
            return h.shell->getZandrelConfigPage();

        return h.shell->getUserConfigPage();
    }

    /** Opens the model's tile and its CONFIG tab, and lets the page's read end. */
    SettingsPage& openConfig (ShellHarness& h, SimulatedUnit::Model model)
    {
        h.open (ShellHarness::modelId (model));
        clickTab (h, Kind::config);
        auto& page = configPageOf (h, model);
        EXPECT_TRUE (page.isShowing());
        EXPECT_TRUE (pumpUntil ([&] { return ! page.isBusy(); }));
        h.settle();
        return page;
    }
}

TEST (SettingsPageInTheShell, APageShownWhileAnotherTransferRunsReadsTheUnitOnceTheLinkIsFree)
{
    using Model = SimulatedUnit::Model;

    struct Case
    {
        Model model;
        juce::uint8 stalledCommand;   // held up once, so that the other transfer is still running
        std::function<void (ShellHarness&)> startOtherTransfer;
    };

    const Case cases[] = {
        { Model::veloria, 'p', [] (ShellHarness& h)
          {
              clickTab (h, Kind::wavetable);
              clickOn (h, WavetablePageProbe { h.shell->getWavetablePage() }.uploadAllButton());
          } },
        // Nothing but CONFIG talks to a Zandrel: a read asked of the link itself stands in.
        { Model::zandrel, 'w', [] (ShellHarness& h)
          {
              h.controller().readZandrelSettings ([] (auto, auto) {});
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (ShellHarness::modelId (c.model));
        ShellHarness h;
        h.showInWindow();

        SettingsPage& page = c.model == Model::zandrel ? static_cast<SettingsPage&> (h.shell->getZandrelConfigPage())
                                                       : h.shell->getUserConfigPage();

        // The unit comes while CONFIG is out of sight, so the page holds nothing of it yet.
        h.open (ShellHarness::modelId (c.model));
        clickTab (h, Kind::firmware);
        auto& unit = h.addUnit (c.model);
        const SimulatedUnit::Settings held { 1, 10500, 5, 1, 11, false };
        unit.setSettings (held);
        h.rescan();
        ASSERT_TRUE (pumpUntil ([&] { return h.state().getFirmwareStatus() != 0; }, 10000));

        unit.addFault (c.stalledCommand, SimulatedUnit::Fault::dropped());
        c.startOtherTransfer (h);
        ASSERT_TRUE (h.controller().isBusy());

        clickTab (h, Kind::config);
        ASSERT_TRUE (page.isShowing());
        EXPECT_FALSE (page.hasDeviceData());
        EXPECT_EQ (page.getStatusText(), juce::String::fromUTF8 ("Read failed \xe2\x80\x94 Device busy \xe2\x80\x94 another transfer is running"));

        // The held-up request goes out again and the other transfer runs to its end, once the
        // lost answer has had its time to come.
        EXPECT_TRUE (h.expireUntil ([&] { return page.hasDeviceData() && ! page.isBusy(); }, 30000));
        EXPECT_EQ (page.getStatusText(), "In sync with device");

        // What WRITE TO DEVICE sends now is what the unit holds, not the defaults.
        clickOn (h, page.getWriteButton());
        EXPECT_TRUE (pumpUntil ([&] { return unit.countReceived ('x') == 1 && ! page.isBusy(); }, 10000));
        const auto now = unit.getSettings();
        EXPECT_EQ (now.mode, held.mode);
        EXPECT_EQ (now.slope, held.slope);
        EXPECT_EQ (now.channel, held.channel);
        EXPECT_EQ (now.zandrelFlags, held.zandrelFlags);
        EXPECT_EQ (now.controller, held.controller);
    }
}

TEST (SettingsPageInTheShell, AnAnswerThatComesAfterTheUserLeftCountsForTheUnitThatGaveIt)
{
    using Model = SimulatedUnit::Model;

    struct Case
    {
        const char* name;
        Model model;
        bool write;               // else READ FROM DEVICE, to drop the edit
        bool ithraneMeanwhile;    // the page has been given to another model when the answer comes
                                  // (with no unit of its own, so that nothing else replaces what it shows)
    };

    const Case cases[] = {
        { "Veloria write",                           Model::veloria, true,  false },
        { "Veloria read",                            Model::veloria, false, false },
        { "Zandrel write",                           Model::zandrel, true,  false },
        { "Zandrel read",                            Model::zandrel, false, false },
        { "Veloria write, Ithrane opened meanwhile", Model::veloria, true,  true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShellHarness h;
        h.showInWindow();
        auto& unit = h.addUnit (c.model);
        unit.setSettings ({ 0, 10100, 0, 3, 74, false });
        h.rescan();

        auto& page = openConfig (h, c.model);
        ASSERT_EQ (page.getStatusText(), "In sync with device");

        if (c.model == Model::zandrel)
            h.shell->getZandrelConfigPage().getControllerDropdown().setSelectedIndex (1, true);   // CC 2
        else
            h.shell->getUserConfigPage().getSlopeSlider().setValue (1.05, juce::sendNotificationSync);

        unit.addFault ('w', SimulatedUnit::Fault::heldBack());
        clickOn (h, c.write ? page.getWriteButton() : page.getReadButton());
        ASSERT_TRUE (page.isBusy());
        clickOn (h, h.shell->getBackButton());
        ASSERT_FALSE (page.isShowing());

        if (c.ithraneMeanwhile)
            h.open ("ithrane");

        unit.releaseHeldAnswers();
        ASSERT_TRUE (pumpUntil ([&] { return ! page.isBusy(); }));
        h.settle();

        if (c.ithraneMeanwhile)
        {
            // The Veloria's values never stand for an Ithrane's.
            EXPECT_FALSE (page.hasDeviceData());
            EXPECT_EQ (page.getStatusText(), "Connect an Ithrane via USB to read its settings");
            clickOn (h, h.shell->getBackButton());
        }

        // The unit holds what the page last heard from it, so the page is in sync with it again.
        const auto now = unit.getSettings();
        EXPECT_EQ (now.slope, c.write && c.model == Model::veloria ? 10500 : 10100);
        EXPECT_EQ (now.controller, c.write && c.model == Model::zandrel ? 2 : 74);

        openConfig (h, c.model);
        EXPECT_EQ (page.getStatusText(), "In sync with device");
        EXPECT_TRUE (page.isInSync());
    }
}
