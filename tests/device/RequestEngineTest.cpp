/*
 * Runs the controller's settings and version requests against a simulated unit and checks what
 * goes over the wire, what is reported back and how often. A job sends a request, waits for its
 * answer, resends when the answer is missing or unusable, and ends in one callback. In the log,
 * 'x' is a settings write, 'w' a settings read, 'o' the version query and 'v' a poll while
 * following. Most tests run on the fixture's clock, so a deadline passes when the test moves that
 * clock, while pumping the message loop lets answers be handled. Faults set on the unit decide
 * which answers get lost, spoilt or delayed, and have to be in place before the request they are
 * meant for.
 */
#include "support/ControllerFixture.h"

namespace
{
    // Collects what a callback reported. The other fields mean nothing until calls is above 0, and
    // a job reported twice shows as calls == 2.
    struct Outcome
    {
        int calls = 0;
        DeviceController::WavetableResult result {};
        UserConfigParams params;
        bool calibrating = false;
        ZandrelConfigParams zandrel;
    };

    // The callback holds a reference, so the Outcome must live until the job has reported.
    // Assigning {} to it between jobs resets the same object.
    DeviceController::UserConfigDone record (Outcome& o)
    {
        return [&o] (auto r, auto p, bool c) { ++o.calls; o.result = r; o.params = p; o.calibrating = c; };
    }

    DeviceController::ZandrelConfigDone recordZandrel (Outcome& o)
    {
        return [&o] (auto r, auto p) { ++o.calls; o.result = r; o.zandrel = p; };
    }

    /** The in-memory backend, but with a way to make an answer reach the program at a chosen
        moment: a held answer is taken in by the next input that starts, or by the listening one
        when the test releases it.
    */
    class HoldingBackend final : public MidiBackend
    {
    public:
        explicit HoldingBackend (VirtualMidiBackend& b) : inner (b) {}

        void hold (const juce::MidiMessage& answer)   { held = answer; }

        void release()
        {
            // Without a listening input the answer stays held until one starts. It is taken out of
            // held before the handler runs, so it is delivered once even if the handler leads back
            // here.
            if (held.has_value() && listening != nullptr)
                listening->handleIncomingMidiMessage (nullptr, *std::exchange (held, std::nullopt));
        }

        juce::Array<MidiPortInfo> getInputs() override                                 { return inner.getInputs(); }
        juce::Array<MidiPortInfo> getOutputs() override                                { return inner.getOutputs(); }
        std::unique_ptr<MidiOutputPort> openOutput (const juce::String& id) override   { return inner.openOutput (id); }

        std::unique_ptr<MidiInputPort> openInput (const juce::String& id, juce::MidiInputCallback& callback) override
        {
            // The inner port gets the caller's callback directly, so the unit's own answers do not
            // pass through the wrapper. The wrapper exists to know which callback is listening. A
            // failed open is passed on as null.
            auto port = inner.openInput (id, callback);
            return port != nullptr ? std::make_unique<Input> (*this, std::move (port), callback) : nullptr;
        }

    private:
        struct Input final : public MidiInputPort
        {
            Input (HoldingBackend& o, std::unique_ptr<MidiInputPort> p, juce::MidiInputCallback& c)
                : owner (o), port (std::move (p)), callback (c) {}

            // Stopping here keeps listening from pointing at a callback whose input is gone.
            ~Input() override   { stop(); }

            void start() override
            {
                port->start();
                // Must be set before release(), which delivers to whatever is listening. A held
                // answer thus arrives inside start(), ahead of any request sent after it.
                owner.listening = &callback;
                owner.release();
            }

            void stop() override
            {
                // If another input's callback has started listening since, it stays registered.
                if (owner.listening == &callback)
                    owner.listening = nullptr;

                port->stop();
            }

            HoldingBackend& owner;
            std::unique_ptr<MidiInputPort> port;
            juce::MidiInputCallback& callback;
        };

