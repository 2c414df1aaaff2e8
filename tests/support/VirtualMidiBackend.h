#pragma once

#include "device/MidiBackend.h"
#include "support/MessagePump.h"
#include <atomic>
#include <functional>
#include <map>
#include <mutex>

/** An in-memory MidiBackend for tests.

    Ports can be added, removed and renamed at any time. What the program sends on an output is
    recorded and handed to onMessageSent (on the sender's thread); what a test or a simulated
    unit sends "from the device" is delivered to the open input callbacks on the backend's own
    thread, in order, optionally after a delay.
*/
class VirtualMidiBackend final : public MidiBackend
{
public:
    VirtualMidiBackend();
    ~VirtualMidiBackend() override;

    //==============================================================================
    void addInput (const juce::String& name, const juce::String& identifier);
    void addOutput (const juce::String& name, const juce::String& identifier);
    /** Adds an input and an output with the same name and identifier. */
    void addPortPair (const juce::String& name, const juce::String& identifier);

    /** Removes the port; an open input stops receiving, an open output sends into the void. */
    void removeInput (const juce::String& identifier);
    void removeOutput (const juce::String& identifier);
    void removePortPair (const juce::String& identifier);

    void renameInput (const juce::String& identifier, const juce::String& newName);
    void renameOutput (const juce::String& identifier, const juce::String& newName);

    /** Makes opening the port with this identifier fail (or succeed again). */
    void setOpenFails (const juce::String& identifier, bool shouldFail);
    /** Makes only opening the input with this identifier fail (or succeed again). */
    void setInputOpenFails (const juce::String& identifier, bool shouldFail);

    //==============================================================================
    /** Queues a message from the device side of an input; the backend thread delivers it after delayMs. */
    void sendFromDevice (const juce::String& inputIdentifier, const juce::MidiMessage& message, int delayMs = 0);

    /** Hands everything sent on the output back to the input after delayMs, as a MIDI interface's
        thru or merge setting, a patchbay route or a unit's soft-thru does; a negative delay ends
        the loop. The echo is queued before the listeners (a simulated unit) hear the message.
    */
    void setLoop (const juce::String& outputIdentifier, const juce::String& inputIdentifier, int delayMs);

    /** Blocks until every queued delivery has been handed to its callback (or dropped). */
    void waitUntilDelivered();

    /** Runs the message loop (call it on the message thread) until nothing is on its way: every
        queued delivery handed over, everything posted to the message loop meanwhile handled, and
        several rounds of that in a row in which nothing was sent, queued or delivered. False when
        the link was still busy when the time ran out.
    */
    bool waitUntilQuiet (int timeoutMs = generousWaitMs);

    using SentCallback = std::function<void (const juce::String& outputIdentifier, const juce::MidiMessage&)>;

    /** Called for every message sent on an output, on the sender's thread, after it is recorded. */
    SentCallback onMessageSent;

    /** Adds a further receiver of every sent message (called after onMessageSent, same thread),
        so that several simulated units can listen on one backend. Returns a handle for removal.
    */
    int addSentListener (SentCallback);

    /** Removes a listener; once it returns, the listener is not running and will not be called again. */
    void removeSentListener (int handle);

    /** Everything sent on this output so far. */
    std::vector<juce::MidiMessage> getSent (const juce::String& outputIdentifier) const;
    void clearSent();

    /** How many inputs or outputs with this identifier are open right now. */
    int getOpenInputCount (const juce::String& identifier) const;
    int getOpenOutputCount (const juce::String& identifier) const;
    /** How many inputs with this identifier are open and started. */
    int getStartedInputCount (const juce::String& identifier) const;

    //==============================================================================
    juce::Array<MidiPortInfo> getInputs() override;
    juce::Array<MidiPortInfo> getOutputs() override;
    std::unique_ptr<MidiInputPort>  openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    class InputPort;
    class OutputPort;
    class DeliveryThread;
    friend class InputPort;
    friend class OutputPort;

    void recordSent (const juce::String& outputIdentifier, const juce::MidiMessage&);
    void unregisterInput (InputPort*);
    void unregisterOutput (OutputPort*);
    void deliver (const juce::String& inputIdentifier, const juce::MidiMessage&);

    mutable std::recursive_mutex callbackLock;   // held while an input callback runs; taken before lock
    mutable std::recursive_mutex lock;
    juce::Array<MidiPortInfo> inputs, outputs;
    juce::StringArray failingOpens, failingInputOpens;
    std::vector<InputPort*> openInputs;
    std::vector<OutputPort*> openOutputs;
    std::map<juce::String, std::vector<juce::MidiMessage>> sent;
    std::map<juce::String, std::pair<juce::String, int>> loops;   // output -> input, delay
    std::unique_ptr<DeliveryThread> deliveryThread;
    std::atomic<juce::uint64> traffic { 0 };     // messages sent, queued and delivered so far

    mutable std::recursive_mutex listenerLock;   // held while listeners run; never taken under lock
    std::vector<std::pair<int, SentCallback>> sentListeners;
    int nextListenerHandle = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMidiBackend)
};
