#include "support/ControllerFixture.h"

namespace
{
    using Info = DeviceController::WavetableInfo;
    using Tables = DeviceController::TablesRead;

    std::vector<juce::uint8> patternTable (int seed)
    {
        std::vector<juce::uint8> t (2048);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (juce::uint8) (seed * 31 + (int) i * 7);
        return t;
    }

    struct Transfer
    {
        int calls = 0;
        DeviceController::WavetableResult result {};
        Info info;
        Tables tables;
        std::vector<float> progress;
    };

    struct PreviewEvents
    {
        std::vector<std::pair<DeviceController::PreviewStatus, DeviceController::WavetableResult>> events;
    };

    bool previewSwitch (const SimulatedUnit::Received& r, int value)
    {
        return r.command == 'u' && r.payload == std::vector<juce::uint8> { (juce::uint8) value };
    }
}

struct WavetableTransferTest : public ControllerFixture
{
    void upload (std::vector<DeviceController::TableUpload> tables, int banks, std::array<int, 4> waves, Transfer& t)
    {
        controller->uploadWavetables (std::move (tables), banks, waves.data(),
                                      [&t] (float p) { t.progress.push_back (p); },
                                      [&t] (auto r, Info i) { ++t.calls; t.result = r; t.info = i; });
    }

    void read (Transfer& t)
    {
        controller->readWavetables ([&t] (float p) { t.progress.push_back (p); },
                                    [&t] (auto r, Info i, Tables m) { ++t.calls; t.result = r; t.info = i; t.tables = std::move (m); });
    }

    void watchPreview (PreviewEvents& e)
    {
        controller->onPreviewStatus = [&e] (auto s, auto r) { e.events.push_back ({ s, r }); };
    }

    /** Starts a unit preview and waits until it plays. */
    bool startPreview (PreviewEvents& e)
    {
        watchPreview (e);
        controller->previewTables (previewSet());
        return pumpUntil ([&e] { return ! e.events.empty(); });
    }

    std::vector<std::vector<juce::uint8>> previewSet()
    {
        std::vector<std::vector<juce::uint8>> tables;
        for (int i = 0; i < 8; ++i)
            tables.push_back (patternTable (100 + i));
        return tables;
    }
};

TEST_F (WavetableTransferTest, UploadSendsTablesLayoutThenAsksForTheDirectory)
{
    auto& unit = connect (Model::veloria);
    std::vector<DeviceController::TableUpload> tables;

    for (int wave = 0; wave < 2; ++wave)
        for (int t = 0; t < 8; ++t)
            tables.push_back ({ 1 * 32 + wave * 8 + t, patternTable (wave * 8 + t) });

    Transfer done;
    upload (tables, 2, { 4, 2, 1, 1 }, done);
    ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));

    EXPECT_EQ (done.result, Result::success);
    auto log = unit.getLog();
    ASSERT_EQ (log.size(), 18u);

    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (log[i].command, 'p');
        EXPECT_TRUE (log[i].accepted) << log[i].problem;                 // the unit checked the CRC
        EXPECT_EQ (log[i].payload[0], tables[i].tableId);
        EXPECT_EQ (unit.getTable (tables[i].tableId), tables[i].bytes);
    }

    EXPECT_EQ (log[16].command, 'r');
    EXPECT_EQ (log[16].payload, (Bytes { 2, 4, 2, 1, 1 }));
    EXPECT_EQ (log[17].command, 's');

    EXPECT_EQ (done.info.format, 3);
    EXPECT_EQ (done.info.bankCount, 2);
    EXPECT_EQ (done.info.slotMask, (1 << 4) | (1 << 5));
    EXPECT_EQ (done.info.waveCounts[1], 2);

    ASSERT_EQ (done.progress.size(), 18u);
    EXPECT_FLOAT_EQ (done.progress.front(), 1.0f / 18.0f);
    EXPECT_FLOAT_EQ (done.progress.back(), 1.0f);
}

