/*
 * Drives simulated units over an in-memory MIDI backend and checks their answers, stored state and
 * logs. The fixture opens a port, sends a request on the calling thread, waits until the backend
 * has handed over its queued deliveries and takes what the collector gathered; a single answer is
 * then split into command, status and payload. Ports belong to the units, so a test connects after
 * adding a unit and again after its port has changed. Some delayed answers come only once the
 * message loop is pumped or a manual clock is moved.
 */
#include <gtest/gtest.h>
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

using Bytes = std::vector<juce::uint8>;
using Fault = SimulatedUnit::Fault;
using Model = SimulatedUnit::Model;

namespace
{
    // The backend calls the handler on its delivery thread while the test takes messages on its
    // own, so both go through the lock.
    class Collector final : public juce::MidiInputCallback
    {
    public:
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
        {
            std::lock_guard<std::mutex> sl (lock);
            messages.push_back (m);
        }

        std::vector<juce::MidiMessage> take()
        {
            std::lock_guard<std::mutex> sl (lock);
            // Empties the list in the same locked step that returns it, so a message arriving
            // meanwhile is neither lost nor returned twice.
            return std::exchange (messages, {});
        }

    private:
        std::mutex lock;
        std::vector<juce::MidiMessage> messages;
    };

    Bytes rawOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    /** An answer split the plain way: [command, status, decoded payload]; oddNibbles flags a stray byte. */
    struct Answer
    {
        int command = -1, status = -1;
        Bytes payload;
        bool oddNibbles = false;
    };

    // Leaves command and status at -1 when the message is not a complete frame with the signature,
    // so a comparison with a real command or status fails.
    Answer split (const juce::MidiMessage& m)
    {
        auto raw = rawOf (m);
        Answer a;

        // Nine bytes is an answer without payload: F0, three signature bytes, two fixed bytes,
        // command, status and F7.
        if (raw.size() < 9 || raw[0] != 0xF0 || raw[1] != 'V' || raw[2] != 'T' || raw[3] != 'M' || raw.back() != 0xF7)
            return a;

        a.command = raw[6];
        a.status = raw[7];
        a.oddNibbles = (raw.size() - 9) % 2 != 0;

        // A payload byte travels as two nibbles, high one first: 0x0A, 0x0B becomes 0xAB. The
        // bound stops before the closing F7 and leaves out a lone last nibble, which oddNibbles
        // reports instead.
        for (size_t i = 8; i + 1 < raw.size() - 1; i += 2)
            a.payload.push_back ((juce::uint8) ((raw[i] << 4) | (raw[i + 1] & 0x0F)));

        return a;
    }

    // The bytes rise by 7 from the seed and wrap at 256: seed 1 gives 1, 8, 15 and so on. Tables
    // made with different seeds below 256 differ in every byte, so a mix-up of tables shows.
    Bytes rampTable (int seed)
    {
        Bytes t ((size_t) SimulatedUnit::tableSize);

        for (size_t i = 0; i < t.size(); ++i)
            t[i] = (juce::uint8) (i * 7 + (size_t) seed);

        return t;
    }

    // Builds the payload of a table write: the id, the table, then the CRC with its most
    // significant byte first. The CRC covers the table alone, so changing the id does not
    // invalidate it.
    Bytes withIdAndCrc (int id, const Bytes& table)
    {
        Bytes p { (juce::uint8) id };
        p.insert (p.end(), table.begin(), table.end());
        const auto crc = SimulatedUnit::crc32 (table.data(), table.size());

        for (int shift = 24; shift >= 0; shift -= 8)
            p.push_back ((juce::uint8) (crc >> shift));

        return p;
    }
}

//==============================================================================
class SimulatedUnitTest : public ::testing::Test
{
protected:
    // Closes the ports and removes the units while the backend still exists. A test may also call
    // it midway to start again without units.
    void TearDown() override
    {
        input.reset();
        output.reset();
        units.clear();
    }

