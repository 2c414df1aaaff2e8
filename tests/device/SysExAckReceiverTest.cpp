/*
 * Checks how a receiver picks answers out of a MIDI input and hands them to its owner. An answer
 * takes two steps: the input thread filters and queues it, then the message thread runs the
 * callback. So a test sends through the virtual backend, waits until the input thread has had the
 * messages, and pumps the message loop before it looks at the results. Stopping, restarting or
 * deleting the receiver between those two steps shows that an answer already queued is thrown
 * away.
 */
#include <gtest/gtest.h>
#include "device/SysExAckReceiver.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/VirtualMidiBackend.h"

using Bytes = std::vector<std::uint8_t>;

namespace
{
    // The seven bytes here gain 0xF0 and 0xF7 from createSysExMessage, so an answer without
    // nibbles is 9 bytes long. The caller passes its payload already split into nibbles.
    juce::MidiMessage answer (std::uint8_t command, std::uint8_t status, Bytes nibbles = {},
                              std::uint8_t id0 = 0, std::uint8_t id1 = 0)
    {
        Bytes data { 'V', 'T', 'M', id0, id1, command, status };
        data.insert (data.end(), nibbles.begin(), nibbles.end());
        return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
    }

    struct ReceiverTest : public ::testing::Test
    {
        ReceiverTest() { backend.addPortPair ("Veloria", "in"); }

        /** Sends the messages from the device and lets every delivery run. */
        void feed (std::initializer_list<juce::MidiMessage> messages)
        {
            for (auto& m : messages)
                backend.sendFromDevice ("in", m);

            // Waiting has to come first: pumping could otherwise end before an answer was queued,
            // and a test that expects nothing would pass for the wrong reason.
            backend.waitUntilDelivered();
            pumpFor (20);
        }

        VirtualMidiBackend backend;
    };

    struct Ack { std::array<std::uint8_t, 2> id; std::uint8_t status; int index; };
}

TEST_F (ReceiverTest, FilterDecidesWhatIsDelivered)
{
    struct Case
    {
        const char* name;
        SysExAckReceiver::Filter filter;
        juce::MidiMessage message;
        bool delivered;
    };

    // A Filter left at its defaults asks for status 0, and z0 relies on that. The last but one
    // keeps anyStatus off, yet command 'q' with status 9 passes it: anyCommand lifts the status
    // check as well.
    SysExAckReceiver::Filter z0;          z0.expectedCommand = 'z';
    SysExAckReceiver::Filter zAny = z0;   zAny.anyStatus = true;
    SysExAckReceiver::Filter all = z0;    all.anyCommand = true;
    SysExAckReceiver::Filter byId = z0;   byId.matchId = true; byId.expectedId = { 1, 2 };

    // Six data bytes plus the two framing bytes make 8, so the message ends at the command and has
    // no status.
    const juce::MidiMessage eightBytes = juce::MidiMessage::createSysExMessage ("VTM\0\0z", 6);
    const Bytes badSignature { 'V', 'T', 'X', 0, 0, 'z', 0 };

    const Case cases[] = {
        { "9-byte ack passes",          z0,   answer ('z', 0), true },
        { "other status refused",       z0,   answer ('z', 1), false },
        { "any status",                 zAny, answer ('z', 7), true },
        { "other command refused",      zAny, answer ('w', 0), false },
        { "any command, any status",    all,  answer ('q', 9, { 1, 2 }), true },
        { "8 bytes never pass",         all,  eightBytes, false },
        { "wrong signature",            all,  juce::MidiMessage::createSysExMessage (badSignature.data(), 7), false },
        { "not sysex",                  all,  juce::MidiMessage::noteOn (1, 60, 1.0f), false },
        { "ids ignored without match",  z0,   answer ('z', 0, {}, 9, 9), true },
        { "ids compared with match",    byId, answer ('z', 0, {}, 9, 9), false },
        { "matching ids",               byId, answer ('z', 0, {}, 1, 2), true },
    };

    for (auto& c : cases)
    {
        int count = 0;
        SysExAckReceiver receiver (backend, systemClock(), c.filter, [&] (auto, auto, auto) { ++count; });
        ASSERT_TRUE (receiver.start ("in"));
        feed ({ c.message });
        EXPECT_EQ (count, c.delivered ? 1 : 0) << c.name;
    }
}

