/*
 * Checks findCycle, which picks one repeating cycle out of a signal, along with interpolateClamped
 * and refinePeriod. Generators build signals whose period is known, or that have none, find hands
 * them over with their sample rate, and the tests compare the returned status, start, length and
 * irregularity with what the generator's numbers imply. Positions and lengths are in samples and
 * may be fractional: 440 Hz at 48 kHz has a period of 109.09. The signals are computed and repeat
 * from run to run, except in one test that reads installed recordings and skips itself when their
 * folder is absent.
 */
#include <gtest/gtest.h>
#include "wavetable/dsp/CycleFinder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The phase is zero at the first sounding sample, not at index 0, so silenceBefore shifts the
    // tone without changing its shape. The result holds silenceBefore + count samples.
    std::vector<float> sine (double frequency, double rate, int count, double amplitude = 0.8, int silenceBefore = 0)
    {
        std::vector<float> v ((size_t) (silenceBefore + count), 0.0f);

        for (int i = 0; i < count; ++i)
            v[(size_t) (silenceBefore + i)] = (float) (amplitude * std::sin (twoPi * frequency * i / rate));

        return v;
    }

    // Every harmonic below half the rate, so the waveform has no aliasing. The harmonics come from
    // the Chebyshev recurrence sin ((h + 1) x) = 2 cos x sin (h x) - sin ((h - 1) x), which keeps
    // a low note's thousand harmonics cheap.
    std::vector<float> bandLimitedSaw (double frequency, double rate, int count)
    {
        std::vector<float> v ((size_t) count, 0.0f);
        // Truncation keeps the highest harmonic at or below half the rate: 24000 / 65.6 = 365.85
        // gives 365. One that lands exactly on half the rate, like the twelfth of 2000 Hz at 48
        // kHz, adds practically nothing, because its sine is zero at every sample.
        const auto harmonics = (int) (rate / 2 / frequency);

        for (int i = 0; i < count; ++i)
        {
            // Reducing the phase to one cycle before the sine and cosine keeps x below two pi,
            // however far into the signal i is.
            const auto x = twoPi * std::fmod (frequency * i / rate, 1.0);
            const auto twoCos = 2.0 * std::cos (x);
            // The recurrence needs two starting values: sin (0 x) = 0 and sin (1 x).
            double previous = 0.0, current = std::sin (x), sum = 0.0;

            for (int h = 1; h <= harmonics; ++h)
            {
                // On entry current holds sin (h x), so it has to be added before the recurrence
                // moves on to h + 1. The weights 1 / h make the sum approach (pi - x) / 2, a
                // falling saw.
                sum += current / h;
                const auto next = twoCos * current - previous;
                previous = current;
                current = next;
            }

            // The full sum overshoots to about 1.85 beside the jump, so half of it stays below 1.
            v[(size_t) i] = (float) (0.5 * sum);
        }

        return v;
    }

    // A plain ramp from -0.8 to 0.8 with a hard jump, so it does alias. At 250 Hz and 48 kHz the
    // period is exactly 192 samples, and the aliased signal still repeats on that same period.
    std::vector<float> naiveSaw (double frequency, double rate, int count)
    {
        std::vector<float> v ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            auto phase = std::fmod (frequency * i / rate, 1.0);
            v[(size_t) i] = (float) (phase * 1.6 - 0.8);
        }

        return v;
    }

    // Values lie in [-1, 1). The seed is fixed, so each call returns the same sequence and a
    // shorter one is the beginning of a longer one: noise (8192) is noise (8193) without its last
    // sample.
    std::vector<float> noise (int count)
    {
        juce::Random random (1234);
        std::vector<float> v ((size_t) count);

        for (auto& s : v)
            s = random.nextFloat() * 2.0f - 1.0f;

        return v;
    }

    CycleSearchResult find (const std::vector<float>& v, double rate)
    {
        return findCycle (v.data(), (int) v.size(), rate);
    }
}

