/*
 * Drives the mode, slope and channel page through the shell and checks it against a simulated unit
 * at the other end of the link. A typical test opens a unit with known settings, changes controls
 * or the connection, then compares the controls, the status line and the unit's own settings.
 * Reading sends the command 'w'; writing sends 'x' and then 'w' again, so the page ends up holding
 * the unit's answer and not what it sent. Many tests run a table of cases and call restart() for
 * each; those that don't let one case's state run into the next. Faults have to be queued before
 * the button is used, and press() leaves the transfer under way where click() is followed by
 * checks of its result.
 */
#include "settings/SettingsPageFixture.h"

namespace
{
    // The setters go through the page's own controls, not applyParams(), so a change counts as the
    // user's edit and can make the page differ from the unit.
    struct UserConfigPageTest : SettingsPageFixture<UserConfigPage>
    {
        // The synchronous notification runs the slider's listeners before setValue() returns, so a
        // test can check the status on its next line without pumping messages.
        void userSetsSlope (double slope)   { page().getSlopeSlider().setValue (slope, juce::sendNotificationSync); }
        void userSetsMode (int mode)        { page().getModeControl().setSelectedIndex (mode, true); }

        // Compares what a write would take from the controls. The slope tolerance of 1e-9 leaves
        // room for floating-point error but is far below the 0.0001 step, so a slope wrong by a
        // single step fails.
        void expectShown (int mode, double slope, int channel)
        {
            auto p = page().gatherParams();
            EXPECT_EQ (p.mode, mode);
            EXPECT_NEAR (p.pitchSlope, slope, 1e-9);
            EXPECT_EQ (p.channel, channel);
        }
    };
}

TEST_F (UserConfigPageTest, ShowingThePageReadsTheUnit)
{
    // The first three Settings values are the mode, the slope in ten-thousandths and the channel,
    // and the last is the calibrating flag. A raw slope of 12346 is therefore expected as 1.2346.
    struct Case { Model model; Settings settings; int mode; double slope; int channel; const char* text; bool calibratingText; };
    const Case cases[] = {
        { Model::veloria, { 1, 12346, 0, 3, 74, false }, 1, 1.2346, 0, "1.2346", false },
        { Model::veloria, { 0, 9000, 0, 3, 74, true },   0, 0.9, 0,    "0.9000", true },
        { Model::ithrane, { 1, 10000, 9, 3, 74, true },  1, 1.0, 9,    "1.0000", false },   // no calibrating flag on the wire
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        restart();
        auto& unit = open (c.model, c.settings);
        // open() has already read the unit. Hiding the page and clearing the log makes the count
        // of 'w' below cover just the read that showing the page starts.
        hide();
        unit.clearLog();

        // The tab is clicked directly on the window and nothing is pumped afterwards, so the
        // checks that follow see the page while its read is still running.
        h->window->click (h->shell->getTabBounds (Kind::config).getCentre());
        expectStatus ("Reading from device...", amber);
        EXPECT_TRUE (page().isBusy());
        EXPECT_FALSE (page().getWriteButton().isEnabled());
        EXPECT_TRUE (page().getModeControl().isEnabled());   // editing goes on while the link is in use
        waitIdle();

        EXPECT_EQ (unit.countReceived ('w'), 1);
        expectShown (c.mode, c.slope, c.channel);
        EXPECT_EQ (page().getSlopeText(), c.text);
        EXPECT_TRUE (page().isInSync());
        EXPECT_TRUE (page().getWriteButton().isEnabled());

        // A set calibrating flag replaces the "In sync" text although the controls match the unit,
        // because the values may change once calibration ends.
        if (c.calibratingText)
            expectStatus (joined ("The unit is calibrating", "READ again when it's done"), amber);
        else
            expectStatus ("In sync with device", green);
    }
}

TEST_F (UserConfigPageTest, AUnitThatConnectsWhileThePageIsShownIsRead)
{
    h->open ("ithrane");
    expectStatus ("Connect an Ithrane via USB to read its settings", grey);
    EXPECT_FALSE (page().getReadButton().isEnabled());
    EXPECT_FALSE (page().getModeControl().isEnabled());

    // The page is already showing when the unit arrives, so the read has to be started by the
    // connection and not by a tab click. Channel 15 differs from the default 0, which proves the
    // value came from the unit.
    auto& unit = plugInNew (Model::ithrane, { 0, 10000, 15, 3, 74, false });
    expectShown (0, 1.0, 15);
    expectStatus ("In sync with device", green);
    EXPECT_GE (unit.countReceived ('w'), 1);
}

