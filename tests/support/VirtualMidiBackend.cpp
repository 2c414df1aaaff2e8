/*
 * Plays the part of the system's MIDI ports in memory, so that tests can list, open, remove and
 * rename ports and pass messages both ways. What a program sends runs through recordSent on the
 * sender's own thread: it is stored, looped back if asked, then shown to the callback and
 * listeners. What a device sends is queued by due time and handed to started inputs on one
 * delivery thread. Where both are needed, callbackLock is taken before lock, and lock is released
 * before outside code runs. Open ports are held as raw pointers that the ports themselves
 * withdraw, so the backend must outlive them.
 */
#include "support/VirtualMidiBackend.h"
#include <condition_variable>
#include <deque>
#include <optional>
#include <atomic>
#include <thread>

//==============================================================================
class VirtualMidiBackend::InputPort final : public MidiInputPort
{
public:
    InputPort (VirtualMidiBackend& b, const juce::String& id, juce::MidiInputCallback& cb)
        : backend (b), identifier (id), callback (cb) {}

    // Stopping first means the callback's owner may go away once this returns. Unregistering then
    // takes the port out of the list deliver() picks its targets from.
    ~InputPort() override
    {
        stop();
        backend.unregisterInput (this);
    }

    // A port is opened stopped. Messages that fall due before start() are dropped for it, not
    // kept.
    void start() override
    {
        std::lock_guard<std::recursive_mutex> sl (backend.callbackLock);
        started = true;
    }

    // Taking the callback lock waits for a delivery in progress, so none arrives after stop() returns.
    void stop() override
    {
        // The lock is recursive, so a callback may stop its own port. A callback must not wait for
        // another thread that is in here, since each would then wait for the other.
        std::lock_guard<std::recursive_mutex> sl (backend.callbackLock);
        started = false;
    }

    VirtualMidiBackend& backend;
    const juce::String identifier;
    juce::MidiInputCallback& callback;
    bool started = false;
    bool dead = false;    // its port was removed: like a real handle, it never receives again
};

class VirtualMidiBackend::OutputPort final : public MidiOutputPort
{
public:
    OutputPort (VirtualMidiBackend& b, const juce::String& id) : backend (b), identifier (id) {}
    ~OutputPort() override { backend.unregisterOutput (this); }

    void sendMessageNow (const juce::MidiMessage& m) override
    {
        if (! dead)
            backend.recordSent (identifier, m);
    }

    VirtualMidiBackend& backend;
    const juce::String identifier;
    // Atomic because sendMessageNow() reads it without the lock that removeOutput() holds while
    // setting it.
    std::atomic<bool> dead { false };   // its port was removed: what it sends goes nowhere
};

//==============================================================================
class VirtualMidiBackend::DeliveryThread
{
public:
    explicit DeliveryThread (VirtualMidiBackend& b) : backend (b), thread ([this] { run(); }) {}

    // Messages still queued are abandoned, as run() looks at quit before the queue. A delivery
    // already under way is finished before join() returns.
    ~DeliveryThread()
    {
        {
            std::lock_guard<std::mutex> sl (queueLock);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // May be called from any thread, also from inside a delivery, because run() lets go of
    // queueLock while it delivers. A negative delay counts as 0.
    void post (const juce::String& inputIdentifier, const juce::MidiMessage& message, int delayMs)
    {
        {
            std::lock_guard<std::mutex> sl (queueLock);
            auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, delayMs));
            // Keep the queue ordered by due time, first come first served among equals.
            auto it = queue.end();
            // Searches from the back and stops at the first entry not later than the new one. With
            // entries due at 10, 20 and 20, a new 20 goes last and a new 15 goes between 10 and
            // the first 20.
            while (it != queue.begin() && std::prev (it)->due > due)
                --it;
            queue.insert (it, { due, inputIdentifier, message });
        }
        wake.notify_all();
    }

    // Waits out the delays of queued messages too, however long. Not to be called from an input
    // callback: delivering stays true until that callback returns, so the wait could not end.
    void waitUntilEmpty()
    {
        std::unique_lock<std::mutex> sl (queueLock);
        idle.wait (sl, [this] { return queue.empty() && ! delivering; });
    }

private:
    struct Item
    {
        std::chrono::steady_clock::time_point due;
        juce::String inputIdentifier;
        juce::MidiMessage message;
    };

