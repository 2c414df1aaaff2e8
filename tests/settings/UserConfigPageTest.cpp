#include "settings/SettingsPageFixture.h"
#include "settings/UserConfigPage.h"

namespace
{
    struct UserConfigPageTest : SettingsPageFixture<UserConfigPage>
    {
        using Settings = SimulatedUnit::Settings;

        /** Opens the model on the page and plugs in its unit, holding these settings. */
        SimulatedUnit& open (Model model, Settings settings = {}, const juce::String& name = {})
        {
            page->setModel (model == Model::ithrane ? "ithrane" : "veloria");
            return connectWith (model, settings, name);
        }

        void userSetsSlope (double slope)   { page->getSlopeSlider().setValue (slope, juce::sendNotificationSync); }
        void userSetsMode (int mode)        { page->getModeControl().setSelectedIndex (mode, true); }

        void expectStatus (const juce::String& text, juce::Colour colour)
        {
            EXPECT_EQ (page->getStatusText(), text);
            EXPECT_EQ (page->getStatusColour(), colour);
        }

        void expectShown (int mode, double slope, int channel)
        {
            auto p = page->gatherParams();
            EXPECT_EQ (p.mode, mode);
            EXPECT_NEAR (p.pitchSlope, slope, 1e-9);
            EXPECT_EQ (p.channel, channel);
        }

        const juce::String unsaved = joined ("Unsaved changes", "WRITE TO DEVICE to apply");
        const juce::Colour green { 0xff62d84e }, amber { 0xffecc54a }, grey { 0xffb0b69f }, errorRed { 0xffff9e8c };
    };
}

TEST_F (UserConfigPageTest, ShowingThePageReadsTheUnit)
{
    struct Case { Model model; Settings settings; int mode; double slope; int channel; const char* text; bool calibratingText; };
    const Case cases[] = {
        { Model::veloria, { 1, 12346, 0, 3, 74, false }, 1, 1.2346, 0, "1.2346", false },
        { Model::veloria, { 0, 9000, 0, 3, 74, true },   0, 0.9, 0,    "0.9000", true },
        { Model::ithrane, { 1, 10000, 9, 3, 74, true },  1, 1.0, 9,    "1.0000", false },   // no calibrating flag on the wire
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        newPage();
        auto& unit = open (c.model, c.settings);

        page->setVisible (true);
        expectStatus ("Reading from device...", amber);
        EXPECT_TRUE (page->isBusy());
        EXPECT_FALSE (page->getWriteButton().isEnabled());
        EXPECT_TRUE (page->getModeControl().isEnabled());   // editing goes on while the link is in use
        waitIdle();

        EXPECT_EQ (unit.countReceived ('w'), 1);
        expectShown (c.mode, c.slope, c.channel);
        EXPECT_EQ (page->getSlopeText(), c.text);
        EXPECT_TRUE (page->isInSync());
        EXPECT_TRUE (page->getWriteButton().isEnabled());

        if (c.calibratingText)
            expectStatus (joined ("The unit is calibrating", "READ again when it's done"), amber);
        else
            expectStatus ("In sync with device", green);

        removeUnits();
    }
}

TEST_F (UserConfigPageTest, AUnitThatConnectsWhileThePageIsShownIsRead)
{
    page->setModel ("ithrane");
    show();
    expectStatus ("Connect an Ithrane via USB to read its settings", grey);
    EXPECT_FALSE (page->getReadButton().isEnabled());
    EXPECT_FALSE (page->getModeControl().isEnabled());

    auto& unit = addUnit (Model::ithrane);
    unit.setSettings ({ 0, 10000, 15, 3, 74, false });
    controller->scanPorts();
    controller->setDefinition ("ithrane");
    waitIdle();

    expectShown (0, 1.0, 15);
    expectStatus ("In sync with device", green);
    EXPECT_EQ (unit.countReceived ('w'), 1);
}

