/*
 * Runs a unit's firmware update and its flash erase over SysEx. startFirmwareUpdate() checks the
 * image and asks the unit to reboot; from there firmwareTick() watches ports and deadlines, while
 * handleFirmwareAck() reacts to the unit's answers. firmwareState holds the stage: 0 idle, 1
 * waiting for the update-mode port, 2 erasing, 3 sending the image, 4 waiting for the restarted
 * unit. Once the callbacks are stored, success and failure both end in finishFirmwareUpdate().
 * eraseFlash() stands apart, with its own receiver and timer.
 */
#include "device/DeviceController.h"
#include "device/PortScan.h"
#include "device/SysExFrames.h"
#include "firmware/FirmwareImage.h"
#include "look/SettingsFile.h"

namespace
{
    constexpr juce::uint32 updateModeWaitMs = 12000;
    constexpr juce::uint32 blockWaitMs      = 3000;
    constexpr juce::uint32 verifyWaitMs     = 8000;
    constexpr juce::uint32 reconnectWaitMs  = 12000;
    // These two are the shortest gaps between repeated requests; the waits above limit a whole
    // stage, and a resend does not extend them.
    constexpr juce::uint32 updateRequestPauseMs = 3000;
    constexpr juce::uint32 restartPauseMs       = 2000;
    // Resends come on top of the first send: update requests go out at about 0, 3 and 6 s, which
    // leaves the rest of the 12 s for the port to appear.
    constexpr int maxUpdateRequestResends = 2;
    constexpr int maxRestartResends       = 3;
    constexpr int maxBlockResends         = 3;
    constexpr int firmwareTickMs = 200;
    constexpr int eraseCheckMs   = 100;

    /** Byte 6 of a message that starts with 0xF0 and has at least 8 bytes, else -1. */
    int getSysExCommand (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        return message.getRawDataSize() >= 8 && data[0] == 0xf0 ? data[6] : -1;
    }
}

//==============================================================================
void DeviceController::startFirmwareUpdate (const juce::File& imageFile, std::function<void (float)> onProgress,
                                            std::function<void (FirmwareResult)> onResult,
                                            std::function<void (FirmwarePhase)> onPhase)
{
    if (isFirmwareUpdateRunning())
        return;

    // Answered directly and not through finishFirmwareUpdate(), which would change the selection
    // and rescan the ports under the job that is still running.
    if (isForegroundJobRunning() || pendingJob != nullptr)
    {
        if (onResult != nullptr)
            onResult (FirmwareResult::busy);

        return;
    }

    abortBackgroundActivity();

    onFirmwareProgress = std::move (onProgress);
    onFirmwareResult = std::move (onResult);
    onFirmwarePhase = std::move (onPhase);
    // Nothing of an earlier run may remain: findUnitPort() would look for the old updateInputId,
    // and an empty firmwareModelKey tells finishFirmwareUpdate() that no unit has been asked to
    // reboot yet.
    firmwareModelKey = {};
    reselectInputId = {};
    updateInputId = updateOutputId = {};
    listedPorts.clear();

    if (! state.isConnected())
        return finishFirmwareUpdate (FirmwareResult::notConnected);

    const auto inputId = state.getInputIdentifier();
    juce::String model;

    // The model is that of the unit on the connected input. It stays empty when no listed unit has
    // that input.
    for (auto& unit : state.getUnits())
        if (unit.inputIdentifier == inputId)
            model = unit.definitionId;

    auto image = loadFirmwareImage (imageFile, parseFirmwareImageSecret (readSetting (firmwareImageSecretSettingKey)));

    if (image.status != FirmwareImage::Status::ok)
        return finishFirmwareUpdate (FirmwareResult::invalidFile);

    if (image.modelKey != model)
        return finishFirmwareUpdate (FirmwareResult::wrongModel);

    // Set only once the image has passed its checks, so a rejected file does not make
    // finishFirmwareUpdate() search for a unit in update mode.
    firmwareModelKey = model;
    firmwareMessages = std::move (image.messages);
    // Only data blocks count towards progress, so the fraction reaches 1 with the last of them,
    // before the final block is verified.
    totalDataBlocks = (int) std::count_if (firmwareMessages.begin(), firmwareMessages.end(),
                                           [] (auto& m) { return getSysExCommand (m) == SysExCommand::dataBlock; });

    // Kept apart from the selection, because the resends and isUnitPortRunning() need the ports
    // the unit had before it rebooted.
    flashedInputId = inputId;
    flashedOutputId = state.getOutputIdentifier();
    ackedBlocks = 0;
    blockIndex = 0;
    firmwareAwaiting = false;

    // Another unit of the model may already wait in update mode: the flashed unit is the one whose
    // update-mode port was not there when it was asked to reboot, or its own when it is already there.
    if (state.isInUpdateMode())
        updateInputId = flashedInputId;
    else
        listedPorts = listModelPorts (true);

    // The controller's own timer stays off during the update; finishFirmwareUpdate() starts it
    // again.
    juce::Timer::stopTimer();

    if (onFirmwarePhase != nullptr)
        onFirmwarePhase (FirmwarePhase::rebooting);

    // This counter and lastUpdateRequest serve twice: for update requests in stage 1 and for
    // restart commands in stage 4, where restartUnit() resets them.
    updateRequestRetries = 0;

    if (! requestUpdateMode())
        return finishFirmwareUpdate (FirmwareResult::outputFailed);

    firmwareState = 1;
    firmwareDeadline = clock.now() + updateModeWaitMs;
    firmwareTimer.startTimer (firmwareTickMs);
}

