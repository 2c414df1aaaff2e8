#pragma once

#include "settings/UserConfigPage.h"
#include "settings/ZandrelConfigPage.h"
#include "support/ShellHarness.h"

/** The real shell in a window with one unit, its model's pages open, and what a test does on them
    as a user would: clicks, values picked, and what the pages show.

    The unit's input may carry a loop: every request comes back after echoMs (none when negative),
    and the unit answers after answerMs of real time (the deadlines run on the test's clock, so no
    answer is late).
*/
struct OneUnitRig
{
    using Model = SimulatedUnit::Model;
    using Kind = VTMShell::PageKind;

    explicit OneUnitRig (Model m, int echoMs = -1, int answerMs = 0)
        : model (m), unit (h.addUnit (m))
    {
        h.backend.setLoop (unit.getIdentifier(), unit.getIdentifier(), echoMs);

        if (answerMs > 0)
        {
            auto slower = SimulatedUnit::Fault::late (answerMs);
            slower.realTime = true;

            for (const char letter : { 'o', 'w', 'x', 's', 'q', 'p', 'r', 't', 'u', 'v' })
                unit.setDefaultFault ((juce::uint8) letter, slower);
        }

        h.showInWindow();
        h.rescan();
        h.open (ShellHarness::modelId (model));
        openedAt = unit.getLog().size();
    }

    /** How often the unit got requests with this letter since its model's pages opened. Opening
        asks the version and reads what a CONFIG page first shows; the page reads again when the
        version comes after its read rather than before, which the machine's load decides.
    */
    int receivedSinceOpen (char letter) const
    {
        const auto log = unit.getLog();
        return (int) std::count_if (log.begin() + (std::ptrdiff_t) juce::jmin (openedAt, log.size()), log.end(),
                                    [letter] (const SimulatedUnit::Received& r) { return r.command == letter; });
    }

    void click (juce::Component& target)
    {
        h.window->click (h.window->getHost().getLocalPoint (&target, target.getLocalBounds().getCentre()));
    }

    void clickTab (Kind kind)
    {
        h.window->click (h.shell->getTabBounds (kind).getCentre());
        h.settle();
    }

    SettingsPage& configPage()
    {
        if (model == Model::zandrel)
            return h.shell->getZandrelConfigPage();

        return h.shell->getUserConfigPage();
    }

    /** Clicks and waits for what the click started to end. */
    template <typename Page>
    void clickAndWait (Page& page, juce::Component& button)
    {
        click (button);
        EXPECT_TRUE (pumpUntil ([&] { return ! page.isBusy(); }));
        h.settle();
    }

    void showConfig()
    {
        clickTab (Kind::config);
        EXPECT_TRUE (pumpUntil ([this] { return ! configPage().isBusy(); }));
        h.settle();
    }

    /** What the CONFIG page shows: its status and its values. */
    void noteConfig()
    {
        auto& page = configPage();
        shown.add (page.getStatusText());

        if (auto* user = dynamic_cast<UserConfigPage*> (&page))
            shown.add (user->getSlopeText() + " / " + juce::String (user->gatherParams().channel));
        else
            shown.add (juce::String (h.shell->getZandrelConfigPage().gatherParams().channel));
    }

    /** A value the user picks, as the page's own control would report it. */
    void userPicks (int channelOrSlopeSteps)
    {
        if (auto* user = dynamic_cast<UserConfigPage*> (&configPage()))
        {
            if (model == Model::veloria)
                user->getSlopeSlider().setValue (channelOrSlopeSteps / 10000.0, juce::sendNotificationSync);
            else
                user->getChannelDropdown().setSelectedIndex (channelOrSlopeSteps, true);
        }
        else
        {
            h.shell->getZandrelConfigPage().getChannelDropdown().setSelectedIndex (channelOrSlopeSteps, true);
        }
    }

    juce::String firmwareShown()
    {
        for (auto& row : h.shell->getFirmwarePage().getDeviceRows())
            if (row.label == "FIRMWARE")
                return row.value;

        return {};
    }

    /** The value the unit holds that the CONFIG tests change: slope steps or channel. */
    int& heldValue (SimulatedUnit::Settings& s) const    { return model == Model::veloria ? s.slope : s.channel; }
    juce::String heldNow() const                          { auto s = unit.getSettings(); return juce::String (heldValue (s)); }

    const Model model;
    ShellHarness h;
    SimulatedUnit& unit;
    juce::StringArray shown;   // what the pages showed, in order
    size_t openedAt = 0;       // the unit's log entries by the time its model's pages were open

    JUCE_DECLARE_NON_COPYABLE (OneUnitRig)
};