// Checks when edits outlive an absence. They are tied to the unit they were made against: the same
// unit coming back finds them, another unit of the same model replaces them with its own values.
TEST_F (UserConfigPageTest, EditsStayForTheirUnitAndGoForAnother)
{
    enum class Away { otherTab, home, unplug };
    enum class Back { same, other };
    struct Case { const char* name; bool edited; Away away; Back back; };
    const Case cases[] = {
        { "other tab, edited",        true,  Away::otherTab,  Back::same },
        { "other tab, not edited",    false, Away::otherTab,  Back::same },
        { "home view, edited",        true,  Away::home,      Back::same },
        { "unplugged, edited",        true,  Away::unplug,    Back::same },
        { "unplugged, not edited",    false, Away::unplug,    Back::same },
        { "another unit, edited",     true,  Away::unplug,    Back::other },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        auto& first = open (Model::veloria, { 0, 10100, 0, 3, 74, false }, "Veloria A");

        if (c.edited)
            userSetsSlope (1.05);

        if (c.away == Away::otherTab)
        {
            hide();
        }
        else if (c.away == Away::home)
        {
            goBack();
        }
        else
        {
            unplug (first);
            expectStatus (unplugged, grey);
            // WRITE is off while the unit is away, even with edits pending, since there is nothing
            // to send them to.
            EXPECT_FALSE (page().getWriteButton().isEnabled());
            // Edits for the unit that is away stay; without edits there is nothing worth keeping.
            expectShown (0, c.edited ? 1.05 : 1.0, 0);
        }

        // From here the slope tells what the page did: 1.01 was read first, 1.05 is the user's
        // edit and 1.02 can only come from a new read. The cleared log lets the edited cases prove
        // that no read took place.
        first.clearLog();
        first.setSettings ({ 0, 10200, 0, 3, 74, false });   // changed on its panel meanwhile
        SimulatedUnit* other = nullptr;

        // Leaving by tab or home view keeps the unit connected, so there is nothing to plug in for
        // those cases.
        if (c.back == Back::other)
            other = &plugInNew (Model::veloria, { 1, 9500, 0, 3, 74, false }, "Veloria B");
        else if (c.away == Away::unplug)
            plugIn (first);

        if (c.away == Away::home)
            openModel (Model::veloria);
        else
            show();

        if (other != nullptr)
        {
            expectShown (1, 0.95, 0);
            expectStatus ("In sync with device", green);
        }
        else if (c.edited)
        {
            expectShown (0, 1.05, 0);
            expectStatus (unsaved, amber);
            // A read on return would have brought in 1.02 as the value to compare with; the edit
            // is shown again without asking the unit.
            EXPECT_EQ (first.countReceived ('w'), 0);
        }
        else
        {
            expectShown (0, 1.02, 0);   // nothing to keep, so it is read again
            expectStatus ("In sync with device", green);
        }
    }
}