        VirtualMidiBackend& inner;
        juce::MidiInputCallback* listening = nullptr;   // message thread only, as are all calls here
        std::optional<juce::MidiMessage> held;
    };
}

using RequestEngineTest = ControllerFixture;

TEST_F (RequestEngineTest, SettingsWritesPutExactBytesOnTheWire)
{
    // Only the parameter struct that fits the model is used; sent is the expected payload of the
    // 'x' request.
    struct Case { Model model; UserConfigParams params; ZandrelConfigParams zandrel; Bytes sent; };
    // A slope travels as ten-thousandths in two bytes, high byte first: 1.23456 gives 12345.6,
    // rounded to 12346, which is 0x303A. It is limited to 5000..19999, so 0.2 (2000) becomes 5000
    // and 2.5 (25000) becomes 19999, while NaN becomes 10000, a slope of 1.0. A mode of 7 goes out
    // as 1 and -3 as 0, and an Ithrane channel of 20 as 15. A Zandrel packs its two flags into the
    // first byte, the first as 1 and the second as 2; then -1 is raised to 0 and 200 lowered to
    // 119.
    const Case cases[] = {
        { Model::veloria, { 1, 1.23456, 0 }, {}, { 1, 0x30, 0x3A } },
        { Model::veloria, { 0, 0.2, 0 },     {}, { 0, 0x13, 0x88 } },     // 5000
        { Model::veloria, { 0, 2.5, 0 },     {}, { 0, 0x4E, 0x1F } },     // 19999
        { Model::veloria, { 0, 1.00005, 0 }, {}, { 0, 0x27, 0x11 } },     // 10001
        { Model::veloria, { 0, 0.50005, 0 }, {}, { 0, 0x13, 0x89 } },     // exactly 5000.5: away from zero
        { Model::veloria, { 7, std::numeric_limits<double>::quiet_NaN(), 0 }, {}, { 1, 0x27, 0x10 } },
        { Model::ithrane, { -3, 1.0, 20 },   {}, { 0, 15 } },
        { Model::ithrane, { 1, 1.0, 9 },     {}, { 1, 9 } },
        { Model::zandrel, {}, { false, true, 3, 200 }, { 2, 3, 119 } },
        { Model::zandrel, {}, { true, false, -1, 7 },  { 1, 0, 7 } },
    };

    for (auto& c : cases)
    {
        auto& unit = connect (c.model);
        Outcome o;

        if (c.model == Model::veloria)      controller->writeVeloriaSettings (c.params, record (o));
        else if (c.model == Model::ithrane) controller->writeIthraneSettings (c.params, record (o));
        else                                controller->writeZandrelSettings (c.zandrel, recordZandrel (o));

        ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
        EXPECT_EQ (o.calls, 1);
        EXPECT_EQ (o.result, Result::success);

        // A successful write is two requests: the 'x' with the values, then an empty 'w' that
        // reads back what the unit now holds.
        auto log = unit.getLog();
        ASSERT_EQ (log.size(), 2u);
        EXPECT_EQ (log[0].command, 'x');
        EXPECT_EQ (log[0].payload, c.sent);
        EXPECT_EQ (log[1].command, 'w');
        EXPECT_TRUE (log[1].payload.empty());

        // The unit has to be gone before the next case connects, since several cases in a row use
        // the same model.
        controller->leaveDefinition();
        units.back()->unplug();
        controller->scanPorts();
    }
}

