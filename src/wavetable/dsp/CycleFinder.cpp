#include "wavetable/dsp/CycleFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Rates beyond this are taken as damaged metadata: they would overflow the integer frame and
    // decimation sizes below, and no real recording comes near them.
    constexpr double highestUsableRate = 1.0e7;

    /** The largest k for which the tone repeats after a k-th of the given period about as well as
        after the whole period, judged on two-period stretches at a few places of the active span;
        1 when there is none. The difference after a shift is taken from the stretch's harmonics, so
        it is exact for any fractional shift: a shift by s turns harmonic m by 2 pi m s / length and
        changes it by 1 - cos of that, weighted by the harmonic's energy. As in the pitch search, the
        difference at a shift is divided by its mean over all shorter shifts, so that a smooth tone
        does not pass at tiny shifts. */
    int equalParts (const std::vector<float>& y, int activeStart, int activeEnd, double period,
                    double shortestPeriod, double limit)
    {
        const auto mostParts = (int) (period / shortestPeriod);
        const auto length = 2.0 * period;
        const auto room = activeEnd - activeStart - length - 1.0;

        if (mostParts < 2 || room < 0.0)
            return 1;

        constexpr int points = 1024, places = 3;
        const auto harmonics = std::min (points / 2 - 1, (int) period);
        std::vector<double> cosine (points), sine (points), stretch (points), energy ((size_t) harmonics + 1, 0.0);

        for (int i = 0; i < points; ++i)
        {
            cosine[(size_t) i] = std::cos (twoPi * i / points);
            sine[(size_t) i] = std::sin (twoPi * i / points);
        }

        const auto N = (int) y.size();

        for (int place = 0; place < places; ++place)
        {
            const auto start = activeStart + (place + 0.5) * room / places;
            double mean = 0.0;

            for (int i = 0; i < points; ++i)
                mean += stretch[(size_t) i] = interpolateClamped (y.data(), N, start + i * length / points);

            mean /= points;

            for (int m = 1; m <= harmonics; ++m)
            {
                double re = 0.0, im = 0.0;

                for (int i = 0; i < points; ++i)
                {
                    const auto at = (size_t) ((m * i) % points);
                    re += (stretch[(size_t) i] - mean) * cosine[at];
                    im += (stretch[(size_t) i] - mean) * sine[at];
                }

                energy[(size_t) m] += re * re + im * im;
            }
        }

        // The normalised difference after a shift of length / parts.
        auto differenceAfter = [&] (int parts)
        {
            double at = 0.0, below = 0.0;

            for (int m = 1; m <= harmonics; ++m)
            {
                const auto angle = twoPi * m / parts;
                at += (1.0 - std::cos (angle)) * energy[(size_t) m];
                below += (1.0 - std::sin (angle) / angle) * energy[(size_t) m];
            }

            return below > 0.0 ? at / below : 1.0;
        };

        const auto whole = differenceAfter (2);

        for (int k = mostParts; k >= 2; --k)
        {
            const auto part = differenceAfter (2 * k);
            if (part <= limit && part <= whole * 1.5 + 0.005)
                return k;
        }

        return 1;
    }

    CycleSearchResult notFound (CycleSearchStatus status, int count)
    {
        return { status, 0.0, (double) count, 0.0 };
    }

    CycleSearchResult noPitch (int count)
    {
        return notFound (count > 8192 ? CycleSearchStatus::noSteadyPitch
                                      : CycleSearchStatus::noRepeatingCycle, count);
    }

    double squaredDifference (const float* signal, int a, int b, int length)
    {
        double sum = 0.0;

        for (int k = 0; k < length; ++k)
        {
            auto delta = (double) signal[a + k] - (double) signal[b + k];
            sum += delta * delta;
        }

        return sum;
    }
}

double interpolateClamped (const float* v, int n, double p)
{
    if (! (p > 0.0))
        return v[0];

    if (p >= n - 1)
        return v[n - 1];

    auto k = (int) p;
    return ((double) v[k + 1] - (double) v[k]) * (p - k) + (double) v[k];
}

