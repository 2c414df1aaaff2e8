/*
 * Runs the Zandrel settings page against a simulated unit and checks its four controls, status
 * text and buttons through reads, edits, writes, unplugging and update mode. A test plugs in a
 * unit whose Settings come from holding(), acts on the page, then compares the controls with
 * expectShown() and, where traffic matters, the unit's own settings and received commands. In
 * those counts 'w' is the read request and 'x' the write. Opening a unit already reads it, so a
 * test that counts later commands clears the log first.
 */
#include "settings/SettingsPageFixture.h"
#include "settings/ZandrelConfigPage.h"

namespace
{
    struct ZandrelConfigPageTest : SettingsPageFixture<ZandrelConfigPage>
    {
        // Bit 1 of flags is the envelope CC and bit 2 is following the level, so 3 means both on
        // and 1 the envelope alone. The channel counts from 0, so 15 is the last of the 16
        // entries.
        static Settings holding (int flags, int channel, int controller)   { return { 0, 10000, channel, flags, controller, false }; }

        // Compares what gatherParams() returns, which covers unsaved edits as well as values just
        // read: after a reset it gives channel 0 and controller 74 while the unit still holds
        // others.
        void expectShown (bool envelopeOn, bool followsLevel, int channel, int controller)
        {
            auto p = page().gatherParams();
            EXPECT_EQ (p.envelopeCcOn, envelopeOn);
            EXPECT_EQ (p.followsLevel, followsLevel);
            EXPECT_EQ (p.channel, channel);
            EXPECT_EQ (p.controller, controller);
        }
    };
}

TEST_F (ZandrelConfigPageTest, ControllerListOffersTheNumbersTheUnitTakes)
{
    auto& items = page().getControllerDropdown().getItems();
    // The numbers 1 to 119 without nine gaps (6, 32, 38 and 96 to 101) leave 110 entries.
    ASSERT_EQ (items.size(), 110u);
    EXPECT_EQ (page().getControllerDropdown().getNumColumns(), 6);
    EXPECT_EQ (items.front().id, 1);
    EXPECT_EQ (items.front().text, "CC 1");
    EXPECT_EQ (items.front().detail, "Mod Wheel");
    EXPECT_EQ (items.back().id, 119);
    EXPECT_EQ (items.back().detail, "");

    // 0 and 120 lie just beyond the two ends of the list; the other nine are its gaps.
    for (int missing : { 0, 6, 32, 38, 96, 97, 98, 99, 100, 101, 120 })
        EXPECT_TRUE (std::none_of (items.begin(), items.end(), [&] (auto& i) { return i.id == missing; })) << missing;

    EXPECT_TRUE (std::is_sorted (items.begin(), items.end(), [] (auto& a, auto& b) { return a.id < b.id; }));
    EXPECT_EQ (page().getChannelDropdown().getItems().size(), 16u);
    // No unit has been plugged in here, so these are the page's defaults, the same values the
    // reset button sets.
    expectShown (true, true, 0, 74);
}

TEST_F (ZandrelConfigPageTest, ShowingThePageReadsTheUnit)
{
    struct Case { int flags, channel, controller; bool on, follows; const char* detail; };
    // The rows cover the four combinations of the two flags and both ends of each range: channels
    // 0 and 15, controllers 1 and 119.
    const Case cases[] = {
        { 3, 0,  74,  true,  true,  "Brightness" },
        { 2, 15, 1,   false, true,  "Mod Wheel" },
        { 1, 7,  119, true,  false, "" },
        { 0, 3,  102, false, false, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.controller);
        restart();
        // The page is open before the unit exists, so it is the plugging in that triggers the
        // read.
        openModel (Model::zandrel);
        expectStatus ("Connect a Zandrel via USB to read its settings", grey);

        plugInNew (Model::zandrel, holding (c.flags, c.channel, c.controller));
        expectShown (c.on, c.follows, c.channel, c.controller);
        auto& dropdown = page().getControllerDropdown();
        // The selected index is a position in the list, not a controller number. Because of the
        // gaps at 6, 32 and 38, controller 74 sits at index 70.
        EXPECT_EQ (dropdown.getItems()[(size_t) dropdown.getSelectedIndex()].detail, c.detail);
        expectStatus ("In sync with device", green);
    }
}

