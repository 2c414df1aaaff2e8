// Feeds arbitrary MIDI messages to the device link as a unit's answers while a job is in flight:
// through the answer receiver's filter into the request engine's checks of settings, table
// chunks, the wavetable directory, the firmware version and the unit's controls. Nothing may
// crash or leak, and each job may report at most once.
//
// Input: one byte that picks the job, then messages, each a length byte, a flag byte (bit 0: the
// maker's signature goes in front) and that many bytes, sent as one SysEx message.

#include "device/DeviceController.h"
#include "PostedMessages.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
    /** One unit's port pair; answers are handed straight to whichever receiver has the input open. */
    class FuzzBackend final : public MidiBackend
    {
    public:
        explicit FuzzBackend (const juce::String& modelName) : name (modelName) {}

        juce::Array<MidiPortInfo> getInputs() override   { return { { name, "unit" } }; }
        juce::Array<MidiPortInfo> getOutputs() override  { return { { name, "unit" } }; }

        std::unique_ptr<MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback& callback) override
        {
            auto port = std::make_unique<Input> (*this, callback);
            open = port.get();
            return port;
        }

        std::unique_ptr<MidiOutputPort> openOutput (const juce::String&) override
        {
            return std::make_unique<Output>();
        }

        void answer (const juce::MidiMessage& message)
        {
            if (open != nullptr && open->started)
                open->callback.handleIncomingMidiMessage (nullptr, message);
        }

    private:
        struct Input final : public MidiInputPort
        {
            Input (FuzzBackend& b, juce::MidiInputCallback& c) : backend (b), callback (c) {}
            ~Input() override     { if (backend.open == this) backend.open = nullptr; }
            void start() override { started = true; }
            void stop() override  { started = false; }

            FuzzBackend& backend;
            juce::MidiInputCallback& callback;
            bool started = false;
        };

        struct Output final : public MidiOutputPort
        {
            void sendMessageNow (const juce::MidiMessage&) override {}
        };

        const juce::String name;
        Input* open = nullptr;
    };

    void startJob (DeviceController& controller, uint8_t choice, int& reports)
    {
        auto once = [&reports] (auto...) { if (++reports > 1) std::abort(); };

        switch (choice % 8)
        {
            case 0:  controller.readVeloriaSettings (once); break;
            case 1:  controller.writeVeloriaSettings ({ 1, 1.1, 3 }, once); break;
            case 2:  controller.readIthraneSettings (once); break;
            case 3:  controller.readZandrelSettings (once); break;
            case 4:  controller.readWavetables ({}, once); break;
            case 5:
            {
                const int waveCounts[4] = { 1, 1, 1, 1 };
                controller.uploadWavetables ({ { 0, std::vector<std::uint8_t> (2048, 0x40) } }, 1, waveCounts, {}, once);
                break;
            }
            case 6:  controller.requestFirmwareVersion(); break;
            default: controller.setFollowing (true); break;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool messageThread = [] { juce::MessageManager::getInstance(); return true; }();
    juce::ignoreUnused (messageThread);

    if (size < 1)
        return 0;

    const auto job = data[0] % 8;
    FuzzBackend backend (job == 2 ? "Ithrane" : job == 3 ? "Zandrel" : "Veloria");
    int reports = 0;

    {
        DeviceController controller (backend);
        controller.scanPorts();
        controller.setDefinition (job == 2 ? "ithrane" : job == 3 ? "zandrel" : "veloria");
        deliverPostedMessages();
        startJob (controller, data[0], reports);

        for (size_t at = 1; at + 2 <= size;)
        {
            const auto length = (size_t) data[at];
            const bool withSignature = (data[at + 1] & 1) != 0;
            at += 2;
            const auto take = std::min (length, size - at);

            juce::MemoryBlock bytes;
            bytes.append ("\xf0", 1);

            if (withSignature)
                bytes.append ("VTM", 3);

            bytes.append (data + at, take);
            bytes.append ("\xf7", 1);
            at += take;

            backend.answer (juce::MidiMessage (bytes.getData(), (int) bytes.getSize()));
        }

        deliverPostedMessages();
    }

    deliverPostedMessages();
    return 0;
}
