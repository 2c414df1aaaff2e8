#pragma once

#include "device/Clock.h"
#include "device/ControlsPollJob.h"
#include "device/DeviceState.h"
#include "device/MidiBackend.h"
#include "device/RequestEngine.h"
#include "device/SettingsJob.h"
#include "device/UnitDefinitions.h"
#include "device/UnitPreview.h"
#include "device/WavetableReadJob.h"
#include "device/WavetableUploadJob.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/FlashErase.h"
#include <map>
#include <optional>

/** The device link: finds the units among the MIDI ports, keeps the DeviceState, and runs every
    SysEx exchange with the selected unit as a job, one at a time, through its RequestEngine.

    Every operation returns at once and reports once, on the message thread, through its
    completion; a request refused at the start is reported before the call returns.
*/
class DeviceController : private juce::Timer,
                         private FirmwareLink
{
public:
    explicit DeviceController (MidiBackend& backend = systemMidiBackend(), Clock& clock = systemClock());
    ~DeviceController() override;

    //==============================================================================
    using WavetableResult = LinkResult;
    using PreviewStatus = UnitPreview::Status;
    using WavetableInfo = WavetableJob::Info;
    using UnitControls = ControlsPollJob::Controls;
    using TableUpload = WavetableUploadJob::Table;
    using TablesRead = WavetableReadJob::Tables;

    /** Firmware update: the phase that begins, and the one result of an accepted start. */
    using FirmwarePhase = FirmwareUpdate::Phase;
    using FirmwareResult = FirmwareUpdate::Result;

    /** Flash erase on the normal port. busy: the link was in use, nothing was sent. */
    using EraseResult = FlashErase::Result;

    /** How long a unit may take to acknowledge an erase, in update mode or on its normal port. */
    static constexpr juce::uint32 eraseWaitMs = FirmwareUpdate::eraseWaitMs;

    using UserConfigDone    = SettingsJob::UserDone;
    using ZandrelConfigDone = SettingsJob::ZandrelDone;

    //==============================================================================
    // Ports and unit choice.
    void scanPorts();
    void setDefinition (const juce::String& definitionId);
    void leaveDefinition();
    void chooseUnit (const juce::String& inputIdentifier);
    bool isBusy() const;

    /** Starts or stops the 1000 ms tick: scan, unit choice, version query. A firmware update
        pauses the tick; one started or stopped meanwhile takes effect when the update ends.
    */
    void startTicking();
    void stopTicking();

    // The tick and its steps, public so that tests can take them at the moment they choose
    // instead of waiting for the timer.
    void tick();
    void autoSelectUnit();
    void requestFirmwareVersion();
    bool isTicking() const;

    const DeviceState& getState() const noexcept            { return state; }

    /** Told each time the link is free for the user's requests again: no transfer, waiting
        request, unit preview or firmware update holds it, so a request refused as busy can be
        made again.
    */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void linkBecameFree() = 0;
    };

    void addListener (Listener* l)                          { listeners.add (l); }
    void removeListener (Listener* l)                       { listeners.remove (l); }
    const std::vector<DeviceDefinition>& getDefinitions() const noexcept { return definitions; }

    /** The model the pages show; the shell keeps its own choice, tests check the link's. */
    juce::String getCurrentDefinitionId() const             { return currentDefinitionId; }

    //==============================================================================
    // Settings.
    void writeVeloriaSettings (const UserConfigParams&, UserConfigDone onDone);
    void readVeloriaSettings (UserConfigDone onDone);
    void writeIthraneSettings (const UserConfigParams&, UserConfigDone onDone);
    void readIthraneSettings (UserConfigDone onDone);
    void writeZandrelSettings (const ZandrelConfigParams&, ZandrelConfigDone onDone);
    void readZandrelSettings (ZandrelConfigDone onDone);

    // Wavetables.
    void uploadWavetables (std::vector<TableUpload> tables, int bankCount, const int waveCounts[4],
                           std::function<void (float)> onProgress,
                           std::function<void (WavetableResult, WavetableInfo)> onDone);
    void readWavetables (std::function<void (float)> onProgress,
                         std::function<void (WavetableResult, WavetableInfo, TablesRead)> onDone);

    // Unit preview and X/Y following.
    void previewTables (std::vector<std::vector<std::uint8_t>> tables);
    void stopPreview();
    void setFollowing (bool shouldFollow);

    std::function<void (PreviewStatus, WavetableResult)> onPreviewStatus;
    std::function<void (UnitControls)> onUnitControls;

    // Firmware update and flash erase.
    /** Reads the image again, reboots the selected unit into its update mode, flashes it and
        restarts it. Ignored while an update runs; refusals and early failures are reported
        before it returns, everything else later; the result comes once, after the rescan.
        With confirmedDigest, a file that no longer holds the bytes of that digest (see
        loadFirmwareImage) is refused as fileChanged before anything is sent.
    */
    void startFirmwareUpdate (const juce::File& image, std::function<void (float)> onProgress,
                              std::function<void (FirmwareResult)> onResult,
                              std::function<void (FirmwarePhase)> onPhase,
                              std::optional<FirmwareDigest> confirmedDigest = std::nullopt);
    bool isFirmwareUpdateRunning() const noexcept   { return firmwareUpdate.isRunning(); }   // pages see it through isBusy(); tests look closer

    /** Sends the erase command to the selected unit on its normal port and waits 15 s for it to be
        acknowledged. Refused while the link is in use; a later call drops an earlier request.
    */
    void eraseFlash (std::function<void (EraseResult)> onDone);

