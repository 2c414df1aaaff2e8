/*
 * Runs firmware updates and flash erases of a DeviceController against simulated units on a
 * virtual MIDI backend. A test adds units, opens the model, scripts faults on a unit, writes an
 * image file and starts the update; it then pumps until a callback has recorded a result. The
 * controller and the units share one hand-set clock, so a wait of 15 s is passed by moving that
 * clock, not by waiting. Checks compare three records: the callbacks, the messages the backend
 * sent to each output and what the unit logged. Tests that loop over a table keep one controller
 * for all cases, so each case first clears what the previous one left behind.
 */
#include <gtest/gtest.h>
#include "device/DeviceController.h"
#include "look/SettingsFile.h"
#include "support/FirmwareImageBuilder.h"
#include "support/ManualClock.h"
#include "support/MessageThreadStall.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"
#include "support/VirtualMidiBackend.h"

using Result = DeviceController::FirmwareResult;
using Phase = DeviceController::FirmwarePhase;
using Fault = SimulatedUnit::Fault;
using Bytes = std::vector<juce::uint8>;

namespace
{
    /** A message of the maker's form: F0 'V' 'T' 'M' 00 02 command 00 data F7. */
    Bytes frame (juce::uint8 command, Bytes data = {})
    {
        // The command sits at index 6, where countSent looks for it. With data { 1, 2 } and
        // command 0x7E the message has 11 bytes: eight of header, two of data and the closing F7.
        Bytes m { 0xF0, 'V', 'T', 'M', 0x00, 0x02, command, 0x00 };
        m.insert (m.end(), data.begin(), data.end());
        m.push_back (0xF7);
        return m;
    }

    /** Three data blocks with unanswered messages around them (one of another maker), the final
        block, and one message after it.
    */
    std::vector<Bytes> standardImage()
    {
        // Tests rely on these positions and counts. Commands 0x7E at indexes 1, 2 and 4 are the
        // data blocks, so progress moves in thirds; the final block 0x7F is at index 5, so six of
        // the seven messages are expected to go out. A unit that took the whole image holds four
        // blocks, three of data and the final one.
        return { frame (0x10), frame (0x7E, { 1, 2 }), frame (0x7E, { 3 }), { 0xF0, 0x7D, 0x01, 0x02, 0xF7 },
                 frame (0x7E, { 4 }), frame (0x7F, { 5 }), frame (0x12) };
    }
}

// Holds the simulated world and the records of one update. The members that others refer to are
// declared first: backend and clock are built before the units and the controller and destroyed
// after them.
class FirmwareUpdateTest : public ::testing::Test
{
public:
    FirmwareUpdateTest()
    {
        // This runs after the controller member has been constructed, and RefusalsAndEarlyFailures
        // changes the setting between starts, so the value that counts is the one in place when an
        // update starts.
        writeSetting ("firmware.imageSecret", FirmwareImageBuilder::testSecretHex());
    }

    // The returned reference stays valid when more units are added, because the vector holds
    // pointers and growing it moves those, not the units. It ends with units.clear(), so table
    // tests fetch a new one for each case.
    SimulatedUnit& addUnit (const juce::String& name, const juce::String& id)
    {
        units.push_back (std::make_unique<SimulatedUnit> (backend, SimulatedUnit::Model::veloria, name, id));
        units.back()->setClock (&clock);
        return *units.back();
    }

    /** Opens the model as the shell does, lets the version query end, and starts the logs afresh. */
    void openModel (const juce::String& select = {}, bool waitForVersion = true)
    {
        clock.advance (2500);   // past the pause after a version query that could not start
        controller.scanPorts();
        controller.setDefinition ("veloria");

        // Without an identifier the choice is left to the controller, which is enough with a
        // single unit. Tests with several units name the one they mean.
        if (select.isNotEmpty())
            controller.chooseUnit (select);

        controller.startTicking();

        // Three things end this wait: the version query has given a status, the selected unit is
        // in update mode, or nothing is connected. The last two keep it from waiting for a version
        // status where none may come. The outcome of the pump is not checked here.
        if (waitForVersion)
            pumpUntil ([this] { auto& s = controller.getState(); return s.getFirmwareStatus() != 0 || s.isInUpdateMode() || ! s.isConnected(); });

        // Traffic has to die down before the records are cleared, or a late message of the version
        // query would land in the fresh ones. From here on countSent and the unit logs hold just
        // what the test itself causes.
        backend.waitUntilQuiet();
        backend.clearSent();

        for (auto& u : units)
            u->clearLog();
    }

    // All images go to the same temporary file, so a second call overwrites the first image. The
    // model key is a parameter so that a test can write an image made for another model.
    juce::File writeImage (const std::vector<Bytes>& messages, const char* model = "veloria")
    {
        FirmwareImageBuilder builder;
        builder.modelKey = FirmwareImageBuilder::textField (model);
        builder.withMessages (messages);
        EXPECT_TRUE (builder.writeTo (imageFile.getFile()));
        return imageFile.getFile();
    }

    // Starts an update with callbacks that record into the fixture. The result callback also takes
    // a snapshot of the controller, because the tests go on pumping afterwards and would otherwise
    // see a later state than the one at the moment of the report.
    void start (const juce::File& file)
    {
        controller.startFirmwareUpdate (file,
            [this] (float p) { progress.push_back (p); },
            [this] (Result r)
            {
                results.push_back (r);
                auto& s = controller.getState();
                selectedAtResult = s.getInputIdentifier();
                unitsAtResult = (int) s.getUnits().size();
                timerAtResult = controller.isTicking();
                // The output is the one selected at this moment, so after a successful update this
                // counts version queries on the port the unit came back on.
                versionAskedAtResult = countSent (s.getOutputIdentifier(), 'o');
            },
            [this] (Phase p)
            {
                phases.push_back (p);

                // Sampled in the first phase, when the periodic tick has to be paused already. The
                // flag starts as false, so an update that never reports this phase fails the check
                // as well.
                if (p == Phase::rebooting)
                    timerStoppedAtStart = ! controller.isTicking();
            });
    }

