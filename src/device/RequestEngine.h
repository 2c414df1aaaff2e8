#pragma once

#include "device/CallbackTimer.h"
#include "device/Clock.h"
#include "device/DeviceState.h"
#include "device/LinkJob.h"
#include "device/MidiBackend.h"
#include "device/OwedAnswers.h"
#include "device/SentRequests.h"
#include "device/SysExAckReceiver.h"

/** Runs one LinkJob at a time on the selected unit's ports: sends its requests one by one, waits
    for each answer, resends on silence or a resend request, and ends the job once.

    Most answers carry no echo of their request, so the engine keeps count: each send draws at
    most one answer. A request that went out more than once may still draw answers after one of
    them was taken; the next request (of the same job or the next one to the same unit) goes only
    once those have come, or once none has come for a while, so they cannot stand for its own.
    Where the answers owed and the next request's own all name their request, they are told apart
    as they come, and the next request goes at once.

    Only a frame that the request it would answer can be answered with counts: a frame with
    another letter is ignored, and one that is a request of its own, come back through a MIDI
    loop, is no answer at all.

    Deadlines judge the unit: an answer that came before one counts as in time, however late a
    busy message thread hands it over.
*/
class RequestEngine
{
public:
    RequestEngine (MidiBackend&, Clock&);
    ~RequestEngine();

    /** Opens the ports to a unit, or keeps those already open to it. */
    LinkResult open (const juce::String& inputIdentifier, const juce::String& outputIdentifier);

    /** Runs a job with requests on the open ports; nothing else may run. */
    void run (std::unique_ptr<LinkJob>);

    bool isRunning() const noexcept              { return job != nullptr; }
    bool isRunningBackground() const noexcept    { return job != nullptr && job->isBackground(); }

    /** Ends the job in flight without its completion. */
    void abandon();

    void closePorts();

    /** Ports whose unit was unplugged are dead even if a unit comes back under the same
        identifier: they are closed, or left to the job in flight to time out on.
    */
    void dropPortsMissingFrom (const std::vector<PortMatch>& scanned);

    /** Asked as a job ends: whether its ports stay open for the next one. */
    std::function<bool()> keepPortsBetweenJobs;

    /** After a job's completion: the link is free again. */
    std::function<void()> onJobEnded;

    /** Before a job ends for want of an answer, so that the unit's absence can be noticed before
        its completion is told.
    */
    std::function<void()> onSilence;

private:
    void sendFront();
    void sendFrontOnceAnswered();
    bool awaitsEarlierAnswers();
    void takeEarlierAnswer (std::uint8_t command, juce::uint32 arrivedAt);
    bool takeOwedAnswer (std::uint8_t command, juce::uint32 arrivedAt);
    void oweFrontsAnswers();
    void noteAnswer (juce::uint32 arrivedAt);
    void noteExchange (juce::uint32 moment);
    void resendUnlessAnswerAwaited();
    void takeAnswersArrivedBy (juce::uint32 moment);
    void takeAnswersInTime();
    void checkReplyTimeout();
    void handleReply (const std::vector<std::uint8_t>& body, int answerIndex, juce::uint32 arrivedAt);
    void retryFront();
    void stepDone();
    std::unique_ptr<LinkJob> end();
    void finish (LinkResult);

    MidiBackend& backend;
    Clock& clock;
    std::unique_ptr<LinkJob> job;
    std::unique_ptr<MidiOutputPort> output;
    std::unique_ptr<SysExAckReceiver> receiver;
    juce::String openInputId, openOutputId;
    CallbackTimer replyTimer;
    bool awaitingReply = false;   // else, while a job runs, its request in front waits to go out
    int firstReplyIndex = 0;   // index of the first answer accepted after the request in flight first went out
    int retries = 0;
    juce::uint32 replyDeadline = 0;

    // Sends still without an answer, to the unit on this input: of the request in flight, and
    // owed to requests taken (or ended) with sends outstanding.
    int frontUnanswered = 0;
    OwedAnswers owed;
    juce::uint32 lastExchange = 0;   // the last send or answer
    juce::String unansweredInputId;
    SentRequests sentRequests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RequestEngine)
};