    void run()
    {
        std::unique_lock<std::mutex> sl (queueLock);

        for (;;)
        {
            if (quit)
                return;

            if (queue.empty())
            {
                idle.notify_all();
                // Needs no predicate, since every wake-up goes round the loop and looks at quit
                // and the queue afresh. The lock is held from those checks into the wait, so a
                // post() cannot slip in between unnoticed.
                wake.wait (sl);
                continue;
            }

            // Copied, because the waits below release the lock and a post() may then put an
            // earlier message at the front.
            auto due = queue.front().due;

            const auto now = std::chrono::steady_clock::now();

            if (now < due)
            {
                // A timed wait oversleeps by a tenth of a millisecond or so, which would blur
                // delays of a millisecond; the last stretch is spent yielding instead.
                const auto spin = std::chrono::microseconds (300);

                if (due - now > spin)
                {
                    // A post() ends this wait early, so a message due sooner than the present
                    // front is not held up by it. A message 1 ms away is waited for here for about
                    // 0.7 ms, and the rest is spent yielding.
                    wake.wait_until (sl, due - spin);
                }
                else
                {
                    sl.unlock();
                    std::this_thread::yield();
                    sl.lock();
                }

                continue;
            }

            auto item = std::move (queue.front());
            queue.pop_front();
            // Set before the lock is released. The queue may be empty already while the callback
            // still runs, and waitUntilEmpty() must not take that for idle.
            delivering = true;
            sl.unlock();
            backend.deliver (item.inputIdentifier, item.message);
            sl.lock();
            delivering = false;

            if (queue.empty())
                idle.notify_all();
        }
    }

    VirtualMidiBackend& backend;
    std::mutex queueLock;
    std::condition_variable wake, idle;
    std::deque<Item> queue;
    bool quit = false, delivering = false;
    // Declared last, so the lock, the conditions and the queue exist before run() starts using
    // them.
    std::thread thread;
};

//==============================================================================
VirtualMidiBackend::VirtualMidiBackend() : deliveryThread (std::make_unique<DeliveryThread> (*this)) {}

// The delivery thread is joined first, while the port lists and locks it uses still exist. By now
// the ports that were opened must have been destroyed, as their destructors call back into this
// object.
VirtualMidiBackend::~VirtualMidiBackend()
{
    deliveryThread.reset();
    jassert (openInputs.empty() && openOutputs.empty());
}

void VirtualMidiBackend::addInput (const juce::String& name, const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    inputs.add ({ name, identifier });
}

void VirtualMidiBackend::addOutput (const juce::String& name, const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    outputs.add ({ name, identifier });
}

void VirtualMidiBackend::addPortPair (const juce::String& name, const juce::String& identifier)
{
    addInput (name, identifier);
    addOutput (name, identifier);
}

// Removes every entry with this identifier; adding does not look for duplicates.
static void removeById (juce::Array<MidiPortInfo>& ports, const juce::String& identifier)
{
    ports.removeIf ([&] (const MidiPortInfo& p) { return p.identifier == identifier; });
}

// Changes the name only. Open ports are matched by identifier, so they go on working through a
// rename.
static void renameById (juce::Array<MidiPortInfo>& ports, const juce::String& identifier, const juce::String& newName)
{
    for (auto& p : ports)
        if (p.identifier == identifier)
            p.name = newName;
}

void VirtualMidiBackend::removeInput (const juce::String& identifier)
{
    // Waits for a delivery in progress on another thread, so the removed port's open handles get
    // nothing once this returns.
    std::lock_guard<std::recursive_mutex> cl (callbackLock);
    std::lock_guard<std::recursive_mutex> sl (lock);
    removeById (inputs, identifier);

    for (auto* in : openInputs)
        if (in->identifier == identifier)
            in->dead = true;
}

void VirtualMidiBackend::removeOutput (const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    removeById (outputs, identifier);

    for (auto* out : openOutputs)
        if (out->identifier == identifier)
            out->dead = true;
}

// Two separate steps: for a moment the input is gone while the output is still listed.
void VirtualMidiBackend::removePortPair (const juce::String& identifier)
{
    removeInput (identifier);
    removeOutput (identifier);
}

void VirtualMidiBackend::renameInput (const juce::String& identifier, const juce::String& newName)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    renameById (inputs, identifier, newName);
}

void VirtualMidiBackend::renameOutput (const juce::String& identifier, const juce::String& newName)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    renameById (outputs, identifier, newName);
}