TEST (CycleFinder, FindsTheKnownPeriodOfPeriodicSignals)
{
    // The period and its tolerance are in samples. Tolerances of 0.02 to 0.05 can't be met by
    // whole-sample lags when the period is fractional, as with 96000 / 1234 = 77.80.
    struct Case { const char* name; std::vector<float> signal; double rate, period, tolerance, maxIrregularity; };
    const Case cases[] = {
        { "440 Hz sine at 48 kHz",       sine (440.0, 48000.0, 48000),           48000.0, 48000.0 / 440.0, 0.02, 0.001 },
        { "100 Hz sine at 44.1 kHz",     sine (100.0, 44100.0, 44100),           44100.0, 441.0,           0.02, 0.001 },
        { "1234 Hz sine at 96 kHz",      sine (1234.0, 96000.0, 30000),          96000.0, 96000.0 / 1234.0, 0.02, 0.001 },
        { "200 Hz sine at 11.025 kHz",   sine (200.0, 11025.0, 11025),           11025.0, 11025.0 / 200.0, 0.02, 0.001 },
        { "low 30 Hz sine at 48 kHz",    sine (30.0, 48000.0, 96000),            48000.0, 1600.0,          0.05, 0.001 },
        { "band-limited saw at 65.6 Hz", bandLimitedSaw (65.6, 48000.0, 48000),  48000.0, 48000.0 / 65.6,  0.05, 0.01 },
        { "naive saw at 250 Hz",         naiveSaw (250.0, 48000.0, 48000),       48000.0, 192.0,           0.05, 0.01 },
        // Quiet, but a tone: its RMS of 7.1e-5 lies above the silence floor.
        { "440 Hz sine of amplitude 1e-4", sine (440.0, 48000.0, 48000, 1.0e-4), 48000.0, 48000.0 / 440.0, 0.02, 0.001 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = find (c.signal, c.rate);
        // A search that fails reports the whole input as its length, so the checks below mean
        // something only after found. The assertion leaves the test function, and the remaining
        // cases with it.
        ASSERT_EQ (r.status, CycleSearchStatus::found);
        EXPECT_NEAR (r.length, c.period, c.tolerance);
        EXPECT_GE (r.irregularity, 0.0);
        EXPECT_LE (r.irregularity, c.maxIrregularity);
        EXPECT_GE (r.start, 0.0);
        // The chosen cycle has to fit entirely inside the signal, so that a caller can read all of
        // it.
        EXPECT_LE (r.start + r.length, (double) c.signal.size());
    }
}

TEST (CycleFinder, BandLimitedSawsFromTwentyToTwoThousandHertz)
{
    // Bright tones whose period is a fraction of a lag at the pitch search's rate; several of them
    // used to come back as two to six periods.
    const double frequencies[] = { 20.0, 27.5, 41.2, 65.4, 110.0, 196.0, 261.63, 329.63, 389.0, 438.4,
                                   523.25, 659.26, 880.0, 1046.5, 1314.0, 1568.0, 1755.0, 1975.5, 2000.0 };

    // Both rates are tried because the same note has a different fractional period at each: 440 Hz
    // would be 100.23 samples at 44.1 kHz and 109.09 at 48 kHz.
    for (auto rate : { 44100.0, 48000.0 })
    {
        for (auto frequency : frequencies)
        {
            SCOPED_TRACE (juce::String (frequency) + " Hz at " + juce::String (rate) + " Hz");
            const auto period = rate / frequency;
            // Half a second holds ten periods of the lowest tone, 20 Hz, and a thousand of the
            // highest.
            auto r = find (bandLimitedSaw (frequency, rate, (int) (rate * 0.5)), rate);

            ASSERT_EQ (r.status, CycleSearchStatus::found);
            // The tolerance is relative because periods run from 22 to 2400 samples. A result of
            // two periods would give 2.0 here, far outside the half percent.
            EXPECT_NEAR (r.length / period, 1.0, 0.005) << r.length << " for " << period;
            EXPECT_LT (r.irregularity, 0.01);
        }
    }
}

TEST (CycleFinder, RealNotesGiveTheirFundamental)
{
    // Instrument recordings from Debian's lmms-common; the high notes are the same recordings
    // played faster, the 48 kHz ones resampled.
    const auto folder = juce::File ("/usr/share/lmms/samples");

    if (! folder.isDirectory())
        GTEST_SKIP() << "needs Debian's lmms-common";

    // A speed of 2 plays the recording an octave higher. The frequency is the one expected after
    // that change, and rate is the one the note is resampled to.
    struct Case { const char* file; double speed, rate, frequency; };
    const Case cases[] = {
        { "instruments/violin_fingered01.ogg",    1.0, 44100.0,  389.0 },   // came back as three periods
        { "instruments/trumpet01.ogg",            4.0, 44100.0, 1753.8 },   // seven
        { "instruments/flute01.ogg",              2.0, 44100.0, 1749.3 },   // three
        { "instruments/cello01.ogg",              3.0, 44100.0,  218.0 },   // two
        { "instruments/bassslap01.ogg",           1.0, 44100.0,  72.65 },   // the edge of the last refinement
        { "instruments/trumpet01.ogg",            4.0, 48000.0, 1753.8 },
        { "instruments/trumpet01.ogg",            1.0, 48000.0,  438.46 },
        { "instruments/piano01.ogg",              1.0, 48000.0,  262.5 },
        { "instruments/cello01.ogg",              1.0, 44100.0,  72.68 },
        { "instruments/church_organ04.ogg",       1.0, 44100.0,  54.92 },
        { "instruments/church_organ04.ogg",       0.5, 48000.0,  27.46 },
    };

    juce::AudioFormatManager formats;
    // The manager knows no formats until they are registered, and createReaderFor would then
    // return null for every file.
    formats.registerBasicFormats();

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + " x" + juce::String (c.speed) + " at " + juce::String (c.rate) + " Hz");
        // The caller owns the reader that createReaderFor returns. It is null when the file can't
        // be opened or no registered format accepts it.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (c.file)));
        ASSERT_NE (reader, nullptr);

        juce::AudioBuffer<float> recording (1, (int) reader->lengthInSamples);
        // The last two arguments select the left channel alone, which matches the single-channel
        // buffer.
        reader->read (&recording, 0, recording.getNumSamples(), 0, true, false);

        // This is the number of recorded samples consumed per output sample. A 44.1 kHz recording
        // at speed 1 and a rate of 48 kHz gives 0.91875, and at speed 4 and 44.1 kHz it gives 4.
        const auto speed = c.speed * reader->sampleRate / c.rate;
        // Producing n samples consumes about n * speed of the input. Holding back four keeps the
        // resampler from asking for more than the recording has.
        std::vector<float> note ((size_t) ((recording.getNumSamples() - 4) / speed));
        juce::LagrangeInterpolator resampler;
        resampler.process (speed, recording.getReadPointer (0), note.data(), (int) note.size());

        auto r = find (note, c.rate);
        ASSERT_EQ (r.status, CycleSearchStatus::found);
        // The length is turned back into hertz and compared as a ratio. Three periods taken for
        // one would give about 0.33.
        EXPECT_NEAR (c.rate / r.length / c.frequency, 1.0, 0.005) << c.rate / r.length << " Hz";
    }
}

