/*
 * Checks the unit picker inside the real shell: the state, firmware text and tooltip it shows for
 * the selected unit, the menu of units it builds, and the way from a click to a switched unit.
 * Tests change simulated units through ShellHarness and then rescan, which is how the shell learns
 * of the change. A choice leaves the picker through onUnitChosen, and its effect is read from the
 * harness's state.
 */
#include "support/ShellHarness.h"
#include <gtest/gtest.h>

namespace
{
    using Model = SimulatedUnit::Model;

    // One arrangement of units with what the picker must show for it. An empty firmware string
    // means that no firmware text is shown and no extra width is taken.
    struct PickerCase
    {
        const char* name;
        std::function<void (ShellHarness&)> arrange;   // runs with the Veloria view open
        const char* word;
        juce::Colour colour;
        int lamp;
        const char* firmware;
        const char* tooltip;
    };

    /** The menu's items as "text|ticked|enabled". */
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            // An item that is not ticked leaves its middle part empty, so an enabled one reads
            // "text||enabled".
            items.add (item.text + (item.isTicked ? "|ticked" : "|") + (item.isEnabled ? "|enabled" : "|disabled"));
        }

        return items;
    }

    /** Keeps the link busy with a wavetable read whose answer never comes. */
    void startEndlessRead (ShellHarness& h, SimulatedUnit& unit)
    {
        // Set as the default fault, before the read starts, so that its request goes unanswered
        // and the link stays busy.
        unit.setDefaultFault ('s', SimulatedUnit::Fault::dropped());
        h.controller().readWavetables ({}, [] (auto, auto, auto) {});
        h.settle();
        // ASSERT_TRUE returns from this helper only; the calling test carries on after a failure
        // here.
        ASSERT_TRUE (h.controller().isBusy());
    }
}

TEST (UnitPicker, ShowsTheSelectedUnitsStateFirmwareAndTooltip)
{
    const PickerCase cases[] = {
        { "one running unit", [] (ShellHarness&) {},
          "CONNECTED", Palette::green, LedIndicator::green, "FIRMWARE v2.4.1", "Veloria" },
        { "version with no valid answer", [] (ShellHarness& h)
          {
              // A rejected version request leaves the firmware text empty, unlike the next case,
              // where a valid but empty version is shown as "No version".
              h.units[0]->setDefaultFault ('o', SimulatedUnit::Fault::rejected());
              h.units[0]->rename ("Veloria MkII");
              h.rescan();
          },
          "CONNECTED", Palette::green, LedIndicator::green, "", "Veloria MkII" },
        { "empty version", [] (ShellHarness& h)
          {
              h.units[0]->setVersionBytes ({});
              h.units[0]->rename ("Veloria MkII");
              h.rescan();
          },
          "CONNECTED", Palette::green, LedIndicator::green, "FIRMWARE No version", "Veloria MkII" },
        { "update mode", [] (ShellHarness& h)
          {
              h.units[0]->enterUpdateModeNow();
              h.rescan();
          },
          "UPDATE MODE", Palette::amber, LedIndicator::amber, "", "Veloria_DFU" },
        { "only unit unplugged", [] (ShellHarness& h)
          {
              // The view stays open, so the picker still has a selected unit to report as lost.
              // The last case reopens the view after the loss and gets "NO DEVICE" instead.
              h.units[0]->unplug();
              h.rescan();
          },
          "DISCONNECTED", Palette::errorText, LedIndicator::red, "", "The unit was unplugged. Plug it in again." },
        { "selected unit unplugged, two others left", [] (ShellHarness& h)
          {
              h.addUnit (Model::veloria, "Veloria", "veloria-b");
              h.addUnit (Model::veloria, "Veloria", "veloria-c");
              // The picker has to know all three units before the selected one goes. It then stays
              // with the lost unit instead of moving to another, and only the tooltip offers the
              // choice.
              h.rescan();
              h.units[0]->unplug();
              h.rescan();
          },
          "DISCONNECTED", Palette::errorText, LedIndicator::red, "",
          "The unit was unplugged. Click to choose another Veloria." },
        { "two units", [] (ShellHarness& h)
          {
              h.addUnit (Model::veloria, "Veloria", "veloria-b");
              h.rescan();
          },
          "CONNECTED", Palette::green, LedIndicator::green, "FIRMWARE v2.4.1",
          "Veloria. Click to switch to another Veloria." },
        { "no unit ever", [] (ShellHarness& h)
          {
              h.units[0]->unplug();
              h.rescan();
              h.shell->showView (0);
              h.open ("veloria");
          },
          "NO DEVICE", Palette::dimText, LedIndicator::off, "", "Connect a Veloria via USB" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A new harness for each case keeps units, faults and the selection from carrying over.
        ShellHarness h;
        h.addUnit (Model::veloria).setVersionText ("2.4.1");
        h.rescan();
        h.open ("veloria");
        c.arrange (h);

        auto& picker = h.shell->getUnitPicker();
        EXPECT_EQ (picker.getStateWord(), c.word);
        EXPECT_EQ (picker.getStateColour(), c.colour);
        EXPECT_EQ (picker.getLampState(), c.lamp);
        EXPECT_EQ (picker.getFirmwareText(), c.firmware);
        EXPECT_EQ (picker.getTooltip(), c.tooltip);
        // Compares two conditions, so it fails both when width is taken without a text and when a
        // text gets no width.
        EXPECT_EQ (picker.getExtraWidth() > 0.0f, juce::String (c.firmware).isNotEmpty());

        const auto several = picker.getUnits().size() >= 2;
        // The hand cursor must appear exactly when there is another unit to switch to, so both
        // directions are checked.
        EXPECT_EQ (picker.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), several);
    }
}

