/*
 * Loads the first channel of an audio file and turns samples into single cycles, and works out how
 * a morph position mixes the waves of several banks. readSource gives up to a requested number of
 * samples, and gives nothing when a WAV or AIFF file proves to be cut off. extractCycle resamples
 * a window of samples to the fixed cycle length, while correctPhase and normalise change a buffer
 * in place. The functions keep no state between calls.
 */
#include "wavetable/SlotAudio.h"
#include "wavetable/CycleFinder.h"
#include "wavetable/OggVorbisDecoding.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    /** A file stream that notices when a read comes back shorter than asked. Readers of plain PCM
        fill the missing part of a cut-off file with silence and report success; this tells them apart.
    */
    class ShortReadWatch : public juce::FileInputStream
    {
    public:
        using juce::FileInputStream::FileInputStream;

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto got = juce::FileInputStream::read (destBuffer, maxBytesToRead);

            // Stays set until someone clears it, so one flag covers many reads. Reaching the end
            // of the file or failing counts as short too.
            if (got < maxBytesToRead)
                ranShort = true;

            return got;
        }

        bool ranShort = false;
    };

    /** Formats whose readers read their sample data in place, where a short read can only mean
        that the file ends before the samples its header promises.
    */
    bool readsInPlace (const juce::AudioFormatReader& reader)
    {
        const auto name = reader.getFormatName();
        return name.startsWithIgnoreCase ("WAV") || name.startsWithIgnoreCase ("AIFF");
    }
}

namespace SlotAudio
{
    bool isReadableAudioFile (juce::AudioFormatManager& formats, const juce::File& file)
    {
        const auto extension = file.getFileExtension();

        return file.getFullPathName().isNotEmpty() && file.existsAsFile() && extension.isNotEmpty()
            && formats.findFormatForFileExtension (extension) != nullptr;
    }

    juce::String audioFilePatterns (juce::AudioFormatManager& formats)
    {
        juce::StringArray patterns;

        // An extension shared by two formats is listed once; the result looks like "*.wav;*.aiff".
        for (auto* format : formats)
            for (const auto& extension : format->getFileExtensions())
                patterns.addIfNotAlreadyThere ("*" + extension);

        return patterns.joinIntoString (";");
    }

