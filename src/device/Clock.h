#pragma once

#include <juce_core/juce_core.h>

/** The device link's time source in milliseconds. It wraps around like JUCE's millisecond counter,
    so deadlines are compared with deadlinePassed(), never as plain unsigned values.
*/
class Clock
{
public:
    virtual ~Clock() = default;
    virtual juce::uint32 now() = 0;
};

/** JUCE's millisecond counter. */
Clock& systemClock();

/** True once now is later than deadline, across the wrap of the 32-bit counter. */
inline bool deadlinePassed (juce::uint32 now, juce::uint32 deadline) noexcept
{
    return (juce::int32) (now - deadline) > 0;
}
