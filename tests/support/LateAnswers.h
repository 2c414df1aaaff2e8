#pragma once

#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/SimulatedUnit.h"

/** For a unit whose answers come late on the clock (Fault::lateOnClock): moves the clock to the
    next event. The next event is the next answer falling due or, when that comes later, the
    deadline of the last request the unit received passing, which sends it again, ends its job or,
    where the link waits on for answers still owed to its earlier sends, does nothing; an answer
    due by the deadline arrives before it passes. With no answer due and that deadline past, it
    expires one more deadline (expire). True when the step sent answers.
*/
inline bool passToNextEvent (ManualClock& clock, SimulatedUnit& unit,
                             const std::function<void()>& settle, const std::function<void()>& expire)
{
    const auto log = unit.getLog();
    const auto deadline = (log.empty() ? clock.now() : log.back().time) + answerDeadlineMs;
    const auto due = unit.nextAnswerDue();

    if (due.has_value() && (! deadlinePassed (*due, deadline) || deadlinePassed (clock.now(), deadline)))
    {
        if (deadlinePassed (*due, clock.now()))
            clock.set (*due);

        unit.sendDueAnswers();
        settle();
        return true;
    }

    if (! deadlinePassed (clock.now(), deadline))
    {
        clock.set (deadline + 1);
        runTimersOnce (answerDeadlineCheckMs);
        settle();
    }
    else
    {
        expire();
    }

    return false;
}
