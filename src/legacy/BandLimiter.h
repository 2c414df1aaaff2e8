#pragma once

#include <array>
#include <vector>

/** Table 0 is the cycle itself; tables 1 to 7 keep ever fewer of its harmonics. */
using BandLimitedTables = std::array<std::vector<float>, 8>;

/** Band-limits one cycle at its own length, in single precision.

    Table t keeps the mean and the first (N / 2) >> t harmonics (at least one) and is rescaled to
    the cycle's own peak. Cycles shorter than 4 or longer than 8192 samples are copied unfiltered:
    the direct transform costs about N squared, and it runs at every move of the window.
*/
BandLimitedTables bandLimitCycle (const std::vector<float>& cycle);

/** Resamples a table to numPoints values by linear interpolation, wrapping from the last sample to
    the first. An empty table gives zeros.
*/
std::vector<float> resampleCycle (int numPoints, const std::vector<float>& table);