    SimulatedUnit& addUnit (Model model, const juce::String& name = {}, const juce::String& id = {})
    {
        units.push_back (std::make_unique<SimulatedUnit> (backend, model, name, id));
        return *units.back();
    }

    // Returns void because ASSERT_NE can only be used in such a function; a failure leaves
    // connect() but not the calling test. The unit must have its port on the backend by now.
    void connect (const juce::String& id)
    {
        input = backend.openInput (id, collector);
        ASSERT_NE (input, nullptr);
        input->start();
        output = backend.openOutput (id);
        ASSERT_NE (output, nullptr);
    }

    // Returns what has arrived once the queued deliveries are done. An answer that is not yet
    // queued by then is missing here and turns up in a later take(), which is how the tests of
    // late answers tell it apart.
    std::vector<juce::MidiMessage> exchange (const juce::MidiMessage& request)
    {
        output->sendMessageNow (request);
        backend.waitUntilDelivered();
        return collector.take();
    }

    std::vector<juce::MidiMessage> exchange (juce::uint8 command, const Bytes& payload = {})
    {
        return exchange (SimulatedUnit::makeRequest (command, payload));
    }

    /** The one answer to a request; fails the test when there is not exactly one. */
    Answer ask (juce::uint8 command, const Bytes& payload = {})
    {
        // A wrong number of answers is reported without ending the test: none gives an Answer with
        // command -1, several give the first.
        auto got = exchange (command, payload);
        EXPECT_EQ (got.size(), 1u) << "command " << (char) command;
        return got.empty() ? Answer {} : split (got.front());
    }

    bool hasInput (const juce::String& id)
    {
        for (auto& p : backend.getInputs())
            if (p.identifier == id)
                return true;

        return false;
    }

    // Members are destroyed in reverse order, so the backend, declared first, outlives the units
    // and ports, and the collector outlives the input port that calls it.
    VirtualMidiBackend backend;
    std::vector<std::unique_ptr<SimulatedUnit>> units;
    Collector collector;
    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
};

//==============================================================================
TEST (SimulatedUnitWire, CrcAndFramesMatchTheWorkedValues)
{
    // The CRC counts whole groups of four bytes: "abcde" gives the value of "abcd" because its
    // fifth byte fills no group, and empty input gives 0.
    auto crcOf = [] (const char* s) { return SimulatedUnit::crc32 ((const juce::uint8*) s, std::strlen (s)); };
    EXPECT_EQ (crcOf ("abcd"), 0x612BC14Du);
    EXPECT_EQ (crcOf ("abcdefgh"), 0x71C03EC5u);
    EXPECT_EQ (crcOf ("abcde"), 0x612BC14Du);
    EXPECT_EQ (crcOf (""), 0u);

    // A request has 0x00, 0x02 before the command and 0x00 after it; an answer has 0x00, 0x01
    // before the command and the status after it. The payload byte 1 is sent as 0x00, 0x01.
    EXPECT_EQ (rawOf (SimulatedUnit::makeRequest ('u', { 1 })), (Bytes { 0xF0, 0x56, 0x54, 0x4D, 0x00, 0x02, 0x75, 0x00, 0x00, 0x01, 0xF7 }));
    EXPECT_EQ (rawOf (SimulatedUnit::makeAnswer ('w', 0, { 0x12, 0xAB })),
               (Bytes { 0xF0, 'V', 'T', 'M', 0x00, 0x01, 'w', 0x00, 0x01, 0x02, 0x0A, 0x0B, 0xF7 }));
}

