#include "support/MessageThreadStall.h"

namespace
{
    // Long enough for JUCE's timer thread to find every running timer of the link due (the
    // longest period is 200 ms) and to queue their callback ahead of anything that comes after:
    // it queues the call again when the first has waited 300 ms, with every countdown brought up
    // to date.
    constexpr int timersQueueMs = 450;
}

MessageThreadStall::MessageThreadStall (VirtualMidiBackend& b, ManualClock& c, SimulatedUnit& u,
                                        juce::uint8 commandByte, int nth, Timing t)
    : backend (b), clock (c), unit (u), command (commandByte), occurrence (nth), timing (t)
{
    // Added after the unit's own listener, so the unit has taken the frame (and held its answer)
    // by the time this one hears it.
    listener = backend.addSentListener ([this, s = state] (const juce::String& output, const juce::MidiMessage& m)
    {
        if (output == unit.getIdentifier() || output == unit.getUpdateIdentifier())
            if (m.getRawDataSize() > 6 && m.getRawData()[6] == command && ++s->seen == occurrence)
                juce::MessageManager::callAsync ([this, s] { if (! s->happened) frameWent(); });
    });
}

MessageThreadStall::~MessageThreadStall()
{
    backend.removeSentListener (listener);
    state->happened = true;   // a call still posted does nothing
}

void MessageThreadStall::frameWent()
{
    if (timing.heldUntilMs > 0)
        juce::Thread::sleep (timersQueueMs);

    clock.advance (timing.answerAfterMs);
    unit.releaseHeldAnswers();
    backend.waitUntilDelivered();   // taken in by the receiver on the input's thread, not yet handled

    if (timing.heldUntilMs > timing.answerAfterMs)
        clock.advance (timing.heldUntilMs - timing.answerAfterMs);

    state->happened = true;
}
