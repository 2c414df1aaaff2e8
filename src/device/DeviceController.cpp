#include "device/DeviceController.h"
#include "device/PortScan.h"
#include "device/SysExFrames.h"

namespace
{
    constexpr juce::uint32 replyTimeoutMs = 300;
    constexpr int maxResends = 3;
    constexpr juce::uint32 retryPauseMs = 2000;

    constexpr auto makeJob = LinkRequest::make;
    constexpr auto withCrc = LinkRequest::withCrc;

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

//==============================================================================
DeviceController::DeviceController (MidiBackend& b, Clock& c)
    : backend (b), clock (c), definitions (makeUnitDefinitions())
{
    preview.onKeepAliveDue = [this] { runNextActivity(); };
    preview.onStatus = [this] (PreviewStatus status, WavetableResult result)
    {
        if (onPreviewStatus != nullptr)
            onPreviewStatus (status, result);
    };
    followTimer.callback   = [this] { pollUnitControls(); };
    replyTimer.callback    = [this] { checkReplyTimeout(); };
}

DeviceController::~DeviceController()
{
    // A unit left previewing would go on playing: tell it to stop, without waiting for an answer.
    if (! preview.isIdle() && state.isConnected())
        if (auto out = backend.openOutput (state.getOutputIdentifier()))
            out->sendMessageNow (makeCommandMessage (SysExCommand::previewSwitch, { 0 }));

    juce::Timer::stopTimer();
    followTimer.stopTimer();
    replyTimer.stopTimer();
    replyReceiver.reset();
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

void DeviceController::scanPorts()
{
    const bool wasConnected = state.isConnected();
    const auto scanned = scanMidiPorts (backend, definitions);
    state.takeScan (scanned);

    if (wasConnected && ! state.isConnected())
        flashErase.drop();

    // Ports whose unit was unplugged are dead even if a unit comes back under the same
    // identifier, so they must not be reused.
    if (openInputId.isNotEmpty() || openOutputId.isNotEmpty())
    {
        const bool inputThere = std::any_of (scanned.begin(), scanned.end(), [&] (auto& p) { return p.inputIdentifier == openInputId; });
        const bool outputThere = std::any_of (scanned.begin(), scanned.end(), [&] (auto& p) { return p.outputIdentifier == openOutputId; });

        if (! (inputThere && outputThere))
        {
            if (jobRunning)
                openInputId = openOutputId = {};   // the job times out; the next one reopens
            else
                closePorts();
        }
    }
}

bool DeviceController::isBusy() const
{
    return isFirmwareUpdateRunning() || isForegroundJobRunning() || pendingJob != nullptr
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
bool DeviceController::isBackgroundJobRunning() const
{
    return jobRunning && (jobKind == previewJob || jobKind == pollJob || jobKind == versionJob);
}

bool DeviceController::isForegroundJobRunning() const
{
    return jobRunning && ! isBackgroundJobRunning();
}

bool DeviceController::portsNeededBetweenJobs() const
{
    return following || ! preview.isIdle();
}

DeviceController::WavetableResult DeviceController::beginJob()
{
    if (jobRunning || isFirmwareUpdateRunning())
        return WavetableResult::busy;

    if (! state.isConnected())
        return WavetableResult::notConnected;

    if (DeviceState::isUpdateModeName (state.getDeviceName()))
        return WavetableResult::inUpdateMode;

    const auto inputId = state.getInputIdentifier();
    const auto outputId = state.getOutputIdentifier();

    if (replyReceiver == nullptr || output == nullptr || openInputId != inputId || openOutputId != outputId)
    {
        closePorts();

        output = backend.openOutput (outputId);

        if (output == nullptr)
            return WavetableResult::outputFailed;

        replyReceiver = std::make_unique<SysExAckReceiver> (backend, replyFilter());
        replyReceiver->onPayload = [this] (const std::vector<std::uint8_t>& body, int index) { handleReply (body, index); };

        if (! replyReceiver->start (inputId))
        {
            output.reset();
            replyReceiver.reset();
            return WavetableResult::inputFailed;
        }

        openInputId = inputId;
        openOutputId = outputId;
    }

    jobRunning = true;
    awaitingReply = false;
    retries = 0;
    doneSteps = 0;
    wavetableInfo = {};
    readTables.clear();
    replyTimer.startTimer (50);
    return WavetableResult::success;
}

void DeviceController::startQueue (int kind, std::vector<SysExJob> requests)
{
    jobKind = kind;
    requestQueue.assign (std::make_move_iterator (requests.begin()), std::make_move_iterator (requests.end()));
    totalSteps = (int) requestQueue.size();
    sendFront();
}

void DeviceController::sendFront()
{
    if (requestQueue.empty())
        return;

    // Whatever the receiver took in before a request went out cannot be its answer, even when it
    // is handled later: a late or repeated answer to the job before, or one that was still on its
    // way when the receiver was opened afresh. Resends keep the mark, so a slow answer to an
    // earlier send of the same request still counts.
    if (retries == 0 && replyReceiver != nullptr)
        firstReplyIndex = replyReceiver->getAnswerCount();

    if (output != nullptr)
        output->sendMessageNow (requestQueue.front().message);

    awaitingReply = true;
    replyDeadline = clock.now() + replyTimeoutMs;
}

void DeviceController::checkReplyTimeout()
{
    if (jobRunning && awaitingReply && deadlinePassed (clock.now(), replyDeadline))
        retryFront();
}

void DeviceController::retryFront()
{
    if (++retries <= maxResends)
        sendFront();
    else
        finishJob (WavetableResult::noValidReply);
}

void DeviceController::handleReply (const std::vector<std::uint8_t>& body, int answerIndex)
{
    if (! jobRunning || ! awaitingReply || answerIndex < firstReplyIndex || body.size() < 2 || requestQueue.empty())
        return;

    const auto command = body[0];
    const auto status = body[1];

    if (command == SysExCommand::acknowledge)
    {
        if (status == 0)
        {
            if (requestQueue.front().expectedReply == SysExCommand::acknowledge)
                stepDone();
        }
        else if (status == 1)
        {
            retryFront();
        }
        else
        {
            finishJob (WavetableResult::rejected);
        }

        return;
    }

    if (command != requestQueue.front().expectedReply)
        return;

    std::vector<std::uint8_t> payload;

    if (decodeNibbles (body, payload) && acceptAnswer (command, payload))
        stepDone();
    else
        retryFront();
}

bool DeviceController::acceptAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload)
{
    switch (command)
    {
        case SysExCommand::readSettings:    return acceptSettings (payload);
        case SysExCommand::directory:       return acceptDirectory (payload);
        case SysExCommand::readChunk:       return acceptChunk (payload);
        case SysExCommand::readControls:    return acceptControls (payload);
        case SysExCommand::firmwareVersion: return acceptVersion (payload);
        default:                            return false;
    }
}

void DeviceController::stepDone()
{
    awaitingReply = false;
    retries = 0;
    requestQueue.pop_front();
    ++doneSteps;

    if (onTransferProgress != nullptr && totalSteps > 0)
        onTransferProgress ((float) doneSteps / (float) totalSteps);

    if (! requestQueue.empty())
        sendFront();
    else
        finishJob (WavetableResult::success);
}

void DeviceController::endJob()
{
    replyTimer.stopTimer();
    jobRunning = false;
    awaitingReply = false;
    requestQueue.clear();

    if (! portsNeededBetweenJobs())
        closePorts();
}

void DeviceController::closePorts()
{
    output.reset();
    openInputId = {};
    openOutputId = {};

    // Stopped at once, so an answer already queued for it cannot reach the next job; deleted
    // later, because this may run inside its own callback.
    SysExAckReceiver::deleteLater (replyReceiver);
}

void DeviceController::finishJob (WavetableResult result)
{
    endJob();

    switch (jobKind)
    {
        case previewJob:
            preview.requestsDone (result);
            break;

        case pollJob:
            if (result == WavetableResult::success)
            {
                // A poll still in flight when following was switched off answers afterwards: its
                // values are stale by the time following is switched on again.
                if (following && onUnitControls != nullptr)
                    onUnitControls (unitControls);
            }
            else
            {
                followPause.start (clock.now() + retryPauseMs);
            }
            break;

        case versionJob:
            finishVersionJob (result);
            break;

        case settingsJob:
            if (auto done = std::exchange (onJobDone, nullptr))
                done (result);
            break;

        case uploadJob:
        case readJob:
        {
            auto uploadDone = std::exchange (onUploadDone, nullptr);
            auto readDone = std::exchange (onReadDone, nullptr);
            onTransferProgress = nullptr;
            auto tables = std::exchange (readTables, {});

            if (jobKind == uploadJob && uploadDone != nullptr)
                uploadDone (result, wavetableInfo);
            else if (jobKind == readJob && readDone != nullptr)
                readDone (result, wavetableInfo, std::move (tables));
            break;
        }

        default:
            break;
    }

    runNextActivity();
}

void DeviceController::runNextActivity()
{
    if (jobRunning || isFirmwareUpdateRunning())
        return;

    auto requests = preview.takeRequests();

    if (requests.empty())
    {
        if (auto parked = std::exchange (pendingJob, nullptr))
            parked();

        requestFirmwareVersion();
        return;
    }

    const auto result = beginJob();

    if (result != WavetableResult::success)
    {
        preview.end (result);
        runNextActivity();
        return;
    }

    startQueue (previewJob, std::move (requests));
}

void DeviceController::abortBackgroundActivity()
{
    if (isBackgroundJobRunning())
        endJob();

    closePorts();
    preview.end (WavetableResult::success);
}

//==============================================================================
void DeviceController::runSettingsJob (std::vector<SysExJob> requests, int layout,
                                       std::function<void (WavetableResult)> onDone, std::function<void()> retry)
{
    if (isForegroundJobRunning() || isFirmwareUpdateRunning())
    {
        onDone (WavetableResult::busy);
        return;
    }

    if (isBackgroundJobRunning())
    {
        if (pendingJob == nullptr)
            pendingJob = std::move (retry);
        else
            onDone (WavetableResult::busy);

        return;
    }

    const auto result = beginJob();

    if (result != WavetableResult::success)
    {
        onDone (result);
        return;
    }

    onJobDone = std::move (onDone);
    configLayout = layout;
    userConfigResult = {};
    calibrating = false;
    zandrelConfigResult = {};
    startQueue (settingsJob, std::move (requests));
}

static std::vector<DeviceController::SysExJob> settingsRequests (std::optional<std::vector<std::uint8_t>> writePayload)
{
    std::vector<DeviceController::SysExJob> requests;

    if (writePayload.has_value())
        requests.push_back (makeJob (SysExCommand::writeSettings, *writePayload, SysExCommand::acknowledge));

    requests.push_back (makeJob (SysExCommand::readSettings, {}, SysExCommand::readSettings));
    return requests;
}

static std::vector<std::uint8_t> encodeVeloriaSettings (const UserConfigParams& p)
{
    // A NaN would make the integer conversion undefined; the nominal slope stands in for it.
    const double slope = std::isnan (p.pitchSlope) ? 1.0 : juce::jlimit (0.5, 1.9999, p.pitchSlope);
    const auto s = (int) std::lround (slope * 10000.0);
    return { (std::uint8_t) juce::jlimit (0, 1, p.mode), (std::uint8_t) (s >> 8), (std::uint8_t) (s & 0xff) };
}

static std::vector<std::uint8_t> encodeIthraneSettings (const UserConfigParams& p)
{
    return { (std::uint8_t) juce::jlimit (0, 1, p.mode), (std::uint8_t) juce::jlimit (0, 15, p.channel) };
}

static std::vector<std::uint8_t> encodeZandrelSettings (const ZandrelConfigParams& p)
{
    return { (std::uint8_t) ((p.followsLevel ? 2 : 0) | (p.envelopeCcOn ? 1 : 0)),
             (std::uint8_t) juce::jlimit (0, 15, p.channel),
             (std::uint8_t) juce::jlimit (0, 119, p.controller) };
}

void DeviceController::writeVeloriaSettings (const UserConfigParams& params, UserConfigDone onDone)
{
    runSettingsJob (settingsRequests (encodeVeloriaSettings (params)), veloriaLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, userConfigResult, calibrating); },
                    [this, params, onDone] { writeVeloriaSettings (params, onDone); });
}

