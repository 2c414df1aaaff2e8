#include "device/SysExAckReceiver.h"

SysExAckReceiver::SysExAckReceiver (MidiBackend& b, const Filter& f, AckCallback ack, std::function<void()> timeout)
    : onAck (std::move (ack)), onTimeout (std::move (timeout)),
      backend (b), filter (f), destroyed (std::make_shared<std::atomic<bool>> (false))
{
}

SysExAckReceiver::~SysExAckReceiver()
{
    destroyed->store (true);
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
    return true;
}

void SysExAckReceiver::timerCallback()
{
    if (deactivate())
    {
        if (onTimeout)
        {
            ++callbacksRunning;
            onTimeout();
            leaveCallback();
        }
    }
    else
    {
        stopTimer();
    }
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

    const int index = answerCount.fetch_add (1);
    std::vector<std::uint8_t> body;

    if (hasPayloadCallback.load())
        body.assign (data + 6, data + bodyEnd);

    const std::array<std::uint8_t, 2> id { data[4], data[5] };
    const std::uint8_t status = data[7];
    auto flag = destroyed;

    juce::MessageManager::callAsync ([this, flag, id, status, index, run, body = std::move (body)]
    {
        if (! flag->load())
            deliver (id, status, index, run, body);
    });
}

void SysExAckReceiver::deliver (std::array<std::uint8_t, 2> id, std::uint8_t status, int index, std::uint32_t run,
                                const std::vector<std::uint8_t>& body)
{
    // Answers accepted before a stop or a restart belong to an earlier run.
    if (! active.load() || run != runNumber.load())
        return;

    ++callbacksRunning;

    if (onPayload)
        onPayload (body, index);
    else if (onAck)
        onAck (id, status, index);

    if (filter.maxAcks > 0 && index + 1 >= filter.maxAcks)
        stop();

    leaveCallback();
}
