/*
 * Holds a job's requests in a queue, taken from the front as answers come and refilled at the
 * back, and reports progress and one outcome.
 */
#include "device/LinkJob.h"

LinkJob::LinkJob (Kind k, std::vector<LinkRequest> requests, std::function<void (LinkResult)> done)
    : kind (k),
      queue (std::make_move_iterator (requests.begin()), std::make_move_iterator (requests.end())),
      totalSteps ((int) queue.size()),
      onDone (std::move (done))
{
}

bool LinkJob::advance()
{
    queue.pop_front();
    ++doneSteps;

    if (onProgress != nullptr && totalSteps > 0)
        onProgress ((float) doneSteps / (float) totalSteps);

    return ! queue.empty();
}

void LinkJob::append (LinkRequest request)
{
    queue.push_back (std::move (request));
    // An answer check that appends two requests to a one-request job makes the next progress 1/3,
    // not 1.
    ++totalSteps;
}

LinkJob::AnswerCheck LinkJob::checkAnswer (std::uint8_t, const std::vector<std::uint8_t>&)
{
    return AnswerCheck::malformed;
}

void LinkJob::finish (LinkResult result)
{
    // Marked first, so a finish() called from within the completion returns here.
    if (std::exchange (finished, true))
        return;

    onProgress = nullptr;
    complete (result);
}

void LinkJob::complete (LinkResult result)
{
    if (auto done = std::exchange (onDone, nullptr))
        done (result);
}