void DeviceController::readVeloriaSettings (UserConfigDone onDone)
{
    runSettingsJob (settingsRequests (std::nullopt), veloriaLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, userConfigResult, calibrating); },
                    [this, onDone] { readVeloriaSettings (onDone); });
}

void DeviceController::writeIthraneSettings (const UserConfigParams& params, UserConfigDone onDone)
{
    runSettingsJob (settingsRequests (encodeIthraneSettings (params)), ithraneLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, userConfigResult, false); },
                    [this, params, onDone] { writeIthraneSettings (params, onDone); });
}

void DeviceController::readIthraneSettings (UserConfigDone onDone)
{
    runSettingsJob (settingsRequests (std::nullopt), ithraneLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, userConfigResult, false); },
                    [this, onDone] { readIthraneSettings (onDone); });
}

void DeviceController::writeZandrelSettings (const ZandrelConfigParams& params, ZandrelConfigDone onDone)
{
    runSettingsJob (settingsRequests (encodeZandrelSettings (params)), zandrelLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, zandrelConfigResult); },
                    [this, params, onDone] { writeZandrelSettings (params, onDone); });
}

void DeviceController::readZandrelSettings (ZandrelConfigDone onDone)
{
    runSettingsJob (settingsRequests (std::nullopt), zandrelLayout,
                    [this, onDone] (WavetableResult r) { onDone (r, zandrelConfigResult); },
                    [this, onDone] { readZandrelSettings (onDone); });
}

