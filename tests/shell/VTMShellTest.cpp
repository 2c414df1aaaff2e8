#include "support/ShellHarness.h"
#include <gtest/gtest.h>

namespace
{
    using Model = SimulatedUnit::Model;
    using Kind = VTMShell::PageKind;

    juce::Component* visiblePage (VTMShell& shell)
    {
        juce::Component* shown = nullptr;
        int count = 0;

        for (auto* page : std::initializer_list<juce::Component*> { &shell.getUserConfigPage(), &shell.getZandrelConfigPage(),
                                                                     &shell.getWavetablePage(), &shell.getFirmwarePage() })
            if (page->isVisible())
            {
                shown = page;
                ++count;
            }

        return count == 1 ? shown : nullptr;
    }

    juce::Point<int> tabCentre (VTMShell& shell, Kind kind)
    {
        return shell.getTabBounds (kind).getCentre();
    }
}

//==============================================================================
TEST (VTMShell, EachModelOpensWithItsTabsAndFirstPage)
{
    struct Case
    {
        Model model;
        const char* id;
        bool updateMode;
        std::vector<Kind> tabs;
        Kind first;
        const char* page;   // which page component shows it
    };

    const Case cases[] = {
        { Model::veloria, "veloria", false, { Kind::config, Kind::wavetable, Kind::firmware }, Kind::wavetable, "wavetable" },
        { Model::ithrane, "ithrane", false, { Kind::config, Kind::firmware },                  Kind::config,    "user" },
        { Model::zandrel, "zandrel", false, { Kind::config, Kind::firmware },                  Kind::config,    "zandrel" },
        { Model::veloria, "veloria", true,  { Kind::config, Kind::wavetable, Kind::firmware }, Kind::firmware,  "firmware" },
        { Model::zandrel, "zandrel", true,  { Kind::config, Kind::firmware },                  Kind::firmware,  "firmware" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.updateMode ? " in update mode" : ""));

        ShellHarness h;
        auto& unit = h.addUnit (c.model);
        if (c.updateMode)
            unit.enterUpdateModeNow();

        h.rescan();
        h.open (c.id);
        auto& shell = *h.shell;

        EXPECT_EQ (shell.getView(), 1);
        EXPECT_EQ (shell.getTabs(), c.tabs);
        EXPECT_EQ (shell.getCurrentPage(), c.first);
        EXPECT_EQ (shell.getTitleLabel().getText(), shell.getCurrentDefinition()->name);
        EXPECT_FALSE (shell.getHome().isVisible());
        EXPECT_TRUE (shell.getBackButton().isVisible() && shell.getUnitPicker().isVisible());

        const std::map<juce::String, juce::Component*> pages {
            { "user", &shell.getUserConfigPage() }, { "zandrel", &shell.getZandrelConfigPage() },
            { "wavetable", &shell.getWavetablePage() }, { "firmware", &shell.getFirmwarePage() } };
        EXPECT_EQ (visiblePage (shell), pages.at (c.page));

        shell.showView (0);
        EXPECT_TRUE (shell.getHome().isVisible());
        EXPECT_EQ (visiblePage (shell), nullptr);
        EXPECT_EQ (shell.getCurrentDefinition(), nullptr);
        EXPECT_FALSE (shell.getBackButton().isVisible() || shell.getUnitPicker().isVisible());
    }
}

TEST (VTMShell, EnteringUpdateModeLeavesConfigButNotWavetable)
{
    for (auto shown : { Kind::config, Kind::wavetable })
    {
        SCOPED_TRACE (VTMShell::getTabLabel (shown));

        ShellHarness h;
        auto& unit = h.addUnit (Model::veloria);
        h.rescan();
        h.open ("veloria");
        h.shell->showPage (shown);

        unit.enterUpdateModeNow();
        h.rescan();

        EXPECT_TRUE (h.state().isInUpdateMode());
        const auto expected = shown == Kind::config ? Kind::firmware : Kind::wavetable;
        EXPECT_EQ (h.shell->getCurrentPage(), expected);
        EXPECT_EQ (visiblePage (*h.shell), shown == Kind::config ? (juce::Component*) &h.shell->getFirmwarePage()
                                                                 : (juce::Component*) &h.shell->getWavetablePage());
    }
}

TEST (VTMShell, TabsSwitchPagesByClickAndLockWhileFlashingOrInUpdateMode)
{
    ShellHarness h;
    auto& unit = h.addUnit (Model::veloria);
    h.rescan();
    h.open ("veloria");
    auto& shell = *h.shell;
    auto& window = h.showInWindow();

    window.click (tabCentre (shell, Kind::config));
    EXPECT_EQ (shell.getCurrentPage(), Kind::config);
    EXPECT_EQ (visiblePage (shell), &shell.getUserConfigPage());
    h.settle();   // the page reads the unit when shown; a unit choice waits while the link is busy

    // Flashing: neither the tabs nor BACK do anything.
    shell.getFirmwarePage().onBusyChanged (true);
    EXPECT_FALSE (shell.getBackButton().isEnabled());
    window.click (tabCentre (shell, Kind::firmware));
    window.click (shell.getBackButton().getBounds().getCentre());
    EXPECT_EQ (shell.getCurrentPage(), Kind::config);
    EXPECT_EQ (shell.getView(), 1);
    EXPECT_EQ (shell.tabAt (tabCentre (shell, Kind::wavetable)), -1);

    shell.getFirmwarePage().onBusyChanged (false);
    window.click (tabCentre (shell, Kind::firmware));
    EXPECT_EQ (shell.getCurrentPage(), Kind::firmware);

    // Update mode: CONFIG is the one tab that cannot be chosen.
    unit.enterUpdateModeNow();
    h.rescan();
    EXPECT_EQ (shell.tabAt (tabCentre (shell, Kind::config)), -1);
    window.click (tabCentre (shell, Kind::config));
    EXPECT_EQ (shell.getCurrentPage(), Kind::firmware);
    window.click (tabCentre (shell, Kind::wavetable));
    EXPECT_EQ (shell.getCurrentPage(), Kind::wavetable);

    window.click (shell.getBackButton().getBounds().getCentre());
    EXPECT_EQ (shell.getView(), 0);
}
