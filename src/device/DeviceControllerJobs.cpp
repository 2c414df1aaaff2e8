/*
 * Decides which request may use the link to a unit, and when. User requests enter through submit,
 * which asks admit whether to run, park, refuse or drop them; start and startOn then open the
 * ports and hand the job to the engine. serveFreeLink gives an idle link to whatever waits, while
 * the poll and the version query ask admit themselves. These paths share the parkedJob slot, the
 * preview and the engine's running state, so a change to one affects the others.
 */
#include "device/DeviceController.h"
#include "device/VersionQueryJob.h"

namespace
{
    // Used by two separate pauses, so a failed version query does not hold back polling. A poll
    // that fails at 10000 blocks further polls until 12000.
    constexpr juce::uint32 retryPauseMs = 2000;
}

//==============================================================================
bool DeviceController::isForegroundJobRunning() const
{
    return engine.isRunning() && ! engine.isRunningBackground();
}

// Changes nothing, so a caller may ask before building a job. With a background job running and
// the slot empty, a foreground request gets park; a second one then finds parkedJob set and gets
// busy. Background work gets skip in both cases.
DeviceController::Admission DeviceController::admit (LinkJob::Kind kind) const
{
    const bool background = kind == LinkJob::Kind::background;

    if (isFirmwareUpdateRunning() || isForegroundJobRunning())
        return background ? Admission::skip : Admission::busy;

    // Background traffic gives way to the user's requests; a wavetable transfer also waits for
    // the unit preview to end.
    const bool linkTaken = engine.isRunningBackground()
                        || (kind == LinkJob::Kind::foregroundAfterPreview && ! preview.isIdle());

    if (background)
        return linkTaken || parkedJob != nullptr ? Admission::skip : Admission::run;

    if (linkTaken)
        return parkedJob == nullptr ? Admission::park : Admission::busy;

    return Admission::run;
}

// Takes ownership of the job. When the request is parked the job itself is dropped; buildAgain
// later calls the public method afresh, so the request is built and admitted again under the
// conditions of that moment.
void DeviceController::submit (std::unique_ptr<LinkJob> job, std::function<void()> buildAgain)
{
    // A job that asks nothing would hold the link with nothing to wait for.
    if (! job->hasRequests())
    {
        jassertfalse;
        return job->finish (WavetableResult::rejected);
    }

    switch (admit (job->getKind()))
    {
        case Admission::busy:
            return job->finish (WavetableResult::busy);

        case Admission::park:
            // Must be stored before stopPreview: that call reaches serveFreeLink, which may find
            // the link free and run the parked request at once.
            parkedJob = std::move (buildAgain);

            if (job->getKind() == LinkJob::Kind::foregroundAfterPreview)
                stopPreview();

            return;

        case Admission::skip:
            return;

        case Admission::run:
            start (std::move (job));
            return;
    }
}

bool DeviceController::start (std::unique_ptr<LinkJob> job)
{
    return startOn (state.isConnected() ? state.getUnit (state.getInputIdentifier()) : std::nullopt, std::move (job));
}

// The first check that fails decides the result. On false the job has already been finished with
// that result, so the caller must not report it again.
bool DeviceController::startOn (const std::optional<UnitInfo>& unit, std::unique_ptr<LinkJob> job)
{
    auto result = WavetableResult::success;

    if (! unit.has_value())
        result = WavetableResult::notConnected;
    else if (DeviceState::isUpdateModeName (unit->deviceName))
        result = WavetableResult::inUpdateMode;
    else
        result = engine.open (unit->inputIdentifier, unit->outputIdentifier);

    if (result != WavetableResult::success)
    {
        job->finish (result);
        return false;
    }

    engine.run (std::move (job));
    return true;
}

