#include "support/MessageThreadStall.h"
#include "support/OneUnitRig.h"
#include "wavetable/WavetablePageProbe.h"
#include <map>

// A busy computer holds the message thread now and then, while the unit's answers keep coming in
// on the MIDI input's thread. An answer that came before its deadline is in time however late the
// program takes it in: each request ends as on an idle computer and goes as often. A unit that
// says nothing still fails at the same deadlines.

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Timing = MessageThreadStall::Timing;

    /** What the user does, and the request of it that meets the stall. */
    struct Operation
    {
        const char* name;
        Model model;
        juce::uint8 letter;
        const char* success;   // what the page shows once it has
        std::function<void (OneUnitRig&)> prepare, start, note;
        std::function<bool (OneUnitRig&)> isBusy;
    };

    Operation configWrite (const char* name, Model model, int value)
    {
        return { name, model, 'x', "Written to device",
                 [] (OneUnitRig& r) { r.showConfig(); },
                 [value] (OneUnitRig& r) { r.userPicks (value); r.click (r.configPage().getWriteButton()); },
                 [] (OneUnitRig& r) { r.noteConfig(); r.shown.add (r.heldNow()); },
                 [] (OneUnitRig& r) { return r.configPage().isBusy(); } };
    }

    Operation onWavetablePage (const char* name, juce::uint8 letter, const char* success, WavetablePage::Button button)
    {
        return { name, Model::veloria, letter, success,
                 [] (OneUnitRig& r)
                 {
                     r.unit.fillSlot (0, std::vector<juce::uint8> (2048, 0x40));
                     r.unit.fillSlot (1, std::vector<juce::uint8> (2048, 0x80));
                 },
                 [button] (OneUnitRig& r) { r.click (r.h.shell->getWavetablePage().getButton (button)); },
                 [] (OneUnitRig& r)
                 {
                     WavetablePageProbe probe { r.h.shell->getWavetablePage() };
                     r.shown.add (probe.statusText());

                     for (int slot = 0; slot < 16; ++slot)
                         r.shown.add (probe.slot (slot / 4, slot % 4).onUnit ? "on the unit" : "-");
                 },
                 [] (OneUnitRig& r) { return r.h.shell->getWavetablePage().isBusy(); } };
    }

    const Operation operations[] {
        configWrite ("VeloriaConfigWrite", Model::veloria, 10700),
        configWrite ("IthraneConfigWrite", Model::ithrane, 9),
        configWrite ("ZandrelConfigWrite", Model::zandrel, 9),
        onWavetablePage ("UploadToSlot", 'p', "Uploaded slot", WavetablePage::Button::uploadSlot),
        onWavetablePage ("ReadAllChunk", 'q', "Read 2 slots", WavetablePage::Button::readAll),
    };

    struct Outcome
    {
        juce::String shown;
        std::map<char, int> received;
        bool endedWhenLetGo = false;   // no more time had to pass once the thread was let go
    };

    /** The unit says busy to the request `busyAnswers` times, then answers it (or not) with the
        thread held as timed.
    */
    Outcome run (const Operation& op, int busyAnswers, bool answers, Timing timing)
    {
        OneUnitRig r (op.model);
        op.prepare (r);

        if (busyAnswers > 0)
            r.unit.addFault (op.letter, Fault::busyAnswer(), busyAnswers);

        r.unit.addFault (op.letter, answers ? Fault::heldBack() : Fault::dropped());
        MessageThreadStall stall (r.h.backend, r.h.clock, r.unit, op.letter, busyAnswers + 1, timing);

        op.start (r);
        EXPECT_TRUE (pumpUntil ([&] { return stall.hasHappened(); }));
        runTimersOnce (answerDeadlineCheckMs);   // the deadline checks have looked at the clock since
        r.h.settle();

        Outcome o;
        o.endedWhenLetGo = ! op.isBusy (r);
        EXPECT_TRUE (r.h.expireUntil ([&] { return ! op.isBusy (r); }));
        op.note (r);
        o.shown = r.shown.joinIntoString ("\n");

        for (const char letter : { 'x', 'w', 'p', 'r', 's', 'q' })
            o.received[letter] = r.receivedSinceOpen (letter);

        return o;
    }

    constexpr Timing idle { 100, 0 };

    void PrintTo (const Operation& op, std::ostream* os)    { *os << op.name; }
}

class BusyMessageThreadTest : public ::testing::TestWithParam<Operation> {};

TEST_P (BusyMessageThreadTest, AnAnswerThatCameInTimeCountsAsInTimeAndASilentUnitFailsAtTheSameDeadline)
{
    const auto& op = GetParam();

    // The request goes, the unit answers 100 ms later, and the program takes nothing in until
    // the deadline (300 ms after the send) has passed, or long after.
    for (const int busyAnswers : { 0, 3 })
    {
        const auto onIdle = run (op, busyAnswers, true, idle);
        EXPECT_TRUE (onIdle.shown.contains (op.success)) << onIdle.shown;

        for (const juce::uint32 heldUntil : { 350u, 1000u, 3000u })
        {
            SCOPED_TRACE (juce::String (busyAnswers) + " busy answers, held until " + juce::String (heldUntil) + " ms");
            const auto busy = run (op, busyAnswers, true, { 100, heldUntil });
            EXPECT_EQ (busy.shown, onIdle.shown);
            EXPECT_EQ (busy.received, onIdle.received);
            EXPECT_TRUE (busy.endedWhenLetGo);
        }
    }

    // The fourth send gets no answer: the job fails at its deadline, with the thread held past
    // it or not, and not before.
    const auto silent = run (op, 3, false, idle);
    EXPECT_TRUE (silent.shown.contains ("No valid reply")) << silent.shown;
    EXPECT_FALSE (silent.endedWhenLetGo);

    for (const juce::uint32 heldUntil : { 250u, 350u, 3000u })
    {
        SCOPED_TRACE ("silent, held until " + juce::String (heldUntil) + " ms");
        const auto busy = run (op, 3, false, { 100, heldUntil });
        EXPECT_EQ (busy.shown, silent.shown);
        EXPECT_EQ (busy.received, silent.received);
        EXPECT_EQ (busy.endedWhenLetGo, heldUntil > answerDeadlineMs);
    }
}

INSTANTIATE_TEST_SUITE_P (Requests, BusyMessageThreadTest, ::testing::ValuesIn (operations),
                          [] (const ::testing::TestParamInfo<Operation>& p) { return std::string (p.param.name); });