TEST_F (UserConfigPageTest, EditsStayForTheirUnitAndGoForAnother)
{
    enum class Away { hidden, unplugged };
    enum class Back { same, other };
    struct Case { const char* name; bool edited; Away away; Back back; };
    const Case cases[] = {
        { "hidden, edited",           true,  Away::hidden,    Back::same },
        { "hidden, not edited",       false, Away::hidden,    Back::same },
        { "unplugged, edited",        true,  Away::unplugged, Back::same },
        { "unplugged, not edited",    false, Away::unplugged, Back::same },
        { "another unit, edited",     true,  Away::unplugged, Back::other },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        newPage();
        auto& first = open (Model::veloria, { 0, 10100, 0, 3, 74, false }, "Veloria A");
        show();

        if (c.edited)
            userSetsSlope (1.05);

        if (c.away == Away::hidden)
        {
            page->setVisible (false);
        }
        else
        {
            unplug (first);
            expectStatus (joined ("Unit unplugged", "plug it in again"), grey);
            EXPECT_FALSE (page->getWriteButton().isEnabled());
            // Edits for the unit that is away stay; without edits there is nothing worth keeping.
            expectShown (0, c.edited ? 1.05 : 1.0, 0);
        }

        first.clearLog();
        first.setSettings ({ 0, 10200, 0, 3, 74, false });   // changed on its panel meanwhile
        auto* back = &first;

        if (c.back == Back::other)
        {
            back = &addUnit (Model::veloria, "Veloria B");
            back->setSettings ({ 1, 9500, 0, 3, 74, false });
            controller->scanPorts();
            controller->autoSelectUnit();
            waitIdle();
        }
        else if (c.away == Away::unplugged)
        {
            plugIn (first);
        }

        show();

        if (c.back == Back::other)
        {
            expectShown (1, 0.95, 0);
            expectStatus ("In sync with device", green);
            EXPECT_GE (back->countReceived ('w'), 1);
        }
        else if (c.edited)
        {
            expectShown (0, 1.05, 0);
            expectStatus (unsaved, amber);
            EXPECT_EQ (first.countReceived ('w'), 0);
        }
        else
        {
            expectShown (0, 1.02, 0);   // nothing to keep, so it is read again
            expectStatus ("In sync with device", green);
            EXPECT_GE (first.countReceived ('w'), 1);
        }

        removeUnits();
    }
}

TEST_F (UserConfigPageTest, SlopesCloserThanHalfAStepAreInSync)
{
    struct Case { double offset; bool inSync; };
    const Case cases[] = { { 0.00004, true }, { -0.00004, true }, { 0.00006, false }, { -0.00006, false } };

    open (Model::veloria, { 0, 10000, 0, 3, 74, false });
    show();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        userSetsSlope (1.0 + c.offset);
        EXPECT_EQ (page->isInSync(), c.inSync);
        expectStatus (c.inSync ? juce::String ("In sync with device") : unsaved, c.inSync ? green : amber);
    }
}

TEST_F (UserConfigPageTest, SlopesOutsideTheTrimWidenTheSlider)
{
    // What the unit can send: its own limits, and anything the 16-bit field can carry.
    struct Case { int raw; double min, max; const char* text; };
    const Case cases[] = {
        { 8500,  0.85, 1.1,    "0.8500" },
        { 5000,  0.5,  1.1,    "0.5000" },
        { 19999, 0.9,  1.9999, "1.9999" },
        { 0,     0.0,  1.1,    "0.0000" },
        { 65535, 0.9,  6.5535, "6.5535" },
        { 10000, 0.9,  1.1,    "1.0000" },   // an ordinary slope narrows it again
    };

    auto& unit = open (Model::veloria);
    show();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        unit.setSettings ({ 0, c.raw, 0, 3, 74, false });
        page->readFromDevice();
        waitIdle();

        auto& slider = page->getSlopeSlider();
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.min);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.max);
        EXPECT_DOUBLE_EQ (slider.getValue(), c.raw / 10000.0);
        EXPECT_EQ (page->getSlopeText(), c.text);
        EXPECT_TRUE (page->isInSync());
    }
}

TEST_F (UserConfigPageTest, WriteSendsTheControlsAndConfirmsWithTheReadBack)
{
    auto& unit = open (Model::veloria);
    show();
    userSetsSlope (1.0321);
    userSetsMode (1);
    expectStatus (unsaved, amber);

    click (page->getWriteButton());
    expectStatus ("Written to device", green);
    EXPECT_EQ (unit.getSettings().slope, 10321);
    EXPECT_EQ (unit.getSettings().mode, 1);
    EXPECT_TRUE (page->isInSync());

    // The unit's answer is what the page keeps, even when it differs from what was sent.
    unit.addFault ('w', Fault::customAnswer ({ 2, 0, 0x27, 0x74, 0 }));
    click (page->getWriteButton());
    expectStatus ("Written to device", green);
    expectShown (0, 1.01, 0);
}