static bool isAcceptedController (int c)
{
    return (c >= 1 && c <= 5) || (c >= 7 && c <= 31) || (c >= 33 && c <= 37) || (c >= 39 && c <= 95) || (c >= 102 && c <= 119);
}

bool DeviceController::acceptSettings (const std::vector<std::uint8_t>& p)
{
    if (jobKind != settingsJob)
        return false;

    switch (configLayout)
    {
        case veloriaLayout:
            if (p.size() != 5 || p[0] != 2 || p[1] > 1)
                return false;

            userConfigResult.mode = p[1];
            userConfigResult.pitchSlope = ((p[2] << 8) | p[3]) / 10000.0;
            calibrating = (p[4] & 1) != 0;
            return true;

        case ithraneLayout:
            if (p.size() != 3 || p[0] != 1 || p[1] > 1 || p[2] > 15)
                return false;

            userConfigResult.mode = p[1];
            userConfigResult.channel = p[2];
            return true;

        case zandrelLayout:
            if (p.size() != 4 || p[0] != 1 || p[2] > 15 || ! isAcceptedController (p[3]))
                return false;

            zandrelConfigResult.envelopeCcOn = (p[1] & 1) != 0;
            zandrelConfigResult.followsLevel = (p[1] & 2) != 0;
            zandrelConfigResult.channel = p[2];
            zandrelConfigResult.controller = p[3];
            return true;

        default:
            return false;
    }
}

