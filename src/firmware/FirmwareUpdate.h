#pragma once

#include "device/CallbackTimer.h"
#include "device/Clock.h"
#include "device/DeviceState.h"
#include "device/MidiBackend.h"
#include "device/SysExAckReceiver.h"
#include "device/UnitDefinitions.h"
#include "firmware/FirmwareCrypto.h"
#include "firmware/FirmwareLink.h"
#include <optional>

/** Flashes the selected unit: reboots it into its update mode, erases it, sends the image's
    messages one acknowledged block at a time, restarts it and waits for it to come back.

    It borrows the device link only through a FirmwareLink; the link's tick is paused while it runs.
*/
class FirmwareUpdate
{
public:
    /** The phase that begins, and the one result of an accepted start. */
    enum class Phase { rebooting = 0, erasing, uploading, verifying, restarting };

    enum class Result
    {
        success = 0, notConnected, busy, invalidFile, wrongModel, outputFailed, ackInputFailed,
        updateModeTimeout, eraseFailed, blockFailed, verifyFailed,
        reconnectTimeout,  // flashed, but the unit did not come back
        fileChanged        // nothing sent: the file no longer holds the image that was confirmed
    };

    /** How long a unit may take to acknowledge an erase, in update mode or on its normal port. */
    static constexpr juce::uint32 eraseWaitMs = 15000;

    FirmwareUpdate (MidiBackend&, Clock&, const std::vector<DeviceDefinition>&, const DeviceState&, FirmwareLink&);
    ~FirmwareUpdate();

    /** Ignored while an update runs; refusals and early failures are reported before it returns.
        With confirmedDigest, only a file whose bytes still have that SHA-256 is flashed.
    */
    void start (const juce::File& image, std::function<void (float)> onProgress,
                std::function<void (Result)> onResult, std::function<void (Phase)> onPhase,
                std::optional<FirmwareDigest> confirmedDigest = std::nullopt);

    bool isRunning() const noexcept   { return stage != Stage::idle; }

private:
    enum class Stage { idle, awaitingUpdatePort, erasing, sending, awaitingRestart };

    void tick();
    bool requestUpdateMode();
    void openUpdatePort();
    void takeAcksInTime();
    void handleAck (std::uint8_t status, int answerIndex);
    void handleBlockAck (std::uint8_t status);
    void sendNextMessages();
    void sendAwaited (const juce::MidiMessage&, juce::uint32 waitMs);
    void restartUnit();
    void resendRestart (juce::uint32 now);
    void enterPhase (Phase);
    std::vector<PortMatch> scanModelPorts (bool updateMode);
    std::optional<PortMatch> findUnitPort (bool updateMode);
    /** The input identifiers of the model's other units with ports of this kind, as scanned now
        and as the link last listed them.
    */
    juce::StringArray listKnownPorts (bool updateMode);
    bool isUnitPortRunning();
    void finish (Result);

    MidiBackend& backend;
    Clock& clock;
    const std::vector<DeviceDefinition>& definitions;
    const DeviceState& state;
    FirmwareLink& link;

    Stage stage = Stage::idle;
    CallbackTimer timer;
    std::function<void (float)> onProgress;
    std::function<void (Result)> onResult;
    std::function<void (Phase)> onPhase;

    std::vector<juce::MidiMessage> messages;
    int blockIndex = 0, totalDataBlocks = 0, ackedBlocks = 0, blockResends = 0;
    juce::String modelKey, flashedInputId, flashedOutputId, updateInputId, updateOutputId, reselectInputId;
    juce::StringArray listedPorts;   // other units' ports of the awaited kind known when the reboot or the restart was asked for
    std::unique_ptr<MidiOutputPort> updateOutput;
    std::unique_ptr<SysExAckReceiver> updateReceiver;
    bool awaiting = false;
    int firstFreshAnswer = 0;   // index of the first update-mode answer accepted after the last awaited send
    juce::uint32 lastRequest = 0;
    int requestResends = 0;
    juce::uint32 deadline = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdate)
};
