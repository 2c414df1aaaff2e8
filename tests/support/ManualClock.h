#pragma once

#include "device/Clock.h"
#include <atomic>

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
