#pragma once

#include "device/Clock.h"
#include "device/DeviceState.h"
#include "device/MidiBackend.h"
#include "device/SysExAckReceiver.h"
#include "device/UnitDefinitions.h"
#include "device/UnitPreview.h"
#include "firmware/FirmwareUpdate.h"
#include "firmware/FlashErase.h"
#include "settings/UserConfigParams.h"
#include "settings/ZandrelConfigParams.h"
#include <deque>
#include <map>
#include <optional>

/** The device link: finds the units among the MIDI ports, keeps the DeviceState, and runs every
    SysEx exchange with the selected unit through one request queue with acknowledgements,
    time-outs and retries.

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

    struct WavetableInfo
    {
        int format = 0;
        int bankCount = 0;
        int slotMask = 0;
        bool complete = false;
        int waveCounts[4] {};
    };

    struct UnitControls
    {
        int x = 0, y = 0, bankCount = 0;
        bool hasWavetables = false;
        bool statusBit1 = false;
    };

    struct TableUpload
    {
        int tableId = 0;                       // bank x 32 + wave x 8 + table
        std::vector<std::uint8_t> bytes;
    };

    using SysExJob = LinkRequest;

    /** Firmware update: the phase that begins, and the one result of an accepted start. */
    using FirmwarePhase = FirmwareUpdate::Phase;
    using FirmwareResult = FirmwareUpdate::Result;

    /** Flash erase on the normal port. busy: the link was in use, nothing was sent. */
    using EraseResult = FlashErase::Result;

    /** How long a unit may take to acknowledge an erase, in update mode or on its normal port. */
    static constexpr juce::uint32 eraseWaitMs = FirmwareUpdate::eraseWaitMs;

    using UserConfigDone    = std::function<void (WavetableResult, UserConfigParams, bool calibrating)>;
    using ZandrelConfigDone = std::function<void (WavetableResult, ZandrelConfigParams)>;
    using TablesRead        = std::map<int, std::vector<std::uint8_t>>;

    //==============================================================================
    // Ports and unit choice.
    void scanPorts();
    void setDefinition (const juce::String& definitionId);
    void leaveDefinition();
    void chooseUnit (const juce::String& inputIdentifier);
    void autoSelectUnit();
    bool isBusy() const;

    /** Starts or stops the 1000 ms tick: scan, unit choice, version query. A firmware update
        pauses the tick; one started or stopped meanwhile takes effect when the update ends.
    */
    void startTicking();
    void stopTicking();
    bool isTicking() const;

    /** What the tick does, at once: tests step the link through it without waiting for the timer. */
    void tick();

    const DeviceState& getState() const noexcept            { return state; }
    const std::vector<DeviceDefinition>& getDefinitions() const noexcept { return definitions; }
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

    // Firmware-version query.
    void requestFirmwareVersion();

    // Firmware update and flash erase.
    /** Reads the image again, reboots the selected unit into its update mode, flashes it and
        restarts it. Ignored while an update runs; refusals and early failures are reported
        before it returns, everything else later; the result comes once, after the rescan.
    */
    void startFirmwareUpdate (const juce::File& image, std::function<void (float)> onProgress,
                              std::function<void (FirmwareResult)> onResult,
                              std::function<void (FirmwarePhase)> onPhase);
    bool isFirmwareUpdateRunning() const noexcept   { return firmwareUpdate.isRunning(); }

    /** Sends the erase command to the selected unit on its normal port and waits 15 s for it to be
        acknowledged. Refused while the link is in use; a later call drops an earlier request.
    */
    void eraseFlash (std::function<void (EraseResult)> onDone);

private:
    enum JobKind { uploadJob = 0, readJob = 1, previewJob = 2, pollJob = 3, settingsJob = 4, versionJob = 6 };
    enum ConfigLayout { veloriaLayout = 0, ithraneLayout = 1, zandrelLayout = 2 };

    void timerCallback() override;

    // The firmware update's and the erase's hooks.
    bool isLinkHeld() const override;
    bool isLinkInUse() const override;
    void endBackgroundTraffic() override;
    void closeLinkPorts() override;
    void pauseTick() override;
    void resumeTick() override;
    void rescanAndReselect (const juce::String& inputIdentifier) override;
    void queryVersion() override;

    // Engine.
    WavetableResult beginJob();
    void sendFront();
    void checkReplyTimeout();
    void handleReply (const std::vector<std::uint8_t>& body, int answerIndex);
    void retryFront();
    void stepDone();
    void finishJob (WavetableResult);
    void endJob();
    void closePorts();
    void runNextActivity();
    bool isBackgroundJobRunning() const;
    bool isForegroundJobRunning() const;
    bool portsNeededBetweenJobs() const;
    void startQueue (int kind, std::vector<SysExJob> requests);
    void abortBackgroundActivity();
    bool acceptAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload);

    // Settings.
    void runSettingsJob (std::vector<SysExJob> requests, int layout,
                         std::function<void (WavetableResult)> onDone, std::function<void()> retry);
    bool acceptSettings (const std::vector<std::uint8_t>& payload);

    // Wavetables, preview, following.
    /** Opens the link for a wavetable transfer; parks the call (empty result) while background
        traffic or a unit preview holds the link, and stops the preview.
    */
    std::optional<WavetableResult> beginWavetableJob (std::function<void()> retry);
    bool acceptDirectory (const std::vector<std::uint8_t>& payload);
    bool acceptChunk (const std::vector<std::uint8_t>& payload);
    bool acceptControls (const std::vector<std::uint8_t>& payload);
    void pollUnitControls();

    // Version query.
    bool acceptVersion (const std::vector<std::uint8_t>& payload);
    void finishVersionJob (WavetableResult);

    //==============================================================================
    MidiBackend& backend;
    Clock& clock;

    UnitPreview preview;
    std::function<void()> pendingJob;
    UserConfigParams userConfigResult;
    bool calibrating = false;
    ZandrelConfigParams zandrelConfigResult;
    int configLayout = 0;
    std::function<void (WavetableResult)> onJobDone;
    CallbackTimer followTimer;
    bool following = false;
    ClockPause followPause;             // no poll starts before it is over
    UnitControls unitControls;
    juce::String versionQueryInput, versionQueryName, versionText;
    ClockPause versionQueryPause;       // no query starts before it is over
    std::deque<SysExJob> requestQueue;
    std::unique_ptr<SysExAckReceiver> replyReceiver;
    juce::String openInputId, openOutputId;
    CallbackTimer replyTimer;
    bool jobRunning = false;
    int jobKind = 0;
    bool awaitingReply = false;
    int firstReplyIndex = 0;   // index of the first answer accepted after the request in flight first went out
    int retries = 0;
    int totalSteps = 0;
    int doneSteps = 0;
    juce::uint32 replyDeadline = 0;
    WavetableInfo wavetableInfo;
    TablesRead readTables;
    std::function<void (float)> onTransferProgress;
    std::function<void (WavetableResult, WavetableInfo)> onUploadDone;
    std::function<void (WavetableResult, WavetableInfo, TablesRead)> onReadDone;
    std::vector<DeviceDefinition> definitions;
    DeviceState state;
    std::unique_ptr<MidiOutputPort> output;
    juce::String currentDefinitionId;
    bool unitChosen = false;
    std::map<juce::String, juce::String> rememberedUnits;
    bool tickWanted = true;   // what the tick does once an update that paused it ends
    FirmwareUpdate firmwareUpdate { backend, clock, definitions, state, *this };
    FlashErase flashErase { backend, clock, state, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceController)
};