private:
    /** What becomes of a job when it is asked for: it runs; it waits for the link (one at most)
        and is built again then; it is refused as busy; or, a background job, it is not started.
    */
    enum class Admission { run, park, busy, skip };

    void timerCallback() override;

    // The link's jobs.
    Admission admit (LinkJob::Kind) const;
    void submit (std::unique_ptr<LinkJob>, std::function<void()> buildAgain);
    bool start (std::unique_ptr<LinkJob>);
    /** Starts a job on a unit that need not be the selected one; none: it is not connected. */
    bool startOn (const std::optional<UnitInfo>&, std::unique_ptr<LinkJob>);
    void serveFreeLink();
    void tellListenersIfFree();
    bool isForegroundJobRunning() const;
    void abortBackgroundActivity();
    void pollUnitControls();
    void finishPoll (LinkResult, UnitControls);
    void finishVersionQuery (LinkResult, const juce::String& inputId, const juce::String& name, const juce::String& version);

    // The firmware update's and the erase's hooks.
    bool isLinkHeld() const override;
    bool isLinkInUse() const override;
    void endBackgroundTraffic() override;
    void closeLinkPorts() override;
    void pauseTick() override;
    void resumeTick() override;
    void rescanAndReselect (const juce::String& inputIdentifier) override;
    void queryVersion() override;

    //==============================================================================
    MidiBackend& backend;
    Clock& clock;
    std::vector<DeviceDefinition> definitions;
    DeviceState state;

    RequestEngine engine { backend, clock };
    UnitPreview preview;
    juce::String previewInput;          // the unit the preview plays on, selected or not by now
    std::function<void()> parkedJob;    // builds the waiting request again once the link is free
    juce::ListenerList<Listener> listeners;

    CallbackTimer followTimer;
    bool following = false;
    ClockPause followPause;             // no poll starts before it is over
    ClockPause versionQueryPause;       // no query starts before it is over

    juce::String currentDefinitionId;
    bool unitChosen = false;
    std::map<juce::String, juce::String> rememberedUnits;

    bool tickWanted = true;   // what the tick does once an update that paused it ends
    FirmwareUpdate firmwareUpdate { backend, clock, definitions, state, *this };
    FlashErase flashErase { backend, clock, state, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceController)
};