    /** Pumps until the result; while the update is in the given phase, every tick sees the clock
        stepMs further on.
    */
    bool waitForResult (Phase waitingIn = Phase::rebooting, juce::uint32 stepMs = 0)
    {
        // Without a step the clock stands still, so no wait of the controller can run out and the
        // result has to come from an answer or an error.
        if (stepMs == 0)
            return pumpUntil ([this] { return ! results.empty(); });

        for (int i = 0; i < 80 && results.empty(); ++i)
        {
            // The clock moves just in the named phase, so the other waits keep their full length.
            // With steps of 3100 ms and the 12000 ms wait for update mode, three steps reach 9300
            // and the fourth, at 12400, ends it; the smaller steps leave room for requests to be
            // repeated on the way.
            if (! phases.empty() && phases.back() == waitingIn)
                clock.advance (stepMs);

            // One round of timers follows each step, so the controller sees the intermediate times
            // and not one big jump. The loop ends after 80 rounds, which makes an update that
            // hangs a failed assertion and not an endless test.
            runTimersOnce (longestDeadlineCheckMs);
        }

        return ! results.empty();
    }

    // Counts messages sent to one output by the command byte alone; the maker's header is not
    // compared. The size check comes first because index 6 is read: the five-byte message of
    // another maker in standardImage is passed over, while the shortest result of frame has nine
    // bytes.
    int countSent (const juce::String& outputId, int command) const
    {
        int n = 0;

        for (auto& m : backend.getSent (outputId))
            if (m.getRawDataSize() >= 8 && m.getRawData()[6] == command)
                ++n;

        return n;
    }

    VirtualMidiBackend backend;
    ManualClock clock;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    DeviceController controller { backend, clock };
    juce::TemporaryFile imageFile { ".vtmfw" };

    std::vector<float> progress;
    std::vector<Result> results;
    std::vector<Phase> phases;
    juce::String selectedAtResult;
    // Minus one means that no result has come yet, since neither count can be negative. These
    // snapshots are not cleared between the cases of a table; each new result overwrites them.
    int unitsAtResult = -1, versionAskedAtResult = -1;
    bool timerAtResult = false, timerStoppedAtStart = false;
};

//==============================================================================
TEST_F (FirmwareUpdateTest, FlashesTheUnitAndReportsOnceItIsBack)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    openModel();
    const auto image = standardImage();

    start (writeImage (image));
    ASSERT_TRUE (waitForResult());
    // The unit and the backend may still be handling messages when the result arrives, so traffic
    // has to settle before their records are compared.
    backend.waitUntilQuiet();

    EXPECT_EQ (results, std::vector<Result> { Result::success });
    EXPECT_EQ (phases, (std::vector<Phase> { Phase::rebooting, Phase::erasing, Phase::uploading, Phase::verifying, Phase::restarting }));
    // Progress counts data blocks as they are acknowledged: one of three, two of three, three of
    // three. The final block and the unanswered messages add no step.
    EXPECT_EQ (progress, (std::vector<float> { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }));
    EXPECT_TRUE (timerStoppedAtStart);

    // What the unit saw, in order: the request on its normal port, then everything on the
    // update-mode port, the image messages as stored and nothing after the final block.
    std::vector<std::pair<juce::String, Bytes>> expected { { "v1", frame ('z') }, { "v1-dfu", frame ('|') } };

    // The first six messages run up to and including the final block, so the unanswered ones and
    // the one of another maker are expected on the wire too, in their stored places. The seventh
    // is left out, and the restart request follows at once.
    for (size_t i = 0; i < 6; ++i)
        expected.push_back ({ "v1-dfu", image[i] });

    expected.push_back ({ "v1-dfu", frame ('}') });

    const auto log = unit.getLog();
    // More entries are allowed, because the unit also logs what it is asked after its return. This
    // has to be an ASSERT: the loop below indexes the log by the expected size.
    ASSERT_GE (log.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (log[i].outputIdentifier, expected[i].first) << i;
        EXPECT_EQ (log[i].raw, expected[i].second) << i;
    }

    // The result comes after the rescan: the unit that came back is selected again, the update
    // port is gone from the list, the 1000 ms scan runs and the version was asked.
    EXPECT_EQ (selectedAtResult, "v1");
    EXPECT_EQ (unitsAtResult, 1);
    EXPECT_TRUE (timerAtResult);
    // openModel cleared the sent list after its own version query, so this one is a new query made
    // after the unit came back.
    EXPECT_EQ (versionAskedAtResult, 1);
    EXPECT_FALSE (unit.isInUpdateMode());
    EXPECT_FALSE (controller.isFirmwareUpdateRunning());
}

TEST_F (FirmwareUpdateTest, SwitchingFollowingOffDuringAnUpdateLeavesItsPortsAlone)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    openModel();

    // Following off closes the request engine's ports; the update's must stay open.
    controller.startFirmwareUpdate (writeImage (standardImage()), {},
        [this] (Result r) { results.push_back (r); },
        [this] (Phase p)
        {
            if (p == Phase::uploading)
            {
                // Switching on first makes the switching off a change whatever the state was
                // before. It happens inside the phase callback, before the blocks have gone out,
                // so ports closed by mistake would cost the unit blocks.
                controller.setFollowing (true);
                controller.setFollowing (false);
            }
        });

    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (results, std::vector<Result> { Result::success });
    EXPECT_EQ (unit.getBlocks().size(), 4u);
}