TEST (CycleFinder, DriftingToneIsMeasuredWhereTheChosenCycleLies)
{
    // A clean third at 100 Hz, then a noisy tone at 96 Hz: the period averaged over the whole span
    // lies between the two, further from the clean cycle's own than the last refinement first looks.
    const auto rate = 48000.0;
    // The clean part has a period of 480 samples and fills indices 0 to 15999; the noisy part has
    // 500 and twice the length, so it weighs more in any average over the whole signal.
    auto signal = sine (100.0, rate, 16000);
    auto rest = sine (96.0, rate, 32000);
    auto roughness = noise ((int) rest.size());

    for (size_t i = 0; i < rest.size(); ++i)
        signal.push_back (rest[i] + 0.2f * roughness[i]);

    auto r = find (signal, rate);
    ASSERT_EQ (r.status, CycleSearchStatus::found);
    // This has to hold before the length is compared, since 480 is the right answer only for a
    // cycle that lies wholly in the clean part.
    ASSERT_LT (r.start + r.length, 16000.0);
    EXPECT_NEAR (r.length, 480.0, 0.1);
}

TEST (CycleFinder, SineCycleStartsWhereTheSineRisesThroughZero)
{
    const auto rate = 48000.0, frequency = 440.0;
    auto r = find (sine (frequency, rate, 48000), rate);
    ASSERT_EQ (r.status, CycleSearchStatus::found);

    // The phase is the fraction of a cycle at which the result starts. Taking the smaller of phase
    // and 1 - phase treats 0.999 as 0.001 from the crossing. The limit of 0.002 is about a fifth
    // of a sample at this period, and a falling crossing would give 0.5.
    auto phase = std::fmod (frequency * r.start / rate, 1.0);
    EXPECT_LT (std::min (phase, 1.0 - phase), 0.002) << "phase " << phase;
}