TEST_F (SimulatedUnitTest, SettingsWrittenAreReadBackPerModel)
{
    // A read is not a plain echo of the write: one byte precedes the settings, and the Veloria
    // adds a last byte that tells whether it is calibrating.
    struct Case { Model model; const char* port; Bytes written; Bytes readBack; };
    const Case cases[] = {
        { Model::veloria, "Veloria", { 1, 0x30, 0x3A }, { 2, 1, 0x30, 0x3A, 0 } },
        { Model::ithrane, "Ithrane", { 1, 15 },         { 1, 1, 15 } },
        { Model::zandrel, "Zandrel", { 2, 9, 6 },       { 1, 2, 9, 6 } },   // 6 is stored, though never valid in an answer
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.port);
        addUnit (c.model);
        connect (c.port);

        // A write is acknowledged under the command 'z' rather than its own; a read answers under
        // its own.
        auto ack = ask ('x', c.written);
        EXPECT_EQ (ack.command, 'z');
        EXPECT_EQ (ack.status, 0);

        auto read = ask ('w');
        EXPECT_EQ (read.command, 'w');
        EXPECT_EQ (read.payload, c.readBack);
        // Removes this model's unit and ports, so the next case meets only its own unit.
        TearDown();
    }
}

TEST_F (SimulatedUnitTest, DefaultsAndVersionAnswer)
{
    auto& unit = addUnit (Model::veloria);
    connect ("Veloria");

    auto read = exchange ('w');
    ASSERT_EQ (read.size(), 1u);
    // Decoded, the payload is 2, 0, 0x27, 0x10, 0: mode 0, the slope 0x2710 = 10000 with its high
    // byte first, and not calibrating.
    EXPECT_EQ (rawOf (read[0]),
               (Bytes { 0xF0, 'V', 'T', 'M', 0x00, 0x01, 'w', 0, 0x00, 0x02, 0x00, 0x00, 0x02, 0x07, 0x01, 0x00, 0x00, 0x00, 0xF7 }));

    unit.setVersionText ("2.3.1");
    auto version = ask ('o');
    EXPECT_EQ (version.command, 'o');
    // One leading byte that is not 0, then a text field of 16 bytes; the five characters take
    // bytes 1 to 5 and a zero follows them.
    ASSERT_EQ (version.payload.size(), 17u);
    EXPECT_NE (version.payload[0], 0);
    EXPECT_EQ (juce::String ((const char*) version.payload.data() + 1, 5), "2.3.1");
    EXPECT_EQ (version.payload[6], 0);

    unit.setCalibrating (true);
    EXPECT_EQ (ask ('w').payload.back(), 1);
}

