#include "support/ShellHarness.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"

// The page as the program holds it: inside the real shell, against a simulated Veloria.

TEST (WavetablePageInTheShell, FollowsTheUnitThroughTheShellAndImportsThroughItsButtons)
{
    ShellHarness h;
    auto& unit = h.connect (SimulatedUnit::Model::veloria);
    auto& page = h.shell->getWavetablePage();
    WavetablePageProbe probe { page };
    auto& window = h.showInWindow();

    ASSERT_TRUE (page.isVisible());
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 112, 1180, 648));
    EXPECT_TRUE (probe.uploadAllButton().isEnabled());
    EXPECT_TRUE (probe.previewTarget().isEnabled());

    // The gear opens the options over the whole window; OK there with DON'T ASK AGAIN.
    window.click (page.getBoundsInParent().getTopLeft() + probe.importOptionsButton().getBounds().getCentre());
    auto* dialog = probe.importDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), h.shell.get());
    dialog->dontAskAgain = true;
    window.click (dialog->getConfirmButton().getBounds().getCentre());
    pumpFor (20);
    EXPECT_EQ (probe.importDialog(), nullptr);
    EXPECT_FALSE (probe.askOnImport());

    // Asked no more, an import goes straight into the selected slot.
    ImportFixtures files;
    page.requestImport (files.writeMono ("a3.wav", ImportFixtures::tone (220.0, 48000.0, 24000), 48000.0));
    EXPECT_TRUE (probe.slot (1, 1).source.endsWith ("a3.wav"));
    EXPECT_TRUE (probe.slot (1, 1).touched);

    // Update mode: the transfer buttons and the PC/VELORIA choice wait for the firmware.
    unit.enterUpdateModeNow();
    h.rescan();
    ASSERT_TRUE (h.state().isInUpdateMode());
    EXPECT_FALSE (probe.uploadAllButton().isEnabled());
    EXPECT_TRUE (probe.uploadAllButton().getTooltip().endsWith (" The unit is in update mode: flash its firmware first."));
    EXPECT_FALSE (probe.previewTarget().isEnabled());
    EXPECT_TRUE (probe.slot (1, 1).touched) << "the slots stay as they were";
}

TEST (WavetablePageInTheShell, TheFilePoolCastsItsShadowOnThePage)
{
    ShellHarness h;
    h.connect (SimulatedUnit::Model::veloria);
    auto& page = h.shell->getWavetablePage();
    WavetablePageProbe probe { page };
    auto& window = h.showInWindow();
    const auto filesButton = page.getBoundsInParent().getTopLeft() + probe.filesButton().getBounds().getCentre();

    // The shadow falls down and to the left: the page darkens below the pool and beside its left edge.
    const auto pool = probe.filePool().getBounds() + page.getPosition();
    const juce::Point<int> below { pool.getX() + 40, pool.getBottom() + 6 }, beside { pool.getX() - 6, pool.getBottom() - 25 };
    const auto brightness = [&window] (juce::Point<int> p)
    {
        return renderComponent (window.getHost(), Palette::window).getPixelAt (p.x, p.y).getPerceivedBrightness();
    };
    const auto plainBelow = brightness (below), plainBeside = brightness (beside);

    window.click (filesButton);
    ASSERT_TRUE (probe.filePool().isVisible());
    EXPECT_LT (brightness (below), plainBelow - 0.02f);
    EXPECT_LT (brightness (beside), plainBeside - 0.02f);

    window.click (filesButton);
    ASSERT_FALSE (probe.filePool().isVisible());
    EXPECT_FLOAT_EQ (brightness (below), plainBelow);
    EXPECT_FLOAT_EQ (brightness (beside), plainBeside);
}

TEST (WavetablePageInTheShell, BackDuringAUnitPreviewTellsTheUnitToStop)
{
    // BACK lets go of the unit before the page hides: the switch-off still has to reach it,
    // whatever the link is doing at that moment, and even when the window closes first.
    struct Case { const char* name; bool keepAliveInFlight, quitAtOnce; };
    const Case cases[] {
        { "link free", false, false },
        { "keep-alive in flight", true, false },
        { "window closed before the switch-off went", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShellHarness h;
        auto& unit = h.connect (SimulatedUnit::Model::veloria);
        WavetablePageProbe probe { h.shell->getWavetablePage() };

        probe.previewTarget().setSelectedIndex (1, false);
        probe.previewButton().onClick();
        ASSERT_TRUE (pumpUntil ([&] { return probe.statusText() == "Previewing on Veloria"; }));
        ASSERT_TRUE (unit.isPreviewPlaying());

        if (c.keepAliveInFlight)
        {
            const auto switches = unit.countReceived ('u');
            unit.addFault ('u', SimulatedUnit::Fault::dropped());
            ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('u') > switches; }));
        }

        h.shell->getBackButton().onClick();
        ASSERT_FALSE (h.state().isConnected());

        if (c.quitAtOnce)
            h.shell.reset();

        // The keep-alive goes again, and the switch-off once its lost answer has had its time.
        if (c.keepAliveInFlight && ! c.quitAtOnce)
            EXPECT_TRUE (h.expireUntil ([&] { return ! unit.isPreviewPlaying(); }));
        else
            EXPECT_TRUE (pumpUntil ([&] { return ! unit.isPreviewPlaying(); }));
        const auto switches = unit.getLog ('u');
        ASSERT_FALSE (switches.empty());
        EXPECT_EQ (switches.back().payload, std::vector<juce::uint8> { 0 });
    }
}

TEST (WavetablePageInTheShell, LeavingThePageStopsTheComputerPreview)
{
    using Kind = VTMShell::PageKind;
    using Mode = WavetablePage::PreviewMode;

    struct Case { const char* name; Mode mode; std::function<void (ShellHarness&)> leave; };
    const Case cases[] {
        { "BACK", Mode::slot, [] (ShellHarness& h) { h.window->click (h.shell->getBackButton().getBounds().getCentre()); } },
        { "CONFIG tab", Mode::morph, [] (ShellHarness& h) { h.window->click (h.shell->getTabBounds (Kind::config).getCentre()); } },
        { "FIRMWARE tab", Mode::slot, [] (ShellHarness& h) { h.window->click (h.shell->getTabBounds (Kind::firmware).getCentre()); } },
        { "another model", Mode::morph, [] (ShellHarness& h)
          {
              h.window->click (h.shell->getBackButton().getBounds().getCentre());
              h.open ("zandrel");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ShellHarness h;
        h.connect (SimulatedUnit::Model::veloria);
        auto& page = h.shell->getWavetablePage();
        WavetablePageProbe probe { page };
        h.showInWindow();

        (c.mode == Mode::slot ? probe.previewButton() : probe.playMorphButton()).onClick();
        ASSERT_TRUE (probe.previewSource().isPlaying());
        ASSERT_FALSE (probe.unitPreviewActive());

        c.leave (h);
        ASSERT_FALSE (page.isVisible());
        EXPECT_FALSE (probe.previewSource().isPlaying());
        EXPECT_EQ (probe.previewMode(), Mode::off);
        EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
        EXPECT_EQ (probe.playMorphButton().getButtonText(), "PLAY MORPH");

        // Back on the page, nothing plays until asked.
        h.shell->showView (0);
        h.open ("veloria");
        ASSERT_TRUE (page.isVisible());
        EXPECT_FALSE (probe.previewSource().isPlaying());
    }
}