TEST_F (FirmwareUpdateTest, AStartEndsTheUnitPreviewWithoutAStop)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    openModel();

    std::vector<juce::String> events;
    controller.onPreviewStatus = [&] (auto status, auto result)
    {
        // Any status other than playing is an end; the result then tells a normal stop from a
        // failure. Preview and update events go into one list, so their relative order can be
        // compared.
        events.push_back (status == DeviceController::PreviewStatus::playing ? "playing"
                    : result == DeviceController::WavetableResult::success ? "stopped" : "failed");
    };
    // Eight tables of 2048 equal bytes. Waiting for the first event makes sure that the preview is
    // playing when the update starts.
    controller.previewTables (std::vector<Bytes> (8, Bytes (2048, 0x11)));
    ASSERT_TRUE (pumpUntil ([&] { return ! events.empty(); }));
    controller.setFollowing (true);
    unit.clearLog();

    controller.startFirmwareUpdate (writeImage (standardImage()), {},
                                    [&] (Result r) { events.push_back (r == Result::success ? "success" : "failure"); },
                                    [&] (Phase p) { if (p == Phase::rebooting) events.push_back ("rebooting"); });
    // Calling back() is allowed here because the playing event is already in the list.
    ASSERT_TRUE (pumpUntil ([&] { return events.back() == "success"; }));

    // The preview reports its end before the update reports its first phase, and the end counts as
    // a success, not as a failure.
    EXPECT_EQ (events, (std::vector<juce::String> { "playing", "stopped", "rebooting", "success" }));
    EXPECT_EQ (unit.countReceived ('u'), 0);          // the unit reboots; no stop is sent
    EXPECT_FALSE (controller.isBusy());

    // Following stayed on: the polls come back once the update has ended.
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') > 0; }));
    controller.setFollowing (false);
}

//==============================================================================
struct ScriptedCase
{
    const char* name;
    // Runs on the unit after the model is open and before the update starts. Faults given with
    // addFault are used up one message at a time; setDefaultFault holds for all messages of that
    // command.
    std::function<void (SimulatedUnit&)> script;
    // These two go to waitForResult. A step of 0 means that the case ends without the clock
    // moving, and the phase is then not looked at.
    Phase waitingIn;
    juce::uint32 stepMs;
    Result expected;
    // Numbers of messages sent, repeats included: 'z' on the normal port, then '}' and 0x7E on the
    // update-mode port.
    int enterRequests, restarts, dataBlocksSent;
    // The normal port once the unit is back, the update-mode port if it was left there, and an
    // empty identifier if it vanished.
    const char* selectedAfter;
    // Stands last with a default, so a case names an image just where it needs a special one.
    std::vector<Bytes> image = standardImage();
};

