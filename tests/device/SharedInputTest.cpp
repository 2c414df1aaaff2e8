#include "support/OneUnitRig.h"
#include "wavetable/WavetablePageProbe.h"
#include <map>

// A unit's MIDI input carries more than its answers: the program's own requests handed back by a
// thru loop, and another unit's traffic on a merged input. The pages must show what they show on
// a quiet input, and the unit get each request as often.

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Kind = VTMShell::PageKind;

    /** A thru loop on the unit's input: every request comes back after echoMs, and the unit answers
        after answerMs (real time; the deadlines run on the test's clock, so no answer is late).
    */
    struct Loop
    {
        const char* name;
        int echoMs, answerMs;
    };

    const Loop quietInput { "quiet input", -1, 0 };
    const Loop loops[] {
        { "the echo comes before the answer",                0, 0 },
        { "the echo comes after the answer",                 3, 0 },
        { "echoes come and go before a slower unit answers", 1, 30 },

        // A software route buffers what it forwards: each echo comes after the unit's answer and
        // after the next requests went out.
        { "echoes come 40 ms late through a buffering route", 40, 5 },
    };

    /** The real shell with one unit whose input carries the loop. */
    struct Rig : public OneUnitRig
    {
        explicit Rig (Model m, const Loop& loop = quietInput) : OneUnitRig (m, loop.echoMs, loop.answerMs) {}
    };
}

TEST (SharedInputTest, AThruLoopLeavesEveryPageAsOnAQuietInputAndEachRequestGoesOnce)
{
    struct Case
    {
        const char* name;
        Model model;
        std::function<void (Rig&)> steps;
        const char* outcome;   // what the pages show in the end, on a quiet input too
    };

    // The CONFIG page reads as it shows, then writes a value; the value is slope steps on a Veloria
    // and a channel elsewhere.
    const auto readAndWrite = [] (int value)
    {
        return [value] (Rig& r)
        {
            r.showConfig();
            r.noteConfig();
            r.userPicks (value);
            r.clickAndWait (r.configPage(), r.configPage().getWriteButton());
            r.noteConfig();
            r.shown.add (r.heldNow());
        };
    };

    // READ FROM DEVICE, and WRITE as soon as the values show, with no pause between.
    const auto readThenWriteAtOnce = [] (int held, int written)
    {
        return [=] (Rig& r)
        {
            r.showConfig();
            auto settings = r.unit.getSettings();
            r.heldValue (settings) = held;   // changed on the unit itself
            r.unit.setSettings (settings);

            r.click (r.configPage().getReadButton());
            ASSERT_TRUE (pumpUntil ([&] { return ! r.configPage().isBusy(); }));
            r.noteConfig();
            r.userPicks (written);
            r.clickAndWait (r.configPage(), r.configPage().getWriteButton());
            r.noteConfig();
            r.shown.add (r.heldNow());
        };
    };

    const auto onWavetablePage = [] (std::function<juce::Component& (WavetablePageProbe&)> button)
    {
        return [button] (Rig& r)
        {
            r.unit.fillSlot (0, std::vector<juce::uint8> (2048, 0x40));
            r.unit.fillSlot (1, std::vector<juce::uint8> (2048, 0x80));
            WavetablePageProbe probe { r.h.shell->getWavetablePage() };
            r.clickAndWait (probe.page, button (probe));
            r.shown.add (probe.statusText());

            for (int slot = 0; slot < 16; ++slot)
                r.shown.add (probe.slot (slot / 4, slot % 4).onUnit ? "on the unit" : "-");
        };
    };

    const Case cases[] = {
        { "Veloria CONFIG",              Model::veloria, readAndWrite (10700),              "Written to device\n1.0700 / 0\n10700" },
        { "Ithrane CONFIG",              Model::ithrane, readAndWrite (9),                  "Written to device\n1.0000 / 9\n9" },
        { "Zandrel CONFIG",              Model::zandrel, readAndWrite (9),                  "Written to device\n9\n9" },
        { "Veloria READ, at once WRITE", Model::veloria, readThenWriteAtOnce (10500, 10700), "1.0500 / 0\nWritten to device\n1.0700 / 0\n10700" },
        { "Zandrel READ, at once WRITE", Model::zandrel, readThenWriteAtOnce (6, 9),         "6\nWritten to device\n9\n9" },
        { "READ ALL",       Model::veloria, onWavetablePage ([] (auto& p) -> juce::Component& { return p.readAllButton(); }),    "Read 2 slots" },
        { "UPLOAD TO SLOT", Model::veloria, onWavetablePage ([] (auto& p) -> juce::Component& { return p.uploadSlotButton(); }), "Uploaded slot" },
        { "UPLOAD ALL",     Model::veloria, onWavetablePage ([] (auto& p) -> juce::Component& { return p.uploadAllButton(); }),  "Uploaded 16 slots" },
    };

    struct Outcome
    {
        juce::String shown;
        // The version is asked as the model opens, the rest counted from then; X/Y polls come as
        // often as the page runs: the next test holds them.
        std::map<char, int> received;
    };

    const auto run = [] (const Case& c, const Loop& loop)
    {
        Rig r (c.model, loop);
        c.steps (r);
        r.shown.add (r.firmwareShown());
        Outcome o { r.shown.joinIntoString ("\n"), {} };

        for (const char letter : { 'o', 'w', 'x', 's', 'q', 'r', 'p' })
            o.received[letter] = letter == 'o' ? r.unit.countReceived ('o') : r.receivedSinceOpen (letter);

        return o;
    };

    for (auto& c : cases)
    {
        const auto quiet = run (c, quietInput);
        EXPECT_TRUE (quiet.shown.contains (c.outcome)) << c.name;
        EXPECT_TRUE (quiet.shown.endsWith ("v1.0.0")) << c.name;   // the simulated unit's version

        for (auto& loop : loops)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + loop.name);
            const auto looped = run (c, loop);
            EXPECT_EQ (looped.shown, quiet.shown);
            EXPECT_EQ (looped.received, quiet.received);
        }
    }
}