TEST_F (WavetableTransferTest, NoUnitSwitchDuringATransfer)
{
    connect (Model::veloria, "Veloria 1", "v1");
    addUnit (Model::veloria, "Veloria 2", "v2");
    controller->scanPorts();

    Transfer done;
    upload ({ { 0, patternTable (1) } }, 1, { 1, 1, 1, 1 }, done);
    EXPECT_TRUE (controller->isBusy());
    controller->chooseUnit ("v2");
    EXPECT_EQ (state.getInputIdentifier(), "v1");

    ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));
    controller->chooseUnit ("v2");
    EXPECT_EQ (state.getInputIdentifier(), "v2");
}

TEST_F (WavetableTransferTest, ARejectedTableEndsTheUpload)
{
    auto& unit = connect (Model::veloria);
    unit.addFault ('p', Fault::rejected (3));

    Transfer done;
    upload ({ { 0, patternTable (1) }, { 1, patternTable (2) } }, 1, { 1, 1, 1, 1 }, done);
    ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));
    EXPECT_EQ (done.result, Result::rejected);
    EXPECT_EQ (unit.countReceived ('p'), 1);
    EXPECT_EQ (unit.countReceived ('r'), 0);
    EXPECT_EQ (done.info.format, 0);
}

TEST_F (WavetableTransferTest, ReadFetchesTheSlotsTheDirectoryNames)
{
    auto& unit = connect (Model::veloria);
    for (int slot : { 0, 1, 4, 5 })
        unit.fillSlot (slot, patternTable (slot));

    unit.setDirectoryOverride (Bytes { 3, 2, 0x00, 0x13 | 0x20, 1, 2, 1, 0, 0 });   // slot 5: wave 1 of bank 1 is past its count

    Transfer done;
    read (done);
    ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));
    EXPECT_EQ (done.result, Result::success);

    auto chunks = unit.getLog ('q');
    ASSERT_EQ (chunks.size(), 24u);
    EXPECT_EQ (chunks[0].payload, (Bytes { 0, 0 }));
    EXPECT_EQ (chunks[8].payload, (Bytes { 8, 0 }));
    EXPECT_EQ (chunks[23].payload, (Bytes { 32, 7 }));

    ASSERT_EQ (done.tables.size(), 3u);
    EXPECT_EQ (done.tables[0], patternTable (0));
    EXPECT_EQ (done.tables[1], patternTable (1));
    EXPECT_EQ (done.tables[4], patternTable (4));
    EXPECT_EQ (done.info.slotMask, 0x33);
    EXPECT_FLOAT_EQ (done.progress.front(), 1.0f / 25.0f);
    EXPECT_FLOAT_EQ (done.progress.back(), 1.0f);
}