TEST_F (FirmwareUpdateTest, ScriptedUnitsGiveEachResult)
{
    // The send counts show the retries. A block answered busy is tried four times in all: three
    // busy answers cost three extra sends, so 4 + 1 + 1 = 6 and the update succeeds, while a
    // fourth busy answer ends it after 4. A rejected or unanswered block is not repeated. In the
    // case of the second block, the empty fault is used up by the first block, so the drop meets
    // the second. A silent unit gets three reboot requests or four restart requests before the
    // update gives up.
    const std::vector<ScriptedCase> cases
    {
        { "first reboot request lost", [] (auto& u) { u.addFault ('z', Fault::dropped()); },
          Phase::rebooting, 3100, Result::success, 2, 1, 3, "v1" },
        { "unit never reboots", [] (auto& u) { u.setDefaultFault ('z', Fault::dropped()); },
          Phase::rebooting, 3100, Result::updateModeTimeout, 3, 0, 0, "v1" },
        { "unit leaves without showing an update port", [] (auto& u) { u.setUpdatePort ("Bootloader", "boot"); },
          Phase::rebooting, 3100, Result::updateModeTimeout, 1, 0, 0, "" },
        { "erase refused with busy", [] (auto& u) { u.addFault ('|', Fault::busyAnswer()); },
          Phase::rebooting, 0, Result::eraseFailed, 1, 0, 0, "v1-dfu" },
        { "erase unanswered", [] (auto& u) { u.addFault ('|', Fault::dropped()); },
          Phase::erasing, 3100, Result::eraseFailed, 1, 0, 0, "v1-dfu" },
        { "block rejected", [] (auto& u) { u.addFault (0x7E, Fault::rejected (2)); },
          Phase::rebooting, 0, Result::blockFailed, 1, 0, 1, "v1-dfu" },
        { "block busy four times", [] (auto& u) { u.addFault (0x7E, Fault::busyAnswer(), 4); },
          Phase::rebooting, 0, Result::blockFailed, 1, 0, 4, "v1-dfu" },
        { "block busy three times", [] (auto& u) { u.addFault (0x7E, Fault::busyAnswer(), 3); },
          Phase::rebooting, 0, Result::success, 1, 1, 6, "v1" },
        { "second block unanswered", [] (auto& u) { u.addFault (0x7E, {}); u.addFault (0x7E, Fault::dropped()); },
          Phase::uploading, 1100, Result::blockFailed, 1, 0, 2, "v1-dfu" },
        { "verification fails", [] (auto& u) { u.addFault (0x7F, Fault::rejected (3)); },
          Phase::rebooting, 0, Result::verifyFailed, 1, 0, 3, "v1-dfu" },
        { "verification unanswered", [] (auto& u) { u.addFault (0x7F, Fault::dropped()); },
          Phase::verifying, 2100, Result::verifyFailed, 1, 0, 3, "v1-dfu" },
        { "image without a final block", [] (auto&) {},
          Phase::rebooting, 0, Result::verifyFailed, 1, 0, 2, "v1-dfu", { frame (0x7E, { 1 }), frame (0x7E, { 2 }) } },
        { "image without data blocks", [] (auto&) {},
          Phase::rebooting, 0, Result::success, 1, 1, 0, "v1", { frame (0x10), frame (0x7F, { 9 }) } },
        { "first restart lost", [] (auto& u) { u.addFault ('}', Fault::dropped()); },
          Phase::restarting, 2100, Result::success, 1, 2, 3, "v1" },
        { "unit never comes back", [] (auto& u) { u.setDefaultFault ('}', Fault::dropped()); },
          Phase::restarting, 2100, Result::reconnectTimeout, 1, 4, 3, "v1-dfu" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The old records must go before the next start. A result left over would make
        // waitForResult return at once, and an old last phase could move the clock too early.
        units.clear();
        results.clear();
        phases.clear();
        progress.clear();

        auto& unit = addUnit ("Veloria 1", "v1");
        openModel();
        // The faults are added after openModel, so they meet the messages of the update and leave
        // the opening undisturbed.
        c.script (unit);
        start (writeImage (c.image));

        ASSERT_TRUE (waitForResult (c.waitingIn, c.stepMs));
        backend.waitUntilQuiet();

        EXPECT_EQ (results, std::vector<Result> { c.expected });
        EXPECT_EQ (countSent ("v1", 'z'), c.enterRequests);
        EXPECT_EQ (countSent ("v1-dfu", '}'), c.restarts);
        EXPECT_EQ (countSent ("v1-dfu", 0x7E), c.dataBlocksSent);
        // The erase is sent once and not repeated, even when it is refused or unanswered. It is
        // missing just where update mode was never reached.
        EXPECT_EQ (countSent ("v1-dfu", '|'), c.expected == Result::updateModeTimeout ? 0 : 1);
        EXPECT_EQ (selectedAtResult, c.selectedAfter);
        // Compared a second time after the traffic has settled, so a selection that changes after
        // the report is noticed as well.
        EXPECT_EQ (controller.getState().getInputIdentifier(), c.selectedAfter);
        EXPECT_TRUE (timerAtResult);

        // A unit that never comes back has still taken the whole image and passed its
        // verification, so that case reaches the restarting phase just as a success does.
        const bool flashed = c.expected == Result::success || c.expected == Result::reconnectTimeout;
        EXPECT_EQ (! phases.empty() && phases.back() == Phase::restarting, flashed);
    }
}

//==============================================================================
TEST_F (FirmwareUpdateTest, RefusalsAndEarlyFailures)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (FirmwareUpdateTest&)> setUp;   // returns the image to start with
        Result expected;
        // True if the result callback runs inside the call that starts the update, so that the
        // caller has its answer before the call returns.
        bool beforeReturn;
        int enterRequests;
    };

    // Each set-up opens the model before it makes a port fail, so the failure meets the update and
    // not the opening. The model key must match exactly: "Veloria" is refused where "veloria" is
    // taken. A failing normal output is reported before the call returns, with no request sent; a
    // failing update-mode output shows up later, when the unit has already had its one request.
    const std::vector<Case> cases
    {
        { "no unit", [] (auto& t) { t.openModel(); return t.writeImage (standardImage()); },
          Result::notConnected, true, 0 },
        { "missing file", [] (auto& t) { t.addUnit ("Veloria 1", "v1"); t.openModel(); return t.imageFile.getFile().getSiblingFile ("none.vtmfw"); },
          Result::invalidFile, true, 0 },
        { "no image secret set", [] (auto& t)
          {
              t.addUnit ("Veloria 1", "v1");
              t.openModel();
              auto file = t.writeImage (standardImage());
              writeSetting ("firmware.imageSecret", {});
              return file;
          },
          Result::invalidFile, true, 0 },
        { "image of another model", [] (auto& t) { t.addUnit ("Veloria 1", "v1"); t.openModel(); return t.writeImage (standardImage(), "ithrane"); },
          Result::wrongModel, true, 0 },
        { "model key in other case", [] (auto& t) { t.addUnit ("Veloria 1", "v1"); t.openModel(); return t.writeImage (standardImage(), "Veloria"); },
          Result::wrongModel, true, 0 },
        { "normal output fails", [] (auto& t)
          {
              t.addUnit ("Veloria 1", "v1");
              t.openModel();
              t.backend.setOpenFails ("v1", true);
              return t.writeImage (standardImage());
          },
          Result::outputFailed, true, 0 },
        { "update-mode output fails", [] (auto& t)
          {
              t.addUnit ("Veloria 1", "v1");
              t.openModel();
              t.backend.setOpenFails ("v1-dfu", true);
              return t.writeImage (standardImage());
          },
          Result::outputFailed, false, 1 },
        { "update-mode input fails", [] (auto& t)
          {
              // A unit left in update mode whose input and output have identifiers of their own.
              t.backend.addInput ("Veloria_DFU", "in-dfu");
              // A simulated unit uses one identifier for both directions, and a failure set on
              // that gives outputFailed, as in the case above. With two identifiers the output
              // opens and the input alone fails.
              t.backend.addOutput ("Veloria_DFU", "out-dfu");
              t.openModel();
              t.backend.setOpenFails ("in-dfu", true);
              return t.writeImage (standardImage());
          },
          Result::ackInputFailed, false, 0 },
        // Last: the job it waits for is never answered.
        { "settings job running", [] (auto& t)
          {
              t.addUnit ("Veloria 1", "v1").addFault ('w', Fault::dropped());
              t.openModel();
              // The unit drops the 'w' request, so this job stays pending and the update meets a
              // controller that is busy.
              t.controller.readVeloriaSettings ([] (auto...) {});
              return t.writeImage (standardImage());
          },
          Result::busy, true, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Takes back whatever the previous case changed: the setting, the records, the failing
        // ports, the ports added by hand and the open definition. A new case that changes
        // something else needs its own line here.
        writeSetting ("firmware.imageSecret", FirmwareImageBuilder::testSecretHex());
        units.clear();
        results.clear();
        phases.clear();
        backend.setOpenFails ("v1", false);
        backend.setOpenFails ("v1-dfu", false);
        backend.removePortPair ("in-dfu");
        backend.removeOutput ("out-dfu");
        controller.leaveDefinition();

        const auto file = c.setUp (*this);
        start (file);

        // Has to be checked before anything is pumped; afterwards an immediate result and a later
        // one look the same.
        EXPECT_EQ (results.size(), c.beforeReturn ? 1u : 0u);
        ASSERT_TRUE (waitForResult());
        backend.waitUntilQuiet();

        EXPECT_EQ (results, std::vector<Result> { c.expected });
        EXPECT_EQ (countSent ("v1", 'z'), c.enterRequests);
        // None of these failures may get as far as the erase, on either kind of update-mode port.
        // After it the unit's old firmware would be gone.
        EXPECT_EQ (countSent ("v1-dfu", '|') + countSent ("out-dfu", '|'), 0);
        EXPECT_TRUE (controller.isTicking());
        EXPECT_FALSE (controller.isFirmwareUpdateRunning());

        // A refusal leaves the link as it was: the settings job still runs and no phase was shown.
        if (c.expected == Result::busy)
        {
            EXPECT_TRUE (phases.empty());
        }
    }
}

