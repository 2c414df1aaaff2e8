#pragma once

#include "device/Clock.h"
#include "device/MidiBackend.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** Listens on one MIDI input for the maker's SysEx answers, keeps those that pass its filter and
    hands each to the message thread.

    Acceptance runs on the MIDI input thread and only copies, notes the moment on the clock and
    queues; every callback runs on the message thread. A queued answer is dropped when the receiver
    has been stopped or restarted since it was accepted.

    A busy message thread may take an answer in long after it came. An owner about to judge a
    deadline first takes, with deliverNextArrivedBy(), the answers that came before it: the unit
    was in time, whatever the program was doing meanwhile.
*/
class SysExAckReceiver final : public juce::MidiInputCallback,
                               private juce::Timer,
                               private juce::AsyncUpdater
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

    /** The clock notes when each answer came; the owner's deadlines are measured on the same one. */
    SysExAckReceiver (MidiBackend& backend, Clock& clock, const Filter& filter,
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

    /** Hands over now the oldest answer still waiting for the message thread, when it came no later
        than the moment on the clock; true when one was handed over. Call it again after each, as
        its callback may have moved the deadline; the callback may also have deleted the receiver
        (through deleteLater), which the owner's pointer then shows.
    */
    bool deliverNextArrivedBy (juce::uint32 moment);

    AckCallback onAck;
    std::function<void()> onTimeout;
    /** When set (before start), receives the answer body [command, status, nibbles...], the
        answer's index and the moment it came, instead of onAck. */
    std::function<void (const std::vector<std::uint8_t>& body, int index, juce::uint32 arrivedAt)> onPayload;

    /** The longest answer body any command can validly carry (a table chunk); longer ones are dropped. */
    static constexpr size_t maxBodySize = 2 + 2 * 262;

    //==============================================================================
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

private:
    struct Accepted
    {
        std::array<std::uint8_t, 2> id {};
        std::uint8_t status = 0;
        int index = 0;
        std::uint32_t run = 0;
        juce::uint32 arrivedAt = 0;
        std::vector<std::uint8_t> body;
    };

    void timerCallback() override;
    void handleAsyncUpdate() override;
    bool deactivate();    // true when it was listening
    bool deliverNext (std::optional<juce::uint32> arrivedBy);
    void deliver (const Accepted&);
    void leaveCallback();

    // Message thread only: how many of this receiver's callbacks are running, and whether it was
    // handed to deleteLater inside one of them.
    int callbacksRunning = 0;
    bool deleteAfterCallback = false;

    MidiBackend& backend;
    Clock& clock;
    const Filter filter;
    std::atomic<bool> active { false };
    std::atomic<int> answerCount { 0 };
    std::atomic<std::uint32_t> runNumber { 0 };   // changes at every start and stop
    std::atomic<bool> hasPayloadCallback { false };
    juce::uint32 startedAt = 0;
    std::unique_ptr<MidiInputPort> input;

    std::mutex waitingLock;
    std::deque<Accepted> waiting;   // accepted, in the order they came, not yet handed over

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysExAckReceiver)
};
