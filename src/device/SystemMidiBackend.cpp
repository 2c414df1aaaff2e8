#include "device/MidiBackend.h"

namespace
{
    /** ALSA prints an error on every enumeration when the sequencer is missing; with the scan
        running every second that would fill the terminal, so look for the device first. */
    bool platformMidiAvailable()
    {
       #if JUCE_LINUX || JUCE_BSD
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

    class SystemInputPort final : public MidiInputPort
    {
    public:
        explicit SystemInputPort (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
        ~SystemInputPort() override { input->stop(); }

        void start() override { input->start(); }
        void stop() override  { input->stop(); }

    private:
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

            if (auto in = juce::MidiInput::openDevice (identifier, &callback))
                return std::make_unique<SystemInputPort> (std::move (in));

            return {};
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
    static SystemMidiBackend backend;
    return backend;
}