bool DeviceController::requestUpdateMode()
{
    // Noted before the port is opened, so a failed attempt also waits out the pause before the
    // next one.
    lastUpdateRequest = clock.now();
    auto out = backend.openOutput (flashedOutputId);

    if (out == nullptr)
        return false;

    out->sendMessageNow (makeCommandMessage (SysExCommand::acknowledge));
    return true;
}

void DeviceController::firmwareTick()
{
    const auto now = clock.now();

    switch (firmwareState)
    {
        case 1:
            // The port is looked for before the deadline is checked, so one that shows up by the
            // last tick still counts.
            if (auto port = findUnitPort (true))
            {
                updateInputId = port->inputIdentifier;
                updateOutputId = port->outputIdentifier;
                openUpdatePort();
            }
            else if (deadlinePassed (now, firmwareDeadline))
            {
                finishFirmwareUpdate (FirmwareResult::updateModeTimeout);
            }
            else if (deadlinePassed (now, lastUpdateRequest + updateRequestPauseMs)
                      && updateRequestRetries < maxUpdateRequestResends && isUnitPortRunning())
            {
                ++updateRequestRetries;
                // The result is ignored on purpose: a resend that cannot open the port uses up one
                // try, and the deadline decides the outcome.
                requestUpdateMode();
            }
            break;

        case 2:
        case 3:
            // Without an awaited answer there is no deadline to miss. In stage 3 a wait is armed
            // only for a data block or the final block, so blockIndex is a valid index here.
            if (firmwareAwaiting && deadlinePassed (now, firmwareDeadline))
            {
                if (firmwareState == 2)
                    finishFirmwareUpdate (FirmwareResult::eraseFailed);
                else if (getSysExCommand (firmwareMessages[(size_t) blockIndex]) == SysExCommand::finalBlock)
                    finishFirmwareUpdate (FirmwareResult::verifyFailed);
                else
                    finishFirmwareUpdate (FirmwareResult::blockFailed);
            }
            break;

        case 4:
            if (auto port = findUnitPort (false))
            {
                // Remembered for finishFirmwareUpdate(), which selects this input after its scan,
                // as the restarted unit may have another identifier than before.
                reselectInputId = port->inputIdentifier;
                finishFirmwareUpdate (FirmwareResult::success);
            }
            else if (deadlinePassed (now, firmwareDeadline))
            {
                finishFirmwareUpdate (FirmwareResult::reconnectTimeout);
            }
            else if (deadlinePassed (now, lastUpdateRequest + restartPauseMs) && updateRequestRetries < maxRestartResends)
            {
                // The command is repeated only while the update-mode port is still listed; once it
                // has gone, the unit is taken to be restarting. restartUnit() closed the output,
                // so each repeat opens one for itself.
                if (auto updatePort = findUnitPort (true))
                {
                    ++updateRequestRetries;
                    lastUpdateRequest = now;

                    if (auto out = backend.openOutput (updatePort->outputIdentifier))
                        out->sendMessageNow (makeCommandMessage (SysExCommand::restart));
                }
            }
            break;

        default:
            break;
    }
}

