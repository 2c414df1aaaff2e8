#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

/** The longest a test waits for something it expects. CI machines are heavily loaded, so it is
    generous: a wait ends as soon as its condition holds, and only a test that fails pays it in full.
*/
constexpr int generousWaitMs = 20000;

/** Takes the step again and again until the condition holds or the time is up; returns the condition. */
inline bool repeatUntil (const std::function<bool()>& condition, const std::function<void()>& step,
                         int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) > 0)
            return false;

        step();
    }

    return true;
}

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
{
    return repeatUntil (condition, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); }, timeoutMs);
}

/** A message posted now: once it has been handled, so has everything posted before it. */
class PostedMarker
{
public:
    PostedMarker() : posted (juce::MessageManager::callAsync ([h = handled] { h->store (true); })) {}

    /** Runs the message loop until the marker has been handled; false when the time ran out or the
        message loop takes no more messages.
    */
    bool pump (int timeoutMs = generousWaitMs) const
    {
        return posted && pumpUntil ([this] { return handled->load(); }, timeoutMs);
    }

private:
    std::shared_ptr<std::atomic<bool>> handled = std::make_shared<std::atomic<bool>> (false);
    bool posted = false;
};

/** Runs the message loop until everything posted to it before the call has been handled. */
inline bool pumpPosted (int timeoutMs = generousWaitMs)
{
    return PostedMarker().pump (timeoutMs);
}

/** Runs the message loop for a while, and on until everything posted before the call has been
    handled, and what that posted in turn, a few steps deep: on a loaded machine the time alone may
    pass before the loop has taken a single message.
*/
inline void pumpFor (int ms)
{
    PostedMarker marker;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);

    if (marker.pump() && pumpPosted())
        pumpPosted();
}

/** Runs the message loop until every juce::Timer running now whose period is at most periodMs has
    been called at least once, however late the machine lets timers run. JUCE calls due timers in
    the order of their countdowns, and a running timer's countdown never exceeds its period, so each
    of them is called before a timer started now with a longer period.
*/
inline bool runTimersOnce (int periodMs, int timeoutMs = generousWaitMs)
{
    struct Probe final : public juce::Timer
    {
        void timerCallback() override   { called = true; stopTimer(); }
        bool called = false;
    };

    Probe probe;
    probe.startTimer (periodMs + 1);
    return pumpUntil ([&probe] { return probe.called; }, timeoutMs);
}