TEST_F (WavetableTransferTest, ReadEdgeCases)
{
    auto& unit = connect (Model::veloria);
    unit.fillSlot (0, patternTable (7));
    unit.fillSlot (1, patternTable (8));
    unit.setLayout ({ 1, { 2, 1, 1, 1 } });

    {   // a damaged chunk is asked for again at once; one that names another chunk is not its
        // answer, so the chunk waits for its own until the deadline sends it again
        unit.addFault ('q', Fault::malformed (Fault::Kind::badCrc));
        unit.addFault ('q', Fault::customAnswer (Bytes (10, 0)));                  // too short
        unit.addFault ('q', Fault::malformed (Fault::Kind::wrongEcho));
        Transfer done;
        read (done);
        settle();
        EXPECT_EQ (unit.countReceived ('q'), 3);
        EXPECT_EQ (done.calls, 0);

        ASSERT_TRUE (expireUntil ([&] { return done.calls > 0; }));
        EXPECT_EQ (done.result, Result::success);
        EXPECT_EQ (unit.countReceived ('q'), 19);
        EXPECT_EQ (done.tables[0], patternTable (7));
    }

    {   // a failure keeps what had arrived; the missing chunks stay zero
        unit.clearLog();
        unit.addFault ('q', Fault(), 11);
        unit.addFault ('q', Fault::dropped(), 4);
        Transfer done;
        read (done);
        expireUntil ([&] { return done.calls > 0; });

        EXPECT_EQ (done.result, Result::noValidReply);
        ASSERT_EQ (done.tables.size(), 2u);
        EXPECT_EQ (done.tables[0], patternTable (7));
        auto partial = patternTable (8);
        std::fill (partial.begin() + 3 * 256, partial.end(), 0);
        EXPECT_EQ (done.tables[1], partial);
        EXPECT_EQ (done.info.format, 3);
    }

    {   // no banks: nothing to fetch (once the lost sends before have had their time to answer)
        unit.clearLog();
        unit.setDirectoryOverride (Bytes { 3, 0, 0xff, 0xff, 1, 4, 4, 4, 4 });
        Transfer done;
        read (done);
        ASSERT_TRUE (expireUntil ([&] { return done.calls > 0; }));
        EXPECT_EQ (done.result, Result::success);
        EXPECT_TRUE (done.tables.empty());
        EXPECT_EQ (unit.countReceived ('q'), 0);
    }

    {   // a directory of another format is malformed; huge counts from the unit index nothing
        unit.clearLog();
        for (int slot = 0; slot < 16; ++slot)
            unit.fillSlot (slot, patternTable (slot));
        unit.addFault ('s', Fault::customAnswer (Bytes { 2, 1, 0, 1, 1, 1, 1, 1, 1 }));
        unit.setDirectoryOverride (Bytes { 3, 255, 0xff, 0xff, 1, 255, 255, 255, 255 });
        Transfer done;
        read (done);
        ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));
        EXPECT_EQ (unit.countReceived ('s'), 2);
        EXPECT_EQ (done.info.bankCount, 255);
        EXPECT_EQ (unit.countReceived ('q'), 16 * 8);
    }
}

TEST_F (WavetableTransferTest, ReadCompletesWhenEveryAnswerComesAfterTheRequestWasSentAgain)
{
    // Each request is answered within its four sends, and so are its resends: those answers come
    // while later chunks are awaited.
    auto& unit = connect (Model::veloria);
    unit.fillSlot (1, patternTable (5));
    unit.setDirectoryOverride (Bytes { 3, 1, 0x00, 0x02, 1, 2, 1, 1, 1 });   // slot 1 alone

    for (const int delayMs : { 350, 650, 1000 })   // past one, two and three deadlines
    {
        SCOPED_TRACE (delayMs);
        unit.clearLog();
        unit.setDefaultFault ('s', Fault::lateOnClock (delayMs));
        unit.setDefaultFault ('q', Fault::lateOnClock (delayMs));

        Transfer done;
        read (done);
        ASSERT_TRUE (passTimeUntil (unit, [&] { return done.calls > 0; }));
        EXPECT_EQ (done.result, Result::success);
        ASSERT_EQ (done.tables.size(), 1u);
        EXPECT_EQ (done.tables[1], patternTable (5));
        EXPECT_FLOAT_EQ (done.progress.back(), 1.0f);

        // Late answers to resends come after their job: they find nothing to answer.
        clock.advance ((juce::uint32) delayMs);
        unit.sendDueAnswers();
        settle();
        EXPECT_EQ (done.calls, 1);
    }
}