TEST_F (FirmwareUpdateTest, StartDuringAnUpdateIsIgnored)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    // With its erase unanswered the update stays in the erasing phase, so the second start is sure
    // to meet a running one.
    unit.addFault ('|', Fault::dropped());
    openModel();
    const auto file = writeImage (standardImage());

    start (file);
    pumpUntil ([this] { return ! phases.empty() && phases.back() == Phase::erasing; });

    int secondCalls = 0;
    // The second caller hears nothing at all, not even a busy result. One counter for its three
    // callbacks is enough, as it must stay at zero.
    controller.startFirmwareUpdate (file, [&] (float) { ++secondCalls; }, [&] (Result) { ++secondCalls; },
                                    [&] (Phase) { ++secondCalls; });

    // One millisecond past the 15000 ms erase wait. The first update then ends with its own
    // result, and the single erase counted below shows that the second start sent none.
    clock.advance (15001);
    ASSERT_TRUE (waitForResult());
    backend.waitUntilQuiet();
    EXPECT_EQ (results, std::vector<Result> { Result::eraseFailed });
    EXPECT_EQ (secondCalls, 0);
    EXPECT_EQ (countSent ("v1-dfu", '|'), 1);
}

TEST_F (FirmwareUpdateTest, TheTickStaysPausedUntilTheResultAndThenDoesWhatWasLastAskedOfIt)
{
    addUnit ("Veloria 1", "v1");
    openModel();
    const auto file = writeImage (standardImage());

    // The second pass goes on with the same unit and open model. The first one ends with the tick
    // running, so stopping it in the second is a real change.
    for (const bool startedMeanwhile : { true, false })
    {
        SCOPED_TRACE (startedMeanwhile ? "started meanwhile" : "stopped meanwhile");
        results.clear();
        // Starts as true, so the check below also fails if the uploading phase is never reported.
        bool tickingDuringTheUpdate = true;

        controller.startFirmwareUpdate (file, {}, [this] (Result r) { results.push_back (r); }, [&] (Phase p)
        {
            if (p != Phase::uploading)
                return;

            if (startedMeanwhile)
                controller.startTicking();
            else
                controller.stopTicking();

            // Read right after the request, in both passes: asking for the tick during an update
            // is remembered but does not start it yet.
            tickingDuringTheUpdate = controller.isTicking();
        });

        ASSERT_TRUE (waitForResult());
        EXPECT_EQ (results, std::vector<Result> { Result::success });
        EXPECT_FALSE (tickingDuringTheUpdate);
        EXPECT_EQ (controller.isTicking(), startedMeanwhile);
    }
}

//==============================================================================
// Two units of one model: the update follows the unit it flashes.
TEST_F (FirmwareUpdateTest, AnotherUnitWaitingInUpdateModeIsLeftAlone)
{
    // Built by hand because addUnit makes units of the other model. It tests that the update looks
    // at the model of a waiting unit and not just at its being in update mode.
    units.push_back (std::make_unique<SimulatedUnit> (backend, SimulatedUnit::Model::zandrel, "Zandrel 1", "z1"));
    auto& otherModel = *units.back();
    otherModel.enterUpdateModeNow();
    auto& other = addUnit ("Veloria 2", "v2");
    // Both bystanders enter update mode before openModel, so their ports are already in the list
    // when the update begins to look for the port of its own unit.
    other.enterUpdateModeNow();
    auto& unit = addUnit ("Veloria 1", "v1");
    openModel ("v1");
    ASSERT_EQ (controller.getState().getInputIdentifier(), "v1");

    start (writeImage (standardImage()));
    ASSERT_TRUE (waitForResult());
    backend.waitUntilQuiet();

    EXPECT_EQ (results, std::vector<Result> { Result::success });
    // openModel cleared the logs, so a single message of the update sent to the wrong port would
    // show here.
    EXPECT_TRUE (other.getLog().empty());
    EXPECT_TRUE (otherModel.getLog().empty());
    EXPECT_TRUE (other.isInUpdateMode());
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_EQ (selectedAtResult, "v1");
}