//==============================================================================
std::optional<DeviceController::WavetableResult> DeviceController::beginWavetableJob (std::function<void()> retry)
{
    // Refused before anything is parked, so a preview started meanwhile is not stopped for nothing.
    if (isForegroundJobRunning() || isFirmwareUpdateRunning())
        return WavetableResult::busy;

    if (! preview.isIdle() || isBackgroundJobRunning())
    {
        if (pendingJob != nullptr)
            return WavetableResult::busy;

        pendingJob = std::move (retry);
        stopPreview();
        return std::nullopt;
    }

    return beginJob();
}

void DeviceController::uploadWavetables (std::vector<TableUpload> tables, int bankCount, const int waveCounts[4],
                                         std::function<void (float)> onProgress,
                                         std::function<void (WavetableResult, WavetableInfo)> onDone)
{
    const std::array<int, 4> counts { waveCounts[0], waveCounts[1], waveCounts[2], waveCounts[3] };

    const auto result = beginWavetableJob ([this, tables, bankCount, counts, onProgress, onDone]
    {
        uploadWavetables (tables, bankCount, counts.data(), onProgress, onDone);
    });

    if (! result.has_value())
        return;

    if (*result != WavetableResult::success)
    {
        onDone (*result, {});
        return;
    }

    std::vector<SysExJob> requests;
    requests.reserve (tables.size() + 2);

    for (auto& t : tables)
        requests.push_back (makeJob (SysExCommand::storeTable, withCrc ((std::uint8_t) (t.tableId & 0xff), t.bytes),
                                     SysExCommand::acknowledge));

    requests.push_back (makeJob (SysExCommand::setLayout,
                                 { (std::uint8_t) bankCount, (std::uint8_t) counts[0], (std::uint8_t) counts[1],
                                   (std::uint8_t) counts[2], (std::uint8_t) counts[3] },
                                 SysExCommand::acknowledge));
    requests.push_back (makeJob (SysExCommand::directory, {}, SysExCommand::directory));

    onTransferProgress = std::move (onProgress);
    onUploadDone = std::move (onDone);
    startQueue (uploadJob, std::move (requests));
}