TEST_F (WavetableTransferTest, ALateUnitsChunksAreAskedForOnceTheOneBeforeIsAnswered)
{
    // A unit answering a second late gets each chunk request four times. A chunk answer names its
    // chunk, so the three answers still owed to a chunk are told apart from the next one's: the
    // next chunk goes as soon as one is answered. A refusal names nothing: one owed to the first
    // chunk's second send must not end the read. Nor may an owed answer stand for the next job's
    // settings answer or acknowledgement, which name nothing either: that request waits.
    for (const char next : { 'w', 'p' })
    {
        SCOPED_TRACE (next);
        const auto port = juce::String ("Veloria ") + next;
        auto& unit = connect (Model::veloria, port, port);
        unit.fillSlot (1, patternTable (5));
        unit.setDirectoryOverride (Bytes { 3, 1, 0x00, 0x02, 1, 2, 1, 1, 1 });   // slot 1 alone
        unit.setSettings ({ 0, 12000 });
        unit.setDefaultFault ('s', Fault::lateOnClock (1000));
        unit.setDefaultFault ('q', Fault::lateOnClock (1000));
        auto refusedLate = Fault::lateOnClock (1000);
        refusedLate.kind = Fault::Kind::reject;
        unit.addFault ('q', Fault::lateOnClock (1000));
        unit.addFault ('q', refusedLate);

        Transfer done, uploaded;
        int settingsCalls = 0;
        double slope = 0;

        controller->readWavetables ([] (float) {}, [&] (auto r, Info i, Tables m)
        {
            ++done.calls; done.result = r; done.info = i; done.tables = std::move (m);

            if (next == 'w')
                controller->readVeloriaSettings ([&] (auto, auto p, bool) { ++settingsCalls; slope = p.pitchSlope; });
            else
                upload ({ { 0, patternTable (9) } }, 1, { 1, 1, 1, 1 }, uploaded);
        });

        ASSERT_TRUE (passTimeUntil (unit, [&] { return settingsCalls + uploaded.calls > 0; }));
        EXPECT_EQ (done.result, Result::success);
        ASSERT_EQ (done.tables.size(), 1u);
        EXPECT_EQ (done.tables[1], patternTable (5));

        const auto chunks = unit.getLog ('q');
        std::vector<juce::uint32> firstSends;

        for (size_t i = 0; i < chunks.size(); ++i)
            if (i == 0 || chunks[i].payload != chunks[i - 1].payload)
                firstSends.push_back (chunks[i].time);

        ASSERT_EQ (firstSends.size(), 8u);
        for (size_t c = 1; c < firstSends.size(); ++c)
            EXPECT_EQ (firstSends[c] - firstSends[c - 1], 1000u) << "chunk " << c;

        const auto followUp = unit.getLog ((juce::uint8) next);
        ASSERT_FALSE (followUp.empty());
        EXPECT_EQ (followUp.front().time, chunks.back().time + 1000);   // the last chunk's last answer

        if (next == 'w')
        {
            EXPECT_DOUBLE_EQ (slope, 1.2);
        }
        else
        {
            EXPECT_EQ (uploaded.result, Result::success);
            EXPECT_EQ (unit.getTable (0), patternTable (9));
        }

        unit.unplug();
        controller->scanPorts();
    }
}

