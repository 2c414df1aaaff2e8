#include "firmware/FirmwareUpdate.h"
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
    constexpr juce::uint32 updateRequestPauseMs = 3000;
    constexpr juce::uint32 restartPauseMs       = 2000;
    constexpr int maxUpdateRequestResends = 2;
    constexpr int maxRestartResends       = 3;
    constexpr int maxBlockResends         = 3;
    constexpr int tickMs = 200;

    /** Byte 6 of a message that starts with 0xF0 and has at least 8 bytes, else -1. */
    int getSysExCommand (const juce::MidiMessage& message)
    {
        const auto* data = message.getRawData();
        return message.getRawDataSize() >= 8 && data[0] == 0xf0 ? data[6] : -1;
    }
}

//==============================================================================
FirmwareUpdate::FirmwareUpdate (MidiBackend& b, Clock& c, const std::vector<DeviceDefinition>& d,
                                const DeviceState& s, FirmwareLink& l)
    : backend (b), clock (c), definitions (d), state (s), link (l)
{
    timer.callback = [this] { tick(); };
}

FirmwareUpdate::~FirmwareUpdate()
{
    timer.stopTimer();
    updateReceiver.reset();
}

void FirmwareUpdate::start (const juce::File& imageFile, std::function<void (float)> progress,
                            std::function<void (Result)> result, std::function<void (Phase)> phase,
                            std::optional<FirmwareDigest> confirmedDigest)
{
    if (isRunning())
        return;

    if (link.isLinkHeld())
    {
        if (result != nullptr)
            result (Result::busy);

        return;
    }

    link.endBackgroundTraffic();

    onProgress = std::move (progress);
    onResult = std::move (result);
    onPhase = std::move (phase);
    modelKey = {};
    reselectInputId = {};
    updateInputId = updateOutputId = {};
    listedPorts.clear();

    if (! state.isConnected())
        return finish (Result::notConnected);

    const auto inputId = state.getInputIdentifier();
    juce::String model;

    for (auto& unit : state.getUnits())
        if (unit.inputIdentifier == inputId)
            model = unit.definitionId;

    // The digest is taken of the same bytes that are parsed and sent, so no rewrite of the file
    // can slip in between the check and the flash.
    FirmwareDigest fileDigest {};
    auto image = loadFirmwareImage (imageFile, parseFirmwareImageSecret (readSetting (firmwareImageSecretSettingKey)),
                                    confirmedDigest.has_value() ? &fileDigest : nullptr);

    if (image.status != FirmwareImage::Status::ok)
        return finish (Result::invalidFile);

    if (image.modelKey != model)
        return finish (Result::wrongModel);

    // A valid image of the model, but not the one the user agreed to have erased and written.
    if (confirmedDigest.has_value() && fileDigest != *confirmedDigest)
        return finish (Result::fileChanged);

    modelKey = model;
    messages = std::move (image.messages);
    totalDataBlocks = (int) std::count_if (messages.begin(), messages.end(),
                                           [] (auto& m) { return getSysExCommand (m) == SysExCommand::dataBlock; });

    flashedInputId = inputId;
    flashedOutputId = state.getOutputIdentifier();
    ackedBlocks = 0;
    blockIndex = 0;
    awaiting = false;

    // Another unit of the model may already wait in update mode: the flashed unit is the one whose
    // update-mode port was not known when it was asked to reboot, or its own when it is already there.
    if (state.isInUpdateMode())
        updateInputId = flashedInputId;
    else
        listedPorts = listKnownPorts (true);

    link.pauseTick();
    enterPhase (Phase::rebooting);
    requestResends = 0;

    if (! requestUpdateMode())
        return finish (Result::outputFailed);

    stage = Stage::awaitingUpdatePort;
    deadline = clock.now() + updateModeWaitMs;
    timer.startTimer (tickMs);
}

void FirmwareUpdate::enterPhase (Phase phase)
{
    if (onPhase != nullptr)
        onPhase (phase);
}

bool FirmwareUpdate::requestUpdateMode()
{
    lastRequest = clock.now();
    auto out = backend.openOutput (flashedOutputId);

    if (out == nullptr)
        return false;

    out->sendMessageNow (makeCommandMessage (SysExCommand::acknowledge));
    return true;
}