void DeviceController::openUpdatePort()
{
    // Stays open for the whole transfer, until restartUnit() or finishFirmwareUpdate() releases
    // it.
    updateOutput = backend.openOutput (updateOutputId);

    if (updateOutput == nullptr)
        return finishFirmwareUpdate (FirmwareResult::outputFailed);

    SysExAckReceiver::Filter filter;
    filter.expectedCommand = SysExCommand::acknowledge;
    // Every status has to get through, because handleFirmwareAck() tells success, a block to
    // repeat and a failure apart by it.
    filter.anyStatus = true;

    updateReceiver = std::make_unique<SysExAckReceiver> (backend, filter,
                                                         [this] (std::array<std::uint8_t, 2>, std::uint8_t status, int index)
                                                         {
                                                             handleFirmwareAck (status, index);
                                                         });

    // Listening starts before the erase command goes out, so that a quick answer is not missed.
    if (! updateReceiver->start (updateInputId))
    {
        updateOutput.reset();
        updateReceiver.reset();
        return finishFirmwareUpdate (FirmwareResult::ackInputFailed);
    }

    if (onFirmwarePhase != nullptr)
        onFirmwarePhase (FirmwarePhase::erasing);

    // The stage is set before the command is sent, since handleFirmwareAck() reads an answer
    // according to it.
    firmwareState = 2;
    sendAwaitedFirmwareMessage (makeCommandMessage (SysExCommand::erase));
    armFirmwareDeadline (eraseWaitMs);
}

void DeviceController::armFirmwareDeadline (juce::uint32 durationMs)
{
    firmwareAwaiting = true;
    firmwareDeadline = clock.now() + durationMs;
}

void DeviceController::sendAwaitedFirmwareMessage (const juce::MidiMessage& message)
{
    // Only an answer that comes in after this message went out may count for it: a late or
    // repeated answer to the one before was accepted earlier, so its index is below this count.
    firstFreshAnswer = updateReceiver != nullptr ? updateReceiver->getAnswerCount() : 0;

    if (updateOutput != nullptr)
        updateOutput->sendMessageNow (message);
}

void DeviceController::handleFirmwareAck (std::uint8_t status, int answerIndex)
{
    // With 7 answers counted when a message went out, firstFreshAnswer is 7: index 6 belongs to an
    // earlier message and is dropped, index 7 is taken.
    if (! firmwareAwaiting || answerIndex < firstFreshAnswer)
        return;

    // One answer settles one message: a duplicate is ignored until the next message arms the wait
    // again.
    firmwareAwaiting = false;

    if (firmwareState == 2)
    {
        if (status != 0)
            return finishFirmwareUpdate (FirmwareResult::eraseFailed);

        if (onFirmwarePhase != nullptr)
            onFirmwarePhase (FirmwarePhase::uploading);

        firmwareState = 3;
        ackedBlocks = blockResends = blockIndex = 0;
        sendNextFirmwareMessages();
        return;
    }

    if (firmwareState != 3 || blockIndex >= (int) firmwareMessages.size())
        return;

    // This reference points into firmwareMessages, which finishFirmwareUpdate() clears, so it must
    // not be used after that call. The command is a copy.
    const auto& message = firmwareMessages[(size_t) blockIndex];
    const auto command = getSysExCommand (message);

    if (command == SysExCommand::dataBlock)
    {
        if (status == 0)
        {
            ++ackedBlocks;
            ++blockIndex;
            blockResends = 0;

            if (onFirmwareProgress != nullptr && totalDataBlocks > 0)
                onFirmwareProgress ((float) ackedBlocks / (float) totalDataBlocks);

            // Moves on to the next block, first sending any messages in between that need no
            // answer.
            sendNextFirmwareMessages();
        }
        else if (status == 1 && ++blockResends <= maxBlockResends)
        {
            sendAwaitedFirmwareMessage (message);
            armFirmwareDeadline (blockWaitMs);
        }
        else
        {
            finishFirmwareUpdate (FirmwareResult::blockFailed);
        }
    }
    else if (command == SysExCommand::finalBlock)
    {
        if (status == 0)
            restartUnit();
        else
            finishFirmwareUpdate (FirmwareResult::verifyFailed);
    }
}

