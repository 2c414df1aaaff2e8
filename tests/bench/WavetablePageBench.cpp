// The wavetable page with long sources: importing a 10 s, 48 kHz mono file into a slot (reading,
// cycle finder, extraction and the slot's eight device tables), a full repaint with all sixteen
// slots holding longest imports, and the process's peak memory once they are all filled.
#include "support/BenchSupport.h"
#include "support/ComponentTesting.h"
#include "support/VirtualMidiBackend.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/dsp/DeviceTables.h"

#include <fstream>

namespace
{
    /** The process's peak resident memory so far, in MiB (0 where /proc is missing). */
    double peakResidentMiB()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("VmHWM:", 0) == 0)
                return std::stod (line.substr (6)) / 1024.0;

        return 0.0;
    }

    /** A recording with a slow vibrato, so the cycle finder has real work. */
    std::vector<float> recording (int count, double frequency)
    {
        std::vector<float> v ((size_t) count);
        double phase = 0.0;

        for (int i = 0; i < count; ++i)
        {
            phase += juce::MathConstants<double>::twoPi * frequency * (1.0 + 0.003 * std::sin (i * 0.00013)) / 48000.0;
            v[(size_t) i] = (float) (0.5 * std::sin (phase) + 0.25 * std::sin (2.0 * phase + 0.3) + 0.1 * std::sin (5.0 * phase));
        }

        return v;
    }

    struct PageBench
    {
        PageBench()
        {
            page.setBounds (0, 0, 1180, 648);
            probe.setAskOnImport (false);
        }

        void fillAllSlots()
        {
            WavetableSet set;
            int k = 0;

            for (auto& bank : set.slots)
            {
                for (auto& slot : bank)
                {
                    slot.samples = recording (SlotAudio::longestImport, 55.0 * (1.0 + 0.1 * k++));
                    slot.sampleRate = 48000.0;
                    slot.windowStart = 0.4f;
                    slot.windowEnd = 0.4f + 873.0f / (float) SlotAudio::longestImport;
                }
            }

            page.editSlots ([&set] (WavetableSlots& slots) { slots.replaceSlots (set); });
        }

        VirtualMidiBackend backend;
        DeviceController controller { backend };
        WavetablePage page { controller };
        WavetablePageProbe probe { page };
    };
}

// First, so that the peak is the page's and not a leftover of the other benchmarks.
static void peakMemoryWithSixteenLongestSources (benchmark::State& state)
{
    const auto before = peakResidentMiB();

    for (auto _ : state)
    {
        PageBench bench;
        bench.fillAllSlots();
        renderComponent (bench.page);
    }

    state.counters["peakMiB"] = peakResidentMiB();
    state.counters["growthMiB"] = peakResidentMiB() - before;
}
BENCHMARK (peakMemoryWithSixteenLongestSources)->Unit (benchmark::kMillisecond)->Iterations (1);

static void importTenSecondFileIntoASlot (benchmark::State& state)
{
    PageBench bench;
    ImportFixtures files;
    const auto file = files.writeMono ("ten-seconds.wav", recording (480000, 110.0), 48000.0);

    for (auto _ : state)
    {
        bench.page.importAudio (file);
        benchmark::DoNotOptimize (makeBandLimitedTables (bench.probe.slot (1, 1).cycle));
    }

    if (bench.probe.slot (1, 1).samples.size() != 480000)
        state.SkipWithError ("the file was not imported whole");
}
BENCHMARK (importTenSecondFileIntoASlot)->Unit (benchmark::kMillisecond);

static void repaintWithSixteenLongestSources (benchmark::State& state)
{
    PageBench bench;
    bench.fillAllSlots();
    juce::Image image (juce::Image::ARGB, 1180, 648, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        bench.page.paintEntireComponent (g, true);
    }
}
BENCHMARK (repaintWithSixteenLongestSources)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return runBenchmarks (argc, argv);
}