TEST_F (SimulatedUnitTest, BadFramesAndValuesAreRejectedAndChangeNothing)
{
    auto& veloria = addUnit (Model::veloria);
    auto& ithrane = addUnit (Model::ithrane);
    auto& zandrel = addUnit (Model::zandrel);

    // Puts only F0 and F7 around the bytes given, so a case decides on every byte between them,
    // wrong ones included.
    auto frame = [] (Bytes inner) { inner.insert (inner.begin(), 0xF0); inner.push_back (0xF7); return juce::MidiMessage (inner.data(), (int) inner.size()); };

    struct Case { const char* what; const char* port; juce::MidiMessage request; std::function<void()> before; };
    const Case cases[] = {
        { "odd nibble count",      "Veloria", frame ({ 'V', 'T', 'M', 0, 2, 'x', 0, 0, 1, 0x03 }), {} },
        { "nibble above 0x0F",     "Veloria", frame ({ 'V', 'T', 'M', 0, 2, 'x', 0, 0x10, 0x01, 0x03, 0x00, 0x03, 0x0A }), {} },
        { "wrong fixed bytes",     "Veloria", frame ({ 'V', 'T', 'M', 0, 3, 'w', 0 }), {} },
        { "command high byte",     "Veloria", frame ({ 'V', 'T', 'M', 0, 2, 'w', 1 }), {} },
        { "payload on a read",     "Veloria", SimulatedUnit::makeRequest ('w', { 0 }), {} },
        { "short settings",        "Veloria", SimulatedUnit::makeRequest ('x', { 1, 0x27 }), {} },
        { "slope below range",     "Veloria", SimulatedUnit::makeRequest ('x', { 1, 0x13, 0x87 }), {} },     // 4999
        { "mode 2",                "Veloria", SimulatedUnit::makeRequest ('x', { 2, 0x27, 0x10 }), {} },
        { "calibrating",           "Veloria", SimulatedUnit::makeRequest ('x', { 1, 0x27, 0x10 }), [&] { veloria.setCalibrating (true); } },
        { "unknown command",       "Veloria", SimulatedUnit::makeRequest ('a'), {} },
        { "Ithrane channel 16",    "Ithrane", SimulatedUnit::makeRequest ('x', { 1, 16 }), {} },
        { "Ithrane has no tables", "Ithrane", SimulatedUnit::makeRequest ('s'), {} },
        { "Zandrel controller 120","Zandrel", SimulatedUnit::makeRequest ('x', { 3, 1, 120 }), {} },
        { "Zandrel unknown flags", "Zandrel", SimulatedUnit::makeRequest ('x', { 4, 1, 10 }), {} },
    };

    // These two units are compared once around the whole loop, while the Veloria's mode is
    // compared around each request.
    const auto settingsBefore = std::make_tuple (ithrane.getSettings().channel, zandrel.getSettings().controller);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connect (c.port);

        // Runs before the mode is noted, so what it changes is not taken for an effect of the
        // request. Calibration, once switched on, stays on for the cases that follow.
        if (c.before)
            c.before();

        const int modeBefore = veloria.getSettings().mode;
        auto got = exchange (c.request);
        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (split (got[0]).command, 'z');
        EXPECT_EQ (split (got[0]).status, 2);
        EXPECT_EQ (veloria.getSettings().mode, modeBefore);
        input.reset();
        output.reset();
    }

    EXPECT_EQ (settingsBefore, std::make_tuple (ithrane.getSettings().channel, zandrel.getSettings().controller));

    // Traffic without the signature is not for the unit: no answer, but logged.
    connect ("Veloria");
    EXPECT_TRUE (exchange (frame ({ 'X', 'Y', 'Z', 0, 2, 'w', 0 })).empty());
    EXPECT_EQ (veloria.getLog().back().problem, "not a frame for this unit");
}

TEST_F (SimulatedUnitTest, FaultScriptShapesTheNextAnswers)
{
    auto& unit = addUnit (Model::veloria);
    connect ("Veloria");

    // Faults queue up per command, and each shapes one request unless a count is given. The 'w'
    // requests below therefore meet, in order: no answer, status 1 twice, status 5, two answers,
    // an odd nibble, six payload bytes instead of five, and mode 2, which a write may not set
    // either.
    unit.addFault ('w', Fault::dropped());
    unit.addFault ('w', Fault::busyAnswer(), 2);
    unit.addFault ('w', Fault::rejected (5));
    unit.addFault ('w', Fault::twice());
    unit.addFault ('w', Fault::malformed (Fault::Kind::oddNibbles));
    unit.addFault ('w', Fault::malformed (Fault::Kind::wrongLength));
    unit.addFault ('w', Fault::malformed (Fault::Kind::outOfRange));

    EXPECT_TRUE (exchange ('w').empty());
    EXPECT_EQ (ask ('w').status, 1);
    EXPECT_EQ (ask ('w').status, 1);
    EXPECT_EQ (ask ('w').status, 5);

    auto both = exchange ('w');
    ASSERT_EQ (both.size(), 2u);
    EXPECT_EQ (split (both[1]).payload, (Bytes { 2, 0, 0x27, 0x10, 0 }));

    EXPECT_TRUE (ask ('w').oddNibbles);
    EXPECT_EQ (ask ('w').payload.size(), 6u);
    EXPECT_EQ (ask ('w').payload[1], 2);
    EXPECT_EQ (ask ('w').payload, (Bytes { 2, 0, 0x27, 0x10, 0 }));   // script used up

    // A busy or rejected write changes nothing; a default fault applies to every later request.
    unit.addFault ('x', Fault::busyAnswer());
    EXPECT_EQ (ask ('x', { 1, 0x30, 0x3A }).status, 1);
    EXPECT_EQ (unit.getSettings().mode, 0);

    unit.setDefaultFault ('o', Fault::customAnswer ({ 0, 'v', '1' }));
    EXPECT_EQ (ask ('o').payload, (Bytes { 0, 'v', '1' }));
    EXPECT_EQ (ask ('o').payload, (Bytes { 0, 'v', '1' }));

    // The second argument sets the command of the answer, so a request for 's' is answered as if
    // it had been a write.
    unit.addFault ('s', Fault::customAnswer ({}, 'z'));
    auto stray = ask ('s');
    EXPECT_EQ (stray.command, 'z');
    EXPECT_EQ (stray.status, 0);

    // One dropped, two busy, one rejected, one doubled, three malformed and one normal make nine:
    // requests are counted, not answers.
    EXPECT_EQ (unit.countReceived ('w'), 9);
    auto last = unit.getLog ('x').back();
    // Holds although the unit answered busy and kept its settings, so accepted does not mean that
    // a write took effect.
    EXPECT_TRUE (last.accepted);
    EXPECT_EQ (last.payload, (Bytes { 1, 0x30, 0x3A }));
    EXPECT_EQ (last.raw, rawOf (SimulatedUnit::makeRequest ('x', { 1, 0x30, 0x3A })));
}