TEST_F (ZandrelConfigPageTest, EditsAreComparedWithWhatTheUnitHolds)
{
    auto& unit = open (Model::zandrel, holding (3, 2, 11));
    // Drops the read made while opening, so that the count at the end covers only what the later
    // steps send.
    unit.clearLog();

    // Index 0 is on and 1 is off. Going back to 0 has to clear the unsaved state, which shows that
    // values are compared rather than edits remembered.
    page().getEnvelopeControl().setSelectedIndex (1, true);
    expectStatus (unsaved, amber);
    page().getEnvelopeControl().setSelectedIndex (0, true);
    EXPECT_EQ (page().getStatusText(), "In sync with device");

    // Reset changes the controls alone. The unit still holds channel 2 and controller 11, so the
    // defaults count as unsaved.
    click (page().getResetButton());
    expectShown (true, true, 0, 74);
    EXPECT_EQ (page().getStatusText(), unsaved);

    // Kept across hiding, and across unplugging the same unit.
    hide();
    show();
    EXPECT_EQ (page().getStatusText(), unsaved);
    unplug (unit);
    expectStatus (unplugged, grey);
    expectShown (true, true, 0, 74);
    plugIn (unit);
    EXPECT_EQ (page().getStatusText(), unsaved);
    // Neither showing the page again nor replugging the same unit sends a read, so the unsaved
    // values stay in the controls.
    EXPECT_EQ (unit.countReceived ('w'), 0);
}

TEST_F (ZandrelConfigPageTest, AnotherUnitPluggedInWhileTheWindowIsMinimisedIsReadWhenItIsRestored)
{
    auto& first = open (Model::zandrel, holding (3, 2, 11), "Zandrel A");
    setInSight (OutOfSight::minimised, false);
    unplug (first);
    auto& second = plugInNew (Model::zandrel, holding (0, 9, 74), "Zandrel B");
    setInSight (OutOfSight::minimised, true);

    expectShown (false, false, 9, 74);
    expectStatus ("In sync with device", green);
    // This unit's log starts with its plugging in, so a single read covers both its arrival and
    // the restoring of the window.
    EXPECT_EQ (second.countReceived ('w'), 1);
}