// Sends from blockIndex up to and including the next message that needs an answer, then arms its
// deadline. Messages that are neither a data block nor the final block go out without waiting.
void DeviceController::sendNextFirmwareMessages()
{
    for (;;)
    {
        // Running out of messages means the image had no final block, so nothing could confirm
        // what was written.
        if (blockIndex >= (int) firmwareMessages.size())
            return finishFirmwareUpdate (FirmwareResult::verifyFailed);

        const auto& message = firmwareMessages[(size_t) blockIndex];
        const auto command = getSysExCommand (message);

        if (command == SysExCommand::dataBlock)
        {
            sendAwaitedFirmwareMessage (message);
            armFirmwareDeadline (blockWaitMs);
            return;
        }

        if (command == SysExCommand::finalBlock)
        {
            // blockIndex stays on the final block, so that the answer and a timeout are both
            // matched to it and reported as a verify result.
            sendAwaitedFirmwareMessage (message);
            break;
        }

        if (updateOutput != nullptr)
            updateOutput->sendMessageNow (message);

        ++blockIndex;
    }

    if (onFirmwarePhase != nullptr)
        onFirmwarePhase (FirmwarePhase::verifying);

    armFirmwareDeadline (verifyWaitMs);
}

void DeviceController::restartUnit()
{
    // This runs inside the receiver's own callback, so the receiver cannot be destroyed on the
    // spot.
    SysExAckReceiver::deleteLater (updateReceiver);

    if (onFirmwarePhase != nullptr)
        onFirmwarePhase (FirmwarePhase::restarting);

    // A second unit of the model that is already running must not pass for the flashed one.
    listedPorts = listModelPorts (false);

    if (updateOutput != nullptr)
        updateOutput->sendMessageNow (makeCommandMessage (SysExCommand::restart));

    updateOutput.reset();
    lastUpdateRequest = clock.now();
    updateRequestRetries = 0;
    firmwareState = 4;
    firmwareAwaiting = false;
    // Counted from the first restart command; the resends in firmwareTick() move lastUpdateRequest
    // but not this deadline.
    firmwareDeadline = lastUpdateRequest + reconnectWaitMs;
}

std::optional<PortMatch> DeviceController::findUnitPort (bool updateMode)
{
    for (auto& port : scanMidiPorts (backend, definitions))
    {
        if (port.definitionId != firmwareModelKey || DeviceState::isUpdateModeName (port.name) != updateMode)
            continue;

        // Once the update-mode port is known, only that one matches. Before that, and when looking
        // for a running unit, the first port of the model that is not in listedPorts is taken as
        // the flashed one.
        if (updateMode && updateInputId.isNotEmpty())
        {
            if (port.inputIdentifier == updateInputId)
                return port;
        }
        else if (! listedPorts.contains (port.inputIdentifier))
        {
            return port;
        }
    }

    return std::nullopt;
}

juce::StringArray DeviceController::listModelPorts (bool updateMode)
{
    juce::StringArray inputs;

    for (auto& port : scanMidiPorts (backend, definitions))
        if (port.definitionId == firmwareModelKey && DeviceState::isUpdateModeName (port.name) == updateMode)
            inputs.add (port.inputIdentifier);

    return inputs;
}

bool DeviceController::isUnitPortRunning()
{
    // False both when the port has gone and when it is in update mode, so firmwareTick() repeats
    // the request only to a unit that has not reacted to it.
    for (auto& port : scanMidiPorts (backend, definitions))
        if (port.inputIdentifier == flashedInputId)
            return ! DeviceState::isUpdateModeName (port.name);

    return false;
}