TEST_F (FirmwareUpdateTest, AUnitInUpdateModeIsFlashedOnItsOwnPort)
{
    auto& other = addUnit ("Veloria 2", "v2");
    other.enterUpdateModeNow();
    auto& unit = addUnit ("Veloria 1", "v1");
    unit.enterUpdateModeNow();
    // Here the update-mode port itself is selected, and a second unit of the same model waits
    // beside it. The selected port alone tells which of the two is to be flashed.
    openModel ("v1-dfu");
    ASSERT_TRUE (controller.getState().isInUpdateMode());

    start (writeImage (standardImage()));
    ASSERT_TRUE (waitForResult());
    backend.waitUntilQuiet();

    EXPECT_EQ (results, std::vector<Result> { Result::success });
    EXPECT_EQ (countSent ("v1-dfu", 'z'), 1);    // the request goes to the port the unit has
    EXPECT_EQ (unit.getBlocks().size(), 4u);
    EXPECT_TRUE (other.getLog().empty());
    EXPECT_EQ (selectedAtResult, "v1");
}

TEST_F (FirmwareUpdateTest, AnotherRunningUnitDoesNotPassForTheFlashedOne)
{
    addUnit ("Veloria 2", "v2");
    auto& unit = addUnit ("Veloria 1", "v1");
    // The flashed unit ignores each restart request and stays in update mode, while the other one
    // shows a normal port of the same model all the time. If that port were accepted, the result
    // would be a success.
    unit.setDefaultFault ('}', Fault::dropped());
    openModel ("v1");

    start (writeImage (standardImage()));
    // The restart wait is 12000 ms: five steps of 2100 reach 10500, and the sixth, at 12600, ends
    // it.
    ASSERT_TRUE (waitForResult (Phase::restarting, 2100));
    backend.waitUntilQuiet();

    EXPECT_EQ (results, std::vector<Result> { Result::reconnectTimeout });
    EXPECT_EQ (countSent ("v1-dfu", '}'), 4);
    EXPECT_EQ (selectedAtResult, "v1-dfu");
}

//==============================================================================
TEST_F (FirmwareUpdateTest, AStaleAnswerIsNotCreditedToTheNextBlock)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    // The rejected final block is what makes a shift visible. With the extra answer credited to
    // block two, the answer to block two would go to block three and that of block three to the
    // final block, and the update would end as a success.
    unit.addFault (0x7F, Fault::rejected (3));
    openModel();

    // Once the first block is acknowledged, and before the second goes out, one more answer has
    // already come in (a duplicate or a late one). Were it taken for the second block's, every
    // later answer would be one block early and the rejected verification would go unnoticed.
    bool injected = false;
    controller.startFirmwareUpdate (writeImage (standardImage()),
        [&] (float)
        {
            // The exchange returns the old value, so the answer is injected on the first progress
            // report and on none of the later ones.
            if (std::exchange (injected, true))
                return;

            backend.sendFromDevice ("v1-dfu", SimulatedUnit::makeAnswer ('z', 0));
            // The callback returns after the answer has been delivered, which places it before the
            // second block is sent. Without this wait it could arrive later and pass for a real
            // answer.
            backend.waitUntilDelivered();
        },
        [this] (Result r) { results.push_back (r); },
        [this] (Phase p) { phases.push_back (p); });

    ASSERT_TRUE (waitForResult());
    EXPECT_TRUE (injected);
    EXPECT_EQ (results, std::vector<Result> { Result::verifyFailed });
    EXPECT_EQ (unit.getBlocks().size(), 4u);
}

TEST_F (FirmwareUpdateTest, DeadlinesHoldAcrossTheCounterWrap)
{
    struct Case { const char* name; juce::uint8 silentCommand; Phase waitingIn; juce::uint32 waitMs; Result expected; };

    const std::vector<Case> cases
    {
        { "update-mode wait", 'z', Phase::rebooting, 12000, Result::updateModeTimeout },
        { "erase wait", '|', Phase::erasing, 15000, Result::eraseFailed },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        units.clear();
        results.clear();
        phases.clear();
        auto& unit = addUnit ("Veloria 1", "v1");
        unit.setDefaultFault (c.silentCommand, Fault::dropped());
        openModel();
        // The counter wraps 2001 ms from here. A 12000 ms wait begun now ends at 9999 and a 15000
        // ms one at 12999, both smaller than the start time, so a plain comparison of now with the
        // end would give up at once.
        clock.set (0xffffffffu - 2000);
        start (writeImage (standardImage()));

        pumpUntil ([&] { return ! phases.empty() && phases.back() == c.waitingIn; });
        runTimersOnce (longestDeadlineCheckMs);
        EXPECT_TRUE (results.empty());

        // Takes the clock past the wrap to 500 ms before the end, at 9499 or 12499. The 1000 ms
        // below then lead to 500 ms after it.
        clock.advance (c.waitMs - 500);
        runTimersOnce (longestDeadlineCheckMs);
        EXPECT_TRUE (results.empty());

        clock.advance (1000);
        ASSERT_TRUE (waitForResult());
        EXPECT_EQ (results, std::vector<Result> { c.expected });
    }
}