TEST_F (ZandrelConfigPageTest, WritesAndTheirFailures)
{
    auto& unit = open (Model::zandrel, holding (3, 0, 74));

    page().getLevelControl().setSelectedIndex (1, true);
    page().getChannelDropdown().setSelectedIndex (15, true);
    page().getControllerDropdown().setSelectedIndex (1, true);   // CC 2
    click (page().getWriteButton());
    EXPECT_EQ (page().getStatusText(), "Written to device");
    // The flags went from 3 to 1: the level's bit was cleared and the envelope's bit kept.
    EXPECT_EQ (unit.getSettings().zandrelFlags, 1);
    EXPECT_EQ (unit.getSettings().channel, 15);
    EXPECT_EQ (unit.getSettings().controller, 2);
    EXPECT_TRUE (page().isInSync());

    // A rejection is a failed write like any other: no read-back to explain it.
    struct Case { Fault fault; juce::String text; };
    const Case cases[] = {
        { Fault::rejected(),   joined ("Write failed", "Device rejected the values") },
        { Fault::busyAnswer(), joined ("Write failed", joined ("No valid reply", "the unit's firmware may not match this tool; update it")) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The controls now ask for flags 0 while the unit holds 1. On the second pass the control
        // is already there, since the failed write did not undo the edit.
        page().getEnvelopeControl().setSelectedIndex (1, true);
        unit.clearLog();
        unit.addFault ('x', c.fault, 4);
        click (page().getWriteButton());
        unit.clearFaults();

        expectStatus (c.text, errorRed);
        EXPECT_EQ (unit.countReceived ('w'), 0);
        EXPECT_EQ (unit.getSettings().zandrelFlags, 1);
        // The envelope stays off in the controls although the unit still has it on, and the button
        // stays enabled, so the same write can be tried again.
        expectShown (false, false, 15, 2);
        EXPECT_TRUE (page().getWriteButton().isEnabled());
    }
}

TEST_F (ZandrelConfigPageTest, AControlMovedWhileTheUnitAnswersKeepsTheUsersValue)
{
    // One control is moved while the read's answer is on its way. The unit was changed on its
    // panel meanwhile in every other control, which take its values.
    enum class Control { envelope, controller, channel, level };
    const Control controls[] = { Control::envelope, Control::controller, Control::channel, Control::level };
    // Indexed by the enum's value, so the order has to match Control.
    const char* const names[] = { "ENVELOPE CC", "CONTROLLER", "CHANNEL", "LEVEL" };

    const ZandrelConfigParams shown { true, true, 2, 74 };
    const ZandrelConfigParams changed { false, false, 5, 11 };   // on the unit's panel
    // Each field must differ from the one in shown, because the unit's answer keeps shown's value
    // for the moved control. If they were equal, the page would end in sync.
    const ZandrelConfigParams moved { false, false, 9, 2 };      // by the user meanwhile

    auto take = [] (ZandrelConfigParams& into, Control control, const ZandrelConfigParams& from)
    {
        switch (control)
        {
            case Control::envelope:    into.envelopeCcOn = from.envelopeCcOn; break;
            case Control::controller:  into.controller = from.controller; break;
            case Control::channel:     into.channel = from.channel; break;
            case Control::level:       into.followsLevel = from.followsLevel; break;
        }
    };

    // Turns values into list positions: on is index 0, a channel is its own index, and a
    // controller is looked up by id, so CC 2 gives index 1.
    auto userSets = [this] (Control control, const ZandrelConfigParams& p)
    {
        auto& controllers = page().getControllerDropdown();
        const auto& items = controllers.getItems();
        const auto controllerIndex = std::find_if (items.begin(), items.end(),
                                                   [&] (auto& item) { return item.id == p.controller; }) - items.begin();

        switch (control)
        {
            case Control::envelope:    page().getEnvelopeControl().setSelectedIndex (p.envelopeCcOn ? 0 : 1, true); break;
            case Control::controller:  controllers.setSelectedIndex ((int) controllerIndex, true); break;
            case Control::channel:     page().getChannelDropdown().setSelectedIndex (p.channel, true); break;
            case Control::level:       page().getLevelControl().setSelectedIndex (p.followsLevel ? 0 : 1, true); break;
        }
    };

    auto holdingParams = [] (const ZandrelConfigParams& p)
    {
        return holding ((p.envelopeCcOn ? 1 : 0) | (p.followsLevel ? 2 : 0), p.channel, p.controller);
    };

    for (auto movedControl : controls)
    {
        SCOPED_TRACE (names[(int) movedControl]);
        restart();
        auto& unit = open (Model::zandrel, holdingParams (shown));

        auto answer = shown;

        // With the channel as the moved control, the answer becomes off, off, 2, 11 and the
        // expected page off, off, 9, 11.
        for (auto control : controls)
            if (control != movedControl)
                take (answer, control, changed);

        unit.setSettings (holdingParams (answer));
        unit.clearLog();
        // Must be in place before the button is pressed. It keeps the read pending, so the user's
        // change falls between request and answer.
        unit.addFault ('w', Fault::heldBack());
        press (page().getReadButton());
        ASSERT_TRUE (page().isBusy());

        auto expected = answer;
        take (expected, movedControl, moved);
        userSets (movedControl, expected);
        unit.releaseHeldAnswers();
        waitIdle();

        expectShown (expected.envelopeCcOn, expected.followsLevel, expected.channel, expected.controller);
        expectStatus (unsaved, amber);
        EXPECT_EQ (unit.countReceived ('x'), 0);   // nothing is written by itself
        EXPECT_EQ (unit.getSettings().zandrelFlags, holdingParams (answer).zandrelFlags);

        // The answer is what the controls are compared with.
        userSets (movedControl, answer);
        expectStatus ("In sync with device", green);
    }
}

TEST_F (ZandrelConfigPageTest, UpdateModeAndLayout)
{
    auto& unit = open (Model::zandrel, holding (3, 0, 74));
    page().getEnvelopeControl().setSelectedIndex (1, true);
    unit.enterUpdateModeNow();
    h->rescan();
    waitIdle();

    EXPECT_EQ (h->shell->getCurrentPage(), Kind::firmware);
    h->shell->showPage (Kind::config);
    waitIdle();
    expectStatus (updateMode, grey);
    // The envelope was switched off before update mode; that edit is gone and the control shows on
    // again.
    expectShown (true, true, 0, 74);
    EXPECT_FALSE (page().getLevelControl().isEnabled());
    EXPECT_FALSE (page().getWriteButton().isEnabled());

    using R = juce::Rectangle<int>;
    // The four rows start 56 apart, 40 for the control and 16 for the gap.
    EXPECT_EQ (page().getEnvelopeControl().getBounds(), R (210, 100, 240, 40));
    EXPECT_EQ (page().getControllerDropdown().getBounds(), R (210, 156, 240, 40));
    EXPECT_EQ (page().getChannelDropdown().getBounds(), R (210, 212, 120, 40));
    EXPECT_EQ (page().getLevelControl().getBounds(), R (210, 268, 320, 40));
    EXPECT_EQ (page().getWriteButton().getBounds(), R (258, 558, 202, 52));
}

TEST_F (ZandrelConfigPageTest, ControllersOutsideTheListNeverReachTheControls)
{
    auto& unit = open (Model::zandrel, holding (1, 4, 93));
    unit.addFault ('w', Fault::malformed (Fault::Kind::outOfRange), 4);   // controller 38
    click (page().getReadButton());
    expectStatus (joined ("Read failed", joined ("No valid reply", "the unit's firmware may not match this tool; update it")), errorRed);
    expectShown (true, false, 4, 93);

    for (int number : { 0, 6, 38, 100, 120, -1 })
    {
        // The other three fields equal what is already shown, so this checks the controller alone:
        // a number without an entry leaves 93 selected.
        page().applyParams ({ true, false, 4, number });
        expectShown (true, false, 4, 93);
    }
}
