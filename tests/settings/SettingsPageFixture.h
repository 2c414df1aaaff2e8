#pragma once

#include "support/ShellHarness.h"
#include "support/WindowManagerStandIn.h"
#include <gtest/gtest.h>

/** The real shell in a window, with one of its CONFIG pages under test, driven by clicks as the
    user would: tabs to show and hide the page, BACK and the tiles to leave and open models.
*/
template <typename Page>
struct SettingsPageFixture : public ::testing::Test
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Settings = SimulatedUnit::Settings;
    using Kind = VTMShell::PageKind;

    std::unique_ptr<ShellHarness> h;

    SettingsPageFixture()   { restart(); }

    /** A new shell that knows nothing yet, for the next case of a table. */
    void restart()
    {
        h.reset();
        h = std::make_unique<ShellHarness>();
        h->showInWindow();
    }

    Page& page()
    {
        if constexpr (std::is_same_v<Page, UserConfigPage>)
            return h->shell->getUserConfigPage();
        else
            return h->shell->getZandrelConfigPage();
    }

    DeviceController& controller()      { return h->controller(); }
    const DeviceState& state()          { return h->state(); }

    static juce::String modelId (Model model)
    {
        return model == Model::veloria ? "veloria" : model == Model::ithrane ? "ithrane" : "zandrel";
    }

    /** Plugs in a unit holding these settings from the start. */
    SimulatedUnit& plugInNew (Model model, const Settings& settings = {}, const juce::String& name = {})
    {
        auto& unit = h->addUnit (model, name);
        unit.setSettings (settings);
        h->rescan();
        waitIdle();
        return unit;
    }

    /** Plugs in a unit, opens its model and shows the CONFIG page. */
    SimulatedUnit& open (Model model, const Settings& settings = {}, const juce::String& name = {})
    {
        auto& unit = plugInNew (model, settings, name);
        openModel (model);
        return unit;
    }

    void openModel (Model model)
    {
        h->open (modelId (model));
        show();
    }

    void show()     { clickTab (Kind::config); }
    void hide()     { clickTab (Kind::firmware); }

    /** Ways to take the page out of sight while it stays the page shown: the window minimised and
        restored through the window manager, the window hidden (which the page sees as it sees a
        minimised one), or the shell around the page hidden.
    */
    enum class OutOfSight { minimised, windowHidden, shellHidden };

    void setInSight (OutOfSight how, bool shouldBeInSight)
    {
        if (how == OutOfSight::minimised)
        {
            ASSERT_TRUE (windowManager != nullptr && windowManager->isAvailable());
            shouldBeInSight ? restore() : windowManager->minimise (h->window->getPeer().getNativeHandle());
        }
        else
        {
            auto& outer = how == OutOfSight::windowHidden ? h->window->getHost() : static_cast<juce::Component&> (*h->shell);
            outer.setVisible (shouldBeInSight);
        }

        EXPECT_EQ (page().isShowing(), shouldBeInSight);
        waitIdle();
    }

    /** Restores the window, and returns once JUCE has told the window it is in front again: on X,
        the only word it passes on about a restore.
    */
    void restore()
    {
        struct FrontWatch : juce::ComponentListener
        {
            void componentBroughtToFront (juce::Component&) override   { seen = true; }
            bool seen = false;
        } watch;

        auto& host = h->window->getHost();
        host.addComponentListener (&watch);
        windowManager->restore (h->window->getPeer().getNativeHandle());
        EXPECT_TRUE (pumpUntil ([&] { return watch.seen; }));
        host.removeComponentListener (&watch);
    }

    WindowManagerStandIn* windowManager = WindowManagerStandIn::getInstance();

    void clickTab (Kind kind)
    {
        h->window->click (h->shell->getTabBounds (kind).getCentre());
        waitIdle();
    }

    void goBack()   { click (h->shell->getBackButton()); }

    /** Clicks a button of the shell or the page in its middle. */
    void click (juce::Component& button)
    {
        press (button);
        waitIdle();
    }

    /** Clicks a button without waiting for what it starts to end: for answers held back. */
    void press (juce::Component& button)
    {
        h->window->click (h->window->getHost().getLocalPoint (&button, button.getLocalBounds().getCentre()));
        h->settle();
    }

    /** Lets what the page started end, and the shell and the page refresh. */
    void waitIdle()
    {
        h->settle();
        EXPECT_TRUE (pumpUntil ([this] { return ! page().isBusy(); }));
        h->settle();
    }

    void unplug (SimulatedUnit& unit)
    {
        unit.unplug();
        h->rescan();
        waitIdle();
    }

    void plugIn (SimulatedUnit& unit)
    {
        unit.plugIn();
        h->rescan();
        waitIdle();
    }

    void expectStatus (const juce::String& text, juce::Colour colour)
    {
        EXPECT_EQ (page().getStatusText(), text);
        EXPECT_EQ (page().getStatusColour(), colour);
    }

    static juce::String joined (const juce::String& headline, const juce::String& hint)
    {
        return headline + juce::String::fromUTF8 (" \xe2\x80\x94 ") + hint;
    }

    const juce::String unsaved = joined ("Unsaved changes", "WRITE TO DEVICE to apply");
    const juce::String unplugged = joined ("Unit unplugged", "plug it in again");
    const juce::String updateMode = joined ("Device is in update mode", "flash its firmware first");
    const juce::Colour green { 0xff62d84e }, amber { 0xffecc54a }, grey { 0xffb0b69f }, errorRed { 0xffff9e8c };
};