TEST_F (SimulatedUnitTest, LateAnswersKeepToTheAttachedClockInsteadOfSleeping)
{
    ManualClock clock (5000);
    auto& unit = addUnit (Model::ithrane);
    unit.setClock (&clock);
    connect ("Ithrane");

    unit.addFault ('w', Fault::late (400));
    EXPECT_TRUE (exchange ('w').empty());     // nothing before the sender has returned to the loop
    EXPECT_EQ (clock.now(), 5000u);

    // The answer goes out from the message loop, and the clock jumps by the delay instead of the
    // test waiting for it: 5000 + 400 = 5400.
    pumpFor (30);
    backend.waitUntilDelivered();
    auto got = collector.take();
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (split (got[0]).command, 'w');
    EXPECT_EQ (clock.now(), 5400u);

    // Asked for, the delay is real even with the clock attached.
    auto realLate = Fault::late (40);
    realLate.realTime = true;
    unit.addFault ('w', realLate);
    const auto sent = juce::Time::getMillisecondCounter();
    ASSERT_EQ (exchange ('w').size(), 1u);
    // The counter moves in whole milliseconds, so the bound stays a little below the 40 asked for.
    // A real delay leaves the manual clock where it was.
    EXPECT_GE (juce::Time::getMillisecondCounter() - sent, 35u);
    EXPECT_EQ (clock.now(), 5400u);

    // Late on the clock, an answer falls due when the clock has moved its delay past its request,
    // and goes out only when the test sends the answers due, in the order they fell due.
    unit.addFault ('w', Fault::lateOnClock (400));
    unit.addFault ('o', Fault::lateOnClock (100));
    // Asked at 5400, 'w' falls due at 5800. The 'o' sent after it, at 5450, falls due at 5550 and
    // so overtakes it.
    EXPECT_TRUE (exchange ('w').empty());
    clock.advance (50);
    EXPECT_TRUE (exchange ('o').empty());
    EXPECT_EQ (unit.getLog().back().time, 5450u);
    EXPECT_EQ (unit.nextAnswerDue(), std::optional<juce::uint32> (5550));

    pumpFor (30);
    backend.waitUntilDelivered();
    EXPECT_TRUE (collector.take().empty());
    EXPECT_EQ (clock.now(), 5450u);

    // Moves the clock to t, has the unit send what is due, and returns the commands of the answers
    // in the order they arrived.
    auto commandsDueAt = [&] (juce::uint32 t)
    {
        clock.set (t);
        unit.sendDueAnswers();
        backend.waitUntilDelivered();
        std::string commands;
        for (auto& m : collector.take())
            commands += (char) split (m).command;
        return commands;
    };

    // An answer is due from its exact time on: 5549 is one short of 5550, 5799 brings 'o' but is
    // one short of 5800, and 5800 itself brings 'w'.
    EXPECT_EQ (commandsDueAt (5549), "");
    EXPECT_EQ (commandsDueAt (5799), "o");
    EXPECT_EQ (unit.nextAnswerDue(), std::optional<juce::uint32> (5800));
    EXPECT_EQ (commandsDueAt (5800), "w");
    EXPECT_FALSE (unit.nextAnswerDue().has_value());
}

