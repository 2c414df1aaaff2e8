#include "firmware/FlashErase.h"
#include "device/SysExFrames.h"
#include "firmware/FirmwareUpdate.h"

namespace
{
    constexpr int checkMs = 100;
}

FlashErase::FlashErase (MidiBackend& b, Clock& c, const DeviceState& s, FirmwareLink& l)
    : backend (b), clock (c), state (s), link (l)
{
}

FlashErase::~FlashErase()
{
    timer.stopTimer();
    receiver.reset();
}

void FlashErase::drop()
{
    if (receiver != nullptr)
        receiver.reset();
}

void FlashErase::start (std::function<void (Result)> onDone)
{
    const auto report = [&onDone] (Result result)
    {
        if (onDone != nullptr)
            onDone (result);
    };

    if (! state.isConnected())
        return report (Result::notConnected);

    // The erase takes over the output, and its answer looks like any other acknowledgement, so it
    // must not run beside a job, a parked request, a unit preview or an update.
    if (link.isLinkInUse())
        return report (Result::busy);

    link.closeLinkPorts();
    auto output = backend.openOutput (state.getOutputIdentifier());

    if (output == nullptr)
        return report (Result::outputFailed);

    SysExAckReceiver::Filter filter;
    filter.expectedCommand = SysExCommand::acknowledge;
    filter.expectedStatus = 0;
    filter.maxAcks = 1;

    timer.stopTimer();
    receiver = std::make_unique<SysExAckReceiver> (backend, clock, filter);
    receiver->onAck = [this, onDone] (std::array<std::uint8_t, 2>, std::uint8_t, int) { finish (onDone, Result::erased); };

    if (! receiver->start (state.getInputIdentifier()))
    {
        receiver.reset();
        return report (Result::inputFailed);
    }

    output->sendMessageNow (makeCommandMessage (SysExCommand::erase));
    output.reset();

    // The wait is measured on the link's clock, and an acknowledgement that came before its end
    // counts however late a busy message thread takes it in; a request dropped meanwhile (the
    // unit was unplugged, or a later erase replaced it) reports nothing.
    timer.callback = [this, onDone, deadline = clock.now() + FirmwareUpdate::eraseWaitMs]
    {
        while (receiver != nullptr && receiver->deliverNextArrivedBy (deadline))
        {}

        if (receiver == nullptr)
            timer.stopTimer();
        else if (deadlinePassed (clock.now(), deadline))
            finish (onDone, Result::timedOut);
    };
    timer.startTimer (checkMs);
}

void FlashErase::finish (std::function<void (Result)> onDone, Result result)
{
    // The receiver goes to a posted deletion and the report follows it: the answer handler runs
    // inside the receiver's own delivery.
    timer.stopTimer();
    SysExAckReceiver::deleteLater (receiver);
    juce::MessageManager::callAsync ([onDone, result]
    {
        if (onDone != nullptr)
            onDone (result);
    });
}