TEST_F (WavetableTransferTest, AnUploadToALateUnitStoresEveryTable)
{
    // Every table goes out two to four times to a unit acknowledging past the deadline, and every
    // send is acknowledged: the later acknowledgements come while the next table waits. A table
    // lost on its way, or refused as busy, must still be sent until the unit has it; an
    // acknowledgement lost on its way leaves the next table waiting only until the wait for it is
    // over. A unit that stalls and then answers its backlog at once owes three acknowledgements
    // when the first comes: none of them may stand for the next table's.
    const auto late = Fault::lateOnClock (450);
    auto busyLate = late;
    busyLate.kind = Fault::Kind::busy;

    struct Case { const char* name; int delayMs; std::vector<Fault> firstSends; };   // then delayMs late
    const Case cases[] = {
        { "450 ms late, third table lost once",     450,  { late, late, late, late, Fault::lostOnTheWay() } },
        { "450 ms late, third table's answer lost", 450,  { late, late, late, late, Fault::dropped() } },
        { "450 ms late, third table busy once",     450,  { late, late, late, late, busyLate } },
        { "a second late",                          1000, {} },
        { "stalled for a second, second table lost once", 0,
          { Fault::lateOnClock (1000), Fault::lateOnClock (700), Fault::lateOnClock (400), Fault::lateOnClock (100),
            Fault::lostOnTheWay() } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto port = "Veloria " + juce::String (&c - cases + 1);
        auto& unit = connect (Model::veloria, port, port);
        ASSERT_EQ (state.getInputIdentifier(), port);

        unit.setDefaultFault ('p', Fault::lateOnClock (c.delayMs));
        unit.setDefaultFault ('r', Fault::lateOnClock (c.delayMs));

        for (auto& f : c.firstSends)
            unit.addFault ('p', f);

        std::vector<DeviceController::TableUpload> tables;
        for (int t = 0; t < 5; ++t)
            tables.push_back ({ t, patternTable (40 + t) });

        Transfer done;
        upload (tables, 1, { 1, 1, 1, 1 }, done);
        ASSERT_TRUE (passTimeUntil (unit, [&] { return done.calls > 0; }));

        EXPECT_EQ (done.result, Result::success);
        for (auto& t : tables)
            EXPECT_EQ (unit.getTable (t.tableId), t.bytes) << "table " << t.tableId;

        unit.unplug();
        controller->scanPorts();
    }
}

TEST_F (WavetableTransferTest, PreviewSendsTablesKeepsAliveAndStops)
{
    auto& unit = connect (Model::veloria);
    PreviewEvents preview;
    watchPreview (preview);

    controller->previewTables (previewSet());
    EXPECT_TRUE (controller->isBusy());
    ASSERT_TRUE (pumpUntil ([&] { return ! preview.events.empty(); }));

    auto log = unit.getLog();
    ASSERT_EQ (log.size(), 9u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (log[(size_t) i].command, 't');
        EXPECT_EQ (log[(size_t) i].payload[0], i);
        EXPECT_TRUE (log[(size_t) i].accepted);
    }
    EXPECT_TRUE (previewSwitch (log[8], 1));
    EXPECT_EQ (preview.events[0].first, DeviceController::PreviewStatus::playing);
    EXPECT_TRUE (unit.isPreviewPlaying());

    unit.clearLog();
    const auto start = juce::Time::getMillisecondCounter();   // the keep-alive timer runs on real time
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('u') >= 2; }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 500u);
    EXPECT_EQ (preview.events.size(), 1u);

    // New tables while it plays go out again with the switch; nothing new is reported.
    unit.clearLog();
    auto changed = previewSet();
    changed[3] = patternTable (7);
    controller->previewTables (changed);
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('t') == 8 && previewSwitch (unit.getLog().back(), 1); }));
    settle();
    EXPECT_EQ (unit.getPreviewTable (3), changed[3]);
    EXPECT_EQ (preview.events.size(), 1u);

    controller->stopPreview();
    settle();
    ASSERT_EQ (preview.events.size(), 2u);
    EXPECT_EQ (preview.events[1].first, DeviceController::PreviewStatus::stopped);
    EXPECT_EQ (preview.events[1].second, Result::success);
    EXPECT_TRUE (previewSwitch (unit.getLog().back(), 0));
    EXPECT_FALSE (unit.isPreviewPlaying());
    EXPECT_FALSE (controller->isBusy());

    controller->stopPreview();                        // nothing active: no stop, no report
    settle();
    EXPECT_EQ (preview.events.size(), 2u);
}