double refinePeriod (const float* signal, int regionStart, int regionEnd, int windowLength,
                     int lowestLag, int highestLag, int windowCount)
{
    const auto lo = lowestLag, hi = highestLag;

    if (lo < 1 || hi <= lo || windowLength < 1)
        return (lo + hi) * 0.5;

    const auto spare = regionEnd - regionStart - windowLength - hi - 1;

    if (spare < 0)
        return (lo + hi) * 0.5;

    std::vector<double> sums ((size_t) (hi - lo + 1), 0.0);

    for (int i = 0; i < windowCount; ++i)
    {
        auto p = (int) (((i + 0.5) * spare) / windowCount) + regionStart;

        for (int lag = lo; lag <= hi; ++lag)
            sums[(size_t) (lag - lo)] += squaredDifference (signal, p, p + lag, windowLength);
    }

    const auto m = (int) (std::min_element (sums.begin(), sums.end()) - sums.begin());

    if (m != 0 && m != hi - lo)
    {
        auto before = sums[(size_t) m - 1], at = sums[(size_t) m], after = sums[(size_t) m + 1];
        auto q = before - 2.0 * at + after;
        auto offset = q > 0.0 ? std::clamp ((before - after) * 0.5 / q, -0.5, 0.5) : 0.0;
        return lo + m + offset;
    }

    return lo + m;
}

