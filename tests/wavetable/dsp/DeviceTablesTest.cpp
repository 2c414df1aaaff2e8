/*
 * Checks makeBandLimitedTables, which turns one cycle of up to 1024 samples into eight 16-bit
 * tables with fewer and fewer harmonics, and packTable, which turns a table into bytes. The tests
 * feed in cycles whose spectrum is known and measure the tables with a Fourier sum of their own,
 * so an error in the code under test can't hide in the measurement. Each table is stretched to run
 * from 0 to 65535, or is flat at 32768 when nothing is left to stretch.
 */
#include <gtest/gtest.h>
#include "wavetable/dsp/DeviceTables.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    // The highest harmonic each table keeps. 511 is the last one below half of 1024 samples; from
    // 430 on, each limit is half the one before, rounded down.
    constexpr int harmonicsPerTable[8] = { 511, 430, 215, 107, 53, 26, 13, 6 };

    std::vector<float> sineCycle (int harmonic, double amplitude = 1.0)
    {
        std::vector<float> v (1024);

        for (size_t n = 0; n < v.size(); ++n)
            v[n] = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * harmonic * (double) n / 1024.0));

        return v;
    }

    // Every harmonic present, with a random phase and a level that falls slowly.
    std::vector<float> richCycle()
    {
        // The fixed seed gives the same phases on each call, so a failure can be repeated.
        juce::Random random (42);
        std::vector<double> sum (1024, 0.0);

        for (int h = 1; h <= 511; ++h)
        {
            auto phase = random.nextDouble() * 2.0 * juce::MathConstants<double>::pi;

            // Dividing by the root of h leaves harmonic 511 at about 4 percent of the first, still
            // strong enough to be measured in table 0.
            for (size_t n = 0; n < sum.size(); ++n)
                sum[n] += std::sin (2.0 * juce::MathConstants<double>::pi * h * (double) n / 1024.0 + phase) / std::sqrt ((double) h);
        }

        std::vector<float> v (1024);

        for (size_t n = 0; n < v.size(); ++n)
            v[n] = (float) (sum[n] * 0.05);

        return v;
    }

    // Amplitude of harmonic h of a table, in table steps, by a plain DFT of its own.
    double harmonicLevel (const DeviceTable& table, int h)
    {
        // For h from 1 to 511 the tables' offset cancels over the full cycle, so it needs no
        // removal. A sine over the full range measures 32767.5.
        std::complex<double> sum;

        for (size_t n = 0; n < table.size(); ++n)
            sum += (double) table[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * h * (double) n / 1024.0);

        return 2.0 * std::abs (sum) / 1024.0;
    }

    bool isFlat (const DeviceTable& table)
    {
        // The middle of 0 to 65535 is 32767.5, which becomes 32768 as a whole step.
        return std::all_of (table.begin(), table.end(), [] (uint16_t v) { return v == 32768; });
    }

    bool spansFullRange (const DeviceTable& table)
    {
        auto [lo, hi] = std::minmax_element (table.begin(), table.end());
        return *lo == 0 && *hi == 65535;
    }
}

TEST (DeviceTables, EachTableKeepsExactlyItsHarmonics)
{
    auto tables = makeBandLimitedTables (richCycle());

    for (size_t t = 0; t < 8; ++t)
    {
        SCOPED_TRACE ("table " + std::to_string (t));
        // For table 0 the loop over higher harmonics is empty, since H + 1 = 512 is already its
        // limit. In the others, rounding to whole steps leaves around 0.02 per harmonic, well
        // below the 0.2 allowed.
        const auto H = harmonicsPerTable[t];
        EXPECT_TRUE (spansFullRange (tables[t]));
        EXPECT_GT (harmonicLevel (tables[t], 1), 100.0);
        EXPECT_GT (harmonicLevel (tables[t], H), 1.0);

        // Above H only the rounding to whole steps remains.
        for (int h = H + 1; h < std::min (H + 20, 512); ++h)
            EXPECT_LT (harmonicLevel (tables[t], h), 0.2) << "harmonic " << h;
    }
}

TEST (DeviceTables, PureSineGivesTheSameSineInEveryTable)
{
    auto tables = makeBandLimitedTables (sineCycle (1));

    for (auto& table : tables)
    {
        // 32767.5 + 32767.5 * sin (2 pi / 1024) = 32968.55, which rounds to 32969. Sample 0 is not
        // pinned like this because it falls on the tie 32767.5, which tiny errors can tip either
        // way.
        EXPECT_EQ (table[1], 32969);
        EXPECT_EQ (table[2], 33170);
        EXPECT_EQ (table[3], 33371);
        EXPECT_EQ (table[256], 65535);
        EXPECT_EQ (table[768], 0);

        for (size_t n = 0; n < table.size(); ++n)
            ASSERT_NEAR (table[n], 32767.5 + 32767.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (double) n / 1024.0), 1.0) << n;
    }
}

