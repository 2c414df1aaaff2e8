#pragma once

#include "device/MidiBackend.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** Listens on one MIDI input for the maker's SysEx answers, keeps those that pass its filter and
    hands each to the message thread.

    Acceptance runs on the MIDI input thread and only copies and posts; every callback runs on the
    message thread. A posted answer is dropped when the receiver has been destroyed, stopped or
    restarted since it was accepted.
*/
class SysExAckReceiver final : public juce::MidiInputCallback,
                               private juce::Timer
{
public:
    struct Filter
    {
        std::uint8_t expectedCommand = 0;
        std::uint8_t expectedStatus = 0;
        bool anyStatus = false;
        bool anyCommand = false;               // also ignores the status
        std::array<std::uint8_t, 2> expectedId {};
        bool matchId = false;
        int maxAcks = 0;                       // 0 = no limit
        int timeoutMs = 0;                     // 0 = none
    };

    using AckCallback = std::function<void (std::array<std::uint8_t, 2> id, std::uint8_t status, int index)>;

    SysExAckReceiver (MidiBackend& backend, const Filter& filter,
                      AckCallback onAck = {}, std::function<void()> onTimeout = {});
    ~SysExAckReceiver() override;

    /** Opens the input and starts listening; false when already listening or the input won't open. */
    bool start (const juce::String& inputIdentifier);

    /** Stops listening and closes the input; answers not yet delivered are dropped. */
    void stop();

    /** Stops the receiver and deletes it later, on the message thread, leaving the pointer empty:
        for owners that may be inside one of its callbacks now. Called from inside one, the receiver
        goes when that callback has returned, even when the message loop takes no more messages.
    */
    static void deleteLater (std::unique_ptr<SysExAckReceiver>& receiver);

    bool isActive() const noexcept { return active.load(); }

    /** Answers accepted since the last start: the index that the next accepted answer gets. */
    int getAnswerCount() const noexcept { return answerCount.load(); }

    AckCallback onAck;
    std::function<void()> onTimeout;
    /** When set (before start), receives the answer body [command, status, nibbles...] and the
        answer's index instead of onAck. */
    std::function<void (const std::vector<std::uint8_t>& body, int index)> onPayload;

    /** The longest answer body any command can validly carry (a table chunk); longer ones are dropped. */
    static constexpr size_t maxBodySize = 2 + 2 * 262;

    //==============================================================================
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

private:
    void timerCallback() override;
    bool deactivate();    // true when it was listening
    void deliver (std::array<std::uint8_t, 2> id, std::uint8_t status, int index, std::uint32_t run,
                  const std::vector<std::uint8_t>& body);
    void leaveCallback();

    // Message thread only: how many of this receiver's callbacks are running, and whether it was
    // handed to deleteLater inside one of them.
    int callbacksRunning = 0;
    bool deleteAfterCallback = false;

    MidiBackend& backend;
    const Filter filter;
    std::atomic<bool> active { false };
    std::atomic<int> answerCount { 0 };
    std::atomic<std::uint32_t> runNumber { 0 };   // changes at every start and stop
    std::atomic<bool> hasPayloadCallback { false };
    std::shared_ptr<std::atomic<bool>> destroyed;
    std::unique_ptr<MidiInputPort> input;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExAckReceiver)
};