TEST_F (ReceiverTest, DeliversIdsStatusIndexAndPayloadOnTheMessageThread)
{
    SysExAckReceiver::Filter all;
    all.anyCommand = true;

    std::vector<Ack> acks;
    SysExAckReceiver receiver (backend, systemClock(), all, [&] (auto id, auto status, auto index)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        acks.push_back ({ id, status, index });
    });

    ASSERT_TRUE (receiver.start ("in"));
    EXPECT_FALSE (receiver.start ("in"));   // already listening
    feed ({ answer ('z', 0, {}, 4, 5), answer ('z', 3) });

    ASSERT_EQ (acks.size(), 2u);
    EXPECT_EQ (acks[0].id[0], 4);
    EXPECT_EQ (acks[0].id[1], 5);
    EXPECT_EQ (acks[1].status, 3);
    EXPECT_EQ (acks[1].index, 1);

    std::vector<Bytes> bodies;
    receiver.stop();
    receiver.onPayload = [&] (const Bytes& body, int, juce::uint32) { bodies.push_back (body); };
    ASSERT_TRUE (receiver.start ("in"));
    feed ({ answer ('w', 0, { 1, 2, 3, 4 }) });

    ASSERT_EQ (bodies.size(), 1u);
    // The body starts at the command: signature and ids are cut off, and the nibbles stay
    // undecoded.
    EXPECT_EQ (bodies[0], (Bytes { 'w', 0, 1, 2, 3, 4 }));
    EXPECT_EQ (acks.size(), 2u);             // the payload callback takes precedence
}

TEST_F (ReceiverTest, OversizedAnswersAreDropped)
{
    SysExAckReceiver::Filter all;
    all.anyCommand = true;
    std::vector<size_t> sizes;
    SysExAckReceiver receiver (backend, systemClock(), all);
    receiver.onPayload = [&] (const Bytes& body, int, juce::uint32) { sizes.push_back (body.size()); };
    ASSERT_TRUE (receiver.start ("in"));

    // Command and status count towards the limit: 2 * 262 nibbles make a body of 526 bytes,
    // exactly maxBodySize, and pass. Two more make 528 and are dropped whole, not shortened, as is
    // the body of 100002.
    feed ({ answer ('q', 0, Bytes (2 * 262, 1)), answer ('q', 0, Bytes (2 * 262 + 2, 1)), answer ('o', 0, Bytes (100000, 1)) });

    ASSERT_EQ (sizes.size(), 1u);
    EXPECT_EQ (sizes[0], SysExAckReceiver::maxBodySize);
}

TEST_F (ReceiverTest, AnswerLimitStopsAndDropsTheRest)
{
    SysExAckReceiver::Filter once;
    once.expectedCommand = 'z';
    once.maxAcks = 1;

    int count = 0;
    SysExAckReceiver receiver (backend, systemClock(), once, [&] (auto, auto, auto) { ++count; });
    ASSERT_TRUE (receiver.start ("in"));

    // Both are accepted on the input thread before the first delivery runs.
    feed ({ answer ('z', 0), answer ('z', 0) });

    // Handing over the first answer reaches maxAcks, which stops the receiver and closes its
    // input, so the second answer is discarded although it was already queued.
    EXPECT_EQ (count, 1);
    EXPECT_FALSE (receiver.isActive());
    EXPECT_EQ (backend.getOpenInputCount ("in"), 0);
}