TEST (DeviceTables, FlatAndBandLimitedEdges)
{
    // The mean is never kept: constants give flat tables.
    for (float level : { 0.0f, 1.0f, -1.0f, 0.37f })
        for (auto& table : makeBandLimitedTables (std::vector<float> (1024, level)))
            EXPECT_TRUE (isFlat (table)) << level;

    // An empty cycle is accepted and counts as silence.
    EXPECT_TRUE (isFlat (makeBandLimitedTables ({})[0]));

    // Harmonic 8 lies above table 7's limit: tables 0 to 6 hold it, table 7 only rounding residue
    // of the float input, which is still stretched when it exceeds the flatness threshold.
    auto tables = makeBandLimitedTables (sineCycle (8));

    // Table 6 still keeps 13 harmonics, so the lone eighth one is stretched to nearly the full
    // 32767.5 there.
    for (size_t t = 0; t < 7; ++t)
        EXPECT_GT (harmonicLevel (tables[t], 8), 30000.0);

    // The residue's size hangs on rounding, so both outcomes are accepted, but nothing in between.
    EXPECT_TRUE (isFlat (tables[7]) || spansFullRange (tables[7]));
}

TEST (DeviceTables, ScalingIgnoresTheLevelDownToTheFlatnessThreshold)
{
    // A sine of amplitude a spans about 2a before scaling: anything wider than 1e-12 is stretched
    // to the full range however quiet it is, anything narrower is flat.
    const auto loud = makeBandLimitedTables (sineCycle (1))[0];

    struct Case { double amplitude; bool flat; };
    // An amplitude of 1e-12 spans 2e-12 and is stretched, while 4e-13 spans 8e-13 and is flat.
    const Case cases[] = { { 1.0e-3, false }, { 1.0e-9, false }, { 1.0e-12, false }, { 4.0e-13, true }, { 1.0e-20, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.amplitude);

        for (auto& table : makeBandLimitedTables (sineCycle (1, c.amplitude)))
        {
            if (c.flat)
            {
                EXPECT_TRUE (isFlat (table));
                continue;
            }

            EXPECT_TRUE (spansFullRange (table));

            // Once stretched, a quiet sine must match the loud one; one step is allowed for
            // rounding of the much smaller input values.
            for (size_t n = 0; n < table.size(); ++n)
                ASSERT_LE (std::abs ((int) table[n] - (int) loud[n]), 1) << n;
        }
    }
}

TEST (DeviceTables, NegatedCycleMirrorsTheTables)
{
    auto cycle = richCycle();
    auto negated = cycle;

    for (auto& s : negated)
        s = -s;

    auto a = makeBandLimitedTables (cycle), b = makeBandLimitedTables (negated);

    // Negating the input turns a value v into 65535 - v. The one step allows for values near a
    // half: 32767.5 may become 32768 in both tables, and the mirror of that is 32767.
    for (size_t t = 0; t < 8; ++t)
        for (size_t n = 0; n < 1024; ++n)
            ASSERT_LE (std::abs ((int) b[t][n] - (65535 - (int) a[t][n])), 1) << "table " << t << " sample " << n;
}

TEST (DeviceTables, OnlyTheFirst1024SamplesCount)
{
    auto cycle = richCycle();
    // The short cycle must behave as if filled up with zeros, and the 300 samples of 0.9 past the
    // end of the long one must change nothing.
    std::vector<float> half (cycle.begin(), cycle.begin() + 512), padded = half, longer = cycle;
    padded.resize (1024, 0.0f);
    longer.insert (longer.end(), 300, 0.9f);

    EXPECT_EQ (makeBandLimitedTables (half), makeBandLimitedTables (padded));
    EXPECT_EQ (makeBandLimitedTables (longer), makeBandLimitedTables (cycle));
}

TEST (DeviceTables, PackTableIsLowByteFirst)
{
    DeviceTable table {};
    table[0] = 0x1234;
    table[1] = 0xffff;
    // The last entry lands in bytes 2046 and 2047, and its zero high byte shows that both bytes
    // are written even for small values.
    table[1023] = 0x00ab;

    auto bytes = packTable (table);
    ASSERT_EQ (bytes.size(), 2048u);
    EXPECT_EQ (bytes[0], 0x34);
    EXPECT_EQ (bytes[1], 0x12);
    EXPECT_EQ (bytes[2], 0xff);
    EXPECT_EQ (bytes[3], 0xff);
    EXPECT_EQ (bytes[2046], 0xab);
    EXPECT_EQ (bytes[2047], 0x00);
}
