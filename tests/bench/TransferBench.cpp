// Uploads a full wavetable set (16 slots, 128 tables) and reads it back against a simulated unit
// that answers each request after a fixed delay d, and reports the time against the floor of the
// round trips: 130 x d for the upload (128 'p', 'r', 's'), 129 x d for the read ('s', 128 'q').
#include "support/BenchSupport.h"
#include "device/DeviceController.h"
#include "device/SysExFrames.h"
#include "support/SimulatedUnit.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Runs the message loop until done() is true. The callers ignore the returned bool and judge a
    // run by what its callback stored.
    bool pumpUntil (const std::function<bool()>& done) { return stepMessageLoopUntil (done); }

    // A controller and a simulated unit joined by one virtual MIDI backend, with the full set of
    // tables ready to send. The backend is declared first because the unit and the controller are
    // constructed on it, and so it is also destroyed after them.
    struct Bench
    {
        explicit Bench (int delayMs)
        {
            unit.setAnswerDelay (delayMs);
            controller.scanPorts();
            controller.setDefinition ("veloria");
            // The firmware status is 0 until the unit's firmware info has been recorded. Waiting
            // for it here keeps that first exchange out of the timed transfers.
            pumpUntil ([this] { return controller.getState().getFirmwareStatus() != 0; });

            for (int id = 0; id < 128; ++id)
            {
                std::vector<std::uint8_t> bytes (2048);
                // The sum wraps at 256, so table 20 starts at 260 - 256 = 4. As 13 is odd, no two
                // of the 128 ids share a starting byte, and all the tables differ.
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = (std::uint8_t) (id * 13 + (int) i);
                tables.push_back ({ id, std::move (bytes) });
            }
        }

        VirtualMidiBackend backend;
        SimulatedUnit unit { backend, SimulatedUnit::Model::veloria };
        DeviceController controller { backend };
        std::vector<DeviceController::TableUpload> tables;
    };

    // Turns the summed time into counters per run. With a 1 ms delay, 130 round trips give a floor
    // of 130 ms, so a run of 143 ms reports 10 % overhead. With no delay the floor is 0, and the
    // overhead is set to 0 instead of dividing by it.
    void report (benchmark::State& state, double totalMs, int roundTrips)
    {
        const double perRun = totalMs / (double) state.iterations();
        const double floorMs = roundTrips * (double) state.range (0);
        state.counters["ms"] = perRun;
        state.counters["floor_ms"] = floorMs;
        state.counters["overhead_%"] = floorMs > 0 ? 100.0 * (perRun - floorMs) / floorMs : 0.0;
    }

    void BM_UploadFullSet (benchmark::State& state)
    {
        Bench b ((int) state.range (0));
        const int waves[4] = { 4, 4, 4, 4 };
        double total = 0;

        for (auto _ : state)
        {
            bool done = false;
            // Starts as something other than success, so a run whose callback never came is
            // reported as an error.
            auto result = DeviceController::WavetableResult::busy;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            b.controller.uploadWavetables (b.tables, 4, waves, {}, [&] (auto r, auto) { result = r; done = true; });
            pumpUntil ([&] { return done; });
            total += juce::Time::getMillisecondCounterHiRes() - start;

            if (result != DeviceController::WavetableResult::success)
                state.SkipWithError ("upload failed");
        }

        report (state, total, 130);
    }

    void BM_ReadFullSet (benchmark::State& state)
    {
        Bench b ((int) state.range (0));
        const int waves[4] = { 4, 4, 4, 4 };
        bool uploaded = false;
        // The unit needs a full set before it can be read back. This upload comes before the loop
        // and is not in the total; its result is not looked at, but the count of 16 slots is
        // checked after each read.
        b.controller.uploadWavetables (b.tables, 4, waves, {}, [&] (auto, auto) { uploaded = true; });
        pumpUntil ([&] { return uploaded; });
        double total = 0;

        for (auto _ : state)
        {
            bool done = false;
            size_t slots = 0;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            b.controller.readWavetables ({}, [&] (auto, auto, auto tables) { slots = tables.size(); done = true; });
            pumpUntil ([&] { return done; });
            total += juce::Time::getMillisecondCounterHiRes() - start;

            if (slots != 16)
                state.SkipWithError ("read failed");
        }

        report (state, total, 129);
    }
}

// What the program itself spends on a full upload's requests: framing, nibbles and CRCs.
void BM_BuildUploadRequests (benchmark::State& state)
{
    std::vector<std::uint8_t> table (2048, 0x5a);

    for (auto _ : state)
    {
        for (int id = 0; id < 128; ++id)
        {
            std::vector<std::uint8_t> payload { (std::uint8_t) id };
            payload.insert (payload.end(), table.begin(), table.end());
            // The CRC covers the 2048 table bytes only, not the id that precedes them in the
            // payload.
            appendCrc (payload, crc32Words (table.data(), table.size()));
            benchmark::DoNotOptimize (makeCommandMessage (SysExCommand::storeTable, payload));
        }
    }
}

BENCHMARK (BM_BuildUploadRequests)->Unit (benchmark::kMillisecond);
// The argument is the answer delay in ms. Real time is used because a run mostly waits for
// answers, which CPU time would hardly show.
BENCHMARK (BM_UploadFullSet)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (BM_ReadFullSet)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5)->Repetitions (3)->ReportAggregatesOnly (true);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