void DeviceController::serveFreeLink()
{
    if (engine.isRunning() || isFirmwareUpdateRunning())
        return;

    // The free link serves, in this order: the unit preview's switch-off, its tables, its
    // keep-alive, the parked request, the version query. The X/Y poll comes from its own timer.
    const bool switchingOff = preview.getPhase() == UnitPreview::Phase::stopping;
    auto requests = preview.takeRequests();

    if (requests.empty())
    {
        // The slot is emptied before the call: the parked request goes through admit again and may
        // have to park again, which needs a free slot.
        if (auto parked = std::exchange (parkedJob, nullptr))
            parked();

        requestFirmwareVersion();
        return;
    }

    auto job = std::make_unique<LinkJob> (LinkJob::Kind::background, std::move (requests),
                                          [this] (LinkResult result) { preview.requestsDone (result); });

    // Leaving a model clears the selection before its page stops the preview: the switch-off
    // still goes to the unit that plays.
    const bool started = switchingOff ? startOn (state.getUnit (previewInput), std::move (job))
                                      : start (std::move (job));

    // The failed job was finished in startOn and the link is still free, so the next in order gets
    // its turn.
    if (! started)
        serveFreeLink();
}

void DeviceController::tellListenersIfFree()
{
    // Background traffic does not count: a request made now waits for it rather than being refused.
    if (! isBusy())
        listeners.call ([] (Listener& l) { l.linkBecameFree(); });
}

void DeviceController::abortBackgroundActivity()
{
    if (engine.isRunningBackground())
        engine.abandon();

    engine.closePorts();
    preview.end (WavetableResult::success);
}

//==============================================================================
void DeviceController::writeVeloriaSettings (const UserConfigParams& params, UserConfigDone onDone)
{
    // The lambda holds its own copies of params and onDone, because a parked request may run after
    // the caller's references have ended.
    submit (std::make_unique<SettingsJob> (SettingsJob::Layout::veloria, params, onDone),
            [this, params, onDone] { writeVeloriaSettings (params, onDone); });
}

void DeviceController::readVeloriaSettings (UserConfigDone onDone)
{
    submit (std::make_unique<SettingsJob> (SettingsJob::Layout::veloria, std::nullopt, onDone),
            [this, onDone] { readVeloriaSettings (onDone); });
}

void DeviceController::writeIthraneSettings (const UserConfigParams& params, UserConfigDone onDone)
{
    submit (std::make_unique<SettingsJob> (SettingsJob::Layout::ithrane, params, onDone),
            [this, params, onDone] { writeIthraneSettings (params, onDone); });
}

void DeviceController::readIthraneSettings (UserConfigDone onDone)
{
    submit (std::make_unique<SettingsJob> (SettingsJob::Layout::ithrane, std::nullopt, onDone),
            [this, onDone] { readIthraneSettings (onDone); });
}

void DeviceController::writeZandrelSettings (const ZandrelConfigParams& params, ZandrelConfigDone onDone)
{
    submit (std::make_unique<SettingsJob> (params, onDone), [this, params, onDone] { writeZandrelSettings (params, onDone); });
}

void DeviceController::readZandrelSettings (ZandrelConfigDone onDone)
{
    submit (std::make_unique<SettingsJob> (std::nullopt, onDone), [this, onDone] { readZandrelSettings (onDone); });
}

// waveCounts must point to at least four ints. They are copied into an array the rebuild callback
// can keep, since the caller's own may be gone when a parked upload runs.
void DeviceController::uploadWavetables (std::vector<TableUpload> tables, int bankCount, const int waveCounts[4],
                                         std::function<void (float)> onProgress,
                                         std::function<void (WavetableResult, WavetableInfo)> onDone)
{
    const std::array<int, 4> counts { waveCounts[0], waveCounts[1], waveCounts[2], waveCounts[3] };

    // Refused before the requests are built: a busy link needs none of them.
    if (admit (LinkJob::Kind::foregroundAfterPreview) == Admission::busy)
        return onDone (WavetableResult::busy, {});

    submit (std::make_unique<WavetableUploadJob> (tables, bankCount, counts, onProgress, onDone),
            [this, tables, bankCount, counts, onProgress, onDone]
            {
                uploadWavetables (tables, bankCount, counts.data(), onProgress, onDone);
            });
}