CycleSearchResult findCycle (const float* x, int count, double sr)
{
    const auto N = std::max (0, count);
    const bool usableRate = std::isfinite (sr) && sr > 0.0 && sr <= highestUsableRate;

    if (N < 16 || ! usableRate)
        return notFound (N > 0 ? CycleSearchStatus::noRepeatingCycle : CycleSearchStatus::silent, N);

    // DC removal. A non-finite sample would poison every later sum and position, so such an
    // input has no pitch.
    double total = 0.0;

    for (int i = 0; i < N; ++i)
        total += (double) x[i];

    const auto mean = total / N;
    std::vector<float> y ((size_t) N);

    for (int i = 0; i < N; ++i)
    {
        y[(size_t) i] = (float) ((double) x[i] - mean);

        if (! std::isfinite (y[(size_t) i]))
            return noPitch (N);
    }

    // Loudness in 10 ms frames every 5 ms.
    const auto hop = std::max (1, (int) (sr * 0.005));
    const auto frame = std::min (2 * hop, N);
    std::vector<double> rms;

    for (int start = 0; start + frame <= N; start += hop)
    {
        double sum = 0.0;

        for (int i = start; i < start + frame; ++i)
            sum += (double) y[(size_t) i] * (double) y[(size_t) i];

        rms.push_back (std::sqrt (sum / frame));
    }

    const auto peak = *std::max_element (rms.begin(), rms.end());

    if (peak < 1e-5)
        return notFound (CycleSearchStatus::silent, N);

    const auto threshold = 0.1 * peak;
    int firstFrame = -1, lastFrame = -1;

    for (int f = 0; f < (int) rms.size(); ++f)
    {
        if (rms[(size_t) f] >= threshold)
        {
            if (firstFrame < 0)
                firstFrame = f;

            lastFrame = f;
        }
    }

    const auto activeStart = firstFrame * hop;
    const auto activeEnd = std::min (lastFrame * hop + frame, N);

    // The pitch search runs on a signal decimated to between 11025 and 22050 Hz.
    const auto D = std::max (1, (int) (sr / 11025.0));
    const auto srD = sr / D;
    const auto M = N / D;
    std::vector<float> d ((size_t) M);

    for (int i = 0; i < M; ++i)
    {
        double sum = 0.0;

        for (int j = 0; j < D; ++j)
            sum += (double) y[(size_t) (i * D + j)];

        d[(size_t) i] = (float) (sum / D);
    }

    const auto dStart = activeStart / D;
    const auto dEnd = std::min (activeEnd / D, M);
    const auto span = dEnd - dStart;

    const auto minLag = std::max (2, (int) (srD / 2000.0));
    const auto maxLag = std::min ((int) std::ceil (srD / 20.0), span / 3);

    if (maxLag < minLag + 2)
        return noPitch (N);

    // Difference function over up to five windows spread across the active span.
    const auto W = std::min (span - maxLag - 2, 2 * maxLag);
    const auto rest = span - W - maxLag - 2;
    const auto windows = rest > 0 ? 5 : 1;
    std::vector<double> diff ((size_t) maxLag + 2, 0.0);

    for (int w = 0; w < windows; ++w)
    {
        auto p = (int) (((w + 0.5) * rest) / windows) + dStart;

        for (int tau = 1; tau <= maxLag + 1; ++tau)
            diff[(size_t) tau] += squaredDifference (d.data(), p, p + tau, W);
    }

    std::vector<double> cmnd ((size_t) maxLag + 2, 1.0);
    double running = 0.0;

    for (int tau = 1; tau <= maxLag + 1; ++tau)
    {
        running = running + diff[(size_t) tau];
        cmnd[(size_t) tau] = running > 0.0 ? diff[(size_t) tau] * tau / running : 1.0;
    }

    double best = 2.0;
    int bestLag = minLag;

    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        if (cmnd[(size_t) tau] < best)
        {
            best = cmnd[(size_t) tau];
            bestLag = tau;
        }
    }

    if (best > 0.35)
        return noPitch (N);

    // The first local minimum close to the best one: the fundamental rather than a multiple.
    const auto limit = best + 0.02 + best * 0.25;
    int lag = bestLag;

    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        auto c = cmnd[(size_t) tau];

        if (c <= limit && cmnd[(size_t) tau - 1] >= c && cmnd[(size_t) tau + 1] >= c)
        {
            lag = tau;
            break;
        }
    }

    // First refinement at the full rate.
    auto refineAround = [&] (int P0)
    {
        const auto lo = std::max (2, P0 - 2 * D);
        const auto hi = P0 + 2 * D;
        const auto win = std::min (4096, activeEnd - hi - activeStart - 2);
        return win < 8 ? (double) P0
                       : refinePeriod (y.data(), activeStart, activeEnd, win, lo, hi, 3);
    };

    auto P = refineAround (lag * D);

    // On whole lags of the decimated signal, the dip of a bright tone can fall between two lags and
    // miss the limit while a multiple of its period lands on a whole lag and passes; the full-rate
    // cycle shows whether it is really made of equal parts. A part must repeat about as well as the
    // best whole lag did, so that a tone whose shorter parts only roughly repeat keeps its period.
    if (const auto parts = equalParts (y, activeStart, activeEnd, P, minLag * D, best + 0.01); parts > 1)
        P = refineAround ((int) std::round (P / parts));

    // Compare each cycle of the active span with the next one.
    const auto K = std::max (1, std::min ((int) P, 256));
    const auto step = P / K;

    if (activeEnd <= 2.0 * P + activeStart + 2)
        return noPitch (N);

    struct Cycle { double start, ratio, energy; };
    std::vector<Cycle> cycles;

    for (double t = activeStart; 2.0 * P + t + 2 < activeEnd; t += P)
    {
        double dsum = 0.0, ea = 0.0, eb = 0.0;

        for (int i = 0; i < K; ++i)
        {
            auto a = interpolateClamped (y.data(), N, t + i * step);
            auto b = interpolateClamped (y.data(), N, i * step + (t + P));
            dsum += (a - b) * (a - b);
            ea += a * a;
            eb += b * b;
        }

        cycles.push_back ({ t, ea + eb > 0.0 ? dsum / (ea + eb) : 1.0, ea });
    }

    if (cycles.empty())
        return noPitch (N);

    // The steadiest loud cycle, judged with its neighbours.
    const auto n = (int) cycles.size();
    auto chosen = n / 2;
    double largestEnergy = 0.0;

    for (auto& c : cycles)
        largestEnergy = std::max (largestEnergy, c.energy);

    const auto energyFloor = 0.25 * largestEnergy;
    double score = 1e300;

    for (int i = 1; i <= n - 2; ++i)
    {
        if (cycles[(size_t) i].energy >= energyFloor)
        {
            auto from = std::max (0, i - 2), to = std::min (i + 1, n - 1);
            double sum = 0.0;

            for (int j = from; j <= to; ++j)
                sum += cycles[(size_t) j].ratio;

            auto m = sum / (to - from + 1);

            if (m < score)
            {
                score = m;
                chosen = i;
            }
        }
    }

    const auto s0 = cycles[(size_t) chosen].start;
    const auto irregularity = cycles[(size_t) chosen].ratio;

    // Second refinement, around the chosen cycle. Where the pitch drifts, the period there can lie
    // further from the average over the span than this range reaches, and a best lag on its edge
    // is no period at all; the range then grows on that side, up to a tenth of the period. A
    // period still beyond it keeps the average, with which the irregularity was measured.
    {
        auto lo2 = std::max (2, (int) std::floor (P) - 3);
        auto hi2 = (int) std::ceil (P) + 3;
        const auto lowest = std::min (lo2, std::max (2, (int) std::floor (P * 0.9)));
        const auto highest = std::max (hi2, (int) std::ceil (P * 1.1));
        const auto w2 = (int) std::round (2.0 * P);
        const auto s2 = std::max (0, (int) (s0 - P * 0.5));

        while (s2 + w2 + hi2 + 1 < N)
        {
            const auto refined = refinePeriod (y.data(), s2, s2 + w2 + hi2 + 1, w2, lo2, hi2, 1);
            const auto width = hi2 - lo2;

            if (refined > lo2 && refined < hi2)
            {
                P = refined;
                break;
            }

            if (refined <= lo2 && lo2 > lowest)
                lo2 = std::max (lowest, lo2 - width);
            else if (refined >= hi2 && hi2 < highest)
                hi2 = std::min (highest, hi2 + width);
            else
                break;
        }
    }

    // Phase of the fundamental over the cycle.
    double c[1024];
    double csum = 0.0;

    for (int i = 0; i < 1024; ++i)
    {
        c[i] = interpolateClamped (y.data(), N, (i * P) * (1.0 / 1024.0) + s0);
        csum += c[i];
    }

    const auto cmean = csum * (1.0 / 1024.0);
    double re = 0.0, imSum = 0.0;

    for (int i = 0; i < 1024; ++i)
    {
        auto theta = (i * twoPi) * (1.0 / 1024.0);
        re += (c[i] - cmean) * std::cos (theta);
        imSum += (c[i] - cmean) * std::sin (theta);
    }

    const auto phi = std::atan2 (-imSum, re);
    const auto f = std::fmod ((-0.25 - phi / twoPi) + 2.0, 1.0);
    const auto target = f * P + s0;

    // Snap to the nearest real upward crossing of the mean.
    const auto lo3 = std::max (0, (int) std::floor (target - P * 0.5));
    const auto hi3 = std::min ((int) std::ceil (target + P * 0.5), N - 2);
    auto pos = target;
    double distance = 1e300;

    for (int i = lo3; i <= hi3; ++i)
    {
        auto a = (double) y[(size_t) i] - cmean;
        auto b = (double) y[(size_t) i + 1] - cmean;

        if (a <= 0.0 && b > 0.0)
        {
            auto z = a / (a - b) + i;

            if (std::abs (z - target) < distance)
            {
                distance = std::abs (z - target);
                pos = z;
            }
        }
    }

    if (pos + P > N - 1)
        pos = pos - P;

    if (pos < 0.0)
    {
        pos = pos + P;

        if (pos < 0.0)
            return noPitch (N);
    }

    if (pos + P > N)
        return noPitch (N);

    return { CycleSearchStatus::found, pos, P, irregularity };
}
