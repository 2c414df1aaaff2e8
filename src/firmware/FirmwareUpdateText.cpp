/*
 * Maps the phases and results of a firmware update to fixed status words. Both functions are
 * stateless switches that name each enumerator and have no default, so a compiler that warns about
 * unhandled enumerators can point at a new one without text.
 */
#include "firmware/FirmwareUpdateText.h"
#include "look/DrawingHelpers.h"

juce::String firmwarePhaseText (FirmwareUpdate::Phase phase)
{
    using Phase = FirmwareUpdate::Phase;

    switch (phase)
    {
        case Phase::rebooting:   return "Rebooting into update mode";
        case Phase::erasing:     return "Erasing";
        case Phase::uploading:   return "Uploading";
        case Phase::verifying:   return "Verifying";
        case Phase::restarting:  return "Restarting";
    }

    // Reached only by a value outside the enumerators.
    return {};
}

juce::String firmwareFailureText (FirmwareUpdate::Result result)
{
    using Result = FirmwareUpdate::Result;

    switch (result)
    {
        case Result::notConnected:       return "Device not connected";
        case Result::busy:               return "Device busy (wavetable transfer)";
        // An unreadable image and one for another model read the same to the user.
        case Result::invalidFile:
        case Result::wrongModel:         return "Invalid firmware file";
        case Result::outputFailed:       return "Couldn't open MIDI output";
        case Result::ackInputFailed:     return "Couldn't open device for ACKs";
        case Result::updateModeTimeout:  return "Device didn't enter update mode";
        case Result::eraseFailed:        return "Erase not acknowledged";
        case Result::blockFailed:        return joinStatus ("Upload failed", "bad block");
        case Result::verifyFailed:       return "Verification failed on device";
        case Result::fileChanged:        return joinStatus ("Nothing flashed", "the file changed since it was confirmed");
        // Both give the same empty string, so a caller has to tell them apart by the Result
        // itself.
        case Result::success:
        case Result::reconnectTimeout:   break;
    }

    return {};
}
