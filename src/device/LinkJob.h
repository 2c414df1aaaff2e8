#pragma once

#include "device/LinkRequest.h"
#include "device/LinkResult.h"
#include <deque>
#include <functional>

/** One operation's exchange with the selected unit: the requests it sends one by one, the checks
    of their answers, the results it gathers and its one completion.

    A plain LinkJob's requests are acknowledged and nothing more; jobs that read answers override
    checkAnswer(). The RequestEngine runs it; the DeviceController decides when.
*/
class LinkJob
{
public:
    /** foreground: a user's operation. foregroundAfterPreview: one that may not run beside a unit
        preview, which it stops. background: the unit preview's requests, the X/Y poll and the
        version query, which give way to the user's operations.
    */
    enum class Kind { foreground, foregroundAfterPreview, background };

    LinkJob (Kind, std::vector<LinkRequest> requests, std::function<void (LinkResult)> onDone = {});
    virtual ~LinkJob() = default;

    Kind getKind() const noexcept              { return kind; }
    bool isBackground() const noexcept         { return kind == Kind::background; }
    bool hasRequests() const noexcept          { return ! queue.empty(); }

    const LinkRequest& front() const           { return queue.front(); }

    /** Takes the request in flight as answered; false when it was the last. */
    bool advance();

    /** Reports the job's end, once. */
    void finish (LinkResult);

    /** What an answer with the awaited letter is to the request in flight: its answer (accepted);
        a whole answer that names another request, as the late answer to an earlier request's
        resend does (stale: it is ignored, and the request waits on for its own); or a damaged one
        (malformed: the request goes again). Only answers that echo their request can be stale.
    */
    enum class AnswerCheck { accepted, stale, malformed };

    /** Checks a decoded answer to the request in flight, and keeps what an accepted one carries. */
    virtual AnswerCheck checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload);

    std::function<void (float)> onProgress;

protected:
    /** Adds requests that an answer asked for, after the ones already queued. */
    void append (LinkRequest);

    virtual void complete (LinkResult);

private:
    const Kind kind;
    std::deque<LinkRequest> queue;
    int totalSteps = 0, doneSteps = 0;
    std::function<void (LinkResult)> onDone;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkJob)
};
