#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include "legacy/CycleWindowFinder.h"
#include <cmath>
#include <random>

namespace
{
    std::vector<float> sine (int count, double frequency, double rate, float amplitude, int silenceBefore = 0, int silenceAfter = 0)
    {
        std::vector<float> samples ((size_t) (silenceBefore + count + silenceAfter), 0.0f);

        for (int i = 0; i < count; ++i)
            samples[(size_t) (silenceBefore + i)] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate);

        return samples;
    }

    std::vector<float> noise (int count, int silenceBefore, int silenceAfter)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        std::vector<float> samples ((size_t) (silenceBefore + count + silenceAfter), 0.0f);

        for (int i = 0; i < count; ++i)
            samples[(size_t) (silenceBefore + i)] = uniform (random);

        return samples;
    }
}

TEST (CycleWindowFinder, ASineGivesOnePeriodFromItsFirstUpwardCrossing)
{
    // 0.2 s of 100 Hz at 48 kHz: the first sample is 0, the second positive, the period 480 samples.
    const auto window = findCycleWindow (sine (9600, 100.0, 48000.0, 0.5f), 48000.0);
    EXPECT_FLOAT_EQ (window.start, 1.0f / 9600.0f);
    EXPECT_FLOAT_EQ (window.end, 481.0f / 9600.0f);
}

TEST (CycleWindowFinder, LeadingSilenceIsSkipped)
{
    // The quarter-block scan may start the analysis up to one block (480 samples) early.
    const auto samples = sine (9600, 200.0, 48000.0, 0.5f, 3000, 2000);
    const auto window = findCycleWindow (samples, 48000.0);
    const auto count = (float) samples.size();

    EXPECT_GE (window.start * count, 2999.0f);
    EXPECT_LE (window.start * count, 3001.0f + 240.0f);
    EXPECT_NEAR ((window.end - window.start) * count, 240.0f, 1.0f);
}

TEST (CycleWindowFinder, WithoutAPeriodTheWindowIsTheSoundBetweenTheSilences)
{
    const struct { const char* name; std::vector<float> samples; double rate; float start, end; } cases[] = {
        { "empty", {}, 48000.0, 0.0f, 1.0f },
        { "all silent", std::vector<float> (48000, 0.0f), 48000.0, 0.0f, 1.0f },
        // Without a rate the blocks are single samples, and the lag range is empty.
        { "no rate", [] { std::vector<float> v (100, 0.0f); std::fill (v.begin() + 20, v.begin() + 80, 0.5f); return v; }(),
          0.0, 0.2f, 0.8f },
        // 40 samples leave no lag between the shortest one looked for (24) and half their length.
        { "too short", sine (40, 1000.0, 48000.0, 0.5f), 48000.0, 0.0f, 1.0f },
    };

    for (auto& c : cases)
    {
        const auto window = findCycleWindow (c.samples, c.rate);
        EXPECT_FLOAT_EQ (window.start, c.start) << c.name;
        EXPECT_FLOAT_EQ (window.end, c.end) << c.name;
    }

    // Noise has no dip under 0.5: the window covers it, to within the quarter-block scans.
    const auto samples = noise (24000, 12000, 12000);
    const auto window = findCycleWindow (samples, 48000.0);
    EXPECT_NEAR (window.start * 48000.0f, 12000.0f, 480.0f);
    EXPECT_NEAR (window.end * 48000.0f, 36000.0f, 480.0f);
}