TEST_F (UserConfigPageTest, APageOutOfSightCatchesUpWhenItShowsAgain)
{
    struct Case { const char* name; OutOfSight how; bool otherUnit; };
    const Case cases[] = {
        { "minimised, another unit",     OutOfSight::minimised,    true },
        { "window hidden, another unit", OutOfSight::windowHidden, true },
        { "shell hidden, another unit",  OutOfSight::shellHidden,  true },
        { "window hidden, same unit",    OutOfSight::windowHidden, false },
        { "shell hidden, same unit",     OutOfSight::shellHidden,  false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        auto& first = open (Model::veloria, { 0, 10500, 0, 3, 74, false }, "Veloria A");
        setInSight (c.how, false);

        // Points to whichever unit is connected when the page comes back, so the checks below
        // serve both kinds of case.
        auto* now = &first;

        if (c.otherUnit)
        {
            unplug (first);
            now = &plugInNew (Model::veloria, { 1, 9500, 0, 3, 74, false }, "Veloria B");
        }
        else
        {
            first.setSettings ({ 0, 10200, 0, 3, 74, false });   // changed on its panel meanwhile
        }

        // The one read expected of the same unit is the one made by open(), as its log is not
        // cleared. A new unit must still have none at this point.
        EXPECT_EQ (now->countReceived ('w'), c.otherUnit ? 0 : 1);   // nothing is read out of sight
        setInSight (c.how, true);

        if (c.otherUnit)
            expectShown (1, 0.95, 0);
        else
            expectShown (0, 1.02, 0);

        expectStatus ("In sync with device", green);

        // What is written is what the unit now connected holds, never the values of the one before.
        click (page().getWriteButton());
        expectStatus ("Written to device", green);
        EXPECT_EQ (now->getSettings().mode, c.otherUnit ? 1 : 0);
        // With another unit connected, 10500 here would mean that the first unit's slope had been
        // written into the second.
        EXPECT_EQ (now->getSettings().slope, c.otherUnit ? 9500 : 10200);
    }
}

TEST_F (UserConfigPageTest, SlopesCloserThanHalfAStepAreInSync)
{
    struct Case { double offset; bool inSync; };
    // The unit holds 10000, and a step is 0.0001. An offset of 0.00004 gives 10000.4, which rounds
    // back to 10000 and so needs no write; 0.00006 gives 10000.6, which rounds to 10001 and counts
    // as an edit. The negative offsets check the same border from below.
    const Case cases[] = { { 0.00004, true }, { -0.00004, true }, { 0.00006, false }, { -0.00006, false } };

    open (Model::veloria, { 0, 10000, 0, 3, 74, false });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        userSetsSlope (1.0 + c.offset);
        EXPECT_EQ (page().isInSync(), c.inSync);
        expectStatus (c.inSync ? juce::String ("In sync with device") : unsaved, c.inSync ? green : amber);
    }
}

TEST_F (UserConfigPageTest, TheSlopeShownIsTheSlopeWritten)
{
    // A widened range puts the slider on half steps often: each must show the step a write sends.
    // The slope may also be moved while the unit is read, and the read keeps it.
    struct Case { double value; const char* text; int sent; bool duringRead; };
    // The label and the sent value must round alike. 1.03125 is 10312.5 steps and goes up to
    // 10313, shown as 1.0313, while 1.0312499 is 10312.499 steps and goes down to 10312. A label
    // rounded by a different rule could show a step that the write does not send.
    const Case cases[] = {
        { 1.03125,   "1.0313", 10313, false },
        { 0.94375,   "0.9438", 9438,  false },   // stored a hair under the half
        { 1.11875,   "1.1188", 11188, false },
        { 1.0312499, "1.0312", 10312, false },   // just under a half
        { 0.94375,   "0.9438", 9438,  true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.duringRead ? ", during a read" : ""));
        restart();
        auto& unit = open (Model::veloria, { 0, 12500, 0, 3, 74, false });
        // The values below need the widened range: the unit's slope of 12500 moves the maximum
        // from 1.1 to 1.25. Without it, 1.11875 would lie beyond the slider's end.
        ASSERT_DOUBLE_EQ (page().getSlopeSlider().getMaximum(), 1.25);

        if (c.duringRead)
        {
            // The answer is held back so that the slope can be moved between the request and its
            // reply.
            unit.addFault ('w', Fault::heldBack());
            press (page().getReadButton());
            expectStatus ("Reading from device...", amber);
            userSetsSlope (c.value);
            unit.releaseHeldAnswers();
            waitIdle();
            // The slider keeps the exact 0.94375, neither replaced by the 1.25 in the answer nor
            // snapped to 0.9438, so the half step is still there to be rounded by the label and
            // the write.
            EXPECT_DOUBLE_EQ (page().getSlopeSlider().getValue(), c.value);
        }
        else
        {
            userSetsSlope (c.value);
        }

        EXPECT_EQ (page().getSlopeText(), c.text);
        expectStatus (unsaved, amber);

        click (page().getWriteButton());
        expectStatus ("Written to device", green);
        EXPECT_EQ (unit.getSettings().slope, c.sent);
        EXPECT_EQ (page().getSlopeText(), c.text);

        // Back on the same value, the label shows what the unit holds, and so does the status.
        userSetsSlope (1.2);
        // A juce::Slider set to the value it already has reports no change. The detour through 1.2
        // makes this call a real change, so the label and status are worked out anew.
        userSetsSlope (c.value);
        EXPECT_EQ (page().getSlopeText(), c.text);
        EXPECT_TRUE (page().isInSync());
        expectStatus ("In sync with device", green);
    }
}

