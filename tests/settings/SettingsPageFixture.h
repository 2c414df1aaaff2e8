#pragma once

#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"

/** One settings page on a window, talking through a real DeviceController to simulated units.
    The page starts hidden, so that a test decides when it is shown.
*/
template <typename Page>
struct SettingsPageFixture : public ControllerFixture
{
    std::unique_ptr<Page> page;
    std::unique_ptr<TestWindow> window;

    SettingsPageFixture()   { newPage(); }

    /** Replaces the page with a new one that knows nothing yet. */
    void newPage()
    {
        window.reset();
        page = std::make_unique<Page> (*controller);
        page->setBounds (0, 0, 1180, 648);
        window = std::make_unique<TestWindow> (*page, 1180, 648);
        page->setVisible (false);
    }

    /** Opens a model with one unit plugged in, holding these settings from the start. */
    SimulatedUnit& connectWith (Model model, const SimulatedUnit::Settings& settings, const juce::String& name = {})
    {
        auto& unit = addUnit (model, name);
        unit.setSettings (settings);
        controller->scanPorts();
        controller->setDefinition (model == Model::veloria ? "veloria" : model == Model::ithrane ? "ithrane" : "zandrel");
        waitIdle();
        EXPECT_TRUE (pumpUntil ([this] { return state.getFirmwareStatus() != 0; }));
        waitIdle();
        unit.clearLog();
        return unit;
    }

    /** Leaves the model and pulls out every unit, for the next case of a table. */
    void removeUnits()
    {
        page->setVisible (false);
        controller->leaveDefinition();

        for (auto& u : units)
            if (u->isPluggedIn())
                u->unplug();

        controller->scanPorts();
        waitIdle();
        units.clear();
    }

    ~SettingsPageFixture() override
    {
        window.reset();
        page.reset();
    }

    /** Shows the page and waits until what it started is over. */
    void show()
    {
        page->setVisible (true);
        waitIdle();
    }

    void waitIdle()
    {
        settle();
        EXPECT_TRUE (pumpUntil ([this] { return ! page->isBusy(); }));
        settle();
    }

    /** Pulls the unit out, or plugs it in again, and lets the link and the page notice. */
    void unplug (SimulatedUnit& unit)
    {
        unit.unplug();
        controller->scanPorts();
        waitIdle();
    }

    void plugIn (SimulatedUnit& unit)
    {
        unit.plugIn();
        controller->scanPorts();
        controller->autoSelectUnit();
        waitIdle();
    }

    /** Clicks a button in the middle, as the user would. */
    void click (juce::Button& button)
    {
        window->click (button.getBounds().getCentre());
        waitIdle();
    }

    static juce::String joined (const char* headline, const char* hint)
    {
        return juce::String (headline) + juce::String::fromUTF8 (" \xe2\x80\x94 ") + hint;
    }
};