TEST (UnitPicker, ListsTheUnitsAndLocksTheOthersWhileATransferRuns)
{
    ShellHarness h;
    auto& first = h.addUnit (Model::veloria, "Veloria", "veloria-a");
    h.addUnit (Model::veloria, "Veloria", "veloria-b").enterUpdateModeNow();
    h.rescan();
    h.open ("veloria");
    auto& picker = h.shell->getUnitPicker();

    const juce::StringArray free { "#1  CONNECTED|ticked|enabled", "#2  UPDATE MODE||enabled" };
    EXPECT_EQ (describe (picker.makeUnitMenu (false)), free);

    // Kept in a variable because the iterator refers to the menu's items and must not outlive
    // them.
    const auto menu = picker.makeUnitMenu (false);
    juce::PopupMenu::MenuItemIterator it (menu);
    // The iterator starts before the first item, so two steps reach the second unit, the one in
    // update mode.
    ASSERT_TRUE (it.next() && it.next());
    EXPECT_EQ (it.getItem().colour, Palette::amber);

    startEndlessRead (h, first);
    EXPECT_EQ (picker.getTooltip(), "Wait for the transfer to finish before switching units");

    const juce::StringArray locked { "#1  CONNECTED|ticked|enabled", "#2  UPDATE MODE||disabled" };
    // The argument asks for the locked form: the other unit is disabled, while the selected one
    // stays enabled and ticked.
    EXPECT_EQ (describe (picker.makeUnitMenu (true)), locked);

    // A choice from a menu opened earlier still arrives, and the device link ignores it.
    picker.onUnitChosen ("veloria-b-dfu");
    // The switch was asked for during the endless read, so the selection must still be the first
    // unit.
    EXPECT_EQ (h.state().getInputIdentifier(), "veloria-a");
}

TEST (UnitPicker, OnlyAClickOnThePillOpensTheListAndOnlyAChoiceSwitches)
{
    ShellHarness h;
    h.addUnit (Model::veloria, "Veloria", "veloria-a").setVersionText ("2.4.1");
    h.addUnit (Model::veloria, "Veloria", "veloria-b").setVersionText ("2.4.1");
    h.rescan();
    h.open ("veloria");
    auto& window = h.showInWindow();
    auto& picker = h.shell->getUnitPicker();
    // Points on the picker are relative to it; adding this turns them into the window's
    // coordinates.
    const auto origin = picker.getBounds().getPosition();
    const auto pill = picker.getPillBounds().toNearestInt();

    juce::StringArray chosen;
    // The shell's own handler is kept and called from the wrapper, so a choice is recorded and
    // still switches the unit.
    auto original = picker.onUnitChosen;
    picker.onUnitChosen = [&] (const juce::String& id) { chosen.add (id); original (id); };

    for (auto outside : { juce::Point<int> (10, picker.getHeight() / 2),                        // the lamp
                          juce::Point<int> (picker.getWidth() - 4, picker.getHeight() / 2) })   // the firmware text
    {
        window.click (origin + outside);
        pumpFor (50);
        // dismissAllActiveMenus() returns true only if a menu was open, so it serves as the check
        // and also closes the menu for the next step.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << outside.toString();
    }

    window.click (origin + pill.getCentre());
    pumpFor (50);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpFor (50);
    // Closing the menu without picking an item must not count as a choice.
    EXPECT_TRUE (chosen.isEmpty());

    // Down to the second unit and return, as the keyboard would choose it.
    window.click (origin + pill.getCentre());
    // The menu opens some time after the click. The keys go straight to its window, so that has to
    // exist first.
    ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* menuWindow = juce::Component::getCurrentlyModalComponent();
    // The first down key highlights the first unit and the second key the other one, which return
    // then chooses.
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menuWindow->keyPressed (juce::KeyPress (key));
    pumpFor (50);
    h.settle();

    EXPECT_EQ (chosen, juce::StringArray ("veloria-b"));
    EXPECT_EQ (h.state().getInputIdentifier(), "veloria-b");
    // The number is the unit's place in the list, and the firmware page has to follow the switch
    // too.
    EXPECT_EQ (h.shell->getFirmwarePage().unitName, "Veloria  #2");
}
