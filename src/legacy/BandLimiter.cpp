/*
 * Derives duller versions of one wave cycle and reads a cycle at another length. bandLimitCycle
 * takes the cycle's Fourier sums once, then rebuilds tables 1 to 7 from the lowest harmonics only,
 * while table 0 stays the cycle itself. resampleCycle is independent of it, and neither keeps
 * state.
 */
#include "legacy/BandLimiter.h"
#include <algorithm>
#include <cmath>

BandLimitedTables bandLimitCycle (const std::vector<float>& cycle)
{
    BandLimitedTables tables;
    tables[0] = cycle;

    const auto n = (int) cycle.size();

    // The work grows with the square of n, so longer cycles, like very short or empty ones, are
    // copied unfiltered.
    if (n < 4 || n > 8192)
    {
        std::fill (tables.begin() + 1, tables.end(), cycle);
        return tables;
    }

    const auto numBins = n / 2;
    const auto step = 6.2831855f / (float) n;

    // Each bin turns a phasor by a recurrence instead of calling cos and sin per sample: the same
    // rounding on every platform, and one pair of calls per bin.
    std::vector<float> re ((size_t) numBins + 1), im ((size_t) numBins + 1);

    for (int i = 0; i <= numBins; ++i)
    {
        const auto angle = (float) i * -step;
        const auto c = std::cos (angle), s = std::sin (angle);
        float p = 1.0f, q = 0.0f;

        for (int j = 0; j < n; ++j)
        {
            re[(size_t) i] += p * cycle[(size_t) j];
            im[(size_t) i] += q * cycle[(size_t) j];
            const auto nextP = p * c - q * s;
            q = p * s + q * c;
            p = nextP;
        }
    }

    auto peakOf = [] (const std::vector<float>& v)
    {
        // The floor keeps the gain division below finite: a silent cycle gets gain 1 and stays
        // silent.
        auto peak = 0.000001f;

        for (auto x : v)
            peak = std::max (peak, std::abs (x));

        return peak;
    };

    const auto peak = peakOf (cycle);

    for (int t = 1; t < 8; ++t)
    {
        // With n = 16, tables 1 to 3 keep 4, 2 and 1 harmonics; from table 4 the shift gives 0,
        // raised to 1. Bin n / 2 is never used, so the factor 2 / n suits each harmonic.
        const auto harmonics = std::max (1, numBins >> t);
        std::vector<float> y ((size_t) n, re[0] / (float) n);
        const auto two = 2.0f / (float) n;

        for (int j = 1; j <= harmonics; ++j)
        {
            const auto a = two * re[(size_t) j];
            const auto b = -two * im[(size_t) j];
            const auto angle = (float) j * step;
            const auto c = std::cos (angle), s = std::sin (angle);
            float p = 1.0f, q = 0.0f;

            for (int k = 0; k < n; ++k)
            {
                y[(size_t) k] = (p * a + q * b) + y[(size_t) k];
                const auto nextP = p * c - q * s;
                q = p * s + q * c;
                p = nextP;
            }
        }

        // Every table plays at the loudness of the cycle it came from.
        const auto gain = peak / peakOf (y);

        for (auto& v : y)
            v = gain * v;

        tables[(size_t) t] = std::move (y);
    }

    return tables;
}

std::vector<float> resampleCycle (int numPoints, const std::vector<float>& table)
{
    std::vector<float> result ((size_t) std::max (0, numPoints), 0.0f);
    const auto n = (int) table.size();

    if (n == 0)
        return result;

    const auto stepFraction = 1.0f / (float) numPoints;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto pos = (float) i * stepFraction * (float) n;
        // Rounding could bring pos up to n, hence the clamp.
        const auto k = std::min (n - 1, (int) pos);
        const auto f = pos - (float) k;
        // The last point blends back into the first: 4 points read as 8 put i = 7 at 3.5, halfway
        // between table[3] and table[0].
        result[(size_t) i] = (1.0f - f) * table[(size_t) k] + f * table[(size_t) ((k + 1) % n)];
    }

    return result;
}