TEST_F (FirmwareUpdateTest, EachWaitLastsItsFullLengthAndNoLonger)
{
    // The unit stays silent through one wait; the clock then stands exactly at its end. An answer
    // given now still counts; a millisecond later the next tick gives up with the wait's result.
    struct Case
    {
        const char* name;
        // Keeps the unit silent through the wait under test, and answer later breaks that silence
        // by hand at the last moment.
        std::function<void (SimulatedUnit&)> silence;
        Phase waitingIn;
        juce::uint32 waitMs;
        std::function<void (FirmwareUpdateTest&, SimulatedUnit&)> answer;
        Result whenTooLate;
        std::vector<Bytes> image = standardImage();
    };

    // Sends the acknowledgement straight from the backend, since the scripted unit has dropped the
    // message it would have answered. The unit parameter is unused and is there to fit the answer
    // field.
    const auto acknowledge = [] (FirmwareUpdateTest& t, SimulatedUnit&)
    {
        t.backend.sendFromDevice ("v1-dfu", SimulatedUnit::makeAnswer ('z', 0));
    };

    // Waits for a port are answered by changing the unit's mode, the others by an acknowledgement.
    // The requests 'z' and '}' are repeated while the unit is silent, so they need a default
    // fault; an erase or a block is sent once when unanswered, and a single fault is enough.
    const std::vector<Case> cases
    {
        { "update-mode port", [] (auto& u) { u.setDefaultFault ('z', Fault::dropped()); },
          Phase::rebooting, 12000, [] (auto&, auto& u) { u.enterUpdateModeNow(); }, Result::updateModeTimeout },
        { "erase", [] (auto& u) { u.addFault ('|', Fault::dropped()); },
          Phase::erasing, 15000, acknowledge, Result::eraseFailed },
        { "data block", [] (auto& u) { u.addFault (0x7E, Fault::dropped()); },
          Phase::uploading, 3000, acknowledge, Result::blockFailed },
        { "final block of an image without data blocks", [] (auto& u) { u.addFault (0x7F, Fault::dropped()); },
          Phase::verifying, 8000, acknowledge, Result::verifyFailed, { frame (0x10), frame (0x7F, { 9 }) } },
        { "normal port after the restart", [] (auto& u) { u.setDefaultFault ('}', Fault::dropped()); },
          Phase::restarting, 12000, [] (auto&, auto& u) { u.leaveUpdateModeNow(); }, Result::reconnectTimeout },
    };

    // In the order in which a successful update reports them. The shortened list below depends on
    // this order.
    const std::vector<Phase> everyPhase { Phase::rebooting, Phase::erasing, Phase::uploading, Phase::verifying, Phase::restarting };

    for (auto& c : cases)
    {
        // Each case runs twice up to the same moment. The two runs differ in one millisecond or
        // one answer, which pins the end of the wait from both sides.
        for (bool tooLate : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (tooLate ? ", one millisecond too late" : ", at the last moment"));
            units.clear();
            results.clear();
            phases.clear();

            auto& unit = addUnit ("Veloria 1", "v1");
            openModel();
            c.silence (unit);

            // How many blocks the unit had received as each phase began.
            std::vector<size_t> blocksAtPhase;
            controller.startFirmwareUpdate (writeImage (c.image), {},
                [this] (Result r) { results.push_back (r); },
                [&] (Phase p)
                {
                    phases.push_back (p);
                    blocksAtPhase.push_back (unit.getBlocks().size());
                });

            // Nothing moves the clock but this test, so the wait began at the current time.
            ASSERT_TRUE (pumpUntil ([&] { return ! phases.empty() && phases.back() == c.waitingIn; }));
            // Exactly at the end of the wait, and the timers run once so that the controller looks
            // at this time: it must not have given up yet.
            clock.advance (c.waitMs);
            runTimersOnce (longestDeadlineCheckMs);
            ASSERT_TRUE (results.empty());

            if (tooLate)
                clock.advance (1);
            else
                c.answer (*this, unit);

            // The clock stands still from here on, so in the first run the answer still counts
            // although the wait has used its whole length.
            ASSERT_TRUE (waitForResult());
            EXPECT_EQ (results, std::vector<Result> { tooLate ? c.whenTooLate : Result::success });

            // Each phase is reported as it begins: the blocks go out after uploading, verifying
            // follows the final block.
            auto expectedPhases = everyPhase;
            // Uses the phase as a number, which needs the enum to count from 0 in the order of
            // everyPhase. A failure in erasing, number 1, leaves two phases: rebooting and
            // erasing.
            expectedPhases.resize (tooLate ? (size_t) c.waitingIn + 1 : everyPhase.size());
            EXPECT_EQ (phases, expectedPhases);

            std::vector<size_t> expectedBlocks;

            // No block has arrived before verifying, and all have by then. A successful standard
            // image gives 0, 0, 0, 4, 4, and the image without data blocks 0, 0, 0, 1, 1.
            for (auto p : phases)
                expectedBlocks.push_back (p >= Phase::verifying ? unit.getBlocks().size() : 0u);

            EXPECT_EQ (blocksAtPhase, expectedBlocks);
        }
    }
}

//==============================================================================
using EraseFlashTest = FirmwareUpdateTest;
using EraseResult = DeviceController::EraseResult;

