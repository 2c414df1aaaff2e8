#pragma once

#include "support/ManualClock.h"
#include "support/SimulatedUnit.h"
#include <atomic>
#include <memory>

/** Holds the message thread as a busy computer does (a save to a slow disk, a large import, the
    window system, another program loading the machine), from the moment a chosen frame goes to the
    unit.

    While the thread is held, the unit's answer to that frame comes in answerAfterMs after the
    frame went, the link's timers fall due behind it, and the clock moves on until heldUntilMs
    after the frame went; then the thread is let go, to find the answer and the passed deadline
    both waiting. Give the unit's answer to that frame Fault::heldBack(), so that it comes only
    then, or Fault::dropped() for a unit that says nothing.

    With heldUntilMs 0 the computer is idle instead: the answer comes at the same moment and the
    message thread takes it in at once, as the test goes on pumping it.
*/
class MessageThreadStall
{
public:
    struct Timing
    {
        juce::uint32 answerAfterMs = 0;
        juce::uint32 heldUntilMs = 0;   // 0: not held at all
    };

    /** Waits for the `occurrence`-th frame (from 1) with this command byte sent to the unit. */
    MessageThreadStall (VirtualMidiBackend&, ManualClock&, SimulatedUnit&, juce::uint8 command, int occurrence, Timing);
    ~MessageThreadStall();

    /** True once the frame went and the thread was held and let go (or, when idle, the answer came). */
    bool hasHappened() const noexcept   { return state->happened.load(); }

private:
    struct State
    {
        std::atomic<int> seen { 0 };
        std::atomic<bool> happened { false };
    };

    void frameWent();

    VirtualMidiBackend& backend;
    ManualClock& clock;
    SimulatedUnit& unit;
    const juce::uint8 command;
    const int occurrence;
    const Timing timing;
    std::shared_ptr<State> state = std::make_shared<State>();
    int listener = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadStall)
};
