/*
 * Checks the band-limiting of one waveform cycle into tables 0 to 7, and the resampling of a cycle
 * to another length. The cycles are built from sines of known amplitude, so the tests can work out
 * what a table must hold instead of comparing it with stored output. Table 0 is expected to be the
 * cycle itself; later tables lose upper harmonics but are scaled back to the cycle's peak.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include "legacy/BandLimiter.h"
#include <cmath>

namespace
{
    std::vector<float> harmonics (int length, std::initializer_list<std::pair<int, float>> parts)
    {
        std::vector<float> cycle ((size_t) length);

        for (int k = 0; k < length; ++k)
            for (auto [harmonic, amplitude] : parts)
                cycle[(size_t) k] += amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * harmonic * k / length);

        return cycle;
    }

    /** The amplitude of one harmonic in a table, by projection onto its sine. */
    double amplitudeOf (const std::vector<float>& table, int harmonic)
    {
        double sum = 0.0;
        const auto n = (double) table.size();

        for (size_t k = 0; k < table.size(); ++k)
            sum += table[k] * std::sin (2.0 * juce::MathConstants<double>::pi * harmonic * (double) k / n);

        // A sine of amplitude a sums to a * n / 2 against itself, so doubling and dividing by n
        // gives a back. The result is signed, which is why callers take its absolute value.
        return 2.0 * sum / n;
    }
}

TEST (BandLimiter, CyclesOutsideTheTransformedLengthsAreCopied)
{
    for (int length : { 0, 1, 3, 8193 })
    {
        const auto cycle = harmonics (length, { { 1, 0.5f } });
        const auto tables = bandLimitCycle (cycle);

        for (auto& table : tables)
            EXPECT_EQ (table, cycle) << length;
    }

    for (int length : { 4, 8192 })
    {
        auto cycle = harmonics (length, { { 1, 0.5f } });
        cycle[1] += 0.25f;   // adds the top harmonics that band-limiting takes away
        const auto tables = bandLimitCycle (cycle);
        EXPECT_EQ (tables[0], cycle);
        EXPECT_NE (tables[7], cycle) << length;
        EXPECT_EQ (tables[7].size(), cycle.size());
    }
}

TEST (BandLimiter, FourSamplesKeepTheMeanAndTheFirstHarmonicAtTheCyclesPeak)
{
    // An impulse: mean 0.25 plus 0.5 cos at harmonic 1 is (0.75, 0.25, -0.25, 0.25), scaled up to peak 1.
    const auto tables = bandLimitCycle ({ 1.0f, 0.0f, 0.0f, 0.0f });

    // Four samples have two harmonics, and 2 >> t would leave none from table 2 on. All seven
    // tables are still expected to hold harmonic 1, so the halving must stop there.
    for (int t = 1; t < 8; ++t)
    {
        const std::vector<float> expected { 1.0f, 1.0f / 3.0f, -1.0f / 3.0f, 1.0f / 3.0f };

        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR (tables[(size_t) t][k], expected[k], 1.0e-5f) << "table " << t << " sample " << k;
    }
}

TEST (BandLimiter, EachTableKeepsHalfTheHarmonicsOfThePreviousOne)
{
    // 1024 samples: table t keeps 512 >> t harmonics (256, 128, ..., 4).
    const auto tables = bandLimitCycle (harmonics (1024, { { 1, 0.4f }, { 100, 0.2f }, { 200, 0.2f } }));

    // Table 2 keeps 128 harmonics, so 100 stays and 200 goes; table 3 keeps 64 and loses both. The
    // limits below are loose because scaling to the peak changes the amplitudes.
    const struct { int table; bool keeps100, keeps200; } cases[] = {
        { 1, true, true }, { 2, true, false }, { 3, false, false }, { 7, false, false }
    };

    for (auto c : cases)
    {
        const auto& table = tables[(size_t) c.table];
        EXPECT_GT (std::abs (amplitudeOf (table, 1)), 0.3) << c.table;
        EXPECT_EQ (std::abs (amplitudeOf (table, 100)) > 0.05, c.keeps100) << c.table;
        EXPECT_EQ (std::abs (amplitudeOf (table, 200)) > 0.05, c.keeps200) << c.table;
    }
}

TEST (BandLimiter, EveryTableHasThePeakOfTheCycle)
{
    // The length is not a power of two, and dropping harmonics changes the peak of the sum, so
    // equal peaks show that each table was rescaled.
    const auto cycle = harmonics (600, { { 1, 0.3f }, { 5, 0.3f }, { 40, 0.3f } });
    const auto tables = bandLimitCycle (cycle);

    auto peakOf = [] (const std::vector<float>& v)
    {
        float peak = 0.0f;
        for (auto x : v) peak = std::max (peak, std::abs (x));
        return peak;
    };

    for (int t = 1; t < 8; ++t)
        EXPECT_NEAR (peakOf (tables[(size_t) t]), peakOf (cycle), 1.0e-5f) << t;
}

TEST (BandLimiter, ASineComesOutUnchangedAndSilenceStaysSilent)
{
    const auto sine = harmonics (1024, { { 1, 0.8f } });
    const auto tables = bandLimitCycle (sine);

    for (int t = 1; t < 8; ++t)
        for (size_t k = 0; k < sine.size(); ++k)
            ASSERT_NEAR (tables[(size_t) t][k], sine[k], 1.0e-3f) << "table " << t << " sample " << k;

    // Silence has peak 0, so scaling by a ratio of peaks would divide zero by zero; a NaN would
    // fail this exact comparison.
    for (auto& table : bandLimitCycle (std::vector<float> (256, 0.0f)))
        EXPECT_EQ (table, std::vector<float> (256, 0.0f));
}

TEST (BandLimiter, ResamplingInterpolatesAndWrapsToTheFirstSample)
{
    const auto ramp = harmonics (1024, { { 3, 0.7f } });
    EXPECT_EQ (resampleCycle (1024, ramp), ramp);
    EXPECT_EQ (resampleCycle (1024, {}), std::vector<float> (1024, 0.0f));

    // Output k reads position k * 2 / 1024: 256 falls halfway between the samples, and 1023 at
    // 1.998, almost back at the first one.
    const auto two = resampleCycle (1024, { 0.0f, 1.0f });
    EXPECT_FLOAT_EQ (two[256], 0.5f);
    EXPECT_FLOAT_EQ (two[512], 1.0f);
    EXPECT_FLOAT_EQ (two[768], 0.5f);     // between the last sample and the first
    EXPECT_FLOAT_EQ (two[1023], 1.0f / 512.0f);

    const auto longer = resampleCycle (1024, std::vector<float> (3000, -0.25f));
    EXPECT_EQ (longer, std::vector<float> (1024, -0.25f));
}