void FirmwareUpdate::tick()
{
    takeAcksInTime();
    const auto now = clock.now();

    switch (stage)
    {
        case Stage::awaitingUpdatePort:
            if (auto port = findUnitPort (true))
            {
                updateInputId = port->inputIdentifier;
                updateOutputId = port->outputIdentifier;
                openUpdatePort();
            }
            else if (deadlinePassed (now, deadline))
            {
                finish (Result::updateModeTimeout);
            }
            else if (deadlinePassed (now, lastRequest + updateRequestPauseMs)
                      && requestResends < maxUpdateRequestResends && isUnitPortRunning())
            {
                ++requestResends;
                requestUpdateMode();
            }
            break;

        case Stage::erasing:
        case Stage::sending:
            if (awaiting && deadlinePassed (now, deadline))
            {
                if (stage == Stage::erasing)
                    finish (Result::eraseFailed);
                else if (getSysExCommand (messages[(size_t) blockIndex]) == SysExCommand::finalBlock)
                    finish (Result::verifyFailed);
                else
                    finish (Result::blockFailed);
            }
            break;

        case Stage::awaitingRestart:
            if (auto port = findUnitPort (false))
            {
                reselectInputId = port->inputIdentifier;
                finish (Result::success);
            }
            else if (deadlinePassed (now, deadline))
            {
                finish (Result::reconnectTimeout);
            }
            else if (deadlinePassed (now, lastRequest + restartPauseMs) && requestResends < maxRestartResends)
            {
                resendRestart (now);
            }
            break;

        case Stage::idle:
            break;
    }
}

void FirmwareUpdate::resendRestart (juce::uint32 now)
{
    if (auto updatePort = findUnitPort (true))
    {
        ++requestResends;
        lastRequest = now;

        if (auto out = backend.openOutput (updatePort->outputIdentifier))
            out->sendMessageNow (makeCommandMessage (SysExCommand::restart));
    }
}

void FirmwareUpdate::openUpdatePort()
{
    updateOutput = backend.openOutput (updateOutputId);

    if (updateOutput == nullptr)
        return finish (Result::outputFailed);

    SysExAckReceiver::Filter filter;
    filter.expectedCommand = SysExCommand::acknowledge;
    filter.anyStatus = true;

    updateReceiver = std::make_unique<SysExAckReceiver> (backend, clock, filter,
                                                         [this] (std::array<std::uint8_t, 2>, std::uint8_t status, int index)
                                                         {
                                                             handleAck (status, index);
                                                         });

    if (! updateReceiver->start (updateInputId))
    {
        updateOutput.reset();
        updateReceiver.reset();
        return finish (Result::ackInputFailed);
    }

    enterPhase (Phase::erasing);
    stage = Stage::erasing;
    sendAwaited (makeCommandMessage (SysExCommand::erase), eraseWaitMs);
}

void FirmwareUpdate::sendAwaited (const juce::MidiMessage& message, juce::uint32 waitMs)
{
    // Only an answer that comes in after this message went out may count for it: a late or
    // repeated answer to the one before was accepted earlier, so its index is below this count.
    firstFreshAnswer = updateReceiver != nullptr ? updateReceiver->getAnswerCount() : 0;

    if (updateOutput != nullptr)
        updateOutput->sendMessageNow (message);

    awaiting = true;
    deadline = clock.now() + waitMs;
}

void FirmwareUpdate::takeAcksInTime()
{
    // The unit's acknowledgement may have come before its deadline and still wait for a message
    // thread that was held up: the unit was in time, so it is taken before the deadline is judged.
    // Each one taken may send the next block and so move the deadline.
    while ((stage == Stage::erasing || stage == Stage::sending) && awaiting && updateReceiver != nullptr
            && updateReceiver->deliverNextArrivedBy (deadline))
    {}
}

void FirmwareUpdate::handleAck (std::uint8_t status, int answerIndex)
{
    if (! awaiting || answerIndex < firstFreshAnswer)
        return;

    awaiting = false;

    if (stage == Stage::erasing)
    {
        if (status != 0)
            return finish (Result::eraseFailed);

        enterPhase (Phase::uploading);
        stage = Stage::sending;
        ackedBlocks = blockResends = blockIndex = 0;
        sendNextMessages();
        return;
    }

    if (stage == Stage::sending && blockIndex < (int) messages.size())
        handleBlockAck (status);
}