TEST_F (UserConfigPageTest, ARejectedWriteReadsTheUnitToTellWhy)
{
    struct Case { const char* name; bool calibrating; int readFaults; const char* headline; const char* hint; };
    const Case cases[] = {
        { "calibrating",       true,  0, "Not written", "the unit is calibrating; finish that first" },
        { "refused",           false, 0, "Device rejected the values", nullptr },
        { "read-back failing", false, 4, "Device rejected the values", nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        newPage();
        auto& unit = open (Model::veloria, { 0, 10000, 0, 3, 74, false });
        show();
        userSetsSlope (1.08);
        unit.setSettings ({ 1, 10200, 0, 3, 74, c.calibrating });
        unit.clearLog();

        if (! c.calibrating)
            unit.addFault ('x', Fault::rejected());

        unit.addFault ('w', Fault::busyAnswer(), c.readFaults);
        click (page->getWriteButton());

        expectStatus (c.hint != nullptr ? joined (c.headline, c.hint) : juce::String (c.headline), errorRed);
        EXPECT_EQ (unit.countReceived ('w'), c.readFaults > 0 ? 4 : 1);
        EXPECT_EQ (unit.getSettings().slope, 10200);
        expectShown (0, 1.08, 0);                 // the user's values stay for another try
        EXPECT_FALSE (page->isBusy());
        EXPECT_TRUE (page->getWriteButton().isEnabled());

        // The values read back are what the controls are now compared with.
        page->updateStatus();
        EXPECT_EQ (page->getStatusText(), unsaved);
        userSetsMode (1);
        userSetsSlope (c.readFaults > 0 ? 1.0 : 1.02);
        EXPECT_EQ (page->isInSync(), c.readFaults == 0);

        removeUnits();
    }
}

TEST_F (UserConfigPageTest, FailuresWhileTheUnitStaysConnectedAreReported)
{
    enum class Setup { busyLink, outputFails, inputFails, noReply, refusedRead };
    struct Case { Setup setup; bool write; juce::String text; };
    const juce::String noReply = joined ("No valid reply", "the unit's firmware may not match this tool; update it");
    const Case cases[] = {
        { Setup::busyLink,    false, joined ("Read failed", "Device busy") + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "another transfer is running" },
        { Setup::outputFails, true,  joined ("Write failed", "Couldn't open MIDI output") },
        { Setup::inputFails,  false, joined ("Read failed", "Couldn't open device for replies") },
        { Setup::noReply,     true,  juce::String ("Write failed") + juce::String::fromUTF8 (" \xe2\x80\x94 ") + noReply },
        { Setup::noReply,     false, juce::String ("Read failed") + juce::String::fromUTF8 (" \xe2\x80\x94 ") + noReply },
        { Setup::refusedRead, false, joined ("Read failed", "Device rejected the values") },
    };

    auto& unit = open (Model::veloria, { 1, 10500, 0, 3, 74, false });
    show();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        userSetsSlope (1.06);
        bool otherDone = false;

        switch (c.setup)
        {
            case Setup::busyLink:    controller->readVeloriaSettings ([&] (auto...) { otherDone = true; }); break;
            case Setup::outputFails: backend.setOpenFails (unit.getIdentifier(), true); break;
            case Setup::inputFails:  backend.setInputOpenFails (unit.getIdentifier(), true); break;
            case Setup::noReply:     unit.addFault (c.write ? 'x' : 'w', Fault::busyAnswer(), 4); break;
            case Setup::refusedRead: unit.addFault ('w', Fault::rejected()); break;
        }

        if (c.write)
            page->writeToDevice();
        else
            page->readFromDevice();

        waitIdle();
        EXPECT_TRUE (pumpUntil ([&] { return otherDone || c.setup != Setup::busyLink; }));
        backend.setOpenFails (unit.getIdentifier(), false);
        backend.setInputOpenFails (unit.getIdentifier(), false);

        expectStatus (c.text, errorRed);
        expectShown (1, 1.06, 0);                 // nothing else changes
        EXPECT_TRUE (page->hasDeviceData());
        EXPECT_FALSE (page->isInSync());
        EXPECT_EQ (unit.getSettings().slope, 10500);
        EXPECT_TRUE (page->getReadButton().isEnabled());
    }
}

TEST_F (UserConfigPageTest, OfflineTexts)
{
    // Never selected, per layout.
    show();
    expectStatus ("Connect a Veloria via USB to read its settings", grey);
    page->setModel ("ithrane");
    page->refreshFromDevice();
    expectStatus ("Connect an Ithrane via USB to read its settings", grey);

    // In update mode, even with unsaved edits: the unit there is another port.
    auto& unit = open (Model::ithrane, { 1, 10000, 4, 3, 74, false });
    ASSERT_TRUE (page->hasDeviceData());
    page->getChannelDropdown().setSelectedIndex (7, true);
    unit.enterUpdateModeNow();
    controller->scanPorts();
    controller->autoSelectUnit();
    waitIdle();

    ASSERT_TRUE (controller->getState().isInUpdateMode());
    expectStatus (joined ("Device is in update mode", "flash its firmware first"), grey);
    EXPECT_FALSE (page->getReadButton().isEnabled());
    EXPECT_FALSE (page->getChannelDropdown().isEnabled());
    EXPECT_FALSE (page->hasDeviceData());
    expectShown (0, 1.0, 0);
}

