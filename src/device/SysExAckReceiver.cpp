#include "device/SysExAckReceiver.h"

SysExAckReceiver::SysExAckReceiver (MidiBackend& b, Clock& c, const Filter& f, AckCallback ack, std::function<void()> timeout)
    : onAck (std::move (ack)), onTimeout (std::move (timeout)),
      backend (b), clock (c), filter (f)
{
}

SysExAckReceiver::~SysExAckReceiver()
{
    // No input callback runs once the input has stopped, so none can trigger an update after the
    // AsyncUpdater, which drops the one pending, has gone.
    stop();
    input.reset();
}

bool SysExAckReceiver::start (const juce::String& inputIdentifier)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (active.load())
        return false;

    input.reset();
    auto opened = backend.openInput (inputIdentifier, *this);

    if (opened == nullptr)
        return false;

    input = std::move (opened);
    answerCount = 0;
    hasPayloadCallback = onPayload != nullptr;
    ++runNumber;

    {
        const std::lock_guard<std::mutex> sl (waitingLock);
        waiting.clear();
    }

    startedAt = clock.now();
    active = true;
    input->start();

    if (filter.timeoutMs > 0)
        startTimer (filter.timeoutMs);

    return true;
}

void SysExAckReceiver::stop()
{
    deactivate();
}

void SysExAckReceiver::deleteLater (std::unique_ptr<SysExAckReceiver>& receiver)
{
    if (receiver == nullptr)
        return;

    receiver->stop();

    // Deleted at once, the receiver would free the callback that is running and the delivery that
    // called it. A posted deletion is no help there: once the message loop has been told to stop,
    // the post is refused and its lambda, with the receiver, is destroyed at once.
    if (receiver->callbacksRunning > 0)
    {
        receiver.release()->deleteAfterCallback = true;
        return;
    }

    std::shared_ptr<SysExAckReceiver> detached (receiver.release());
    juce::MessageManager::callAsync ([detached] {});
}

void SysExAckReceiver::leaveCallback()
{
    if (--callbacksRunning == 0 && deleteAfterCallback)
        delete this;
}

bool SysExAckReceiver::deactivate()
{
    bool expected = true;

    if (! active.compare_exchange_strong (expected, false))
        return false;

    ++runNumber;
    stopTimer();

    if (input != nullptr)
        input->stop();

    input.reset();

    const std::lock_guard<std::mutex> sl (waitingLock);
    waiting.clear();
    return true;
}

void SysExAckReceiver::timerCallback()
{
    ++callbacksRunning;

    // Answers that came before the time-out are in time, however late they are taken in.
    while (! deleteAfterCallback && active.load() && deliverNext (startedAt + (juce::uint32) filter.timeoutMs))
    {}

    if (! deleteAfterCallback && deactivate())
    {
        if (onTimeout)
            onTimeout();
    }
    else
    {
        stopTimer();
    }

    leaveCallback();
}

//==============================================================================
void SysExAckReceiver::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (! active.load())
        return;

    const auto run = runNumber.load();
    const auto* data = message.getRawData();
    const auto size = (size_t) message.getRawDataSize();

    // F0 'V' 'T' 'M' id id command status ... F7: at least 9 bytes.
    if (size < 9 || data[0] != 0xf0 || data[1] != 'V' || data[2] != 'T' || data[3] != 'M')
        return;

    // The unit is outside input: never copy more than the largest answer any command can carry.
    const auto bodyEnd = data[size - 1] == 0xf7 ? size - 1 : size;
    const auto bodySize = bodyEnd - 6;

    if (bodySize > maxBodySize)
        return;

    if (filter.matchId && (data[4] != filter.expectedId[0] || data[5] != filter.expectedId[1]))
        return;

    if (! filter.anyCommand
         && (data[6] != filter.expectedCommand || (! filter.anyStatus && data[7] != filter.expectedStatus)))
        return;

    Accepted accepted;
    accepted.id = { data[4], data[5] };
    accepted.status = data[7];
    accepted.index = answerCount.fetch_add (1);
    accepted.run = run;
    accepted.arrivedAt = clock.now();

    if (hasPayloadCallback.load())
        accepted.body.assign (data + 6, data + bodyEnd);

    {
        const std::lock_guard<std::mutex> sl (waitingLock);
        waiting.push_back (std::move (accepted));
    }

    triggerAsyncUpdate();
}

void SysExAckReceiver::handleAsyncUpdate()
{
    ++callbacksRunning;

    while (! deleteAfterCallback && deliverNext (std::nullopt))
    {}

    leaveCallback();
}

bool SysExAckReceiver::deliverNextArrivedBy (juce::uint32 moment)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return deliverNext (moment);
}

bool SysExAckReceiver::deliverNext (std::optional<juce::uint32> arrivedBy)
{
    Accepted next;

    {
        const std::lock_guard<std::mutex> sl (waitingLock);

        if (waiting.empty() || (arrivedBy.has_value() && deadlinePassed (waiting.front().arrivedAt, *arrivedBy)))
            return false;

        next = std::move (waiting.front());
        waiting.pop_front();
    }

    deliver (next);   // may delete this receiver
    return true;
}

void SysExAckReceiver::deliver (const Accepted& answer)
{
    // Answers accepted before a stop or a restart belong to an earlier run.
    if (! active.load() || answer.run != runNumber.load())
        return;

    ++callbacksRunning;

    if (onPayload)
        onPayload (answer.body, answer.index, answer.arrivedAt);
    else if (onAck)
        onAck (answer.id, answer.status, answer.index);

    if (filter.maxAcks > 0 && answer.index + 1 >= filter.maxAcks)
        stop();

    leaveCallback();
}