void DeviceController::readWavetables (std::function<void (float)> onProgress,
                                       std::function<void (WavetableResult, WavetableInfo, TablesRead)> onDone)
{
    submit (std::make_unique<WavetableReadJob> (onProgress, onDone),
            [this, onProgress, onDone] { readWavetables (onProgress, onDone); });
}

//==============================================================================
void DeviceController::previewTables (std::vector<std::vector<std::uint8_t>> tables)
{
    // A preview already under way keeps the unit it began on, so that its switch-off reaches that
    // unit even after the selection has moved.
    if (preview.isIdle())
        previewInput = state.getInputIdentifier();

    preview.play (std::move (tables));
    serveFreeLink();
}

void DeviceController::stopPreview()
{
    // With the link busy, the switch-off does not go out here but when serveFreeLink next finds
    // the link free.
    preview.stop();
    serveFreeLink();
}

void DeviceController::setFollowing (bool shouldFollow)
{
    if (following == shouldFollow)
        return;

    following = shouldFollow;

    if (following)
    {
        // A pause left from an earlier failure would otherwise delay the first poll by up to 2
        // seconds.
        followPause.clear();
        followTimer.startTimer (50);
    }
    else
    {
        followTimer.stopTimer();

        // A running job or a preview still needs the ports, so they are closed here only when
        // there is neither.
        if (! engine.isRunning() && preview.isIdle())
            engine.closePorts();
    }
}

void DeviceController::pollUnitControls()
{
    if (! following || engine.isRunning() || isFirmwareUpdateRunning())
        return;

    // Other waiting work goes first. It may start a job, which is why admit is asked after this
    // call and not before.
    serveFreeLink();

    if (admit (LinkJob::Kind::background) != Admission::run || ! followPause.isOver (clock.now()))
        return;

    start (std::make_unique<ControlsPollJob> ([this] (LinkResult r, UnitControls c) { finishPoll (r, c); }));
}

void DeviceController::finishPoll (LinkResult result, UnitControls controls)
{
    if (result == WavetableResult::success)
    {
        // A poll still in flight when following was switched off answers afterwards: its
        // values are stale by the time following is switched on again.
        if (following && onUnitControls != nullptr)
            onUnitControls (controls);
    }
    else
    {
        followPause.start (clock.now() + retryPauseMs);
    }
}

//==============================================================================
void DeviceController::requestFirmwareVersion()
{
    if (admit (LinkJob::Kind::background) != Admission::run)
        return;

    if (! state.isConnected() || state.isInUpdateMode())
        return;

    const auto inputId = state.getInputIdentifier();

    // A recorded failure also counts as known, so a unit that gave no valid reply is not asked
    // again while its record stands.
    if (state.knowsFirmware (inputId) || ! versionQueryPause.isOver (clock.now()))
        return;

    // The identifier and name are captured when asking, so the answer is recorded for that unit
    // even if another is selected by the time it comes.
    start (std::make_unique<VersionQueryJob> ([this, inputId, name = state.getDeviceName()] (LinkResult r, juce::String version)
    {
        finishVersionQuery (r, inputId, name, version);
    }));
}

void DeviceController::finishVersionQuery (LinkResult result, const juce::String& inputId,
                                           const juce::String& name, const juce::String& version)
{
    // A rejection or an invalid reply is recorded as status 2. Other failures record nothing, so
    // knowsFirmware stays false and the query can be repeated once the pause is over.
    if (result == WavetableResult::success)
        state.recordFirmwareInfo (inputId, name, 1, version);
    else if (result == WavetableResult::noValidReply || result == WavetableResult::rejected)
        state.recordFirmwareInfo (inputId, name, 2, {});
    else
        versionQueryPause.start (clock.now() + retryPauseMs);
}
