// Builds the factory wavetable set at build time: ten drawn single cycles and six synthesised
// recordings whose cycle window the cycle finder chooses, written by the program's own set
// writer. Everything is computed from fixed formulas and seeds, so every build holds the same
// audio.
//
//   voltamire_make_factory_set <output .vtmwt>

#include "wavetable/codecs/WavetableSetFile.h"
#include "wavetable/dsp/CycleFinder.h"

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr int cycleLength = 1024;
    constexpr double recordingRate = 48000.0;

    void normalise (std::vector<float>& samples, float peak)
    {
        float largest = 0.0f;

        for (auto s : samples)
            largest = std::max (largest, std::abs (s));

        if (largest > 0.0f)
            for (auto& s : samples)
                s *= peak / largest;
    }

    // One cycle as a sum of harmonics 1 ... 255: level (h) and phase (h) in radians.
    std::vector<float> additiveCycle (const std::function<double (int)>& level,
                                      const std::function<double (int)>& phase = [] (int) { return 0.0; })
    {
        std::vector<double> sum ((size_t) cycleLength, 0.0);

        for (int h = 1; h <= 255; ++h)
        {
            auto a = level (h);

            if (a == 0.0)
                continue;

            for (int n = 0; n < cycleLength; ++n)
                sum[(size_t) n] += a * std::sin (twoPi * h * n / cycleLength + phase (h));
        }

        std::vector<float> cycle (sum.begin(), sum.end());
        normalise (cycle, 0.9f);
        return cycle;
    }

    std::vector<float> drawnCycle (int index)
    {
        const auto odd = [] (int h) { return h % 2 == 1; };

        switch (index)
        {
            case 0:  return additiveCycle ([] (int h) { return h == 1 ? 1.0 : 0.0; });
            case 1:  return additiveCycle ([=] (int h) { return odd (h) ? ((h / 2) % 2 == 0 ? 1.0 : -1.0) / (h * h) : 0.0; });
            case 2:  return additiveCycle ([] (int h) { return 1.0 / h; });
            case 3:  return additiveCycle ([=] (int h) { return odd (h) ? 1.0 / h : 0.0; });
            case 4:  return additiveCycle ([] (int h) { return std::sin (twoPi * 0.25 * h) / h; },
                                           [] (int) { return twoPi / 4.0; });
            case 5:
            {
                // Drawbar organ: the foot lengths 8', 4', 2 2/3', 2', 1 3/5', 1'.
                return additiveCycle ([] (int h)
                {
                    switch (h) { case 1: return 1.0; case 2: return 0.8; case 3: return 0.6;
                                 case 4: return 0.5; case 5: return 0.3; case 8: return 0.25; default: return 0.0; }
                });
            }
            case 6:  return additiveCycle ([=] (int h) { return odd (h) ? std::pow ((double) h, -1.5) : 0.0; },
                                           [] (int h) { return h * 0.7; });
            case 7:
            {
                // Two formant humps over a falling slope.
                return additiveCycle ([] (int h)
                {
                    auto hump = [h] (double centre, double width) { return std::exp (-0.5 * std::pow ((h - centre) / width, 2.0)); };
                    return (1.0 / h) * (0.3 + hump (5.0, 1.5) + 0.6 * hump (13.0, 3.0));
                });
            }
            case 8:
            {
                // Phase modulation of a sine by itself: a smooth, bright bend.
                std::vector<float> cycle ((size_t) cycleLength);

                for (int n = 0; n < cycleLength; ++n)
                {
                    auto x = twoPi * n / cycleLength;
                    cycle[(size_t) n] = (float) std::sin (x + 1.5 * std::sin (x));
                }

                normalise (cycle, 0.9f);
                return cycle;
            }
            default: return additiveCycle ([] (int h) { return h <= 64 ? 1.0 : 0.0; }, [] (int) { return twoPi / 4.0; });
        }
    }

    struct Recording
    {
        double frequency;
        int length;
        std::function<double (int harmonic, double time)> level;   // time in seconds
    };

    // A played note: attack and release, a slight vibrato, a timbre that moves, a breath of noise.
    std::vector<float> synthesise (const Recording& r, int seed)
    {
        juce::Random random (seed);
        std::vector<double> out ((size_t) r.length, 0.0);
        const auto harmonics = (int) (recordingRate * 0.45 / r.frequency);
        std::vector<double> phaseCos ((size_t) harmonics + 1), phaseSin ((size_t) harmonics + 1), levels ((size_t) harmonics + 1);

        for (int h = 1; h <= harmonics; ++h)
        {
            auto p = random.nextDouble() * twoPi;
            phaseCos[(size_t) h] = std::cos (p);
            phaseSin[(size_t) h] = std::sin (p);
        }

        const auto duration = r.length / recordingRate;
        double phase = 0.0;

        for (int i = 0; i < r.length; ++i)
        {
            auto t = i / recordingRate;

            // The timbre moves slowly enough to be followed every 64 samples.
            if (i % 64 == 0)
                for (int h = 1; h <= harmonics; ++h)
                    levels[(size_t) h] = r.level (h, t);

            auto vibrato = 1.0 + 0.0015 * std::sin (twoPi * 5.1 * t) * std::min (1.0, t / 0.8);
            phase = std::fmod (phase + twoPi * r.frequency * vibrato / recordingRate, twoPi);

            // sin (h x + p) for every h, with sin (h x) and cos (h x) from the angle-sum recurrence.
            const auto c1 = std::cos (phase), s1 = std::sin (phase);
            double ch = c1, sh = s1, sum = 0.0;

            for (int h = 1; h <= harmonics; ++h)
            {
                sum += levels[(size_t) h] * (sh * phaseCos[(size_t) h] + ch * phaseSin[(size_t) h]);
                auto next = ch * c1 - sh * s1;
                sh = sh * c1 + ch * s1;
                ch = next;
            }

            auto envelope = std::min (1.0, t / 0.04) * std::min (1.0, (duration - t) / 0.3) * (0.8 + 0.2 * std::exp (-t * 3.0));
            out[(size_t) i] = envelope * sum + 0.002 * (random.nextDouble() - 0.5);
        }

        std::vector<float> samples (out.begin(), out.end());
        normalise (samples, 0.85f);
        return samples;
    }

    std::vector<Recording> recordings()
    {
        return {
            { 65.6, 101632, [] (int h, double t) { return std::exp (-h * (0.08 + 0.05 * t)) / std::sqrt ((double) h); } },
            { 65.6, 115200, [] (int h, double) { return h % 2 == 1 ? 1.0 / h : 0.3 / h; } },
            { 65.5, 129600, [] (int h, double t) { return std::exp (-h / (3.0 + 6.0 * std::min (1.0, t))) ; } },
            { 65.7, 144000, [] (int h, double) { return (1.0 / h) * (0.2 + std::exp (-0.5 * std::pow ((h - 9.0) / 2.5, 2.0))); } },
            { 65.6, 158400, [] (int h, double) { return h <= 4 ? 1.0 / (h * h) : 0.0; } },
            { 65.6, 172800, [] (int h, double t) { return (1.0 / h) * (1.0 + 0.5 * std::sin (twoPi * 0.7 * t + h * 0.3)); } },
        };
    }
}

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: voltamire_make_factory_set <output .vtmwt>\n";
        return 2;
    }

    WavetableSet set;
    set.bankCount = 4;
    set.waveCounts = { 4, 4, 4, 4 };

    const int cycleSlots[10][2] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 2, 3 }, { 3, 2 }, { 3, 3 } };
    const int recordingSlots[6][2] = { { 1, 2 }, { 1, 3 }, { 2, 1 }, { 2, 2 }, { 3, 0 }, { 3, 1 } };

    for (int i = 0; i < 10; ++i)
    {
        auto& slot = set.slots[(size_t) cycleSlots[i][0]][(size_t) cycleSlots[i][1]];
        slot.samples = drawnCycle (i);
        slot.sampleRate = 0.0;
        slot.windowStart = 0.0f;
        slot.windowEnd = 1.0f;
    }

    auto notes = recordings();

    for (int i = 0; i < 6; ++i)
    {
        auto& slot = set.slots[(size_t) recordingSlots[i][0]][(size_t) recordingSlots[i][1]];
        slot.samples = synthesise (notes[(size_t) i], 100 + i);
        slot.sampleRate = recordingRate;

        const auto n = (double) slot.samples.size();
        auto cycle = findCycle (slot.samples.data(), (int) slot.samples.size(), recordingRate);

        if (cycle.status != CycleSearchStatus::found)
        {
            std::cerr << "no cycle found in factory recording " << i << "\n";
            return 1;
        }

        slot.windowStart = (float) (cycle.start / n);
        slot.windowEnd = (float) ((cycle.start + cycle.length) / n);
    }

    for (auto& bank : set.slots)
        for (auto& slot : bank)
            slot.source = "@factory";

    auto error = writeWavetableSet (set, juce::File (juce::String (juce::CharPointer_UTF8 (argv[1]))));

    if (error.isNotEmpty())
    {
        std::cerr << error << "\n";
        return 1;
    }

    return 0;
}
