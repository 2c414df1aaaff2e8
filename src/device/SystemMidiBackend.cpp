/*
 * Connects the MidiBackend interface to JUCE's MIDI devices. Listing or opening first checks that
 * the platform offers MIDI, and yields an empty list or null when it does not. Incoming messages
 * pass through SystemInputPort, whose lock and flag decide whether they reach the caller's
 * callback; outgoing ones go straight to the device. An opened port belongs to the caller, while
 * the backend itself is a single shared object.
 */
#include "device/MidiBackend.h"
#include <mutex>

namespace
{
    /** ALSA prints an error on every enumeration when the sequencer is missing; with the scan
        running every second that would fill the terminal, so look for the device first. */
    bool platformMidiAvailable()
    {
       #if JUCE_LINUX || JUCE_BSD
        // Checked on every call, so a sequencer that appears later is found without a restart.
        return juce::File ("/dev/snd/seq").exists();
       #else
        return true;
       #endif
    }

    juce::Array<MidiPortInfo> toPortInfos (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::Array<MidiPortInfo> result;

        for (auto& d : devices)
            result.add ({ d.name, d.identifier });

        return result;
    }

    /** JUCE's input only clears a flag in stop() and waits for a running callback only when it is
        deleted, so the callbacks pass through here: once stop() returns, none is running and none
        comes.
    */
    class SystemInputPort final : public MidiInputPort,
                                  private juce::MidiInputCallback
    {
    public:
        // Only a reference is kept: the callback must outlive this port.
        explicit SystemInputPort (juce::MidiInputCallback& c) : callback (c) {}

        ~SystemInputPort() override
        {
            // The device is closed while the lock and the flag still exist, so a late message
            // finds started false and is turned away.
            stop();
            input.reset();
        }

        bool open (const juce::String& identifier)
        {
            // Nothing is forwarded yet, as started is still false. On failure input stays null,
            // and start() must not be called.
            input = juce::MidiInput::openDevice (identifier, this);
            return input != nullptr;
        }

        void start() override
        {
            {
                // The flag is set before the device starts, so the first message is not lost. The
                // lock is released before JUCE is called.
                const std::lock_guard<std::mutex> sl (callbackLock);
                started = true;
            }

            input->start();
        }

        void stop() override
        {
            // input is null when open() failed, yet the destructor still comes through here.
            if (input != nullptr)
                input->stop();

            // Taking the lock waits for a callback that is running. The mutex is not recursive, so
            // the callback must not call stop() itself, nor wait for a thread that is in it.
            const std::lock_guard<std::mutex> sl (callbackLock);
            started = false;
        }

    private:
        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            // Held for the whole callback, not just for the test: otherwise stop() could return
            // between the test and the call.
            const std::lock_guard<std::mutex> sl (callbackLock);

            if (started)
                callback.handleIncomingMidiMessage (source, message);
        }

        juce::MidiInputCallback& callback;
        std::mutex callbackLock;   // held while a callback runs
        bool started = false;
        std::unique_ptr<juce::MidiInput> input;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemInputPort)
    };

    class SystemOutputPort final : public MidiOutputPort
    {
    public:
        explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}

        void sendMessageNow (const juce::MidiMessage& m) override { output->sendMessageNow (m); }

    private:
        std::unique_ptr<juce::MidiOutput> output;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemOutputPort)
    };

    class SystemMidiBackend final : public MidiBackend
    {
    public:
        juce::Array<MidiPortInfo> getInputs() override
        {
            return platformMidiAvailable() ? toPortInfos (juce::MidiInput::getAvailableDevices()) : juce::Array<MidiPortInfo>();
        }

        juce::Array<MidiPortInfo> getOutputs() override
        {
            return platformMidiAvailable() ? toPortInfos (juce::MidiOutput::getAvailableDevices()) : juce::Array<MidiPortInfo>();
        }

        std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            if (! platformMidiAvailable())
                return {};

            auto port = std::make_unique<SystemInputPort> (callback);
            // When the device won't open, the port is destroyed on return and the caller gets
            // null.
            return port->open (identifier) ? std::move (port) : nullptr;
        }

        std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override
        {
            if (! platformMidiAvailable())
                return {};

            if (auto out = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<SystemOutputPort> (std::move (out));

            return {};
        }
    };
}

MidiBackend& systemMidiBackend()
{
    // Built on the first call and kept until the program ends; callers never own it.
    static SystemMidiBackend backend;
    return backend;
}