TEST_F (SimulatedUnitTest, TablesStoredAreReadBackInCheckedChunks)
{
    auto& unit = addUnit (Model::veloria);
    connect ("Veloria");

    // Slot 4 (bank 1, wave 0): all eight tables, then the layout.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (ask ('p', withIdAndCrc (32 + t, rampTable (t))).status, 0);

    // A slot has eight tables, so slot 4 begins at table id 4 * 8 = 32. The layout gives two
    // banks, then the number of waves in each.
    EXPECT_EQ (ask ('r', { 2, 1, 1, 4, 4 }).status, 0);
    EXPECT_EQ (unit.getTable (33), rampTable (1));

    auto dir = ask ('s');
    EXPECT_EQ (dir.command, 's');
    // Bytes 2 and 3 are a mask of the filled slots, high byte first: 1 << 4 = 0x0010, and 0x0011
    // once slot 0 is filled. The layout uses one wave in each of two banks, slots 0 and 4, so the
    // byte after the mask turns to 1 only with both.
    EXPECT_EQ (dir.payload, (Bytes { 3, 2, 0x00, 0x10, 0, 1, 1, 4, 4 }));   // slot 0 is missing: not complete

    unit.fillSlot (0, rampTable (9));
    EXPECT_EQ (ask ('s').payload, (Bytes { 3, 2, 0x00, 0x11, 1, 1, 1, 4, 4 }));

    Bytes table;

    for (juce::uint8 chunk = 0; chunk < 8; ++chunk)
    {
        auto a = ask ('q', { 32, chunk });
        // The id, the chunk number, 256 bytes of table and a CRC of 4 bytes make 262. The CRC
        // covers the 256 bytes alone, and eight such chunks make up the table.
        ASSERT_EQ (a.payload.size(), 262u);
        EXPECT_EQ (a.payload[0], 32);
        EXPECT_EQ (a.payload[1], chunk);
        const auto crc = SimulatedUnit::crc32 (a.payload.data() + 2, 256);
        EXPECT_EQ (Bytes (a.payload.begin() + 258, a.payload.end()),
                   (Bytes { (juce::uint8) (crc >> 24), (juce::uint8) (crc >> 16), (juce::uint8) (crc >> 8), (juce::uint8) crc }));
        table.insert (table.end(), a.payload.begin() + 2, a.payload.begin() + 258);
    }

    EXPECT_EQ (table, rampTable (0));

    unit.addFault ('q', Fault::malformed (Fault::Kind::wrongEcho));
    unit.addFault ('q', Fault::malformed (Fault::Kind::badCrc));
    // The answer names chunk 3 though chunk 2 was asked for; the bad CRC in the next one shows
    // only when it is computed again over the data.
    EXPECT_EQ (ask ('q', { 32, 2 }).payload[1], 3);
    auto bad = ask ('q', { 32, 2 });
    EXPECT_NE (SimulatedUnit::crc32 (bad.payload.data() + 2, 256), (juce::uint32) ((bad.payload[258] << 24) | (bad.payload[259] << 16) | (bad.payload[260] << 8) | bad.payload[261]));

    // A table whose CRC does not match, a table id past the end, a layout out of range, a chunk never stored.
    auto corrupted = withIdAndCrc (40, rampTable (5));
    // Index 0 is the id, so this flips a bit of table byte 99 while the appended CRC stays that of
    // the unchanged table.
    corrupted[100] ^= 1;
    EXPECT_EQ (ask ('p', corrupted).status, 2);
    EXPECT_TRUE (unit.getTable (40).empty());
    EXPECT_EQ (ask ('p', withIdAndCrc (128, rampTable (0))).status, 2);
    EXPECT_EQ (ask ('r', { 0, 1, 1, 1, 1 }).status, 2);
    // Id 8 is the first table of slot 1, and only slots 0 and 4 have been filled.
    EXPECT_EQ (ask ('q', { 8, 0 }).status, 2);
}