TEST (SharedInputTest, FollowingTheUnitThroughAThruLoopPollsOnceAPoll)
{
    for (auto& loop : loops)
    {
        SCOPED_TRACE (loop.name);
        Rig r (Model::veloria, loop);
        WavetablePageProbe probe { r.h.shell->getWavetablePage() };
        ASSERT_TRUE (probe.following());

        int polls = 0;
        auto& controller = r.h.controller();
        controller.onUnitControls = [&, toPage = controller.onUnitControls] (auto controls)
        {
            ++polls;
            toPage (controls);
        };

        const auto before = r.unit.countReceived ('v');
        r.unit.setControls (1024, 0);
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (probe.xFader().getValue() - 0.25) < 1.0e-6; }));
        ASSERT_TRUE (pumpUntil ([&] { return polls >= 5; }));

        r.h.shell->showPage (Kind::config);
        EXPECT_FALSE (probe.following());
        r.h.settle();

        // One poll may have been on its way as the count began, one as it ended.
        const auto sent = r.unit.countReceived ('v') - before;
        EXPECT_GE (sent + 1, polls);
        EXPECT_LE (sent, polls + 1);
        EXPECT_EQ (r.firmwareShown(), "v1.0.0");
    }
}

TEST (SharedInputTest, AnotherUnitsTrafficOnAMergedInputIsNoAcknowledgementOwedToALateWrite)
{
    // The unit stores a write and acknowledges it 400 ms later, past the deadline: each write goes
    // twice and owes a second acknowledgement. Another unit on the same input answers its own
    // program meanwhile, with every letter but the two these writes can be answered with. The
    // user writes two values in a row.
    const std::vector<juce::MidiMessage> otherUnitsAnswers {
        SimulatedUnit::makeAnswer ('q', 0, std::vector<juce::uint8> (262, 0x21)),
        SimulatedUnit::makeAnswer ('v', 0, { 0x08, 0, 0x08, 0, 1, 1 }),
        SimulatedUnit::makeAnswer ('s', 0, { 1, 1, 1, 0, 1, 4, 4, 4, 4 }),
        SimulatedUnit::makeAnswer ('o', 0, std::vector<juce::uint8> (17, 0x31)),
    };

    struct Case { Model model; int first, second; juce::String shownSecond; };
    const Case cases[] = {
        { Model::veloria, 10500, 10700, "1.0700 / 0" },
        { Model::zandrel, 6,     9,     "9" },
    };

    for (auto& c : cases)
    {
        for (const bool merged : { false, true })
        {
            SCOPED_TRACE (ShellHarness::modelId (c.model) + (merged ? ", merged input" : ", quiet input"));
            Rig r (c.model);
            r.showConfig();
            r.unit.setDefaultFault ('x', Fault::storedLateOnClock (400));

            const auto otherUnitSpeaks = [&]
            {
                for (auto& answer : otherUnitsAnswers)
                    r.h.backend.sendFromDevice (r.unit.getIdentifier(), answer);

                r.h.settle();
            };

            for (const int value : { c.first, c.second })
            {
                r.userPicks (value);
                r.click (r.configPage().getWriteButton());
                ASSERT_TRUE (r.h.passTimeUntil (r.unit, [&] { return ! r.configPage().isBusy(); },
                                                merged ? std::function<void()> (otherUnitSpeaks) : nullptr));
                r.noteConfig();
            }

            EXPECT_EQ (r.shown[2], "Written to device");
            EXPECT_EQ (r.shown[3], c.shownSecond);
            EXPECT_EQ (r.heldNow(), juce::String (c.second));
            EXPECT_TRUE (r.configPage().isInSync());
        }
    }
}
