// The CONFIG pages of each model: without a unit, while reading, in sync, with unsaved edits,
// after a rejected write (and, where the page reads the unit to tell why, with the unit pulled out
// during that read), with a write that got no valid reply, one answered in time while the message
// thread was held past the deadline, and with the unit in update mode; and a
// Veloria slope written from a half step of a widened slider.

#include "screenshots/Screenshots.h"
#include "support/MessageThreadStall.h"

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Kind = VTMShell::PageKind;

    struct ModelInfo
    {
        Model model;
        const char* id;
        SimulatedUnit::Settings settings;   // something other than the defaults, so edits show
    };

    const ModelInfo models[] = {
        { Model::veloria, "veloria", { 1, 10123, 0, 3, 74, false } },
        { Model::ithrane, "ithrane", { 1, 10000, 9, 3, 74, false } },
        { Model::zandrel, "zandrel", { 0, 10000, 9, 2, 11, false } },
    };

    juce::Component& configPage (ShellHarness& h, const ModelInfo& m)
    {
        if (m.model == Model::zandrel)
            return h.shell->getZandrelConfigPage();

        return h.shell->getUserConfigPage();
    }

    void click (ShellHarness& h, juce::Component& c)
    {
        h.window->click (h.window->getHost().getLocalPoint (&c, c.getLocalBounds().getCentre()));
    }

    /** Edits one control the way a user would. */
    void edit (ShellHarness& h, const ModelInfo& m)
    {
        if (m.model == Model::zandrel)
            h.shell->getZandrelConfigPage().getEnvelopeControl().setSelectedIndex (0, true);
        else if (m.model == Model::ithrane)
            h.shell->getUserConfigPage().getChannelDropdown().setSelectedIndex (2, true);
        else
            h.shell->getUserConfigPage().getSlopeSlider().setValue (1.0456, juce::sendNotificationSync);
    }

    /** Edits a control, and makes the unit refuse the next write: a calibrating Veloria, or an
        outright refusal.
    */
    void editForARefusal (ShellHarness& h, const ModelInfo& m, SimulatedUnit& unit)
    {
        edit (h, m);

        if (m.model == Model::veloria)
            unit.setCalibrating (true);
        else
            unit.addFault ('x', Fault::rejected());
    }

    SettingsPage& settingsPage (ShellHarness& h, const ModelInfo& m)
    {
        return dynamic_cast<SettingsPage&> (configPage (h, m));
    }

    /** Opens the model in a window, with its unit plugged in unless asked otherwise, shows CONFIG,
        lets the scene act, and takes the picture.
    */
    juce::Image scene (const ModelInfo& m, bool withUnit, const std::function<void (ShellHarness&, SimulatedUnit*)>& act)
    {
        ShellHarness h;
        auto& window = h.showInWindow();
        SimulatedUnit* unit = nullptr;

        if (withUnit)
        {
            unit = &h.addUnit (m.model);
            unit->setVersionText ("2.4.1");
            unit->setSettings (m.settings);
            h.rescan();
        }

        h.open (m.id);
        window.click (h.shell->getTabBounds (Kind::config).getCentre());
        h.settle();
        act (h, unit);
        pumpUntil ([&] { return ! settingsPage (h, m).isBusy(); }, 1000);
        h.settle();
        return snapshotWindow (window);
    }

    struct Registrations
    {
        Registrations()
        {
            for (auto& m : models)
            {
                const juce::String prefix = juce::String ("settings-") + m.id + "-";

                add (prefix + "unconnected", m, false, [] (ShellHarness&, SimulatedUnit*) {});

                add (prefix + "reading", m, true, [m] (ShellHarness& h, SimulatedUnit* unit)
                {
                    unit->setDefaultFault ('w', Fault::dropped());
                    click (h, settingsPage (h, m).getReadButton());
                });

                add (prefix + "in-sync", m, true, [] (ShellHarness&, SimulatedUnit*) {});

                add (prefix + "unsaved", m, true, [m] (ShellHarness& h, SimulatedUnit*) { edit (h, m); });

                add (prefix + "rejected", m, true, [m] (ShellHarness& h, SimulatedUnit* unit)
                {
                    editForARefusal (h, m, *unit);
                    click (h, settingsPage (h, m).getWriteButton());
                });

                if (m.model != Model::zandrel)
                {
                    add (prefix + "rejected-unplugged", m, true, [m] (ShellHarness& h, SimulatedUnit* unit)
                    {
                        editForARefusal (h, m, *unit);
                        unit->clearLog();
                        unit->addFault ('w', Fault::dropped());
                        click (h, settingsPage (h, m).getWriteButton());
                        pumpUntil ([unit] { return unit->countReceived ('w') > 0; }, 1000);
                        unit->unplug();
                        h.rescan();
                        h.expireUntil ([&h, m] { return ! settingsPage (h, m).isBusy(); }, 5000);
                    });
                }

                add (prefix + "no-reply", m, true, [m] (ShellHarness& h, SimulatedUnit* unit)
                {
                    edit (h, m);
                    unit->addFault ('x', Fault::busyAnswer(), 4);
                    click (h, settingsPage (h, m).getWriteButton());
                });

                // After three busy answers the fourth send is answered 0.1 s later, while the
                // computer holds the program's message thread until 1 s, past the answer's deadline.
                add (prefix + "written-after-held-thread", m, true, [m] (ShellHarness& h, SimulatedUnit* unit)
                {
                    edit (h, m);
                    unit->addFault ('x', Fault::busyAnswer(), 3);
                    unit->addFault ('x', Fault::heldBack());
                    MessageThreadStall stall (h.backend, h.clock, *unit, 'x', 4, { 100, 1000 });
                    click (h, settingsPage (h, m).getWriteButton());
                    pumpUntil ([&stall] { return stall.hasHappened(); }, 5000);
                    h.settle();
                });

                add (prefix + "update-mode", m, true, [] (ShellHarness& h, SimulatedUnit* unit)
                {
                    // The shell moves to FIRMWARE; the page is shown anyway to see what it offers.
                    unit->enterUpdateModeNow();
                    h.rescan();
                    h.shell->showPage (Kind::config);
                });
            }

            // A unit holding 1.25 widens the slider, whose positions then often fall on half steps.
            const ModelInfo widened { Model::veloria, "veloria", { 0, 12500, 0, 3, 74, false } };

            add ("settings-veloria-written-half-step", widened, true, [widened] (ShellHarness& h, SimulatedUnit*)
            {
                h.shell->getUserConfigPage().getSlopeSlider().setValue (1.03125, juce::sendNotificationSync);
                click (h, settingsPage (h, widened).getWriteButton());
            });
        }

        static void add (const juce::String& name, const ModelInfo& m, bool withUnit,
                         std::function<void (ShellHarness&, SimulatedUnit*)> act)
        {
            RegisterScreenshot (name, [m, withUnit, act] { return scene (m, withUnit, act); });
        }
    };

    const Registrations registrations;
}