TEST_F (ReceiverTest, TimeoutFiresOnceAndLaterAnswersAreIgnored)
{
    SysExAckReceiver::Filter f;
    f.expectedCommand = 'z';
    f.timeoutMs = 50;

    int acks = 0, timeouts = 0;
    SysExAckReceiver receiver (backend, systemClock(), f, [&] (auto, auto, auto) { ++acks; }, [&] { ++timeouts; });
    ASSERT_TRUE (receiver.start ("in"));

    ASSERT_TRUE (pumpUntil ([&] { return timeouts > 0; }));
    feed ({ answer ('z', 0) });

    EXPECT_EQ (timeouts, 1);
    EXPECT_EQ (acks, 0);
    EXPECT_FALSE (receiver.isActive());
}

TEST_F (ReceiverTest, NothingFromAnEarlierRunOrAfterStop)
{
    SysExAckReceiver::Filter f;
    f.expectedCommand = 'z';

    std::vector<int> indices;
    SysExAckReceiver receiver (backend, systemClock(), f, [&] (auto, auto, int index) { indices.push_back (index); });
    ASSERT_TRUE (receiver.start ("in"));

    // Accepted but not yet delivered when the receiver restarts.
    backend.sendFromDevice ("in", answer ('z', 0));
    backend.waitUntilDelivered();
    // The receiver is active again when the old delivery gets its turn, so being active isn't
    // enough to let it through: it must also belong to the current run.
    receiver.stop();
    ASSERT_TRUE (receiver.start ("in"));
    pumpFor (20);
    EXPECT_TRUE (indices.empty());

    feed ({ answer ('z', 0) });
    EXPECT_EQ (indices, std::vector<int> { 0 });   // a fresh count

    backend.sendFromDevice ("in", answer ('z', 0));
    backend.waitUntilDelivered();
    receiver.stop();
    pumpFor (20);
    EXPECT_EQ (indices.size(), 1u);
}

TEST_F (ReceiverTest, DestroyedReceiverIsNeverCalled)
{
    SysExAckReceiver::Filter f;
    f.anyCommand = true;
    int count = 0;

    auto receiver = std::make_unique<SysExAckReceiver> (backend, systemClock(), f, [&] (auto, auto, auto) { ++count; });
    ASSERT_TRUE (receiver->start ("in"));

    for (int i = 0; i < 20; ++i)
        backend.sendFromDevice ("in", answer ('z', 0));

    backend.waitUntilDelivered();
    // Twenty deliveries may still be waiting when the receiver goes. They have to find out that it
    // is gone without touching its freed memory.
    receiver.reset();
    pumpFor (30);
    EXPECT_EQ (count, 0);
}

TEST_F (ReceiverTest, StartFailsWhenTheInputWontOpen)
{
    SysExAckReceiver receiver (backend, systemClock(), {});
    EXPECT_FALSE (receiver.start ("missing"));
    backend.setOpenFails ("in", true);
    EXPECT_FALSE (receiver.start ("in"));
    backend.setOpenFails ("in", false);
    EXPECT_TRUE (receiver.start ("in"));
}

TEST_F (ReceiverTest, DeletedLaterFromItsOwnCallbackItTakesNothingMore)
{
    SysExAckReceiver::Filter all;
    all.anyCommand = true;
    int count = 0;

    std::unique_ptr<SysExAckReceiver> receiver;
    receiver = std::make_unique<SysExAckReceiver> (backend, systemClock(), all, [&] (auto, auto, auto)
    {
        ++count;
        // Destroying the receiver right here would also destroy the lambda that is still running,
        // so the deletion has to wait until it returns.
        SysExAckReceiver::deleteLater (receiver);
    });

    ASSERT_TRUE (receiver->start ("in"));
    feed ({ answer ('z', 0), answer ('z', 0) });   // both accepted before the first delivery

    EXPECT_EQ (count, 1);
    EXPECT_EQ (receiver, nullptr);
    EXPECT_EQ (backend.getOpenInputCount ("in"), 0);
}