// Also ends attempts that failed before anything was sent, so each step has to work with no
// receiver, output or messages in place.
void DeviceController::finishFirmwareUpdate (FirmwareResult result)
{
    firmwareTimer.stopTimer();
    SysExAckReceiver::deleteLater (updateReceiver);
    updateOutput.reset();

    firmwareState = 0;
    firmwareAwaiting = false;
    firmwareMessages.clear();

    // A unit left waiting in update mode is the one to show afterwards.
    if (result != FirmwareResult::success && reselectInputId.isEmpty() && firmwareModelKey.isNotEmpty())
        if (auto port = findUnitPort (true))
            reselectInputId = port->inputIdentifier;

    state.forgetFirmwareInfo();
    state.applySelection();
    scanPorts();

    // Applied after the scan and before autoSelectUnit(), then cleared so that it steers the
    // selection once.
    if (reselectInputId.isNotEmpty())
    {
        state.selectedInput = reselectInputId;
        state.applySelection();
        reselectInputId = {};
    }

    autoSelectUnit();
    juce::Timer::startTimer (1000);
    requestFirmwareVersion();

    // The handler is taken out and called last, when the state is back to idle: it may start
    // another update, whose callbacks would be lost if they were cleared after the call.
    auto done = std::exchange (onFirmwareResult, nullptr);
    onFirmwareProgress = nullptr;
    onFirmwarePhase = nullptr;

    if (done != nullptr)
        done (result);
}

//==============================================================================
void DeviceController::eraseFlash (std::function<void (EraseResult)> onDone)
{
    // Holds onDone by reference, so it serves only for returns within this call; finish below runs
    // later and keeps a copy.
    const auto report = [&onDone] (EraseResult result)
    {
        if (onDone != nullptr)
            onDone (result);
    };

    if (! state.isConnected())
        return report (EraseResult::notConnected);

    // The erase takes over the output, and its answer looks like any other acknowledgement, so it
    // must not run beside a job, a parked request, a unit preview or an update.
    if (jobRunning || isBusy())
        return report (EraseResult::busy);

    closePorts();
    output = backend.openOutput (state.getOutputIdentifier());

    if (output == nullptr)
        return report (EraseResult::outputFailed);

    SysExAckReceiver::Filter filter;
    filter.expectedCommand = SysExCommand::acknowledge;
    filter.expectedStatus = 0;
    filter.maxAcks = 1;

    // Stopped before the receiver is replaced, so the callback of an earlier erase cannot take the
    // new receiver for its own.
    eraseTimer.stopTimer();
    eraseReceiver = std::make_unique<SysExAckReceiver> (backend, filter);

    // Both ends hand the receiver to a posted deletion and report after it: the answer handler
    // runs inside the receiver's own delivery.
    const auto finish = [this, onDone] (EraseResult result)
    {
        eraseTimer.stopTimer();
        SysExAckReceiver::deleteLater (eraseReceiver);
        juce::MessageManager::callAsync ([onDone, result]
        {
            if (onDone != nullptr)
                onDone (result);
        });
    };

    eraseReceiver->onAck = [finish] (std::array<std::uint8_t, 2>, std::uint8_t, int) { finish (EraseResult::erased); };

    if (! eraseReceiver->start (state.getInputIdentifier()))
    {
        output.reset();
        eraseReceiver.reset();
        return report (EraseResult::inputFailed);
    }

    // Sent only once the receiver is listening. The output is needed for this one message and is
    // released right after it.
    output->sendMessageNow (makeCommandMessage (SysExCommand::erase));
    output.reset();

    // The wait is measured on the controller's clock; a request dropped meanwhile (the unit was
    // unplugged, or a later erase replaced it) reports nothing.
    eraseTimer.callback = [this, finish, deadline = clock.now() + eraseWaitMs]
    {
        if (eraseReceiver == nullptr)
            eraseTimer.stopTimer();
        else if (deadlinePassed (clock.now(), deadline))
            finish (EraseResult::timedOut);
    };
    eraseTimer.startTimer (eraseCheckMs);
}
