#pragma once

/** Outcome of a cycle search. */
enum class CycleSearchStatus : int
{
    found            = 0,
    noRepeatingCycle = 1,   // too short, no usable rate, or no pitch in a short input
    noSteadyPitch    = 2,   // no pitch in an input of more than 8192 samples
    silent           = 3
};

/** One proposed cycle, in fractional samples of the input. */
struct CycleSearchResult
{
    CycleSearchStatus status = CycleSearchStatus::silent;
    double start = 0.0;
    double length = 0.0;
    double irregularity = 0.0;   // 0 for identical neighbouring cycles, about 1 for unrelated ones, at most 2
};

/** Finds one loopable cycle: the pitch period, the steadiest loud cycle, and a start on an upward
    crossing of the mean in phase with the fundamental. Pure and stateless. */
CycleSearchResult findCycle (const float* samples, int count, double sampleRate);

/** The lag between lo and hi (inclusive) whose summed squared difference over count windows of
    the region [regionStart, regionEnd) is smallest, refined parabolically to a fraction of a sample. */
double refinePeriod (const float* signal, int regionStart, int regionEnd, int windowLength,
                     int lowestLag, int highestLag, int windowCount);

/** Linear interpolation of v (n >= 1 values) at p, holding the end values outside 0 ... n - 1. */
double interpolateClamped (const float* v, int n, double p);
