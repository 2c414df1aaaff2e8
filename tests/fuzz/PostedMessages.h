#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's own step of its dispatch loop (Linux and Windows): delivers what is pending, and with
    // true returns false at once when nothing is.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Delivers every message posted to the message thread, and those that they post in turn, and
    returns as soon as none is left. JUCE's public loops run for a fixed time and sleep whenever
    the queue is empty, which would make a fuzz run wait far longer than it works.
*/
inline void deliverPostedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