TEST_F (WavetableTransferTest, PreviewFailures)
{
    auto& unit = connect (Model::veloria);
    PreviewEvents preview;
    ASSERT_TRUE (startPreview (preview));

    // A refused keep-alive sends the tables again, with no new report.
    unit.clearLog();
    unit.addFault ('u', Fault::rejected());
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('t') == 8 && unit.countReceived ('u') == 2; }));
    settle();
    EXPECT_EQ (preview.events.size(), 1u);

    // A dead unit ends the preview with the failure and no stop.
    unit.clearLog();
    unit.setDefaultFault ('u', Fault::dropped());
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('u') == 1; }));
    for (int i = 0; i < 4; ++i)
        expire();

    ASSERT_EQ (preview.events.size(), 2u);
    EXPECT_EQ (preview.events[1].first, DeviceController::PreviewStatus::stopped);
    EXPECT_EQ (preview.events[1].second, Result::noValidReply);
    EXPECT_EQ (unit.countReceived ('u'), 4);
    for (auto& r : unit.getLog ('u'))
        EXPECT_TRUE (previewSwitch (r, 1));
    EXPECT_FALSE (controller->isBusy());
}

TEST_F (WavetableTransferTest, ATransferDuringAPreviewStopsItFirst)
{
    auto& unit = connect (Model::veloria);
    unit.fillSlot (0, patternTable (3));
    unit.setLayout ({ 1, { 1, 1, 1, 1 } });
    PreviewEvents preview;
    ASSERT_TRUE (startPreview (preview));
    unit.clearLog();

    Transfer done, refused;
    read (done);
    read (refused);                                        // one request can wait, not two
    EXPECT_EQ (refused.calls, 1);
    EXPECT_EQ (refused.result, Result::busy);
    ASSERT_GE (preview.events.size(), 2u);
    EXPECT_EQ (preview.events[1].first, DeviceController::PreviewStatus::stopped);

    ASSERT_TRUE (pumpUntil ([&] { return done.calls > 0; }));
    EXPECT_EQ (done.result, Result::success);
    auto log = unit.getLog();
    ASSERT_GE (log.size(), 2u);
    EXPECT_TRUE (previewSwitch (log[0], 0));
    EXPECT_EQ (log[1].command, 's');
}

TEST_F (WavetableTransferTest, AKeepAliveThatFellDueGoesBeforeAParkedSettingsRequest)
{
    auto& unit = connect (Model::veloria);
    PreviewEvents preview;
    ASSERT_TRUE (startPreview (preview));
    unit.clearLog();
    unit.addFault ('u', Fault::dropped());                 // this keep-alive waits for its resend
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('u') == 1; }));

    int calls = 0;
    controller->readVeloriaSettings ([&] (auto, auto, bool) { ++calls; });
    EXPECT_EQ (calls, 0);                                   // parked behind the keep-alive
    runTimersOnce (500);                                    // the next keep-alive falls due meanwhile

    ASSERT_TRUE (expireUntil ([&] { return calls > 0; }));
    std::string order;
    for (auto& r : unit.getLog())
        order += (char) r.command;

    EXPECT_EQ (order, "uuuw");                              // the resend, the due keep-alive, the request
    controller->stopPreview();
    settle();
}

TEST_F (WavetableTransferTest, BusyBeatsParkingDuringAForegroundJob)
{
    connect (Model::veloria);
    Transfer first, second;
    read (first);                                          // a foreground job runs
    PreviewEvents preview;
    watchPreview (preview);
    controller->previewTables (previewSet());             // waits for the link
    read (second);

    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (second.result, Result::busy);
    EXPECT_TRUE (preview.events.empty());                 // the preview was not stopped for it
    ASSERT_TRUE (pumpUntil ([&] { return ! preview.events.empty(); }));
    EXPECT_EQ (preview.events[0].first, DeviceController::PreviewStatus::playing);
    controller->stopPreview();
    settle();
}