TEST_F (RequestEngineTest, ReadBackReportsWhatTheUnitHolds)
{
    auto& unit = connect (Model::veloria);
    unit.setSettings ({ 1, 10000, 0, 3, 74, true });

    Outcome o;
    controller->writeVeloriaSettings ({ 0, 1.5, 0 }, record (o));
    ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
    EXPECT_EQ (o.result, Result::rejected);            // calibrating: 'x' refused, no read-back
    EXPECT_EQ (unit.countReceived ('w'), 0);
    EXPECT_DOUBLE_EQ (o.params.pitchSlope, 1.0);       // defaults after a failed job

    unit.setCalibrating (false);
    // Without this reset calls would still be 1 from the refused write, and the wait below would
    // end at once.
    o = {};
    controller->writeVeloriaSettings ({ 0, 1.23456, 0 }, record (o));
    ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
    EXPECT_EQ (o.result, Result::success);
    EXPECT_EQ (o.params.mode, 0);
    // The reported slope comes from the read-back: the unit holds 12346 steps, so 1.2346 is shown
    // and not the 1.23456 that was asked for.
    EXPECT_DOUBLE_EQ (o.params.pitchSlope, 1.2346);
    EXPECT_FALSE (o.calibrating);

    // Calibration blocks writes but not reads; the read succeeds and passes the flag on.
    unit.setCalibrating (true);
    o = {};
    controller->readVeloriaSettings (record (o));
    ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
    EXPECT_EQ (o.result, Result::success);
    EXPECT_TRUE (o.calibrating);
}

TEST_F (RequestEngineTest, AnswersThatDoNotCountAreRetriedUpToThreeTimes)
{
    struct Case { const char* name; Fault fault; int faults; Result result; int sends; };
    // A request goes out at most four times, once and then three resends. Three bad answers
    // therefore still end in success on the fourth send, while four use up all sends and give
    // noValidReply. A rejection is a valid answer and ends the job after one send. An
    // acknowledgement with the wrong letter, 'z' for a 'w', counts as no answer and leads to a
    // resend.
    const Case cases[] = {
        { "busy twice",          Fault::busyAnswer(),                          2, Result::success,      3 },
        { "busy four times",     Fault::busyAnswer(),                          4, Result::noValidReply, 4 },
        { "odd nibbles",         Fault::malformed (Fault::Kind::oddNibbles),   3, Result::success,      4 },
        { "wrong length",        Fault::malformed (Fault::Kind::wrongLength),  4, Result::noValidReply, 4 },
        { "out of range",        Fault::malformed (Fault::Kind::outOfRange),   1, Result::success,      2 },
        { "lost",                Fault::dropped(),                             4, Result::noValidReply, 4 },
        { "lost then answered",  Fault::dropped(),                             3, Result::success,      4 },
        { "rejected",            Fault::rejected (5),                          1, Result::rejected,     1 },
        { "acknowledged instead", Fault::customAnswer ({}, 'z'),               1, Result::success,      2 },
    };

    auto& unit = connect (Model::ithrane);

    for (auto& c : cases)
    {
        // The sends are compared per case on one shared unit, so the log starts empty each time.
        unit.clearLog();
        unit.addFault ('w', c.fault, c.faults);
        Outcome o;
        controller->readIthraneSettings (record (o));

        settle();
        // A dropped answer leaves the job waiting until the clock passes its deadline, so pumping
        // messages alone would not bring it to an end.
        expireUntil ([&] { return o.calls > 0; });
        // Gives a surplus answer or a second report the chance to show before calls is compared
        // with 1.
        settle();
        EXPECT_EQ (o.calls, 1) << c.name;
        EXPECT_EQ (o.result, c.result) << c.name;
        EXPECT_EQ (unit.countReceived ('w'), c.sends) << c.name;
        unit.clearFaults();
    }
}

TEST_F (RequestEngineTest, EachRequestOfAJobHasResendsOfItsOwn)
{
    auto& unit = connect (Model::ithrane);
    // Two busy answers and a lost one use up all three resends of the 'x', and three lost ones
    // those of the 'w'. The job succeeds after 4 + 4 = 8 sends, which it could not do if both
    // requests drew on one allowance of three.
    unit.addFault ('x', Fault::busyAnswer(), 2);
    unit.addFault ('x', Fault::dropped());
    unit.addFault ('w', Fault::dropped(), 3);

    Outcome o;
    controller->writeIthraneSettings ({ 1, 1.0, 4 }, record (o));

    settle();
    expireUntil ([&] { return o.calls > 0; });

    EXPECT_EQ (o.result, Result::success);
    EXPECT_EQ (o.params.channel, 4);
    EXPECT_EQ (unit.countReceived ('x'), 4);
    EXPECT_EQ (unit.countReceived ('w'), 4);
}