TEST_F (UserConfigPageTest, SlopesOutsideTheTrimWidenTheSlider)
{
    // What the unit can send: its own limits, and anything its 16-bit field can carry.
    struct Case { int raw; double min, max; const char* text; };
    // The usual range is 0.9 to 1.1, and a slope beyond it moves just the end it passes: 0.5
    // lowers the minimum and leaves 1.1 alone. The cases share one unit and page, so each also
    // checks that the widening of the one before is gone; after 5000, the row with 19999 expects
    // the minimum back at 0.9.
    const Case cases[] = {
        { 8500,  0.85, 1.1,    "0.8500" },
        { 5000,  0.5,  1.1,    "0.5000" },
        { 19999, 0.9,  1.9999, "1.9999" },
        { 0,     0.0,  1.1,    "0.0000" },
        { 65535, 0.9,  6.5535, "6.5535" },
        { 10000, 0.9,  1.1,    "1.0000" },   // an ordinary slope narrows it again
    };

    auto& unit = open (Model::veloria);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        unit.setSettings ({ 0, c.raw, 0, 3, 74, false });
        // Changing the simulated unit's settings sends nothing to the page, so a read has to be
        // asked for.
        click (page().getReadButton());

        auto& slider = page().getSlopeSlider();
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.min);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.max);
        EXPECT_DOUBLE_EQ (slider.getValue(), c.raw / 10000.0);
        EXPECT_EQ (page().getSlopeText(), c.text);
        EXPECT_TRUE (page().isInSync());
    }
}

TEST_F (UserConfigPageTest, WriteSendsTheControlsAndConfirmsWithTheReadBack)
{
    struct Case { Model model; int mode; double slope; int channel; Settings expected; };
    const Case cases[] = {
        { Model::veloria, 1, 1.0321, 0, { 1, 10321, 0, 3, 74, false } },
        { Model::ithrane, 1, 1.0,    12, { 1, 10000, 12, 3, 74, false } },
    };

    for (auto& c : cases)
    {
        restart();
        auto& unit = open (c.model);

        // A Veloria has the slope control and an Ithrane the channel control. The expected
        // settings hold the value the test leaves alone at its default, slope 10000 or channel 0.
        if (c.model == Model::veloria)
            userSetsSlope (c.slope);
        else
            page().getChannelDropdown().setSelectedIndex (c.channel, true);

        userSetsMode (c.mode);
        expectStatus (unsaved, amber);

        click (page().getWriteButton());
        expectStatus ("Written to device", green);
        EXPECT_EQ (unit.getSettings().slope, c.expected.slope);
        EXPECT_EQ (unit.getSettings().mode, c.expected.mode);
        EXPECT_EQ (unit.getSettings().channel, c.expected.channel);
        EXPECT_TRUE (page().isInSync());
    }

    // The unit's answer is what the page keeps, even when it differs from what was sent.
    restart();
    auto& unit = open (Model::veloria);
    // The fault is on 'w', so the write itself goes through and its read-back is what gets
    // replaced. The slope bytes 0x27 and 0x74 make 39 * 256 + 116 = 10100, which is 1.01, where
    // the user had set 1.07.
    unit.addFault ('w', Fault::customAnswer ({ 2, 0, 0x27, 0x74, 1 }));
    userSetsSlope (1.07);
    click (page().getWriteButton());
    expectStatus ("Written to device", green);   // whatever the calibrating flag says
    expectShown (0, 1.01, 0);
}

