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

        // The held-up request goes out again and the other transfer runs to its end.
        h.expire();
        EXPECT_TRUE (pumpUntil ([&] { return page.hasDeviceData() && ! page.isBusy(); }, 30000));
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
