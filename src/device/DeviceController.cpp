#include "device/DeviceController.h"
#include "device/PortScan.h"
#include "device/SysExFrames.h"

//==============================================================================
DeviceController::DeviceController (MidiBackend& b, Clock& c)
    : backend (b), clock (c), definitions (makeUnitDefinitions())
{
    engine.keepPortsBetweenJobs = [this] { return following || ! preview.isIdle(); };
    engine.onJobEnded = [this]
    {
        serveFreeLink();
        tellListenersIfFree();
    };

    // A unit pulled out falls silent: whoever hears of the failure should find it gone already,
    // not wait for the next tick to learn it.
    engine.onSilence = [this] { scanPorts(); };

    preview.onKeepAliveDue = [this] { serveFreeLink(); };
    preview.onStatus = [this] (PreviewStatus status, WavetableResult result)
    {
        if (onPreviewStatus != nullptr)
            onPreviewStatus (status, result);
    };

    followTimer.callback = [this] { pollUnitControls(); };
}

DeviceController::~DeviceController()
{
    // A unit left previewing would go on playing: tell it to stop, without waiting for an answer.
    if (auto unit = state.getUnit (previewInput); unit.has_value() && ! preview.isIdle())
        if (auto out = backend.openOutput (unit->outputIdentifier))
            out->sendMessageNow (makeCommandMessage (SysExCommand::previewSwitch, { 0 }));

    juce::Timer::stopTimer();
    followTimer.stopTimer();
}

//==============================================================================
void DeviceController::timerCallback()
{
    tick();
}

void DeviceController::tick()
{
    scanPorts();
    autoSelectUnit();
    requestFirmwareVersion();
}

void DeviceController::startTicking()
{
    tickWanted = true;

    if (! isFirmwareUpdateRunning())
        juce::Timer::startTimer (1000);
}

void DeviceController::stopTicking()
{
    tickWanted = false;
    juce::Timer::stopTimer();
}

bool DeviceController::isTicking() const
{
    return juce::Timer::isTimerRunning();
}

//==============================================================================
void DeviceController::scanPorts()
{
    const bool wasConnected = state.isConnected();
    const auto scanned = scanMidiPorts (backend, definitions);
    state.takeScan (scanned);

    if (wasConnected && ! state.isConnected())
        flashErase.drop();

    engine.dropPortsMissingFrom (scanned);
}

bool DeviceController::isBusy() const
{
    return isFirmwareUpdateRunning() || isForegroundJobRunning() || parkedJob != nullptr
        || ! preview.isIdle();
}

void DeviceController::autoSelectUnit()
{
    if (currentDefinitionId.isEmpty() || isBusy())
        return;

    if (state.isConnected())
    {
        unitChosen = true;
        return;
    }

    const auto units = state.getUnitsForDefinition (currentDefinitionId);

    if (units.empty())
        return;

    juce::String chosen;

    if (! unitChosen)
    {
        chosen = units.front().inputIdentifier;

        if (auto remembered = rememberedUnits.find (currentDefinitionId); remembered != rememberedUnits.end())
            for (auto& u : units)
                if (u.inputIdentifier == remembered->second)
                    chosen = u.inputIdentifier;
    }
    else if (units.size() == 1)
    {
        chosen = units.front().inputIdentifier;
    }

    if (chosen.isNotEmpty())
    {
        unitChosen = true;
        state.selectUnit (chosen);
    }
}

void DeviceController::setDefinition (const juce::String& definitionId)
{
    currentDefinitionId = definitionId;
    unitChosen = false;
    state.selectUnit ({});
    autoSelectUnit();
    requestFirmwareVersion();
}

void DeviceController::leaveDefinition()
{
    if (state.isConnected())
        rememberedUnits[currentDefinitionId] = state.getInputIdentifier();

    currentDefinitionId = {};
    state.selectUnit ({});
}

void DeviceController::chooseUnit (const juce::String& inputIdentifier)
{
    if (currentDefinitionId.isEmpty() || isBusy())
        return;

    rememberedUnits[currentDefinitionId] = inputIdentifier;
    unitChosen = true;
    state.selectUnit (inputIdentifier);
    requestFirmwareVersion();
}

//==============================================================================
void DeviceController::startFirmwareUpdate (const juce::File& image, std::function<void (float)> onProgress,
                                            std::function<void (FirmwareResult)> onResult,
                                            std::function<void (FirmwarePhase)> onPhase,
                                            std::optional<FirmwareDigest> confirmedDigest)
{
    firmwareUpdate.start (image, std::move (onProgress), std::move (onResult), std::move (onPhase), confirmedDigest);
}

void DeviceController::eraseFlash (std::function<void (EraseResult)> onDone)
{
    flashErase.start (std::move (onDone));
}

bool DeviceController::isLinkHeld() const
{
    return isForegroundJobRunning() || parkedJob != nullptr;
}

bool DeviceController::isLinkInUse() const
{
    return engine.isRunning() || isBusy();
}

void DeviceController::endBackgroundTraffic()
{
    abortBackgroundActivity();
}

void DeviceController::closeLinkPorts()
{
    engine.closePorts();
}

void DeviceController::pauseTick()
{
    juce::Timer::stopTimer();
}

void DeviceController::resumeTick()
{
    if (tickWanted)
        juce::Timer::startTimer (1000);
}

void DeviceController::rescanAndReselect (const juce::String& inputIdentifier)
{
    state.forgetFirmwareInfo();
    state.applySelection();
    scanPorts();

    if (inputIdentifier.isNotEmpty())
        state.selectUnit (inputIdentifier);

    autoSelectUnit();
}

void DeviceController::queryVersion()
{
    // The update's last step: the link is the user's again.
    requestFirmwareVersion();
    tellListenersIfFree();
}