TEST_F (UserConfigPageTest, AControlMovedWhileTheUnitAnswersKeepsTheUsersValue)
{
    // One control is moved while the unit's answer is on its way. The answer differs from what the
    // page showed in every other control of the model, which take it.
    enum class Control { mode, slope, channel };
    struct Case { const char* name; Model model; Control moved; bool write; };
    const Case cases[] = {
        { "Veloria mode, read",                 Model::veloria, Control::mode,    false },
        { "Veloria mode, write's read-back",    Model::veloria, Control::mode,    true },
        { "Veloria slope, read",                Model::veloria, Control::slope,   false },
        { "Veloria slope, write's read-back",   Model::veloria, Control::slope,   true },
        { "Ithrane mode, read",                 Model::ithrane, Control::mode,    false },
        { "Ithrane channel, read",              Model::ithrane, Control::channel, false },
        { "Ithrane channel, write's read-back", Model::ithrane, Control::channel, true },
    };

    // Both sets differ from the opening values of mode 0, slope 1.01 and channel 0, and their
    // slopes and channels differ from each other. A control that took its value from the wrong
    // side therefore shows up, except for the mode, which is 1 in both.
    const UserConfigParams changed { 1, 1.02, 5 };   // on the unit's panel before a read, by the user before a write
    const UserConfigParams moved { 1, 1.05, 9 };     // what the user moves the control to meanwhile

    // Copies the value of one control and leaves the others, which lets the expected result be put
    // together control by control.
    auto take = [] (UserConfigParams& into, Control control, const UserConfigParams& from)
    {
        switch (control)
        {
            case Control::mode:     into.mode = from.mode; break;
            case Control::slope:    into.pitchSlope = from.pitchSlope; break;
            case Control::channel:  into.channel = from.channel; break;
        }
    };

    auto userSets = [this] (Control control, const UserConfigParams& p)
    {
        switch (control)
        {
            case Control::mode:     userSetsMode (p.mode); break;
            case Control::slope:    userSetsSlope (p.pitchSlope); break;
            case Control::channel:  page().getChannelDropdown().setSelectedIndex (p.channel, true); break;
        }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        auto& unit = open (c.model, { 0, 10100, 0, 3, 74, false });
        const auto veloria = c.model == Model::veloria;
        // The two controls the model shows: the mode, and either the slope or the channel.
        const auto others = { veloria ? Control::slope : Control::channel, Control::mode };

        // Builds what the unit will answer: the value now shown for the control under test, the
        // changed value for the other one. For "Veloria mode, read" that is mode 0 with slope
        // 1.02.
        auto answer = page().gatherParams();

        for (auto control : others)
            if (control != c.moved)
                take (answer, control, changed);

        // Before a write the values have to be in the controls, so that they get sent and come
        // back in the read-back. Before a read they are put into the unit, and the page does not
        // know them yet.
        if (c.write)
            for (auto control : others)
                userSets (control, answer);
        else
            unit.setSettings ({ answer.mode, juce::roundToInt (answer.pitchSlope * 10000.0), answer.channel, 3, 74, false });

        unit.clearLog();
        // Holding back 'w' serves both cases: it stops a plain read, and it stops a write after
        // the values have been sent but before they are confirmed.
        unit.addFault ('w', Fault::heldBack());
        press (c.write ? page().getWriteButton() : page().getReadButton());
        expectStatus (c.write ? "Writing to device..." : "Reading from device...", amber);

        // The result is the answer with the user's late value on top. For "Veloria mode, read" the
        // page must end with mode 1 from the user and slope 1.02 from the unit.
        auto expected = answer;
        take (expected, c.moved, moved);
        userSets (c.moved, expected);
        unit.releaseHeldAnswers();
        waitIdle();

        expectShown (expected.mode, expected.pitchSlope, expected.channel);
        expectStatus (unsaved, amber);
        EXPECT_EQ (unit.countReceived ('x'), c.write ? 1 : 0);   // nothing is written by itself
        // The unit still has the values of the answer, so the control moved during the transfer
        // has stayed a local edit.
        EXPECT_EQ (unit.getSettings().mode, answer.mode);

        if (veloria)
            EXPECT_EQ (unit.getSettings().slope, juce::roundToInt (answer.pitchSlope * 10000.0));
        else
            EXPECT_EQ (unit.getSettings().channel, answer.channel);

        // The answer is what the controls are compared with.
        userSets (c.moved, answer);
        // Moving the control to the answer's value clears the edit. This would fail if the page
        // had kept its earlier values as the ones to compare with, or had taken the user's late
        // value as the unit's.
        expectStatus ("In sync with device", green);
    }
}