void DeviceController::readWavetables (std::function<void (float)> onProgress,
                                       std::function<void (WavetableResult, WavetableInfo, TablesRead)> onDone)
{
    const auto result = beginWavetableJob ([this, onProgress, onDone] { readWavetables (onProgress, onDone); });

    if (! result.has_value())
        return;

    if (*result != WavetableResult::success)
    {
        onDone (*result, {}, {});
        return;
    }

    onTransferProgress = std::move (onProgress);
    onReadDone = std::move (onDone);
    startQueue (readJob, { makeJob (SysExCommand::directory, {}, SysExCommand::directory) });
}

bool DeviceController::acceptDirectory (const std::vector<std::uint8_t>& p)
{
    if ((jobKind != uploadJob && jobKind != readJob) || p.size() != 9 || p[0] != 3)
        return false;

    wavetableInfo = { 3, p[1], (p[2] << 8) | p[3], p[4] != 0, { p[5], p[6], p[7], p[8] } };

    if (jobKind == readJob)
    {
        // The counts come from the unit: they only bound the loop, never index anything.
        for (int i = 0; i < 16 && i < wavetableInfo.bankCount * 4; ++i)
        {
            const int bank = i / 4, wave = i % 4;

            if ((wavetableInfo.slotMask & (1 << i)) != 0 && wave < wavetableInfo.waveCounts[bank])
            {
                for (int chunk = 0; chunk < 8; ++chunk)
                    requestQueue.push_back (makeJob (SysExCommand::readChunk, { (std::uint8_t) (i * 8), (std::uint8_t) chunk },
                                                     SysExCommand::readChunk));

                totalSteps += 8;
            }
        }
    }

    return true;
}

bool DeviceController::acceptChunk (const std::vector<std::uint8_t>& p)
{
    if (jobKind != readJob || p.size() != 262)
        return false;

    // The request in flight carries [table id, chunk]: its body after F0 'V' 'T' 'M' 00 02 has
    // the same shape as an answer's ([command low, command high, nibble pairs]).
    const auto& request = requestQueue.front().message;
    std::vector<std::uint8_t> asked;
    decodeNibbles ({ request.getRawData() + 6, request.getRawData() + request.getRawDataSize() - 1 }, asked);

    if (asked.size() != 2)
        return false;

    const auto tableId = asked[0], chunk = asked[1];

    if (p[0] != tableId || p[1] != chunk || crc32Words (p.data() + 2, 256) != readCrc (p.data() + 258))
        return false;

    auto& table = readTables[tableId / 8];
    table.resize (2048, 0);
    std::copy (p.begin() + 2, p.begin() + 258, table.begin() + chunk * 256);
    return true;
}