TEST_F (UserConfigPageTest, ATransferThatFailsWhenTheUnitLeavesShowsTheOfflineText)
{
    auto& unit = open (Model::veloria);
    show();
    userSetsSlope (0.93);
    unit.addFault ('x', Fault::dropped());

    page->writeToDevice();
    settle();
    unit.unplug();
    controller->scanPorts();

    for (int i = 0; i < 5 && page->isBusy(); ++i)
        expire();

    waitIdle();

    expectStatus (joined ("Unit unplugged", "plug it in again"), grey);
    expectShown (0, 0.93, 0);
}

TEST_F (UserConfigPageTest, ResetDefaultsOnlyChangesTheControls)
{
    // With a unit: the defaults differ from what it holds, so they are unsaved edits.
    auto& unit = open (Model::ithrane, { 1, 10000, 6, 3, 74, false });
    show();
    unit.clearLog();
    click (page->getResetButton());
    expectShown (0, 1.0, 0);
    expectStatus (unsaved, amber);
    EXPECT_TRUE (unit.getLog().empty());

    // Without one the button is off; called anyway, the status stays.
    controller->leaveDefinition();
    unplug (unit);
    page->setModel ("veloria");
    page->refreshFromDevice();
    userSetsSlope (1.07);
    EXPECT_FALSE (page->getResetButton().isEnabled());
    page->resetDefaults();
    expectShown (0, 1.0, 0);
    expectStatus ("Connect a Veloria via USB to read its settings", grey);
}

TEST_F (UserConfigPageTest, ModelSwitchForgetsTheUnitEvenMidRead)
{
    open (Model::veloria, { 1, 11000, 0, 3, 74, false });
    show();
    ASSERT_TRUE (page->hasDeviceData());

    page->setModel ("veloria");   // the same model keeps everything
    EXPECT_TRUE (page->hasDeviceData());
    EXPECT_TRUE (page->getSlopeSlider().isVisible());
    EXPECT_FALSE (page->getChannelDropdown().isVisible());

    // The shell switches to the Ithrane while a read of the Veloria is still running: its answer
    // must not be shown as the Ithrane's.
    page->readFromDevice();
    page->setModel ("ithrane");
    EXPECT_FALSE (page->hasDeviceData());
    EXPECT_FALSE (page->getSlopeSlider().isVisible());
    EXPECT_TRUE (page->getChannelDropdown().isVisible());

    controller->leaveDefinition();
    auto& ithrane = addUnit (Model::ithrane);
    ithrane.setSettings ({ 0, 10000, 3, 3, 74, false });
    controller->scanPorts();
    controller->setDefinition ("ithrane");
    waitIdle();

    EXPECT_FALSE (page->hasDeviceData());
    expectShown (0, 1.0, 0);
    expectStatus ("Connect an Ithrane via USB to read its settings", grey);

    controller->autoSelectUnit();   // the link was busy when the model opened
    waitIdle();
    expectShown (0, 1.0, 3);
    expectStatus ("In sync with device", green);
}

TEST_F (UserConfigPageTest, ADeletedPageIgnoresTheAnswerToItsLastRequest)
{
    open (Model::ithrane);
    page->setVisible (true);
    ASSERT_TRUE (page->isBusy());
    window.reset();
    page.reset();
    settle();
}

TEST_F (UserConfigPageTest, ControlsSitWhereTheLayoutPutsThem)
{
    auto bounds = [this] (juce::Component& c) { return c.getBounds(); };
    using R = juce::Rectangle<int>;

    EXPECT_EQ (bounds (page->getSlopeSlider()), R (210, 100, 480, 52));
    EXPECT_EQ (bounds (page->getModeControl()), R (80, 268, 320, 44));
    EXPECT_EQ (bounds (page->getChannelDropdown()), R (210, 426, 120, 40));
    EXPECT_EQ (bounds (page->getReadButton()), R (50, 558, 208, 52));
    EXPECT_EQ (bounds (page->getWriteButton()), R (258, 558, 202, 52));
    EXPECT_EQ (bounds (page->getResetButton()), R (460, 558, 180, 52));

    page->setModel ("ithrane");
    EXPECT_EQ (bounds (page->getModeControl()), R (80, 100, 320, 44));
    EXPECT_EQ (bounds (page->getChannelDropdown()), R (210, 258, 120, 40));
}
