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

/** A wait until a moment on a Clock, or none; for activities that pause after a failure. */
class ClockPause
{
public:
    void start (juce::uint32 until) noexcept   { resumeAt = until; active = true; }
    void clear() noexcept                      { active = false; }

    /** False while the pause lasts (until now reaches the moment); afterwards it ends itself. */
    bool isOver (juce::uint32 now) noexcept
    {
        if (active && ! deadlinePassed (now + 1, resumeAt))
            return false;

        active = false;
        return true;
    }

private:
    juce::uint32 resumeAt = 0;
    bool active = false;
};
