#include "device/RequestEngine.h"
#include "device/SysExFrames.h"

namespace
{
    constexpr juce::uint32 replyTimeoutMs = 300;
    constexpr int maxResends = 3;

    /** The request receiver takes every answer of the normal mode; the engine sorts them. */
    SysExAckReceiver::Filter replyFilter()
    {
        SysExAckReceiver::Filter f;
        f.expectedCommand = SysExCommand::acknowledge;
        f.expectedStatus = 0;
        f.anyCommand = true;
        return f;
    }
}

RequestEngine::RequestEngine (MidiBackend& b, Clock& c)
    : backend (b), clock (c)
{
    replyTimer.callback = [this] { checkReplyTimeout(); };
}

RequestEngine::~RequestEngine()
{
    replyTimer.stopTimer();
    receiver.reset();
}

LinkResult RequestEngine::open (const juce::String& inputId, const juce::String& outputId)
{
    if (receiver != nullptr && output != nullptr && openInputId == inputId && openOutputId == outputId)
        return LinkResult::success;

    closePorts();
    output = backend.openOutput (outputId);

    if (output == nullptr)
        return LinkResult::outputFailed;

    receiver = std::make_unique<SysExAckReceiver> (backend, replyFilter());
    receiver->onPayload = [this] (const std::vector<std::uint8_t>& body, int index) { handleReply (body, index); };

    if (! receiver->start (inputId))
    {
        output.reset();
        receiver.reset();
        return LinkResult::inputFailed;
    }

    openInputId = inputId;
    openOutputId = outputId;
    return LinkResult::success;
}

void RequestEngine::closePorts()
{
    output.reset();
    openInputId = {};
    openOutputId = {};

    // Stopped at once, so an answer already queued for it cannot reach the next job; deleted
    // later, because this may run inside its own callback.
    SysExAckReceiver::deleteLater (receiver);
}

void RequestEngine::dropPortsMissingFrom (const std::vector<PortMatch>& scanned)
{
    if (openInputId.isEmpty() && openOutputId.isEmpty())
        return;

    const bool inputThere = std::any_of (scanned.begin(), scanned.end(), [&] (auto& p) { return p.inputIdentifier == openInputId; });
    const bool outputThere = std::any_of (scanned.begin(), scanned.end(), [&] (auto& p) { return p.outputIdentifier == openOutputId; });

    if (inputThere && outputThere)
        return;

    if (job != nullptr)
        openInputId = openOutputId = {};   // the job times out; the next one reopens
    else
        closePorts();
}

//==============================================================================
void RequestEngine::run (std::unique_ptr<LinkJob> newJob)
{
    jassert (job == nullptr && newJob != nullptr && newJob->hasRequests());
    job = std::move (newJob);
    awaitingReply = false;
    retries = 0;
    replyTimer.startTimer (50);
    sendFront();
}

void RequestEngine::sendFront()
{
    // Whatever the receiver took in before a request went out cannot be its answer, even when it
    // is handled later: a late or repeated answer to the job before, or one that was still on its
    // way when the receiver was opened afresh. Resends keep the mark, so a slow answer to an
    // earlier send of the same request still counts.
    if (retries == 0 && receiver != nullptr)
        firstReplyIndex = receiver->getAnswerCount();

    if (output != nullptr)
        output->sendMessageNow (job->front().message);

    awaitingReply = true;
    replyDeadline = clock.now() + replyTimeoutMs;
}

void RequestEngine::checkReplyTimeout()
{
    if (job != nullptr && awaitingReply && deadlinePassed (clock.now(), replyDeadline))
        retryFront();
}

void RequestEngine::retryFront()
{
    if (++retries <= maxResends)
    {
        sendFront();
        return;
    }

    if (onSilence != nullptr)
        onSilence();

    finish (LinkResult::noValidReply);
}

void RequestEngine::handleReply (const std::vector<std::uint8_t>& body, int answerIndex)
{
    if (job == nullptr || ! awaitingReply || answerIndex < firstReplyIndex || body.size() < 2)
        return;

    const auto command = body[0];
    const auto status = body[1];

    if (command == SysExCommand::acknowledge)
    {
        if (status == 0)
        {
            if (job->front().expectedReply == SysExCommand::acknowledge)
                stepDone();
        }
        else if (status == 1)
        {
            retryFront();
        }
        else
        {
            finish (LinkResult::rejected);
        }

        return;
    }

    if (command != job->front().expectedReply)
        return;

    std::vector<std::uint8_t> payload;

    switch (decodeNibbles (body, payload) ? job->checkAnswer (command, payload) : LinkJob::AnswerCheck::malformed)
    {
        case LinkJob::AnswerCheck::accepted:    stepDone(); break;
        case LinkJob::AnswerCheck::malformed:   retryFront(); break;

        // Its own answer may still come; if not, the deadline sends it again.
        case LinkJob::AnswerCheck::stale:       break;
    }
}

void RequestEngine::stepDone()
{
    awaitingReply = false;
    retries = 0;

    if (job->advance())
        sendFront();
    else
        finish (LinkResult::success);
}

std::unique_ptr<LinkJob> RequestEngine::end()
{
    replyTimer.stopTimer();
    awaitingReply = false;
    auto ended = std::move (job);

    if (keepPortsBetweenJobs == nullptr || ! keepPortsBetweenJobs())
        closePorts();

    return ended;
}

void RequestEngine::abandon()
{
    end();
}

void RequestEngine::finish (LinkResult result)
{
    end()->finish (result);

    if (onJobEnded != nullptr)
        onJobEnded();
}