TEST_F (RequestEngineTest, ResendsKeepTheirDeadlineAcrossTheCounterWrap)
{
    // The clock starts 256 ms short of the 32-bit wrap, so a deadline around 300 ms away can have
    // a small value while the present time is still a large one. Comparing the two values directly
    // would make the resend due at once; their difference has to be used.
    clock.set (0xffffff00u);
    auto& unit = connect (Model::ithrane);
    unit.addFault ('w', Fault::dropped());

    Outcome o;
    controller->readIthraneSettings (record (o));
    settle();
    expire (200);                                  // not yet due, although the counter wrapped
    EXPECT_EQ (unit.countReceived ('w'), 1);
    EXPECT_EQ (o.calls, 0);

    // 350 ms in all, which is past the deadline: the second send goes out and is answered.
    expire (150);
    ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
    EXPECT_EQ (unit.countReceived ('w'), 2);
    EXPECT_EQ (o.result, Result::success);
}

TEST_F (RequestEngineTest, RefusalsCompleteBeforeTheCallReturns)
{
    auto& unit = connect (Model::veloria);
    Outcome o;

    // No messages are pumped between a refused call and its checks, because the callback has to
    // have run inside the call itself.
    controller->leaveDefinition();
    controller->readVeloriaSettings (record (o));
    EXPECT_EQ (o.calls, 1);
    EXPECT_EQ (o.result, Result::notConnected);

    controller->setDefinition ("veloria");
    settle();
    backend.setOpenFails (unit.getIdentifier(), true);
    o = {};
    controller->readVeloriaSettings (record (o));
    EXPECT_EQ (o.calls, 1);
    EXPECT_EQ (o.result, Result::outputFailed);

    backend.setOpenFails (unit.getIdentifier(), false);
    // Now the output could be opened but the input cannot. The job must not leave an output open
    // behind it, hence the count of 0.
    backend.setInputOpenFails (unit.getIdentifier(), true);
    o = {};
    controller->readVeloriaSettings (record (o));
    EXPECT_EQ (o.result, Result::inputFailed);
    EXPECT_EQ (backend.getOpenOutputCount (unit.getIdentifier()), 0);
    backend.setInputOpenFails (unit.getIdentifier(), false);

    // The first read is still waiting for its answer when the write is made. The write is refused
    // on the spot, and the read goes on undisturbed.
    Outcome first, second;
    controller->readVeloriaSettings (record (first));
    controller->writeVeloriaSettings ({}, record (second));
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (second.result, Result::busy);
    ASSERT_TRUE (pumpUntil ([&] { return first.calls > 0; }));
    EXPECT_EQ (first.result, Result::success);

    // In update mode the unit appears under another identifier, so it has to be scanned and chosen
    // again before the request can be refused for that reason.
    unit.enterUpdateModeNow();
    controller->scanPorts();
    controller->chooseUnit (unit.getUpdateIdentifier());
    o = {};
    controller->readVeloriaSettings (record (o));
    EXPECT_EQ (o.result, Result::inUpdateMode);
}

TEST_F (RequestEngineTest, ARequestDuringTheVersionQueryIsParkedAndASecondIsBusy)
{
    auto& unit = addUnit (Model::zandrel);
    // Losing the first answer keeps the version query open until the clock moves, which leaves
    // room for the two reads below.
    unit.addFault ('o', Fault::dropped());
    controller->scanPorts();
    controller->setDefinition ("zandrel");       // the version query goes out now
    settle();
    ASSERT_EQ (unit.countReceived ('o'), 1);

    Outcome parked, refused;
    // One request can wait behind the version query. It is not reported yet but makes the
    // controller busy; the next one finds the place taken and is refused at once.
    controller->readZandrelSettings (recordZandrel (parked));
    controller->readZandrelSettings (recordZandrel (refused));
    EXPECT_EQ (parked.calls, 0);
    EXPECT_TRUE (controller->isBusy());
    EXPECT_EQ (refused.calls, 1);
    EXPECT_EQ (refused.result, Result::busy);

    // The query's resend is answered; the parked request goes once the lost send's answer has
    // had its time to come.
    ASSERT_TRUE (expireUntil ([&] { return parked.calls > 0; }));
    EXPECT_EQ (parked.result, Result::success);
    EXPECT_EQ (parked.zandrel.controller, 74);
    // In these tests status 0 means the version is not known yet, 1 that it was read and 2 that
    // the query was given up.
    EXPECT_EQ (state.getFirmwareStatus(), 1);
    EXPECT_FALSE (controller->isBusy());
}