    std::optional<Source> readSource (juce::AudioFormatManager& formats, const juce::File& file, int maxSamples)
    {
        auto stream = std::make_unique<ShortReadWatch> (file);

        if (stream->failedToOpen())
            return {};

        // The reader takes over the stream, so this pointer is good only while the reader lives.
        // It is not used when no reader was made.
        auto* watch = stream.get();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
            return {};

        // The minimum is taken in 64 bits, so a very long file cannot overflow the int. A negative
        // maxSamples counts as 0 and gives no source.
        const auto count = (int) std::min<juce::int64> (reader->lengthInSamples, std::max (0, maxSamples));

        if (count <= 0)
            return {};

        // JUCE's Ogg reader can return the audio of some files shifted, with a stretch repeated.
        if (reader->getFormatName() == juce::OggVorbisAudioFormat().getFormatName())
        {
            // Decodes from a stream of its own, since the first one belongs to the reader and has
            // already been moved by it.
            juce::FileInputStream in (file);
            auto samples = decodeOggVorbisFirstChannel (in, count);

            if (samples.empty())
                return {};

            return Source { std::move (samples), reader->sampleRate };
        }

        // Opening the file may already have read short while the header was parsed; only reads for
        // the samples themselves should count.
        watch->ranShort = false;
        juce::AudioBuffer<float> buffer (1, count);

        if (! reader->read (&buffer, 0, count, 0, true, false))
            return {};

        // The read above can report success on a cut-off file, so the flag has to be looked at
        // after it.
        if (watch->ranShort && readsInPlace (*reader))
            return {};

        Source source;
        source.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + count);
        source.sampleRate = reader->sampleRate;
        return source;
    }

    // Rotates a cycle so that its fundamental starts as a rising sine. Nothing is done for fewer
    // than four samples, or when one of the harmonics up to the 16th is stronger than the
    // fundamental, whose phase would then say little about the shape.
    void correctPhase (std::vector<float>& samples)
    {
        const auto n = samples.size();

        if (n < 4)
            return;

        // Harmonics above n / 2 cannot be told apart in n samples. The array has 17 places because
        // index 0 stays unused.
        const auto harmonics = (int) std::min<size_t> (n / 2, 16);
        std::array<std::complex<double>, 17> sums {};

        // One sine and cosine per sample; the harmonics follow by repeated multiplication.
        for (size_t j = 0; j < n; ++j)
        {
            const auto angle = 2.0 * juce::MathConstants<double>::pi * (double) j / (double) n;
            const std::complex<double> step (std::cos (angle), -std::sin (angle));
            auto twiddle = step;

            for (int k = 1; k <= harmonics; ++k)
            {
                sums[(size_t) k] += (double) samples[j] * twiddle;
                twiddle *= step;
            }
        }

        int strongest = 1;

        // Only a strictly stronger harmonic wins, so a tie leaves the fundamental in place.
        // Squared magnitudes are enough for comparing.
        for (int k = 2; k <= harmonics; ++k)
            if (std::norm (sums[(size_t) k]) > std::norm (sums[(size_t) strongest]))
                strongest = k;

        if (strongest != 1)
            return;

        // A sine starting at 0 has phi = -pi/2 and needs no shift. A cosine has phi = 0: with n =
        // 2048, r is -512 and the shift 1536, where the cosine crosses zero upwards.
        const auto phi = std::atan2 (sums[1].imag(), sums[1].real());
        const auto r = (long long) std::llround (-(phi + juce::MathConstants<double>::halfPi) * (double) n
                                                 / juce::MathConstants<double>::twoPi);
        const auto size = (long long) n;
        // The remainder keeps the sign of r in C++, so size is added before the second one to
        // bring the shift into 0 to n - 1.
        const auto shift = (size_t) ((size + r % size) % size);

        if (shift != 0)
            std::rotate (samples.begin(), samples.begin() + (std::ptrdiff_t) shift, samples.end());
    }

    void normalise (std::vector<float>& samples)
    {
        float peak = 0.0f;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        // Near silence is left as it is: scaling would divide by zero or blow up residual noise.
        if (peak <= 1.0e-6f)
            return;

        const auto scale = 1.0f / peak;

        for (auto& s : samples)
            s *= scale;
    }

    // The window is given as fractions of the whole buffer. With 1000 samples, 0.25 to 0.75 starts
    // at 250 and is 500 long. A reversed or tiny window is widened to one sample, and an empty
    // buffer gives a silent cycle.
    std::vector<float> extractCycle (const std::vector<float>& samples, float windowStart, float windowEnd)
    {
        std::vector<float> cycle ((size_t) cycleLength, 0.0f);

        if (samples.empty())
            return cycle;

        const auto n = (long long) samples.size();
        const auto* s = samples.data();
        const auto start = (double) windowStart * (double) n;
        const auto length = std::max ((double) windowEnd * (double) n - start, 1.0);

        // A sample by index; past the end, the same place one window earlier.
        auto at = [&] (long long k)
        {
            if (k < n)
                return (double) s[std::max (k, 0LL)];

            // With a window of 500 to 1000 in 1000 samples, index 1000 reads index 500, so the
            // last step runs back into the window's start. The length need not be whole, hence the
            // interpolation.
            return interpolateClamped (s, (int) n, (double) k - length);
        };

        for (int i = 0; i < cycleLength; ++i)
        {
            const auto p = start + (double) i * length / (double) cycleLength;
            const auto k = (long long) std::floor (p);
            const auto f = p - (double) k;
            auto a = at (k);

            if (f > 0.0)
                a += (at (k + 1) - a) * f;

            cycle[(size_t) i] = (float) a;
        }

        return cycle;
    }

    // Spreads a weight of 1 over at most two neighbouring banks by y, and within each over at most
    // two neighbouring waves by x. With three banks, y = 0.75 gives 1.5, so banks 1 and 2 get half
    // each.
    SlotWeights morphWeights (float x, float y, int bankCount, const std::array<int, 4>& waveCounts)
    {
        SlotWeights weights {};
        const auto c = juce::jlimit (1, 4, bankCount) - 1;
        const auto yy = juce::jlimit (0.0f, 1.0f, y);
        const auto xx = juce::jlimit (0.0f, 1.0f, x);
        const auto lower = std::min (c, (int) std::floor ((float) c * yy));
        // At y = 1, or with a single bank, upper equals lower and e is 0; the second addBank then
        // adds nothing to the same bank.
        const auto upper = std::min (c, lower + 1);
        const auto e = (float) c * yy - (float) lower;

        auto addBank = [&] (int bank, float bankWeight)
        {
            const auto m = juce::jlimit (1, 4, waveCounts[(size_t) bank]);

            // One wave takes the whole bank weight at any x; the code below would start at index
            // -1.
            if (m == 1)
            {
                weights[(size_t) bank][0] += bankWeight;
                return;
            }

            const auto t = (float) (m - 1) * xx;
            // Held at m - 2 so that i + 1 stays a valid wave. With four waves, x = 1 gives t = 3,
            // i = 2 and w = 1, all on the last.
            const auto i = std::min (m - 2, (int) std::floor (t));
            const auto w = t - (float) i;
            weights[(size_t) bank][(size_t) i] += bankWeight * (1.0f - w);
            weights[(size_t) bank][(size_t) i + 1] += bankWeight * w;
        };

        addBank (lower, 1.0f - e);
        addBank (upper, e);
        return weights;
    }
}