//==============================================================================
void DeviceController::previewTables (std::vector<std::vector<std::uint8_t>> tables)
{
    preview.play (std::move (tables));
    runNextActivity();
}

void DeviceController::stopPreview()
{
    preview.stop();
    runNextActivity();
}

void DeviceController::setFollowing (bool shouldFollow)
{
    if (following == shouldFollow)
        return;

    following = shouldFollow;

    if (following)
    {
        followPause.clear();
        followTimer.startTimer (50);
    }
    else
    {
        followTimer.stopTimer();

        if (! jobRunning && preview.isIdle())
            closePorts();
    }
}

void DeviceController::pollUnitControls()
{
    if (! following || jobRunning || isFirmwareUpdateRunning())
        return;

    runNextActivity();

    if (jobRunning)
        return;

    if (! followPause.isOver (clock.now()))
        return;

    if (beginJob() != WavetableResult::success)
    {
        followPause.start (clock.now() + retryPauseMs);
        return;
    }

    startQueue (pollJob, { makeJob (SysExCommand::readControls, {}, SysExCommand::readControls) });
}

bool DeviceController::acceptControls (const std::vector<std::uint8_t>& p)
{
    if (jobKind != pollJob || p.size() != 6)
        return false;

    unitControls = { (p[0] << 8) | p[1], (p[2] << 8) | p[3], p[4], (p[5] & 1) != 0, (p[5] & 2) != 0 };
    return true;
}

//==============================================================================
void DeviceController::requestFirmwareVersion()
{
    if (jobRunning || pendingJob != nullptr || isFirmwareUpdateRunning())
        return;

    if (! state.isConnected() || state.isInUpdateMode())
        return;

    const auto inputId = state.getInputIdentifier();

    if (state.knowsFirmware (inputId))
        return;

    if (! versionQueryPause.isOver (clock.now()))
        return;

    if (beginJob() != WavetableResult::success)
    {
        versionQueryPause.start (clock.now() + retryPauseMs);
        return;
    }

    versionQueryInput = inputId;
    versionQueryName = state.getDeviceName();
    versionText = {};
    startQueue (versionJob, { makeJob (SysExCommand::firmwareVersion, {}, SysExCommand::firmwareVersion) });
}

bool DeviceController::acceptVersion (const std::vector<std::uint8_t>& p)
{
    if (jobKind != versionJob || p.size() < 17 || p[0] == 0)
        return false;

    versionText = decodeVersionText (p);
    return true;
}

void DeviceController::finishVersionJob (WavetableResult result)
{
    if (result == WavetableResult::success)
    {
        state.recordFirmwareInfo (versionQueryInput, versionQueryName, 1, versionText);
    }
    else if (result == WavetableResult::noValidReply || result == WavetableResult::rejected)
    {
        state.recordFirmwareInfo (versionQueryInput, versionQueryName, 2, {});
    }
    else
    {
        versionQueryPause.start (clock.now() + retryPauseMs);
    }
}

//==============================================================================
void DeviceController::startFirmwareUpdate (const juce::File& image, std::function<void (float)> onProgress,
                                            std::function<void (FirmwareResult)> onResult,
                                            std::function<void (FirmwarePhase)> onPhase)
{
    firmwareUpdate.start (image, std::move (onProgress), std::move (onResult), std::move (onPhase));
}

void DeviceController::eraseFlash (std::function<void (EraseResult)> onDone)
{
    flashErase.start (std::move (onDone));
}

bool DeviceController::isLinkHeld() const
{
    return isForegroundJobRunning() || pendingJob != nullptr;
}

bool DeviceController::isLinkInUse() const
{
    return jobRunning || isBusy();
}

void DeviceController::endBackgroundTraffic()
{
    abortBackgroundActivity();
}

void DeviceController::closeLinkPorts()
{
    closePorts();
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
    requestFirmwareVersion();
}