// Affects inputs only, whereas setOpenFails() covers both directions. Ports already open are
// untouched.
void VirtualMidiBackend::setInputOpenFails (const juce::String& identifier, bool shouldFail)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    failingInputOpens.removeString (identifier);

    if (shouldFail)
        failingInputOpens.add (identifier);
}

void VirtualMidiBackend::setOpenFails (const juce::String& identifier, bool shouldFail)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    // Removing before adding keeps one entry at most, so a single call with false lifts the
    // failure however often it was set.
    failingOpens.removeString (identifier);

    if (shouldFail)
        failingOpens.add (identifier);
}

//==============================================================================
void VirtualMidiBackend::sendFromDevice (const juce::String& inputIdentifier, const juce::MidiMessage& message, int delayMs)
{
    ++traffic;
    deliveryThread->post (inputIdentifier, message, delayMs);
}

void VirtualMidiBackend::waitUntilDelivered()
{
    deliveryThread->waitUntilEmpty();
}

// The time-out limits only the pumping. waitUntilDelivered() sits out queued delays in full, so
// the whole call can last longer than timeoutMs.
bool VirtualMidiBackend::waitUntilQuiet (int timeoutMs)
{
    // An answer's handler may send the next request at once, and the unit answer it at once; and
    // what the link posts may post again before it sends. So one round that moved nothing is not
    // proof enough: three in a row are.
    constexpr int quietRoundsNeeded = 3;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (int quietRounds = 0; quietRounds < quietRoundsNeeded;)
    {
        // Read before the delivery wait, so a message queued earlier but delivered in this round
        // still counts, through the step deliver() adds to the counter.
        const auto before = traffic.load();
        waitUntilDelivered();

        // Each delivery posts its handling before the delivery ends, so a marker posted now is
        // handled after all of it.
        if (! pumpPosted (juce::jmax (0, (juce::int32) (end - juce::Time::getMillisecondCounter()))))
            return false;

        // Traffic starts the count again: quiet, quiet, moved gives 1, 2, 0, and three more quiet
        // rounds are then needed.
        quietRounds = traffic.load() == before ? quietRounds + 1 : 0;
    }

    return true;
}

// Whether the port exists is judged now, not when the message was posted, so one still queued when
// its port is removed is lost.
void VirtualMidiBackend::deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    ++traffic;
    std::lock_guard<std::recursive_mutex> cl (callbackLock);
    std::vector<InputPort*> targets;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        const bool present = std::any_of (inputs.begin(), inputs.end(),
                                          [&] (const MidiPortInfo& p) { return p.identifier == inputIdentifier; });
        if (! present)
            return;

        for (auto* in : openInputs)
            if (in->identifier == inputIdentifier && in->started && ! in->dead)
                targets.push_back (in);
    }

    // Called without lock, so other threads can open ports and send meanwhile. Since callbackLock
    // is recursive, one target's callback can stop another, hence the second look at started.
    for (auto* in : targets)
        if (in->started)
            in->callback.handleIncomingMidiMessage (nullptr, message);
}

std::vector<juce::MidiMessage> VirtualMidiBackend::getSent (const juce::String& outputIdentifier) const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    auto it = sent.find (outputIdentifier);
    return it != sent.end() ? it->second : std::vector<juce::MidiMessage>();
}

void VirtualMidiBackend::clearSent()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    sent.clear();
}

// An output has one loop at most: a new one replaces the old, and a negative delay removes it.
void VirtualMidiBackend::setLoop (const juce::String& outputIdentifier, const juce::String& inputIdentifier, int delayMs)
{
    std::lock_guard<std::recursive_mutex> sl (lock);

    if (delayMs < 0)
        loops.erase (outputIdentifier);
    else
        loops[outputIdentifier] = { inputIdentifier, delayMs };
}