TEST_F (SimulatedUnitTest, PreviewPlaysOnlyWhileKeptAlive)
{
    ManualClock clock;
    auto& unit = addUnit (Model::veloria);
    unit.setClock (&clock);
    unit.setPreviewTimeout (1500);
    connect ("Veloria");

    EXPECT_EQ (ask ('u', { 1 }).status, 2);    // no tables yet

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (ask ('t', withIdAndCrc (i, rampTable (i))).status, 0);

    EXPECT_EQ (ask ('u', { 1 }).status, 0);
    EXPECT_TRUE (unit.isPreviewPlaying());

    // Repeating the switch restarts the 1500 ms. Counted from the first one, it is repeated at
    // 1000; at 2400 only 1400 have passed since, so the preview still plays, and at 2600 it is
    // 1600, so it has stopped.
    clock.advance (1000);
    EXPECT_EQ (ask ('u', { 1 }).status, 0);
    clock.advance (1400);
    EXPECT_TRUE (unit.isPreviewPlaying());

    clock.advance (200);
    EXPECT_FALSE (unit.isPreviewPlaying());
    EXPECT_TRUE (unit.getPreviewTable (0).empty());
    EXPECT_EQ (ask ('u', { 1 }).status, 2);    // it forgot its tables with the stop

    for (int i = 0; i < 8; ++i)
        ask ('t', withIdAndCrc (i, rampTable (i)));

    EXPECT_EQ (ask ('u', { 1 }).status, 0);
    EXPECT_EQ (ask ('u', { 0 }).status, 0);
    EXPECT_FALSE (unit.isPreviewPlaying());
    // The switch takes 0 or 1; another value is refused with status 2.
    EXPECT_EQ (ask ('u', { 2 }).status, 2);
}

TEST_F (SimulatedUnitTest, ControlsReportWhatTheTestSets)
{
    auto& unit = addUnit (Model::veloria);
    connect ("Veloria");
    unit.setControls (2048, 4096);
    unit.setLayout ({ 2, { 4, 4, 4, 4 } });
    unit.setControlFlags (3);

    auto a = ask ('v');
    EXPECT_EQ (a.command, 'v');
    // Both controls are sent high byte first: 2048 is 0x08, 0x00 and 4096 is 0x10, 0x00. The first
    // number of the layout and the flags follow.
    EXPECT_EQ (a.payload, (Bytes { 0x08, 0x00, 0x10, 0x00, 2, 3 }));
}