TEST_F (RequestEngineTest, AVersionQueryDueDuringASettingsJobFollowsIt)
{
    auto& unit = connect (Model::veloria);
    Outcome o;
    controller->readVeloriaSettings (record (o));

    unit.rename ("Veloria Mk2");                  // its version is unknown under the new name
    controller->scanPorts();
    // The settings read above is still unanswered, so the query is kept back instead of being sent
    // in between, and no 'o' has reached the unit.
    controller->requestFirmwareVersion();
    EXPECT_EQ (unit.countReceived ('o'), 0);

    ASSERT_TRUE (pumpUntil ([&] { return state.getFirmwareStatus() == 1; }));
    // Needs no wait of its own: the query follows the read, so a known version means the read has
    // already ended.
    EXPECT_EQ (o.result, Result::success);
    EXPECT_EQ (unit.countReceived ('o'), 1);
}

TEST_F (RequestEngineTest, VersionIsAskedOncePerPortName)
{
    auto& unit = addUnit (Model::veloria);
    unit.setVersionText ("v2.1");
    unit.setDefaultFault ('o', Fault::customAnswer (Bytes (17, 0)));   // zero first byte: malformed
    controller->scanPorts();
    controller->setDefinition ("veloria");

    // Each round lets one send run out. With every answer malformed, the query ends after one send
    // and three resends, which gives the count of 4 and status 2.
    for (int i = 0; i < 4; ++i)
        expire();

    ASSERT_TRUE (pumpUntil ([&] { return state.getFirmwareStatus() == 2; }));
    EXPECT_EQ (unit.countReceived ('o'), 4);

    // A failed query counts as asked: neither more time nor an explicit request sends another 'o'
    // while the port name is the same.
    expire (2500);
    controller->requestFirmwareVersion();
    settle();
    EXPECT_EQ (unit.countReceived ('o'), 4);     // not asked again under the same name

    // An empty Fault replaces the default one, so the unit answers properly again.
    unit.setDefaultFault ('o', Fault());
    unit.rename ("Veloria Mk2");
    controller->scanPorts();
    // The new name alone puts the status back to 0. The explicit request then adds one send to the
    // earlier four.
    EXPECT_EQ (state.getFirmwareStatus(), 0);
    controller->requestFirmwareVersion();
    ASSERT_TRUE (pumpUntil ([&] { return state.getFirmwareStatus() == 1; }));
    EXPECT_EQ (state.getFirmwareVersion(), "v2.1");
    EXPECT_EQ (unit.countReceived ('o'), 5);
}

TEST_F (RequestEngineTest, PortsAreReusedWhileFollowingAndClosedAfter)
{
    auto& unit = connect (Model::veloria);
    const auto id = unit.getIdentifier();

    Outcome o;
    controller->readVeloriaSettings (record (o));
    ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
    settle();
    EXPECT_EQ (backend.getOpenOutputCount (id), 0);      // nothing keeps them open
    EXPECT_EQ (backend.getOpenInputCount (id), 0);

    controller->setFollowing (true);
    // The first poll shows that following has its ports open before the reads begin.
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') > 0; }));

    for (int i = 0; i < 3; ++i)
    {
        o = {};
        controller->readVeloriaSettings (record (o));
        ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
        EXPECT_EQ (o.result, Result::success);
        // The reads share the ports that following holds. A second output or a second started
        // input would mean that the job opened its own.
        EXPECT_EQ (backend.getOpenOutputCount (id), 1);
        EXPECT_EQ (backend.getStartedInputCount (id), 1);
    }

    controller->setFollowing (false);
    settle();
    // The result of this wait is ignored on purpose: if the input stays open, the checks below
    // report it.
    pumpUntil ([&] { return backend.getOpenInputCount (id) == 0; });
    EXPECT_EQ (backend.getOpenOutputCount (id), 0);
    EXPECT_EQ (backend.getOpenInputCount (id), 0);
}