TEST (CycleFinder, ChosenCycleAvoidsADisturbedStretch)
{
    // A crackle across the middle of a steady tone, where the middle cycle would otherwise be taken.
    const int from = 22000, to = 26000;
    auto signal = sine (440.0, 48000.0, 48000);
    auto crackle = noise (to - from);

    for (int i = from; i < to; ++i)
        signal[(size_t) i] += 0.3f * crackle[(size_t) (i - from)];

    auto r = find (signal, 48000.0);
    ASSERT_EQ (r.status, CycleSearchStatus::found);
    EXPECT_NEAR (r.length, 48000.0 / 440.0, 0.05);
    EXPECT_LT (r.irregularity, 0.001);
    // The cycle may lie on either side of the crackle but must not overlap it, not even partly.
    EXPECT_TRUE (r.start + r.length <= from || r.start >= to) << "start " << r.start;
}

TEST (CycleFinder, ToneAfterSilenceIsSearchedInItsLoudPart)
{
    // The silence takes up 60000 of the 84000 samples, so the middle of the whole signal is silent
    // too.
    const int silence = 60000;
    auto signal = sine (330.0, 48000.0, 24000, 0.8, silence);
    auto r = find (signal, 48000.0);

    ASSERT_EQ (r.status, CycleSearchStatus::found);
    // The start counts from the beginning of the whole signal, silence included, not from where
    // the tone begins.
    EXPECT_GE (r.start, (double) silence);
    EXPECT_NEAR (r.length, 48000.0 / 330.0, 0.02);
    EXPECT_LE (r.start + r.length, (double) signal.size());
}

TEST (CycleFinder, InputsWithoutAPitch)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    auto withNan = sine (440.0, 48000.0, 20000);
    withNan[5000] = std::numeric_limits<float>::quiet_NaN();

    struct Case { const char* name; std::vector<float> signal; double rate; CycleSearchStatus status; };
    // The two noise cases differ by one sample and pin the length at which the status changes. The
    // constant counts as silent although its value is 0.7, so an offset alone is not sound. The
    // quiet sine has an RMS of 7.1e-6, which places the silence floor between that and the 7.1e-5
    // of the quiet tone found above.
    const Case cases[] = {
        { "empty",                        {},                                         48000.0, CycleSearchStatus::silent },
        { "15 loud samples",              sine (3000.0, 48000.0, 15),                 48000.0, CycleSearchStatus::noRepeatingCycle },
        { "rate 0",                       sine (440.0, 48000.0, 4800),                0.0,     CycleSearchStatus::noRepeatingCycle },
        { "negative rate",                sine (440.0, 48000.0, 4800),                -48000.0, CycleSearchStatus::noRepeatingCycle },
        { "NaN rate",                     sine (440.0, 48000.0, 4800),                nan,     CycleSearchStatus::noRepeatingCycle },
        { "infinite rate",                sine (440.0, 48000.0, 4800),                inf,     CycleSearchStatus::noRepeatingCycle },
        { "absurd rate",                  sine (440.0, 48000.0, 4800),                1.0e300, CycleSearchStatus::noRepeatingCycle },
        { "zeros",                        std::vector<float> (48000, 0.0f),           48000.0, CycleSearchStatus::silent },
        { "a constant",                   std::vector<float> (48000, 0.7f),           48000.0, CycleSearchStatus::silent },
        { "below the silence floor",      sine (440.0, 48000.0, 48000, 1.0e-5),       48000.0, CycleSearchStatus::silent },
        { "noise, 8193 samples",          noise (8193),                               48000.0, CycleSearchStatus::noSteadyPitch },
        { "noise, 8192 samples",          noise (8192),                               48000.0, CycleSearchStatus::noRepeatingCycle },
        { "one 1024-sample cycle",        sine (48000.0 / 1024.0, 48000.0, 1024),     48000.0, CycleSearchStatus::noRepeatingCycle },
        { "a non-finite sample",          withNan,                                    48000.0, CycleSearchStatus::noSteadyPitch },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = find (c.signal, c.rate);
        EXPECT_EQ (r.status, c.status);
        // Without a cycle the result spans the whole input from 0, whatever the reason, and the
        // empty signal gives a length of 0.
        EXPECT_EQ (r.start, 0.0);
        EXPECT_EQ (r.length, (double) c.signal.size());
        EXPECT_EQ (r.irregularity, 0.0);
    }
}

