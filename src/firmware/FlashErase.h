#pragma once

#include "device/CallbackTimer.h"
#include "device/Clock.h"
#include "device/DeviceState.h"
#include "device/MidiBackend.h"
#include "device/SysExAckReceiver.h"
#include "firmware/FirmwareLink.h"

/** Erases the selected unit's flash on its normal port and waits for the acknowledgement.

    It borrows the device link only through a FirmwareLink, and only while nothing else uses it.
*/
class FlashErase
{
public:
    /** busy: the link was in use, nothing was sent. */
    enum class Result { erased = 0, timedOut, notConnected, outputFailed, inputFailed, busy };

    FlashErase (MidiBackend&, Clock&, const DeviceState&, FirmwareLink&);
    ~FlashErase();

    /** Reports once, later; refusals before it returns. A later call drops an earlier request. */
    void start (std::function<void (Result)> onDone);

    /** Drops a request in flight without reporting (its unit went away). */
    void drop();

private:
    void finish (std::function<void (Result)> onDone, Result);

    MidiBackend& backend;
    Clock& clock;
    const DeviceState& state;
    FirmwareLink& link;
    std::unique_ptr<SysExAckReceiver> receiver;
    CallbackTimer timer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashErase)
};
