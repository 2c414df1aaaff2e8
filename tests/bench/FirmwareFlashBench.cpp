// Flashes a 1 MiB image into a simulated unit that acknowledges every block after a fixed delay d
// (real time), and compares the upload (from the erase's acknowledgement to the restart) with its
// floor, one delay per awaited block. Target at d = 1 ms: under 10 % above the floor.
//
// Counters: upload_ms and floor_ms, overhead_pct of the upload over the floor, total_ms from the
// start to the result (it adds the update-mode and reconnection waits, which follow the 200 ms tick).

#include "support/BenchSupport.h"
#include "device/DeviceController.h"
#include "look/SettingsFile.h"
#include "support/FirmwareImageBuilder.h"
#include "support/SimulatedUnit.h"
#include "support/VirtualMidiBackend.h"
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr size_t imageBytes = 1 << 20;
    constexpr size_t messageBytes = 256;
    constexpr int numMessages = (int) (imageBytes / messageBytes);   // the last is the final block

    juce::File writeImage (const juce::File& file)
    {
        FirmwareImageBuilder builder;
        std::vector<std::vector<uint8_t>> messages;

        for (int i = 0; i < numMessages; ++i)
        {
            std::vector<uint8_t> m (messageBytes, (uint8_t) (i & 0x7f));
            const uint8_t head[] { 0xf0, 'V', 'T', 'M', 0x00, 0x02, (uint8_t) (i + 1 < numMessages ? 0x7e : 0x7f), 0x00 };
            std::copy (std::begin (head), std::end (head), m.begin());
            m.back() = 0xf7;
            messages.push_back (std::move (m));
        }

        builder.withMessages (messages);
        builder.writeTo (file);
        return file;
    }

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    void flashOneMebibyte (benchmark::State& state)
    {
        const int delayMs = (int) state.range (0);
        juce::TemporaryFile imageFile (".vtmfw");
        writeImage (imageFile.getFile());
        writeSetting ("firmware.imageSecret", FirmwareImageBuilder::testSecretHex());

        double uploadMs = 0, totalMs = 0;
        bool failed = false;

        for (auto _ : state)
        {
            VirtualMidiBackend backend;
            SimulatedUnit unit (backend, SimulatedUnit::Model::veloria, "Veloria 1", "v1");
            DeviceController controller (backend);
            controller.scanPorts();
            controller.setDefinition ("veloria");
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            unit.setAnswerDelay (delayMs);

            std::optional<DeviceController::FirmwareResult> result;
            double started = nowMs(), uploadStarted = 0, uploadEnded = 0;

            controller.startFirmwareUpdate (imageFile.getFile(), {},
                [&] (DeviceController::FirmwareResult r) { result = r; },
                [&] (DeviceController::FirmwarePhase p)
                {
                    if (p == DeviceController::FirmwarePhase::uploading)  uploadStarted = nowMs();
                    if (p == DeviceController::FirmwarePhase::restarting) uploadEnded = nowMs();
                });

            stepMessageLoopUntil ([&] { return result.has_value(); }, 120000);

            const double ended = nowMs();
            state.SetIterationTime ((ended - started) / 1000.0);

            if (result != DeviceController::FirmwareResult::success || (int) unit.getBlocks().size() != numMessages)
                failed = true;

            uploadMs += uploadEnded - uploadStarted;
            totalMs += ended - started;
        }

        if (failed)
            state.SkipWithError ("the image was not flashed");

        const double n = (double) state.iterations();
        const double floorMs = (double) numMessages * delayMs;
        state.counters["upload_ms"] = uploadMs / n;
        state.counters["floor_ms"] = floorMs;
        state.counters["overhead_pct"] = floorMs > 0 ? 100.0 * (uploadMs / n - floorMs) / floorMs : 0.0;
        state.counters["total_ms"] = totalMs / n;
    }
}

BENCHMARK (flashOneMebibyte)->Arg (1)->Arg (2)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