TEST_F (RequestEngineTest, AnAnswerQueuedForAnEndedJobNeverReachesTheNext)
{
    auto& unit = connect (Model::ithrane);
    unit.setSettings ({ 1, 10000, 5 });
    unit.addFault ('w', Fault::twice());

    Outcome first, second;
    controller->readIthraneSettings ([&] (auto r, auto p, bool c)
    {
        record (first) (r, p, c);
        // The unit's values change between the jobs, so the two answers can be told apart: the
        // queued duplicate still says channel 5, the real reply to the second read says 9.
        unit.setSettings ({ 0, 10000, 9 });
        controller->readIthraneSettings (record (second));   // starts while the duplicate is queued
    });

    // Both answers reach the link before the first is handled. A duplicate still travelling when
    // the next request goes out could not be told from that request's answer by any link.
    backend.waitUntilDelivered();
    ASSERT_TRUE (pumpUntil ([&] { return second.calls > 0; }));
    settle();
    EXPECT_EQ (first.params.channel, 5);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (second.params.channel, 9);
}

TEST_F (RequestEngineTest, AnAnswerTakenInBeforeARequestWentOutIsNotItsReply)
{
    // A late answer to an earlier job reaches the program before the request goes out, but is
    // handled after: once on an input opened afresh for the job, once on the input that following
    // keeps open between jobs.
    for (const bool following : { false, true })
    {
        SCOPED_TRACE (following ? "input kept open" : "input opened afresh");
        HoldingBackend holding { backend };
        // A controller of its own, because the fixture's one talks to the plain backend and would
        // bypass the held answer.
        auto link = std::make_unique<DeviceController> (holding, clock);
        auto& unit = addUnit (Model::veloria);
        link->scanPorts();
        link->setDefinition ("veloria");
        // A read made while the version query is open would be parked, and the held answer would
        // then not meet the input it is meant for.
        ASSERT_TRUE (pumpUntil ([&] { return link->getState().getFirmwareStatus() != 0; }));
        settle();
        // Mode 1 and slope 1.0 are the true values. The late answer carries 0x3A98 = 15000, so
        // accepting it would show as slope 1.5.
        unit.setSettings ({ 1, 10000 });
        const auto late = SimulatedUnit::makeAnswer ('w', 0, { 2, 0, 0x3A, 0x98, 0 });   // slope 1.5
        Outcome o;
        bool firstPoll = true;

        if (following)
        {
            link->onUnitControls = [&] (auto)       // between two polls, with the input listening
            {
                // Runs on the first poll and not on later ones, so there is one late answer and
                // one read.
                if (std::exchange (firstPoll, false))
                {
                    // The order matters: the late answer is handed to the open input first and the
                    // read is requested after it, so the answer cannot belong to that request.
                    holding.hold (late);
                    holding.release();
                    link->readVeloriaSettings (record (o));
                }
            };
            link->setFollowing (true);
        }
        else
        {
            holding.hold (late);                    // taken in as the job's input starts
            link->readVeloriaSettings (record (o));
        }

        ASSERT_TRUE (pumpUntil ([&] { return o.calls > 0; }));
        EXPECT_EQ (o.result, Result::success);
        EXPECT_EQ (o.params.mode, 1);
        EXPECT_DOUBLE_EQ (o.params.pitchSlope, 1.0);

        link->setFollowing (false);
        settle();
        // The poll callback refers to locals declared after link, which would be destroyed before
        // it. Ending the controller here keeps those references valid for as long as it exists.
        link.reset();
        unit.unplug();
    }
}