TEST_F (UserConfigPageTest, ARejectedWriteReadsTheUnitToTellWhy)
{
    struct Case { const char* name; bool calibrating; int readFaults; juce::String text; };
    const Case cases[] = {
        { "calibrating",       true,  0, joined ("Not written", "the unit is calibrating; finish that first") },
        { "refused",           false, 0, "Device rejected the values" },
        { "read-back failing", false, 4, "Device rejected the values" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restart();
        auto& unit = open (Model::veloria, { 0, 10000, 0, 3, 74, false });
        userSetsSlope (1.08);
        // Set after the page's read, so the unit now differs from what the page believes in both
        // mode and slope. The checks at the end use this to tell whether the read-back was taken
        // over.
        unit.setSettings ({ 1, 10200, 0, 3, 74, c.calibrating });
        unit.clearLog();

        if (! c.calibrating)
            unit.addFault ('x', Fault::rejected());

        // Four busy answers use up every try of one read, as the four requests counted below show.
        // With a count of 0 the read-back succeeds on its first request.
        unit.addFault ('w', Fault::busyAnswer(), c.readFaults);
        click (page().getWriteButton());

        expectStatus (c.text, errorRed);
        EXPECT_EQ (unit.countReceived ('w'), c.readFaults > 0 ? 4 : 1);
        EXPECT_EQ (unit.getSettings().slope, 10200);
        expectShown (0, 1.08, 0);                 // the user's values stay for another try
        EXPECT_TRUE (page().getWriteButton().isEnabled());

        // What was read back is what the controls are compared with from now on.
        page().updateStatus();
        // updateStatus() replaces the report of the failed write with the result of comparing the
        // controls with the values last read. 1.08 matches neither 1.00 nor 1.02, so the edit
        // shows as unsaved in every case.
        EXPECT_EQ (page().getStatusText(), unsaved);
        userSetsMode (1);
        // After a good read-back the page compares with mode 1 and slope 1.02, so these controls
        // match. After a failed one it still compares with mode 0 and slope 1.00, and mode 1 keeps
        // it out of sync.
        userSetsSlope (c.readFaults > 0 ? 1.0 : 1.02);
        EXPECT_EQ (page().isInSync(), c.readFaults == 0);
    }
}

TEST_F (UserConfigPageTest, AUnitPulledOutWhileARejectedWriteIsReadShowsTheOfflineText)
{
    // The unit refuses the write, and is pulled out while the page reads it to learn why.
    struct Case { Model model; bool calibrating; };
    const Case cases[] = {
        { Model::veloria, true },    // refused while calibrating
        { Model::ithrane, false },   // refused outright
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (modelId (c.model));
        restart();
        auto& unit = open (c.model, { 0, 10000, 0, 3, 74, false });
        userSetsMode (1);
        unit.setCalibrating (c.calibrating);

        if (! c.calibrating)
            unit.addFault ('x', Fault::rejected());

        // The read that follows the refusal gets no answer, which keeps the page busy long enough
        // to pull the unit out.
        unit.addFault ('w', Fault::dropped());
        unit.clearLog();
        press (page().getWriteButton());
        // Waits until the refusal has been handled and the follow-up read is sent. Unplugging
        // sooner would test a lost write instead.
        ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('w') == 1; }));

        unit.unplug();
        h->rescan();
        // The dropped answer will not come, so the request's waiting time has to run out before
        // the page stops being busy.
        EXPECT_TRUE (h->expireUntil ([this] { return ! page().isBusy(); }));
        waitIdle();

        expectStatus (unplugged, grey);
        expectShown (1, 1.0, 0);
        EXPECT_EQ (unit.getSettings().mode, 0);

        // The edit was kept for this unit: back in its socket, it is offered again without a read.
        plugIn (unit);
        expectStatus (unsaved, amber);
        expectShown (1, 1.0, 0);
        // The count still stands at the one read that followed the refusal, so plugging the unit
        // in has not started another.
        EXPECT_EQ (unit.countReceived ('w'), 1);
    }
}

TEST_F (UserConfigPageTest, EditsStayAfterARejectedWriteThatFollowedAFailedFirstRead)
{
    auto& unit = plugInNew (Model::veloria, { 0, 10000, 0, 3, 74, false });
    // The faults are queued before the page opens, so its first read uses them all up and fails.
    // The page then has no values from the unit, while the read-back after the rejected write
    // further down gets a proper answer.
    unit.addFault ('w', Fault::busyAnswer(), 4);
    openModel (Model::veloria);
    expectStatus (joined ("Read failed", joined ("No valid reply", "the unit's firmware may not match this tool; update it")), errorRed);

    userSetsSlope (1.08);
    unit.addFault ('x', Fault::rejected());
    click (page().getWriteButton());
    expectStatus ("Device rejected the values", errorRed);

    // The read-back tells which unit the edits were made against, so showing the page again keeps them.
    unit.clearLog();
    hide();
    show();
    expectShown (0, 1.08, 0);
    expectStatus (unsaved, amber);
    EXPECT_EQ (unit.countReceived ('w'), 0);
}