// Covers the erase on its own, with the same fixture under a second suite name. Unlike the erase
// within an update it goes to the unit's normal port, so the count looks at "v1".
TEST_F (EraseFlashTest, Results)
{
    struct Case
    {
        const char* name;
        std::function<void (FirmwareUpdateTest&)> setUp;
        juce::uint32 waitMs;   // how long no answer may come before the result; 0 for none
        EraseResult expected;
        bool beforeReturn;
        int erasesSent;
    };

    // A busy answer does not end this request: it goes on waiting for the full 15000 ms and then
    // times out, with one erase sent. Within an update the same answer fails at once.
    const std::vector<Case> cases
    {
        { "acknowledged", [] (auto& t) { t.addUnit ("Veloria 1", "v1"); t.openModel(); },
          0, EraseResult::erased, false, 1 },
        { "unanswered", [] (auto& t) { t.addUnit ("Veloria 1", "v1").addFault ('|', Fault::dropped()); t.openModel(); },
          15000, EraseResult::timedOut, false, 1 },
        { "answered busy", [] (auto& t) { t.addUnit ("Veloria 1", "v1").addFault ('|', Fault::busyAnswer()); t.openModel(); },
          15000, EraseResult::timedOut, false, 1 },
        { "no unit", [] (auto& t) { t.openModel(); },
          0, EraseResult::notConnected, true, 0 },
        { "output fails", [] (auto& t) { t.addUnit ("Veloria 1", "v1"); t.openModel(); t.backend.setOpenFails ("v1", true); },
          0, EraseResult::outputFailed, true, 0 },
        { "input fails", [] (auto& t)
          {
              t.backend.addInput ("Veloria", "in-v");
              t.backend.addOutput ("Veloria", "out-v");
              t.backend.setOpenFails ("in-v", true);
              // The input was made to fail before the model is opened, so no version answer can
              // come in and the wait for one is skipped.
              t.openModel ({}, false);
          },
          0, EraseResult::inputFailed, true, 0 },
        // Last: the job it meets is never answered.
        { "settings job running", [] (auto& t)
          {
              t.addUnit ("Veloria 1", "v1").addFault ('w', Fault::dropped());
              t.openModel();
              t.controller.readVeloriaSettings ([] (auto...) {});
          },
          0, EraseResult::busy, true, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        units.clear();
        backend.setOpenFails ("v1", false);
        backend.removeInput ("in-v");
        backend.removeOutput ("out-v");
        controller.leaveDefinition();
        c.setUp (*this);

        std::vector<EraseResult> erased;
        controller.eraseFlash ([&] (EraseResult r) { erased.push_back (r); });
        EXPECT_EQ (erased.size(), c.beforeReturn ? 1u : 0u);

        if (c.waitMs > 0)
        {
            // The end of the wait itself is still in time; the result is due one millisecond
            // later.
            clock.advance (c.waitMs);
            runTimersOnce (longestDeadlineCheckMs);
            EXPECT_TRUE (erased.empty());
            clock.advance (1);
        }

        EXPECT_TRUE (pumpUntil ([&] { return ! erased.empty(); }));
        // Pumping on after the first report gives a second one the chance to appear, which the
        // comparison of the whole list would then show.
        pumpFor (50);
        EXPECT_EQ (erased, std::vector<EraseResult> { c.expected });
        EXPECT_EQ (countSent ("v1", '|') + countSent ("out-v", '|'), c.erasesSent);
    }

    EXPECT_TRUE (controller.isBusy());   // the refused erase left the settings job alone
}

TEST_F (EraseFlashTest, AnAcknowledgementThatCameInTimeCountsWhenTheMessageThreadWasHeldPastTheWait)
{
    // The unit acknowledges after 14 s of its 15, or never; the message thread is held from the
    // erase until 15.5 s.
    for (const bool answers : { true, false })
    {
        SCOPED_TRACE (answers ? "acknowledged in time" : "silent");
        units.clear();
        auto& unit = addUnit ("Veloria 1", "v1");
        openModel();
        unit.addFault ('|', answers ? Fault::heldBack() : Fault::dropped());
        // Set up before the erase is sent, since it has to see that message go out. The fault is
        // added after openModel for the same reason as elsewhere: to meet this erase.
        MessageThreadStall stall (backend, clock, unit, '|', 1, { 14000, 15500 });

        std::vector<EraseResult> erased;
        controller.eraseFlash ([&] (EraseResult r) { erased.push_back (r); });
        // Waits for the stall as well as the report, so the test cannot pass on a run in which the
        // thread was never held.
        ASSERT_TRUE (pumpUntil ([&] { return stall.hasHappened() && ! erased.empty(); }));
        pumpFor (50);
        // In both runs the clock reads 15.5 s when the message thread goes on, so the time alone
        // cannot tell them apart. What decides is that an acknowledgement came in at 14 s, within
        // the wait.
        EXPECT_EQ (erased, std::vector<EraseResult> { answers ? EraseResult::erased : EraseResult::timedOut });
        EXPECT_EQ (countSent ("v1", '|'), 1);
    }
}

TEST_F (EraseFlashTest, ADroppedRequestReportsNothing)
{
    auto& unit = addUnit ("Veloria 1", "v1");
    openModel();

    // A second call replaces the first.
    std::vector<int> reports;
    controller.eraseFlash ([&] (EraseResult) { reports.push_back (1); });
    // The value tells the calls and outcomes apart: 1 would come from the replaced request, 2 from
    // a finished second one and -2 from a failed one.
    controller.eraseFlash ([&] (EraseResult r) { reports.push_back (r == EraseResult::erased ? 2 : -2); });
    pumpUntil ([&] { return ! reports.empty(); });
    pumpFor (100);
    EXPECT_EQ (reports, std::vector<int> { 2 });

    // The unit unplugged while its erase is pending: the rescan drops the request.
    reports.clear();
    unit.addFault ('|', Fault::dropped());
    controller.eraseFlash ([&] (EraseResult) { reports.push_back (3); });
    unit.unplug();
    controller.scanPorts();
    ASSERT_FALSE (controller.getState().isConnected());
    // Goes past the erase wait, where a request that was still alive would report a timeout. The
    // list has to stay empty, so a caller cannot count on a report once the unit is gone.
    clock.advance (15001);
    runTimersOnce (longestDeadlineCheckMs);
    EXPECT_TRUE (reports.empty());
}
