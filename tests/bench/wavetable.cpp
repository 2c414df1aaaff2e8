/*
 * Times the wavetable file and signal code by itself, with no page, controller or unit. Input is
 * prepared before each timed loop, mostly by a seeded generator, so that every run works on the
 * same samples. The benchmarks that go through a file create it in the temporary folder before the
 * loop and delete it afterwards. Where a call can fail, an unexpected outcome marks the run as an
 * error, so a quick failure is not taken for a good time.
 */
#include <benchmark/benchmark.h>
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/codecs/WavetableSetFile.h"
#include "wavetable/dsp/CycleFinder.h"
#include "wavetable/dsp/DeviceTables.h"

#include <cmath>

namespace
{
    // A longest-import recording: a few harmonics at 65.6 Hz with a slow vibrato and a little noise.
    std::vector<float> recording (int count, int seed = 1)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) count);
        double phase = 0.0;

        for (int i = 0; i < count; ++i)
        {
            // The phase is summed step by step so that the vibrato bends the pitch without jumps.
            // A cycle is about 48000 / 65.6 = 732 samples long, and varies by 0.2 % either way.
            phase += 2.0 * juce::MathConstants<double>::pi * 65.6 * (1.0 + 0.002 * std::sin (i * 0.0001)) / 48000.0;
            v[(size_t) i] = (float) (0.5 * std::sin (phase) + 0.25 * std::sin (2.0 * phase) + 0.1 * std::sin (5.0 * phase)
                                     + 0.01 * (random.nextDouble() - 0.5));
        }

        return v;
    }
}

static void findCycleOnLongestImport (benchmark::State& state)
{
    auto samples = recording (524288);

    for (auto _ : state)
        benchmark::DoNotOptimize (findCycle (samples.data(), (int) samples.size(), 48000.0));
}
BENCHMARK (findCycleOnLongestImport)->Unit (benchmark::kMillisecond);

static void bandLimitedTablesPerSlot (benchmark::State& state)
{
    // 1024 samples hold about 1.4 periods of the tone, so the ends do not meet. Only the time is
    // measured here, not the tables.
    auto cycle = recording (1024);

    for (auto _ : state)
        benchmark::DoNotOptimize (makeBandLimitedTables (cycle));
}
BENCHMARK (bandLimitedTablesPerSlot)->Unit (benchmark::kMillisecond);

static void writeAndReadFullSet (benchmark::State& state)
{
    WavetableSet set;
    set.bankCount = 4;
    int seed = 0;

    for (auto& bank : set.slots)
    {
        for (auto& slot : bank)
        {
            // A new seed for each slot gives it noise of its own, so no two slots hold identical
            // samples.
            slot.samples = recording (524288, ++seed);
            slot.sampleRate = 48000.0;
        }
    }

    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench", ".vtmwt");

    for (auto _ : state)
    {
        // Both calls return a text that is empty on success. Each pass writes over the same file.
        if (writeWavetableSet (set, file).isNotEmpty())
            state.SkipWithError ("write failed");

        // A new set for each pass, so nothing from the previous read can pass for this one.
        WavetableSet back;

        if (readWavetableSetFile (file, back).isNotEmpty())
            state.SkipWithError ("read failed");

        benchmark::DoNotOptimize (back);
    }

    state.counters["bytes"] = (double) file.getSize();
    file.deleteFile();
}
BENCHMARK (writeAndReadFullSet)->Unit (benchmark::kMillisecond)->Iterations (3);

static void loadFactorySet (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (loadFactoryWavetableSet());
}
BENCHMARK (loadFactorySet)->Unit (benchmark::kMillisecond);

// 22 bytes of AIFF whose one chunk, of comments (0) or markers (1), counts 65,535 of them.
static void refuseTinyAiffCountingLongList (benchmark::State& state)
{
    const auto* type = state.range (0) == 0 ? "COMT" : "MARK";
    juce::MemoryOutputStream bytes;
    bytes.write ("FORM", 4);
    // The size leaves out the first 8 bytes: 4 for the form type, 8 for the chunk header and 2 for
    // its data make 14, and the file 22.
    bytes.writeIntBigEndian (14);
    bytes.write ("AIFF", 4);
    bytes.write (type, 4);
    bytes.writeIntBigEndian (2);
    // As a short this is -1, but the bytes written are ff ff, which an unsigned reader takes as
    // 65,535.
    bytes.writeShortBigEndian ((short) 0xffff);

    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench", ".aiff");
    file.replaceWithData (bytes.getData(), bytes.getDataSize());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Refusal is the expected outcome, so a source that does come back is the error.
    for (auto _ : state)
        if (SlotAudio::readSource (formats, file).has_value())
            state.SkipWithError ("read");

    state.SetLabel (type);
    file.deleteFile();
}
BENCHMARK (refuseTinyAiffCountingLongList)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