TEST_F (UserConfigPageTest, FailuresWhileTheUnitStaysConnectedAreReported)
{
    enum class Setup { busyLink, outputFails, inputFails, noReply, refusedRead };
    struct Case { Setup setup; bool write; juce::String text; };
    const auto noReply = joined ("No valid reply", "the unit's firmware may not match this tool; update it");
    const Case cases[] = {
        { Setup::busyLink,    false, joined ("Read failed", joined ("Device busy", "another transfer is running")) },
        { Setup::outputFails, true,  joined ("Write failed", "Couldn't open MIDI output") },
        { Setup::inputFails,  false, joined ("Read failed", "Couldn't open device for replies") },
        { Setup::noReply,     true,  joined ("Write failed", noReply) },
        { Setup::noReply,     false, joined ("Read failed", noReply) },
        { Setup::refusedRead, false, joined ("Read failed", "Device rejected the values") },
    };

    auto& unit = open (Model::veloria, { 1, 10500, 0, 3, 74, false });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Gives the page an edit against the unit's 1.05, so that a failure which discarded edits
        // or took over values would be noticed. The unit and the page are shared by the cases,
        // without a restart.
        userSetsSlope (1.06);
        bool otherDone = c.setup != Setup::busyLink;

        switch (c.setup)
        {
            // Starts a read on the controller itself, past the page, so that the link is taken
            // when the page's button is clicked.
            case Setup::busyLink:    controller().readVeloriaSettings ([&] (auto...) { otherDone = true; }); break;
            case Setup::outputFails: h->backend.setOpenFails (unit.getIdentifier(), true); break;
            case Setup::inputFails:  h->backend.setInputOpenFails (unit.getIdentifier(), true); break;
            case Setup::noReply:     unit.addFault (c.write ? 'x' : 'w', Fault::busyAnswer(), 4); break;
            case Setup::refusedRead: unit.addFault ('w', Fault::rejected()); break;
        }

        click (c.write ? page().getWriteButton() : page().getReadButton());
        // The callback holds a reference to otherDone, a local of this pass, so it has to run
        // before the pass ends. Waiting also leaves the link free for the next case.
        EXPECT_TRUE (pumpUntil ([&] { return otherDone; }));
        // Both failures are lifted whatever the case, as they would otherwise stay in force for
        // the cases after it.
        h->backend.setOpenFails (unit.getIdentifier(), false);
        h->backend.setInputOpenFails (unit.getIdentifier(), false);

        expectStatus (c.text, errorRed);
        expectShown (1, 1.06, 0);                 // nothing else changes
        EXPECT_TRUE (page().hasDeviceData());
        EXPECT_FALSE (page().isInSync());
        EXPECT_EQ (unit.getSettings().slope, 10500);
        EXPECT_TRUE (page().getReadButton().isEnabled());
    }
}

TEST_F (UserConfigPageTest, ATransferThatFailsWhenTheUnitLeavesShowsTheOfflineText)
{
    auto& unit = open (Model::veloria);
    userSetsSlope (0.93);
    unit.addFault ('x', Fault::dropped());

    press (page().getWriteButton());
    unit.unplug();
    h->rescan();

    // The scan has already seen the unit go when the unanswered write runs out of time. The page
    // must then show the offline text and not "Write failed", and keep the 0.93 for the unit's
    // return.
    h->expireUntil ([this] { return ! page().isBusy(); });

    waitIdle();
    expectStatus (unplugged, grey);
    expectShown (0, 0.93, 0);
}

TEST_F (UserConfigPageTest, OfflineTexts)
{
    struct Case { Model model; bool updateMode; juce::String text; };
    const Case cases[] = {
        { Model::veloria, false, "Connect a Veloria via USB to read its settings" },
        { Model::ithrane, false, "Connect an Ithrane via USB to read its settings" },
        { Model::ithrane, true,  joined ("Device is in update mode", "flash its firmware first") },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        restart();

        if (c.updateMode)
        {
            // Edits made before the unit left for its update mode go: its port there is another one.
            auto& unit = open (c.model, { 1, 10000, 4, 3, 74, false });
            // Gives the page an edit to lose. Channel 7 differs both from the 4 that was read and
            // from the default 0 expected at the end.
            page().getChannelDropdown().setSelectedIndex (7, true);
            unit.enterUpdateModeNow();
            h->rescan();
            waitIdle();
            ASSERT_TRUE (state().isInUpdateMode());
            EXPECT_EQ (h->shell->getCurrentPage(), Kind::firmware);

            // The shell moves away from CONFIG; shown anyway, the page has nothing to offer.
            h->shell->showPage (Kind::config);
            waitIdle();
        }
        else
        {
            openModel (c.model);
        }

        expectStatus (c.text, grey);
        EXPECT_FALSE (page().getReadButton().isEnabled());
        EXPECT_FALSE (page().getChannelDropdown().isEnabled());
        EXPECT_FALSE (page().hasDeviceData());
        expectShown (0, 1.0, 0);
    }
}

