#include "support/ControllerFixture.h"
#include <array>

namespace
{
    /** Holds the message thread as a heavily loaded machine does: timers that are always due and
        each take longer than JUCE lets one pass over the timers run, so that a pass calls only one
        timer and one that falls due waits behind them for several passes.
    */
    class BusyTimers
    {
    public:
        BusyTimers()    { for (auto& t : timers) t.startTimer (1); }
        ~BusyTimers()   { for (auto& t : timers) t.stopTimer(); }

    private:
        struct Slow final : public juce::Timer
        {
            void timerCallback() override   { juce::Thread::sleep (110); }
        };

        std::array<Slow, 6> timers;
    };
}

using ControllerFixtureTest = ControllerFixture;

TEST_F (ControllerFixtureTest, SettleWaitsForEveryAnswerOfAnExchangeHoweverLateEachComes)
{
    auto& unit = connect (Model::veloria);
    auto late = Fault::late (10);
    late.realTime = true;
    unit.setDefaultFault ('t', late);

    // Eight tables and the switch, each request sent when the one before is answered.
    controller->previewTables (std::vector<std::vector<juce::uint8>> (8, std::vector<juce::uint8> (SimulatedUnit::tableSize, 0x40)));
    settle();
    EXPECT_EQ (unit.countReceived ('t'), 8);
    EXPECT_EQ (unit.countReceived ('u'), 1);
    EXPECT_TRUE (unit.isPreviewPlaying());

    controller->stopPreview();
    settle();
}

TEST_F (ControllerFixtureTest, ExpireLetsTheDeadlineCheckRunHoweverLateTimersAre)
{
    auto& unit = connect (Model::veloria);
    unit.addFault ('w', Fault::dropped());
    int calls = 0;
    controller->readVeloriaSettings ([&] (auto, auto, bool) { ++calls; });
    settle();

    {
        BusyTimers busy;
        expire();
        EXPECT_EQ (unit.countReceived ('w'), 2);
    }

    EXPECT_TRUE (pumpUntil ([&] { return calls > 0; }));
}