void VirtualMidiBackend::recordSent (const juce::String& outputIdentifier, const juce::MidiMessage& m)
{
    // Copied out under the lock and used after it, as are the callbacks below, which may therefore
    // call back into the backend. The message is stored first, so a listener calling getSent()
    // finds it there.
    std::optional<std::pair<juce::String, int>> loop;

    {
        std::lock_guard<std::recursive_mutex> sl (lock);
        const bool present = std::any_of (outputs.begin(), outputs.end(),
                                          [&] (const MidiPortInfo& p) { return p.identifier == outputIdentifier; });
        if (! present)
            return;

        sent[outputIdentifier].push_back (m);

        if (auto found = loops.find (outputIdentifier); found != loops.end())
            loop = found->second;
    }

    if (loop.has_value())
        sendFromDevice (loop->first, m, loop->second);

    ++traffic;

    if (onMessageSent)
        onMessageSent (outputIdentifier, m);

    std::lock_guard<std::recursive_mutex> ll (listenerLock);

    // Indexed, because a listener may add or remove listeners while it runs.
    for (size_t i = 0; i < sentListeners.size(); ++i)
    {
        // A copy, because the listener may remove itself or add others, which would destroy or
        // move the stored function while it runs.
        auto callback = sentListeners[i].second;
        callback (outputIdentifier, m);
    }
}

int VirtualMidiBackend::addSentListener (SentCallback callback)
{
    std::lock_guard<std::recursive_mutex> ll (listenerLock);
    const int handle = nextListenerHandle++;
    sentListeners.emplace_back (handle, std::move (callback));
    return handle;
}

void VirtualMidiBackend::removeSentListener (int handle)
{
    // Held by recordSent() while listeners run, so removal from another thread waits for them, and
    // the listener is not called after this returns.
    std::lock_guard<std::recursive_mutex> ll (listenerLock);
    sentListeners.erase (std::remove_if (sentListeners.begin(), sentListeners.end(),
                                         [handle] (const auto& l) { return l.first == handle; }),
                         sentListeners.end());
}

int VirtualMidiBackend::getOpenInputCount (const juce::String& identifier) const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return (int) std::count_if (openInputs.begin(), openInputs.end(), [&] (auto* p) { return p->identifier == identifier; });
}

int VirtualMidiBackend::getStartedInputCount (const juce::String& identifier) const
{
    // Guards started, so this count waits for a delivery in progress on another thread.
    std::lock_guard<std::recursive_mutex> cl (callbackLock);
    std::lock_guard<std::recursive_mutex> sl (lock);
    return (int) std::count_if (openInputs.begin(), openInputs.end(),
                                [&] (auto* p) { return p->identifier == identifier && p->started; });
}

int VirtualMidiBackend::getOpenOutputCount (const juce::String& identifier) const
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return (int) std::count_if (openOutputs.begin(), openOutputs.end(), [&] (auto* p) { return p->identifier == identifier; });
}

//==============================================================================
juce::Array<MidiPortInfo> VirtualMidiBackend::getInputs()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return inputs;
}

juce::Array<MidiPortInfo> VirtualMidiBackend::getOutputs()
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    return outputs;
}

template <typename PortList>
static bool canOpen (const PortList& ports, const juce::StringArray& failing, const juce::String& identifier)
{
    return ! failing.contains (identifier)
        && std::any_of (ports.begin(), ports.end(), [&] (const MidiPortInfo& p) { return p.identifier == identifier; });
}

std::unique_ptr<MidiInputPort> VirtualMidiBackend::openInput (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    // The new port is listed in openInputs but gets nothing until its start() is called. An
    // unknown identifier, or one set to fail, gives a null pointer.
    std::lock_guard<std::recursive_mutex> sl (lock);

    if (! canOpen (inputs, failingOpens, identifier) || failingInputOpens.contains (identifier))
        return {};

    auto port = std::make_unique<InputPort> (*this, identifier, callback);
    openInputs.push_back (port.get());
    return port;
}

std::unique_ptr<MidiOutputPort> VirtualMidiBackend::openOutput (const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> sl (lock);

    if (! canOpen (outputs, failingOpens, identifier))
        return {};

    auto port = std::make_unique<OutputPort> (*this, identifier);
    openOutputs.push_back (port.get());
    return port;
}

void VirtualMidiBackend::unregisterInput (InputPort* p)
{
    // Keeps the port from being destroyed while deliver() on another thread still has it among its
    // targets.
    std::lock_guard<std::recursive_mutex> cl (callbackLock);
    std::lock_guard<std::recursive_mutex> sl (lock);
    openInputs.erase (std::remove (openInputs.begin(), openInputs.end(), p), openInputs.end());
}

void VirtualMidiBackend::unregisterOutput (OutputPort* p)
{
    std::lock_guard<std::recursive_mutex> sl (lock);
    openOutputs.erase (std::remove (openOutputs.begin(), openOutputs.end(), p), openOutputs.end());
}