TEST_F (UserConfigPageTest, ResetDefaultsOnlyChangesTheControls)
{
    // With a unit: the defaults differ from what it holds, so they are unsaved edits.
    auto& unit = open (Model::ithrane, { 1, 10000, 6, 3, 74, false });
    unit.clearLog();
    click (page().getResetButton());
    expectShown (0, 1.0, 0);
    expectStatus (unsaved, amber);
    // An empty log shows that resetting sent neither a read nor a write: the defaults reach the
    // unit only through WRITE TO DEVICE.
    EXPECT_TRUE (unit.getLog().empty());

    // Without one the button is off; called anyway, the status stays.
    goBack();
    openModel (Model::veloria);
    // The call sets the slider from code, which works without a unit, and gives resetDefaults()
    // something to undo.
    userSetsSlope (1.07);
    EXPECT_FALSE (page().getResetButton().isEnabled());
    page().resetDefaults();
    expectShown (0, 1.0, 0);
    expectStatus ("Connect a Veloria via USB to read its settings", grey);
}

TEST_F (UserConfigPageTest, EachModelHasItsRowsWhereTheLayoutPutsThem)
{
    using R = juce::Rectangle<int>;
    struct Case { Model model; bool slope; R mode; R channel; };
    // Without the slope row the other rows move up by 168 pixels: the mode from 268 to 100 and the
    // channel from 426 to 258. The buttons stay where they are for both models.
    const Case cases[] = {
        { Model::veloria, true,  { 80, 268, 320, 44 }, { 210, 426, 120, 40 } },
        { Model::ithrane, false, { 80, 100, 320, 44 }, { 210, 258, 120, 40 } },
    };

    for (auto& c : cases)
    {
        // The layout depends on the model alone, so no unit is connected here.
        openModel (c.model);
        EXPECT_EQ (page().getSlopeSlider().isVisible(), c.slope);
        EXPECT_EQ (page().getChannelDropdown().isVisible(), ! c.slope);
        EXPECT_EQ (page().getSlopeSlider().getBounds(), R (210, 100, 480, 52));
        EXPECT_EQ (page().getModeControl().getBounds(), c.mode);
        EXPECT_EQ (page().getChannelDropdown().getBounds(), c.channel);
        EXPECT_EQ (page().getReadButton().getBounds(), R (50, 558, 208, 52));
        EXPECT_EQ (page().getWriteButton().getBounds(), R (258, 558, 202, 52));
        EXPECT_EQ (page().getResetButton().getBounds(), R (460, 558, 180, 52));
        goBack();
    }
}

TEST_F (UserConfigPageTest, ValuesOutsideTheListsAreClampedOrLeftOut)
{
    // An answer with a mode or channel the lists do not hold is refused by the link and asked again.
    auto& unit = open (Model::ithrane, { 1, 10000, 5, 3, 74, false });
    // Four bad answers are needed because the link asks again after each; with fewer, a later try
    // would succeed and the read would not fail.
    unit.addFault ('w', Fault::malformed (Fault::Kind::outOfRange), 4);
    click (page().getReadButton());
    expectStatus (joined ("Read failed", joined ("No valid reply", "the unit's firmware may not match this tool; update it")), errorRed);
    expectShown (1, 1.0, 5);

    // Handed over anyway, the mode is clamped and a channel without an item leaves the selection.
    struct Case { UserConfigParams params; int mode, channel; };
    const Case cases[] = {
        { { 2, 1.0, 16 },  1, 5 },
        { { -3, 1.0, -1 }, 0, 5 },
        { { 1, 1.0, 15 },  1, 15 },
    };

    for (auto& c : cases)
    {
        // Puts the selection back to channel 5 before each case. The rows with channels 16 and -1
        // must leave it there, and the row with 15 shows that a channel in the list does replace
        // it.
        page().getChannelDropdown().setSelectedId (5);
        page().applyParams (c.params);
        expectShown (c.mode, 1.0, c.channel);
    }
}
