// What the earlier waveform panel runs on the message thread at every load, window move and
// "Auto Zero Cross": the band-limiter at its longest cycle and the cycle window finder on a
// long recording.

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include "legacy/BandLimiter.h"
#include "legacy/CycleWindowFinder.h"
#include <cmath>

namespace
{
    std::vector<float> tone (int count, double frequency)
    {
        std::vector<float> v ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0;
            v[(size_t) i] = (float) (0.5 * std::sin (phase) + 0.2 * std::sin (3.0 * phase));
        }

        return v;
    }
}

static void bandLimitCycleOf (benchmark::State& state)
{
    const auto cycle = tone ((int) state.range (0), 48000.0 / (double) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (bandLimitCycle (cycle));
}
BENCHMARK (bandLimitCycleOf)->Arg (480)->Arg (2048)->Arg (8192)->Unit (benchmark::kMillisecond);

// The analysis covers at most 100 ms whatever the file's length; a low note has the most lags to try.
static void findCycleWindowOnALongRecording (benchmark::State& state)
{
    const auto samples = tone (524288, 20.5);

    for (auto _ : state)
        benchmark::DoNotOptimize (findCycleWindow (samples, 48000.0));
}
BENCHMARK (findCycleWindowOnALongRecording)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