void FirmwareUpdate::handleBlockAck (std::uint8_t status)
{
    const auto& message = messages[(size_t) blockIndex];
    const auto command = getSysExCommand (message);

    if (command == SysExCommand::dataBlock)
    {
        if (status == 0)
        {
            ++ackedBlocks;
            ++blockIndex;
            blockResends = 0;

            if (onProgress != nullptr && totalDataBlocks > 0)
                onProgress ((float) ackedBlocks / (float) totalDataBlocks);

            sendNextMessages();
        }
        else if (status == 1 && ++blockResends <= maxBlockResends)
        {
            sendAwaited (message, blockWaitMs);
        }
        else
        {
            finish (Result::blockFailed);
        }
    }
    else if (command == SysExCommand::finalBlock)
    {
        if (status == 0)
            restartUnit();
        else
            finish (Result::verifyFailed);
    }
}

void FirmwareUpdate::sendNextMessages()
{
    for (;;)
    {
        if (blockIndex >= (int) messages.size())
            return finish (Result::verifyFailed);

        const auto& message = messages[(size_t) blockIndex];
        const auto command = getSysExCommand (message);

        if (command == SysExCommand::dataBlock)
            return sendAwaited (message, blockWaitMs);

        if (command == SysExCommand::finalBlock)
        {
            sendAwaited (message, verifyWaitMs);
            return enterPhase (Phase::verifying);
        }

        if (updateOutput != nullptr)
            updateOutput->sendMessageNow (message);

        ++blockIndex;
    }
}

void FirmwareUpdate::restartUnit()
{
    SysExAckReceiver::deleteLater (updateReceiver);
    enterPhase (Phase::restarting);

    // A second unit of the model that is already running must not pass for the flashed one.
    listedPorts = listKnownPorts (false);

    if (updateOutput != nullptr)
        updateOutput->sendMessageNow (makeCommandMessage (SysExCommand::restart));

    updateOutput.reset();
    lastRequest = clock.now();
    requestResends = 0;
    stage = Stage::awaitingRestart;
    awaiting = false;
    deadline = lastRequest + reconnectWaitMs;
}

//==============================================================================
std::vector<PortMatch> FirmwareUpdate::scanModelPorts (bool updateMode)
{
    auto ports = scanMidiPorts (backend, definitions);

    ports.erase (std::remove_if (ports.begin(), ports.end(), [&] (const PortMatch& p)
    {
        return p.definitionId != modelKey || DeviceState::isUpdateModeName (p.name) != updateMode;
    }), ports.end());

    return ports;
}

std::optional<PortMatch> FirmwareUpdate::findUnitPort (bool updateMode)
{
    for (auto& port : scanModelPorts (updateMode))
    {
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

juce::StringArray FirmwareUpdate::listKnownPorts (bool updateMode)
{
    juce::StringArray inputs;

    for (auto& port : scanModelPorts (updateMode))
        inputs.add (port.inputIdentifier);

    // A port that drops out just as this scan runs (a loose cable, a hub short of power) would pass
    // for the flashed unit's when it comes back: the link's own list, from its last scan before the
    // update paused it, still has it. The flashed unit's own port is left out, since it normally
    // comes back under the same identifier after the restart. A twin that comes back under a new
    // identifier is not told apart: units carry no serial number, so nothing on the link says
    // which of two alike it is.
    for (auto& unit : state.getUnitsForDefinition (modelKey))
        if (unit.inputIdentifier != flashedInputId && DeviceState::isUpdateModeName (unit.deviceName) == updateMode)
            inputs.addIfNotAlreadyThere (unit.inputIdentifier);

    return inputs;
}

bool FirmwareUpdate::isUnitPortRunning()
{
    for (auto& port : scanMidiPorts (backend, definitions))
        if (port.inputIdentifier == flashedInputId)
            return ! DeviceState::isUpdateModeName (port.name);

    return false;
}

void FirmwareUpdate::finish (Result result)
{
    timer.stopTimer();
    SysExAckReceiver::deleteLater (updateReceiver);
    updateOutput.reset();

    stage = Stage::idle;
    awaiting = false;
    messages.clear();

    // A unit left waiting in update mode is the one to show afterwards.
    if (result != Result::success && reselectInputId.isEmpty() && modelKey.isNotEmpty())
        if (auto port = findUnitPort (true))
            reselectInputId = port->inputIdentifier;

    link.rescanAndReselect (std::exchange (reselectInputId, {}));
    link.resumeTick();
    link.queryVersion();

    auto done = std::exchange (onResult, nullptr);
    onProgress = nullptr;
    onPhase = nullptr;

    if (done != nullptr)
        done (result);
}