TEST (CycleFinder, InterpolateClamped)
{
    const float v[] = { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };

    struct Case { double position, expected; };
    // Position 2.25 lies a quarter of the way from 4 to 8, which gives 5. Positions outside the
    // array take the nearest end, and NaN takes the first sample.
    const Case cases[] = { { -3.0, 1.0 }, { 0.0, 1.0 }, { 2.25, 5.0 }, { 0.5, 1.5 },
                           { 4.0, 16.0 }, { 9.0, 16.0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0 } };

    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (interpolateClamped (v, 5, c.position), c.expected) << "at " << c.position;

    const float single[] = { 3.0f };
    // With one sample there is no right-hand neighbour to blend with, so position 0.7 has to give
    // the sample itself.
    EXPECT_EQ (interpolateClamped (single, 1, 0.7), 3.0);
}

TEST (CycleFinder, RefinePeriod)
{
    // A period of exactly 10 samples: the smallest sum lies on lag 10 whichever end of the range it is.
    std::vector<float> ten (400);

    // Indexing by i % 10 makes samples ten apart identical to the last bit, which is why the
    // results below can be compared exactly. The bump on every fourth sample of a period makes the
    // shape more than a plain sine.
    for (size_t i = 0; i < ten.size(); ++i)
        ten[i] = (float) std::sin (twoPi * (double) (i % 10) / 10.0) + (i % 10 == 3 ? 0.5f : 0.0f);

    // Here lag 10 is the lower end of the range and in the next call the upper end, so the best
    // lag has a neighbour inside the range on one side only.
    EXPECT_EQ (refinePeriod (ten.data(), 0, 400, 100, 10, 14, 3), 10.0);
    EXPECT_EQ (refinePeriod (ten.data(), 0, 400, 100, 6, 10, 3), 10.0);

    // A fractional period is found between lags.
    auto fractional = sine (48000.0 / 50.4, 48000.0, 2000);
    // The true period of 50.4 lies between lags 50 and 51, so the nearest whole lag would miss it
    // by 0.4, eight times the tolerance.
    EXPECT_NEAR (refinePeriod (fractional.data(), 0, 2000, 400, 47, 53, 3), 50.4, 0.05);

    // Ranges it cannot search give the middle of the lag range.
    EXPECT_EQ (refinePeriod (ten.data(), 0, 400, 100, 0, 14, 1), 7.0);
    EXPECT_EQ (refinePeriod (ten.data(), 0, 400, 100, 12, 12, 1), 12.0);
    EXPECT_EQ (refinePeriod (ten.data(), 0, 400, 0, 8, 12, 1), 10.0);
    // A stretch of 95 samples plus even the smallest lag, 8, reaches past the 100 available.
    EXPECT_EQ (refinePeriod (ten.data(), 0, 100, 95, 8, 12, 1), 10.0);
}
