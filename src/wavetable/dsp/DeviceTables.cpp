#include "wavetable/dsp/DeviceTables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int tableSize = 1024;
    constexpr int highestHarmonic = 511;   // the half-rate harmonic is never kept
    constexpr int harmonicsPerTable[8] = { 511, 430, 215, 107, 53, 26, 13, 6 };
}

DeviceTables makeBandLimitedTables (const std::vector<float>& cycle)
{
    std::array<double, tableSize> x {};
    const auto used = std::min ((size_t) tableSize, cycle.size());

    for (size_t n = 0; n < used; ++n)
        x[n] = (double) cycle[n];

    std::array<double, tableSize> c {}, s {};

    for (int k = 0; k < tableSize; ++k)
    {
        auto angle = (6.283185307179586 * k) * (1.0 / tableSize);
        c[(size_t) k] = std::cos (angle);
        s[(size_t) k] = std::sin (angle);
    }

    // A direct transform: the unit's tables are defined by this exact summation order, which a
    // fast transform would not reproduce to the last rounding step.
    std::array<double, highestHarmonic + 1> a {}, b {};

    for (int h = 1; h <= highestHarmonic; ++h)
    {
        double sumA = 0.0, sumB = 0.0;

        for (int n = 0; n < tableSize; ++n)
        {
            auto index = (size_t) (h * n) & (tableSize - 1);
            sumA += x[(size_t) n] * c[index];
            sumB += x[(size_t) n] * s[index];
        }

        a[(size_t) h] = (sumA + sumA) * (1.0 / tableSize);
        b[(size_t) h] = (sumB + sumB) * (1.0 / tableSize);
    }

    // Every table sums its harmonics from the first upwards, so a poorer table's sum is exactly
    // the richer sum as it stood after that table's last harmonic: one pass serves all eight.
    DeviceTables tables;
    std::array<double, tableSize> running {};
    std::array<std::array<double, tableSize>, 8> sums;
    int nextTable = 7;

    for (int h = 1; h <= highestHarmonic; ++h)
    {
        auto ah = a[(size_t) h], bh = b[(size_t) h];

        if (ah != 0.0 || bh != 0.0)
        {
            for (int n = 0; n < tableSize; ++n)
            {
                auto index = (size_t) (h * n) & (tableSize - 1);
                running[(size_t) n] = running[(size_t) n] + (ah * c[index] + bh * s[index]);
            }
        }

        while (nextTable >= 0 && harmonicsPerTable[nextTable] == h)
            sums[(size_t) nextTable--] = running;
    }

    for (size_t t = 0; t < tables.size(); ++t)
    {
        auto& y = sums[t];

        const auto [lowest, highest] = std::minmax_element (y.begin(), y.end());
        const auto lo = *lowest, range = *highest - lo;
        auto& table = tables[t];

        for (size_t n = 0; n < table.size(); ++n)
        {
            if (range > 1e-12)
            {
                auto v = ((y[n] - lo) / range) * 65535.0;
                v = v > 0.0 ? std::min (v, 65535.0) : 0.0;   // also keeps a NaN from a non-finite cycle out of the cast
                table[n] = (uint16_t) std::round (v);
            }
            else
            {
                table[n] = 32768;
            }
        }
    }

    return tables;
}

std::vector<uint8_t> packTable (const DeviceTable& table)
{
    std::vector<uint8_t> bytes (table.size() * 2);

    for (size_t i = 0; i < table.size(); ++i)
    {
        bytes[2 * i]     = (uint8_t) (table[i] & 0xff);
        bytes[2 * i + 1] = (uint8_t) (table[i] >> 8);
    }

    return bytes;
}
