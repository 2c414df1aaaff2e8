#pragma once

#include "device/Clock.h"
#include <atomic>

/** How often the device link checks an answer's deadline against its clock (and whether the X/Y
    poll's pause is over), and the longest period of any of its checks (the firmware update's tick;
    an erase is checked every 100 ms). After moving the clock, runTimersOnce (periodMs) lets every
    check of that period or shorter see the new time.
*/
constexpr int answerDeadlineCheckMs = 50;
constexpr juce::uint32 answerDeadlineMs = 300;   // after a send, before the request goes again
constexpr int longestDeadlineCheckMs = 200;

/** A clock that moves only when a test advances it. */
class ManualClock final : public Clock
{
public:
    explicit ManualClock (juce::uint32 start = 1000) : value (start) {}

    juce::uint32 now() override        { return value.load(); }
    void advance (juce::uint32 ms)     { value += ms; }
    void set (juce::uint32 ms)         { value = ms; }

private:
    std::atomic<juce::uint32> value;
};