TEST_F (WavetableTransferTest, FollowingPollsDecodesAndPausesAfterAFailure)
{
    auto& unit = connect (Model::veloria);
    unit.setControls (0x0800, 0x1000);
    unit.setControlFlags (3);
    unit.setDirectoryOverride (Bytes { 3, 2, 0, 0, 1, 1, 1, 1, 1 });

    std::vector<DeviceController::UnitControls> seen;
    controller->onUnitControls = [&] (auto c) { seen.push_back (c); };
    controller->setFollowing (true);
    controller->setFollowing (true);
    ASSERT_TRUE (pumpUntil ([&] { return seen.size() >= 3; }));

    EXPECT_EQ (seen[0].x, 2048);
    EXPECT_EQ (seen[0].y, 4096);
    EXPECT_TRUE (seen[0].hasWavetables);
    EXPECT_TRUE (seen[0].statusBit1);

    unit.setDefaultFault ('v', Fault::dropped());
    settle();
    for (int i = 0; i < 5; ++i)      // the poll in flight may have been answered already
        expire();

    const auto sends = unit.countReceived ('v');
    unit.setDefaultFault ('v', Fault());
    pumpFor (200);
    EXPECT_EQ (unit.countReceived ('v'), sends);          // paused for two seconds
    clock.advance (2000);
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') > sends; }));

    controller->setFollowing (false);
    settle();
    pumpFor (20);
    EXPECT_EQ (backend.getOpenOutputCount (unit.getIdentifier()), 0);
    EXPECT_EQ (backend.getOpenInputCount (unit.getIdentifier()), 0);
}

TEST_F (WavetableTransferTest, AnXYAnswerArrivingAfterFollowingStoppedIsNotReported)
{
    auto& unit = connect (Model::veloria);
    unit.setDefaultFault ('v', Fault::dropped());         // the poll's answer is given by hand
    std::vector<DeviceController::UnitControls> seen;
    controller->onUnitControls = [&] (auto c) { seen.push_back (c); };

    controller->setFollowing (true);
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') == 1; }));
    controller->setFollowing (false);
    backend.sendFromDevice (unit.getIdentifier(), SimulatedUnit::makeAnswer ('v', 0, { 0x10, 0, 0x10, 0, 1, 1 }));
    settle();
    EXPECT_TRUE (seen.empty());
    EXPECT_EQ (backend.getOpenOutputCount (unit.getIdentifier()), 0);   // the poll ended all the same

    // Switched on again, the first report is the unit's present state.
    unit.setDefaultFault ('v', Fault());
    unit.setControls (0x0400, 0x0200);
    controller->setFollowing (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! seen.empty(); }));
    EXPECT_EQ (seen[0].x, 0x0400);
    EXPECT_EQ (seen[0].y, 0x0200);
    controller->setFollowing (false);
    settle();
}

TEST_F (WavetableTransferTest, DestroyingTheControllerStopsAPreview)
{
    auto& unit = connect (Model::veloria);
    PreviewEvents preview;
    ASSERT_TRUE (startPreview (preview));
    unit.clearLog();

    controller.reset();
    settle();
    ASSERT_EQ (unit.getLog().size(), 1u);
    EXPECT_TRUE (previewSwitch (unit.getLog()[0], 0));
    EXPECT_FALSE (unit.isPreviewPlaying());
}

TEST_F (WavetableTransferTest, ASilenceThatEndsATransferIsReportedOnlyOnceThePortsAreLookedAtAgain)
{
    // Whoever reads the result learns whether the unit is still there, without waiting for the tick.
    auto& unit = connect (Model::veloria);
    unit.setDefaultFault ('s', Fault::dropped());
    Transfer t;
    bool connectedAtTheEnd = true;
    controller->readWavetables ({}, [&] (auto r, Info, Tables)
    {
        ++t.calls;
        t.result = r;
        connectedAtTheEnd = state.isConnected();
    });
    settle();

    unit.unplug();

    for (int i = 0; i < 4 && t.calls == 0; ++i)
        expire();

    ASSERT_EQ (t.calls, 1);
    EXPECT_EQ (t.result, Result::noValidReply);
    EXPECT_FALSE (connectedAtTheEnd);
}
