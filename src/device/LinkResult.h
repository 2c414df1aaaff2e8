#pragma once

/** How one exchange with the selected unit ended (DeviceController::WavetableResult). */
enum class LinkResult
{
    success = 0, notConnected, inUpdateMode, busy, outputFailed, inputFailed, noValidReply, rejected
};