namespace
{
    /** Deletes the receiver later from inside its callback once the message loop has been told to
        stop; the exit code says what happened (0: it lived until the callback had returned). */
    [[noreturn]] void deleteLaterWhileTheLoopStops (VirtualMidiBackend& backend)
    {
        // Static, because a receiver deleted too early takes its callback's captures with it.
        static std::unique_ptr<SysExAckReceiver> receiver;
        static std::weak_ptr<int> receiverAlive;
        static bool called = false, deletedInside = false;

        SysExAckReceiver::Filter all;
        all.anyCommand = true;
        receiver = std::make_unique<SysExAckReceiver> (backend, systemClock(), all);

        auto token = std::make_shared<int>();
        // The weak pointer has to be taken before the token moves into onTimeout, which then holds
        // the sole strong reference. From there on expired() tells that the receiver has been
        // destroyed.
        receiverAlive = token;
        receiver->onTimeout = [token = std::move (token)] {};   // lives exactly as long as the receiver
        receiver->onPayload = [] (const std::vector<std::uint8_t>&, int, juce::uint32)
        {
            called = true;
            // JUCE discards a message posted once the loop has been told to stop, together with
            // what it holds. A deletion that was merely posted could thus destroy the receiver
            // here, inside its own callback, and deletedInside would be true.
            SysExAckReceiver::deleteLater (receiver);
            deletedInside = receiverAlive.expired();
        };

        if (! receiver->start ("in"))
            std::_Exit (2);

        backend.sendFromDevice ("in", answer ('z', 0));
        backend.waitUntilDelivered();     // the answer is posted
        juce::MessageManager::getInstance()->stopDispatchLoop();
        pumpFor (50);

        // Exit code 2 means the input didn't open, 3 that the callback never ran, 4 that the
        // receiver died inside it, 5 that it was still alive after the pumping. _Exit skips the
        // destructors of the statics.
        std::_Exit (! called ? 3 : deletedInside ? 4 : ! receiverAlive.expired() ? 5 : 0);
    }
}

TEST_F (ReceiverTest, DeletedLaterFromItsCallbackAfterTheLoopWasToldToStopItOutlivesTheCallback)
{
    // Telling the message loop to stop lasts for the whole process, so this runs in a child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (deleteLaterWhileTheLoopStops (backend), ::testing::ExitedWithCode (0), "");
}

TEST_F (ReceiverTest, AnswersHeldUpByABusyMessageThreadAreHandedOverByWhenTheyCame)
{
    // Three answers come at 1000, 1200 and 1500 on the clock while the message thread takes
    // nothing in; an owner judging a deadline at 1200 takes the first two, in order, and no more.
    ManualClock clock (1000);
    SysExAckReceiver::Filter all;
    all.anyCommand = true;

    std::vector<std::pair<int, juce::uint32>> taken;
    SysExAckReceiver receiver (backend, clock, all);
    receiver.onPayload = [&] (const Bytes&, int index, juce::uint32 arrivedAt) { taken.emplace_back (index, arrivedAt); };
    ASSERT_TRUE (receiver.start ("in"));

    for (auto step : { 0, 200, 300 })
    {
        clock.advance ((juce::uint32) step);
        backend.sendFromDevice ("in", answer ('z', 0));
        // Waiting before the clock moves on pins the arrival time: an answer still on its way
        // could be stamped 1200 instead of 1000.
        backend.waitUntilDelivered();
    }

    EXPECT_FALSE (receiver.deliverNextArrivedBy (999));

    // The limit is inclusive and one call hands over one answer: those of 1000 and 1200 give true,
    // then the one of 1500 gives false, ends the loop and stays queued.
    while (receiver.deliverNextArrivedBy (1200))
    {}

    using Taken = std::vector<std::pair<int, juce::uint32>>;
    EXPECT_EQ (taken, (Taken { { 0, 1000 }, { 1, 1200 } }));

    // The usual delivery hands over the rest, once each.
    pumpFor (20);
    // The first two had been queued for the usual delivery as well, but it doesn't repeat what was
    // already taken.
    EXPECT_EQ (taken, (Taken { { 0, 1000 }, { 1, 1200 }, { 2, 1500 } }));
}
