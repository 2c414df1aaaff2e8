#include "device/RequestEngine.h"
#include "device/SysExFrames.h"

namespace
{
    constexpr juce::uint32 replyTimeoutMs = 300;

    // How long the next request waits after the last send or answer for the answers still owed to
    // the sends before it. A late unit answers them as far apart as they went out, at most a reply
    // deadline; a lost send never draws its answer, and this is all it costs.
    constexpr juce::uint32 earlierAnswersWaitMs = 2 * replyTimeoutMs;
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

    // Answers owed by another unit can never come in here.
    if (inputId != unansweredInputId)
        owed.clear();

    output = backend.openOutput (outputId);

    if (output == nullptr)
        return LinkResult::outputFailed;

    receiver = std::make_unique<SysExAckReceiver> (backend, clock, replyFilter());
    receiver->onPayload = [this] (const std::vector<std::uint8_t>& body, int index, juce::uint32 arrivedAt)
    {
        handleReply (body, index, arrivedAt);
    };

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

    // Answers that came while the message thread was held up can only be owed to earlier sends;
    // they decide, as they would have on time, whether this request must wait for more.
    takeAnswersArrivedBy (clock.now());

    job = std::move (newJob);
    awaitingReply = false;
    retries = 0;
    frontUnanswered = 0;
    replyTimer.startTimer (50);
    sendFrontOnceAnswered();
}

void RequestEngine::sendFrontOnceAnswered()
{
    if (! awaitsEarlierAnswers())
        sendFront();
}

bool RequestEngine::awaitsEarlierAnswers()
{
    if (! owed.isEmpty() && deadlinePassed (clock.now(), lastExchange + earlierAnswersWaitMs))
        owed.clear();   // lost on the way, or never to come

    // Where the answers owed and this request's own name their request, the owed ones are told
    // apart as they come (stale), so nothing needs to wait for them.
    return ! owed.isEmpty() && ! (owed.allNameTheirRequests() && job->front().answerNamesRequest);
}

void RequestEngine::takeEarlierAnswer (std::uint8_t command, juce::uint32 arrivedAt)
{
    // None owed with this letter: a unit answering twice, one past the wait, or another unit.
    if (takeOwedAnswer (command, arrivedAt) && job != nullptr)
        sendFrontOnceAnswered();
}

bool RequestEngine::takeOwedAnswer (std::uint8_t command, juce::uint32 arrivedAt)
{
    if (! owed.take (command))
        return false;

    noteExchange (arrivedAt);
    return true;
}

void RequestEngine::noteExchange (juce::uint32 moment)
{
    // An answer taken in late may have come before the last send.
    if (deadlinePassed (moment, lastExchange))
        lastExchange = moment;
}

void RequestEngine::oweFrontsAnswers()
{
    if (frontUnanswered == 0)
        return;

    jassert (job != nullptr && job->hasRequests());
    const auto& request = job->front();
    owed.owe (request.expectedReply, std::exchange (frontUnanswered, 0), request.answerNamesRequest);
}

void RequestEngine::noteAnswer (juce::uint32 arrivedAt)
{
    frontUnanswered = juce::jmax (0, frontUnanswered - 1);
    noteExchange (arrivedAt);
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

    sentRequests.add (job->front().message);

    ++frontUnanswered;
    unansweredInputId = openInputId;
    lastExchange = clock.now();
    awaitingReply = true;
    replyDeadline = lastExchange + replyTimeoutMs;
}

void RequestEngine::takeAnswersArrivedBy (juce::uint32 moment)
{
    while (receiver != nullptr && receiver->deliverNextArrivedBy (moment))
    {}
}

void RequestEngine::takeAnswersInTime()
{
    // Each answer taken may have sent the next request, or ended the job, and so moved the
    // deadline that the next one is judged by.
    while (job != nullptr && receiver != nullptr
            && receiver->deliverNextArrivedBy (awaitingReply ? replyDeadline : lastExchange + earlierAnswersWaitMs))
    {}
}

void RequestEngine::checkReplyTimeout()
{
    // The deadline judges the unit, not the program: an answer that came before it, held up by a
    // busy message thread, is taken before the deadline is looked at.
    takeAnswersInTime();

    if (job == nullptr)
        return;

    if (! awaitingReply)
        sendFrontOnceAnswered();
    else if (deadlinePassed (clock.now(), replyDeadline))
        retryFront();
}

void RequestEngine::resendUnlessAnswerAwaited()
{
    // Another send of this request may still be answered, and well: its answer, or its deadline,
    // decides. Sending now would only call out one more answer to wait for.
    if (frontUnanswered == 0)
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

void RequestEngine::handleReply (const std::vector<std::uint8_t>& body, int answerIndex, juce::uint32 arrivedAt)
{
    if (body.size() < 2)
        return;

    // One of our own requests, come back through a loop: it answers nothing, and owes nothing.
    if (sentRequests.isEcho (body))
        return;

    const auto command = body[0];
    const auto status = body[1];

    if (job == nullptr || ! awaitingReply)
        return takeEarlierAnswer (command, arrivedAt);

    // Taken in before the request went out: owed to the sends before it, if to any.
    if (answerIndex < firstReplyIndex)
    {
        takeOwedAnswer (command, arrivedAt);
        return;
    }

    if (command == SysExCommand::acknowledge)
    {
        if (status == 0 && job->front().expectedReply != SysExCommand::acknowledge)
            return;

        // A request whose answer names it went out while answers were still owed: an
        // acknowledgement names nothing to tell it from them, so it counts as one of those, and
        // this request's deadline decides whether it goes again.
        if (job->front().answerNamesRequest && takeOwedAnswer (command, arrivedAt))
            return;

        noteAnswer (arrivedAt);

        if (status == 0)
            stepDone();
        else if (status == 1)
            resendUnlessAnswerAwaited();
        else
            finish (LinkResult::rejected);

        return;
    }

    if (command != job->front().expectedReply)
        return;

    std::vector<std::uint8_t> payload;

    switch (decodeNibbles (body, payload) ? job->checkAnswer (command, payload) : LinkJob::AnswerCheck::malformed)
    {
        case LinkJob::AnswerCheck::accepted:    noteAnswer (arrivedAt); stepDone(); break;
        case LinkJob::AnswerCheck::malformed:   noteAnswer (arrivedAt); resendUnlessAnswerAwaited(); break;

        // Owed to an earlier request's send. Its own answer may still come; if not, the deadline
        // sends it again.
        case LinkJob::AnswerCheck::stale:       takeOwedAnswer (command, arrivedAt); break;
    }
}

void RequestEngine::stepDone()
{
    oweFrontsAnswers();
    awaitingReply = false;
    retries = 0;

    if (job->advance())
        sendFrontOnceAnswered();
    else
        finish (LinkResult::success);
}

std::unique_ptr<LinkJob> RequestEngine::end()
{
    replyTimer.stopTimer();
    oweFrontsAnswers();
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
