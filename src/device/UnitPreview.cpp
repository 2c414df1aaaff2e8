/*
 * Keeps the state of a preview on the unit and turns it into requests. play() and the timer record
 * what is owed, takeRequests() turns that into a batch and notes its kind in sent, and
 * requestsDone() uses the note to judge the result. Only one batch is remembered, so its result
 * must be reported before the next is taken.
 */
#include "device/UnitPreview.h"
#include "device/SysExFrames.h"

namespace
{
    constexpr int keepAliveMs = 500;

    LinkRequest switchRequest (bool on)
    {
        return LinkRequest::make (SysExCommand::previewSwitch, { (std::uint8_t) (on ? 1 : 0) }, SysExCommand::acknowledge);
    }
}

UnitPreview::UnitPreview()
{
    keepAliveTimer.callback = [this]
    {
        // The order of Owed matters: a keep-alive that comes due never replaces tables still owed.
        owed = std::max (owed, Owed::keepAlive);

        if (onKeepAliveDue != nullptr)
            onKeepAliveDue();
    };
}

UnitPreview::~UnitPreview()
{
    keepAliveTimer.stopTimer();
}

void UnitPreview::play (std::vector<std::vector<std::uint8_t>> newTables)
{
    tables = std::move (newTables);

    // A preview already on keeps its phase and its timer. One that is stopping starts anew, and
    // its unsent switch-off is dropped.
    if (! isOn())
    {
        phase = Phase::starting;
        owed = Owed::nothing;
        keepAliveTimer.startTimer (keepAliveMs);
    }

    owed = Owed::tables;
}

void UnitPreview::stop()
{
    if (isOn())
        enterIdle (Phase::stopping, LinkResult::success);
}

void UnitPreview::end (LinkResult result)
{
    if (isOn())
        enterIdle (Phase::idle, result);
    else
        phase = Phase::idle;
}

void UnitPreview::enterIdle (Phase next, LinkResult result)
{
    keepAliveTimer.stopTimer();
    phase = next;
    owed = Owed::nothing;

    // Called last, so the handler already sees the new phase and no debt.
    if (onStatus != nullptr)
        onStatus (Status::stopped, result);
}

std::vector<LinkRequest> UnitPreview::takeRequests()
{
    std::vector<LinkRequest> requests;

    if (phase == Phase::stopping)
    {
        // The phase is idle once the switch-off is handed over, without waiting for its answer.
        phase = Phase::idle;
        sent = Sent::switchOff;
        requests.push_back (switchRequest (false));
    }
    else if (isOn() && owed == Owed::tables)
    {
        sent = Sent::tables;

        // The tables are numbered from 0 and go before the switch-on. They are kept here, as a
        // rejected keep-alive sends them again.
        for (size_t i = 0; i < tables.size(); ++i)
            requests.push_back (LinkRequest::make (SysExCommand::previewTable, LinkRequest::withCrc ((std::uint8_t) i, tables[i]),
                                                   SysExCommand::acknowledge));

        requests.push_back (switchRequest (true));
    }
    else if (isOn() && owed == Owed::keepAlive)
    {
        sent = Sent::keepAlive;
        requests.push_back (switchRequest (true));
    }

    if (! requests.empty())
        owed = Owed::nothing;

    return requests;
}

void UnitPreview::requestsDone (LinkResult result)
{
    const auto what = std::exchange (sent, Sent::nothing);

    // A switch-off's answer, or one that comes after the preview ended, changes nothing.
    if (what == Sent::switchOff || ! isOn())
        return;

    if (result == LinkResult::success)
    {
        if (phase == Phase::starting)
        {
            phase = Phase::playing;

            if (onStatus != nullptr)
                onStatus (Status::playing, LinkResult::success);
        }
    }
    else if (result == LinkResult::rejected && what == Sent::keepAlive)
    {
        // The unit has lost the tables (it was restarted): they go again.
        owed = Owed::tables;
    }
    else
    {
        // Rejected tables end the preview too, so resending cannot go on forever.
        end (result);
    }
}