TEST_F (SimulatedUnitTest, UpdateModeRoundTrip)
{
    auto& unit = addUnit (Model::zandrel, "Zandrel 1", "z1");
    connect ("z1");

    // A dropped request is not carried out either: without the fault, the same request below takes
    // the unit into update mode.
    unit.addFault ('z', Fault::dropped());
    EXPECT_TRUE (exchange ('z').empty());
    pumpFor (30);
    EXPECT_FALSE (unit.isInUpdateMode());

    EXPECT_TRUE (exchange ('z').empty());
    // The change comes after the exchange, through the message loop. It replaces the port by one
    // with another identifier, so the test has to connect again.
    EXPECT_TRUE (pumpUntil ([&] { return unit.isInUpdateMode(); }));
    EXPECT_FALSE (hasInput ("z1"));
    ASSERT_TRUE (hasInput ("z1-dfu"));
    EXPECT_TRUE (unit.getUpdatePortName().contains ("_DFU"));

    input.reset();
    output.reset();
    connect ("z1-dfu");
    EXPECT_EQ (ask ('|').status, 0);
    EXPECT_TRUE (exchange ('w').empty());   // normal commands are not served in update mode

    // The bytes after the command go as they are, not as nibbles: 0x33 would not be a valid
    // nibble. createSysExMessage adds the F0 and F7.
    auto block = [] (juce::uint8 command, juce::uint8 data)
    {
        const Bytes inner { 'V', 'T', 'M', 0, 2, command, 0, data, 0x33 };
        return juce::MidiMessage::createSysExMessage (inner.data(), (int) inner.size());
    };

    unit.addFault (0x7E, Fault::busyAnswer());
    unit.addFault (0x7F, Fault::rejected (3));
    // at() throws when there was no answer, which fails the test instead of reading past the end.
    EXPECT_EQ (split (exchange (block (0x7E, 1)).at (0)).status, 1);
    EXPECT_EQ (split (exchange (block (0x7E, 1)).at (0)).status, 0);
    EXPECT_EQ (split (exchange (block (0x7F, 2)).at (0)).status, 3);
    EXPECT_EQ (split (exchange (block (0x7F, 2)).at (0)).status, 0);

    auto blocks = unit.getBlocks();
    // The blocks answered busy or rejected are recorded too, so two blocks sent twice make four.
    ASSERT_EQ (blocks.size(), 4u);
    EXPECT_EQ (rawOf (blocks[3]), rawOf (block (0x7F, 2)));
    EXPECT_EQ (unit.getLog (0x7E).front().payload, (Bytes { 1, 0x33 }));

    // Late by far more than a loaded machine can stall between the request and the check.
    unit.addFault ('}', Fault::late (500));
    EXPECT_TRUE (exchange ('}').empty());
    // The delay holds back the change of mode itself, so the update port is still there after the
    // exchange.
    EXPECT_TRUE (unit.isInUpdateMode());
    EXPECT_TRUE (pumpUntil ([&] { return ! unit.isInUpdateMode(); }));
    EXPECT_TRUE (hasInput ("z1"));
    EXPECT_FALSE (hasInput ("z1-dfu"));

    // The erase of the normal port is answered there.
    input.reset();
    output.reset();
    connect ("z1");
    EXPECT_EQ (ask ('|').status, 0);
}

TEST_F (SimulatedUnitTest, UnitsSharingABackendAnswerOnlyTheirOwnPort)
{
    auto& first = addUnit (Model::veloria, "Veloria A", "va");
    auto& second = addUnit (Model::veloria, "Veloria B", "vb");
    second.setSettings ({ 1, 15000 });

    connect ("vb");
    // 15000 is 0x3A98, sent high byte first. Both units share the model and the backend, so the
    // settings and the logs show which one answered.
    EXPECT_EQ (ask ('w').payload, (Bytes { 2, 1, 0x3A, 0x98, 0 }));
    EXPECT_EQ (first.getLog().size(), 0u);
    EXPECT_EQ (second.getLog().size(), 1u);

    second.unplug();
    EXPECT_TRUE (exchange ('w').empty());
    second.plugIn();
    second.rename ("Veloria B2");
    EXPECT_TRUE (exchange ('w').empty());   // handles opened before the unplug stay dead
    connect ("vb");
    EXPECT_EQ (ask ('w').command, 'w');
    EXPECT_EQ (backend.getInputs().getLast().name, "Veloria B2");
}
