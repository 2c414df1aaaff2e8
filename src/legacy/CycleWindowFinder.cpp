/*
 * Works in sample positions throughout and divides by the sample count only on return. Two scans
 * by loudness set start and last, which bound the stretch whose lags are compared. The chosen lag
 * becomes the length of the window, and the first upward crossing after start becomes its
 * beginning. Each stage relies on the one before, so their order matters.
 */
#include "legacy/CycleWindowFinder.h"
#include <algorithm>
#include <cmath>

namespace
{
    constexpr float silenceRms = 0.01f;

    float rmsOf (const std::vector<float>& x, int pos, int length)
    {
        float sum = 0.0f;

        for (int i = pos; i < pos + length; ++i)
            sum += x[(size_t) i] * x[(size_t) i];

        return std::sqrt (sum / (float) length);
    }
}

CycleWindow findCycleWindow (const std::vector<float>& x, double sampleRate)
{
    const auto count = (int) x.size();

    if (count == 0)
        return {};

    // 10 ms, or 441 samples at 44100 Hz, with a step of 110. Both are kept at 1 or more, so that
    // the scans move on and rmsOf() never divides by zero.
    auto block = (int) (sampleRate * 0.01);
    if (block < 2) block = 1;

    auto step = block / 4;
    if (step < 2) step = 1;

    // The scans move by a quarter block, so the first loud block may begin a little before the sound.
    int start = 0;

    for (int pos = 0;; pos += step)
    {
        if (pos + block > count)
        {
            start = 0;
            break;
        }

        if (rmsOf (x, pos, block) > silenceRms)
        {
            start = pos;
            break;
        }
    }

    int last = count;

    for (int pos = count - block;; pos -= step)
    {
        // The scan gives up when its block comes up against the one at start, and the end then
        // stays untrimmed. This also ends the loop when the recording is shorter than a block and
        // pos begins below zero.
        if (start + block >= pos)
        {
            last = count;
            break;
        }

        if (rmsOf (x, pos, block) > silenceRms)
        {
            last = pos + block;
            break;
        }
    }

    const auto minLag = std::max (2, (int) (sampleRate / 2000.0));
    const auto limit = std::min (count, last);
    const auto n = std::min ((int) (sampleRate * 0.1), limit - start);
    // Half of the compared stretch still overlaps at the longest lag. With enough sound at 44100
    // Hz the lags run from 22 to 2205 samples.
    const auto maxLag = std::min ((int) (sampleRate / 20.0), n / 2);

    const CycleWindow wholeSound { (float) start / (float) count, (float) limit / (float) count };

    if (maxLag <= minLag)
        return wholeSound;

    // Normalised by the running mean of the differences so far, a dip under the thresholds marks a
    // lag at which the sound repeats itself, whatever its level. Lags beyond maxLag are never used.
    std::vector<float> d ((size_t) maxLag + 1, 1.0f);
    float total = 0.0f;

    for (int j = 1; j <= maxLag; ++j)
    {
        float diff = 0.0f;

        for (int k = 0; k < n - j; ++k)
        {
            const auto delta = x[(size_t) (start + k)] - x[(size_t) (start + j + k)];
            diff += delta * delta;
        }

        total += diff;
        // A stretch without any differences gives 1, which neither threshold takes for a dip.
        d[(size_t) j] = total > 0.0f ? diff / (total / (float) j) : 1.0f;
    }

    int lag = -1;

    for (int j = minLag; j <= maxLag; ++j)
    {
        // The first dip wins over the deepest, since a period of 100 samples dips again at 200.
        // The walk then goes down to the bottom of that dip.
        if (d[(size_t) j] < 0.15f)
        {
            while (j + 1 <= maxLag && d[(size_t) j] >= d[(size_t) j + 1])
                ++j;

            lag = j;
            break;
        }
    }

    // With no dip under 0.15, the lowest value will do if it is at most 0.5.
    if (lag < 0)
    {
        auto best = 2.0f;

        for (int j = minLag; j <= maxLag; ++j)
        {
            if (d[(size_t) j] < best)
            {
                best = d[(size_t) j];
                lag = j;
            }
        }

        if (lag < 0 || best > 0.5f)
            return wholeSound;
    }

    auto crossing = start;

    for (int c = start; c < limit - 1; ++c)
    {
        if (x[(size_t) c] <= 0.0f && x[(size_t) c + 1] > 0.0f)
        {
            // The window begins on the first sample above zero; without a crossing it begins at
            // start.
            crossing = c + 1;
            break;
        }
    }

    return { (float) crossing / (float) count, (float) std::min (count - 1, crossing + lag) / (float) count };
}