TEST_F (RequestEngineTest, AnAnswerToAnEarlierSendNeverStandsForTheNextRequest)
{
    // A unit answering past the deadline gets a request twice and answers both sends. The second
    // answer carries no echo and comes while the next request, or the next job's, is awaited: it
    // must not pass for that request's answer. A prompt unit gets each request once and waits for
    // nothing.
    struct Case { const char* name; juce::uint8 late; int lateMs; bool firstReads; std::optional<Fault> secondWrite;
                  bool calibrate; Result result; int slope; };
    // late names the request whose answers are delayed, and 400 ms lies past the resend deadline.
    // slope is what the unit must hold in the end: 15000 if the second write (1.5) went through,
    // 12000 if it was refused and the first value (1.2) stayed. In the case with a lost answer, a
    // leftover acknowledgement of the first write is the one thing that could wrongly confirm the
    // second.
    const Case cases[] = {
        { "prompt unit",                              'x', 0,   false, std::nullopt,     false, Result::success,  15000 },
        { "prompt unit, refused",                     'x', 0,   false, std::nullopt,     true,  Result::rejected, 12000 },
        { "late acknowledgements, refused next",      'x', 400, false, std::nullopt,     true,  Result::rejected, 12000 },
        { "late acknowledgements, next answer lost",  'x', 400, false, Fault::dropped(), false, Result::success,  15000 },
        { "late reads, a write after a read",         'w', 400, true,  std::nullopt,     false, Result::success,  15000 },
        { "late reads, a write after a write",        'w', 400, false, std::nullopt,     false, Result::success,  15000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The position in the table gives each case its own port name and identifier, "Veloria 1"
        // for the first, so no case meets a unit known from an earlier one.
        const auto port = "Veloria " + juce::String (&c - cases + 1);
        auto& unit = connect (Model::veloria, port, port);
        ASSERT_EQ (state.getInputIdentifier(), port);
        unit.setSettings ({ 0, 10000 });
        unit.clearLog();

        if (c.lateMs > 0)
            unit.setDefaultFault (c.late, Fault::lateOnClock (c.lateMs));

        Outcome first, second;
        // Runs inside the first job's callback, so the second write starts with no pause in which
        // a leftover answer could drain away. Calibration is switched on here and not earlier,
        // because it would have made the unit refuse the first write too.
        auto writeAgain = [&] (auto r, auto p, bool calibrating)
        {
            record (first) (r, p, calibrating);
            unit.setCalibrating (c.calibrate);

            if (c.secondWrite.has_value())
                unit.addFault ('x', *c.secondWrite);

            controller->writeVeloriaSettings ({ 0, 1.5 }, record (second));   // as soon as the values show
        };

        const auto start = clock.now();

        if (c.firstReads)
        {
            // Puts the value on the unit directly, so the first job reports 1.2 whether it reads
            // or writes.
            unit.setSettings ({ 0, 12000 });
            controller->readVeloriaSettings (writeAgain);
        }
        else
        {
            controller->writeVeloriaSettings ({ 0, 1.2 }, writeAgain);
        }

        if (c.lateMs == 0)
        {
            ASSERT_TRUE (pumpUntil ([&] { return second.calls > 0; }));
            // Nothing moved the clock, so both jobs ended without waiting for time to pass, and
            // two writes mean two 'x' with no resend.
            EXPECT_EQ (clock.now(), start);
            EXPECT_EQ (unit.countReceived ('x'), c.firstReads ? 1 : 2);
        }
        else
        {
            ASSERT_TRUE (passTimeUntil (unit, [&] { return second.calls > 0; }));
        }

        EXPECT_EQ (first.result, Result::success);
        EXPECT_DOUBLE_EQ (first.params.pitchSlope, 1.2);
        EXPECT_EQ (second.result, c.result);
        // Looks at the unit itself, because a leftover answer taken for the reply could report
        // success for a write that was never stored.
        EXPECT_EQ (unit.getSettings().slope, c.slope);

        // After a refusal the callback carries default values, which say nothing about the unit.
        if (c.result == Result::success)
        {
            EXPECT_DOUBLE_EQ (second.params.pitchSlope, c.slope / 10000.0);
        }

        unit.setCalibrating (false);
        unit.unplug();
        controller->scanPorts();
    }
}

TEST_F (RequestEngineTest, AUnitPluggedBackUnderItsIdentifierAnswersAgain)
{
    auto& unit = connect (Model::veloria);
    controller->setFollowing (true);                   // keeps the ports open between jobs
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') > 0; }));

    unit.unplug();
    // A scan on each side of the replug makes the controller see the unit go and come back. With a
    // single scan at the end it would find the same ports as before.
    controller->scanPorts();
    unit.plugIn();
    controller->scanPorts();
    controller->autoSelectUnit();
    ASSERT_TRUE (state.isConnected());

    Outcome o;
    controller->readVeloriaSettings (record (o));
    // The wait is not asserted: if the answers no longer arrive, the clock runs through the
    // resends and the result below shows the failure.
    expireUntil ([&] { return o.calls > 0; });

    EXPECT_EQ (o.result, Result::success);
    controller->setFollowing (false);
}

TEST (RequestEngineRealTime, AnUnansweredRequestIsResentAfterItsDeadline)
{
    VirtualMidiBackend backend;
    SimulatedUnit unit (backend, SimulatedUnit::Model::ithrane);
    DeviceController controller (backend);
    controller.scanPorts();
    controller.setDefinition ("ithrane");
    // The version query has to be over first, or the read would be parked behind it and the
    // measured time would cover both.
    ASSERT_TRUE (pumpUntil ([&] { return controller.getState().getFirmwareStatus() == 1; }));

    unit.addFault ('w', SimulatedUnit::Fault::dropped());
    int calls = 0;
    // Starts as a value the test does not expect, so an unset result cannot pass for success.
    auto result = DeviceController::WavetableResult::busy;
    const auto start = juce::Time::getMillisecondCounter();
    controller.readIthraneSettings ([&] (auto r, auto, bool) { ++calls; result = r; });

    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_EQ (result, DeviceController::WavetableResult::success);
    EXPECT_EQ (unit.countReceived ('w'), 2);
    // The first answer is dropped, so the read cannot end before the resend, at least 300 ms after
    // the start. The unsigned difference holds even if the millisecond counter wraps in between.
    EXPECT_GE (elapsed, 300u);
}

namespace
{
    /** Lets a settings read's answer be posted, tells the message loop to stop, and runs what is
        left of it, as at quit; the exit code says whether the read was reported once, as a success. */
    [[noreturn]] void readSettingsAsTheLoopStops (ControllerFixture& test)
    {
        static Outcome outcome;
        test.connect (ControllerFixture::Model::veloria);
        test.controller->readVeloriaSettings (record (outcome));
        // The answer must already be queued when the loop is told to stop, since nothing can be
        // posted after that; pumpFor() then runs what is left.
        test.backend.waitUntilDelivered();
        juce::MessageManager::getInstance()->stopDispatchLoop();
        pumpFor (50);

        // Ends the process at once without running destructors or exit handlers, so the exit code
        // depends on the outcome alone.
        std::_Exit (outcome.calls == 1 && outcome.result == ControllerFixture::Result::success ? 0 : 1);
    }
}

TEST_F (RequestEngineTest, AnswerThatEndsAJobAfterTheLoopWasToldToStop)
{
    // The job's end closes the ports from inside the answer's delivery, when no message can be
    // posted any more. Telling the loop to stop lasts for the whole process, so this runs in a child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // In this style the child starts the test program anew and runs this test from its beginning,
    // so it builds its own fixture and the parent's message loop is never told to stop.
    EXPECT_EXIT (readSettingsAsTheLoopStops (*this), ::testing::ExitedWithCode (0), "");
}
