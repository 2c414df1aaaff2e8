#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/codecs/AudioHeaderCheck.h"
#include "wavetable/codecs/FlacDecoding.h"
#include "wavetable/codecs/OggVorbisDecoding.h"
#include "wavetable/dsp/CycleFinder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>

namespace
{
    /** JUCE's WAV and AIFF readers copy at most this many bytes at a time, in whole frames: a larger
        frame makes them copy none, for ever.
    */
    constexpr int largestReadableFrame = 480 * 3 * 4;

    /** Where a WAV or AIFF file keeps its frames, as JUCE's reader of it reads them. The reader's
        public fields can understate a frame (a WAV header of more than 64 bits a sample has its
        frame size taken from the byte rate), so the layout comes from JUCE's memory-mapped reader
        of the same file, which keeps the values its sibling reads with. Nothing is mapped.
    */
    struct PcmLayout
    {
        juce::int64 dataStart = 0;
        int frameBytes = 0;
    };

    std::optional<PcmLayout> pcmLayout (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                        const juce::File& file)
    {
        struct Layout : juce::MemoryMappedAudioFormatReader
        {
            static PcmLayout of (const juce::MemoryMappedAudioFormatReader& mapped)
            {
                return { mapped.*(&Layout::dataChunkStart), mapped.*(&Layout::bytesPerFrame) };
            }
        };

        for (auto* format : formats)
        {
            if (format->getFormatName() != reader.getFormatName())
                continue;

            std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

            if (mapped != nullptr)
                return Layout::of (*mapped);
        }

        return {};
    }

    /** A plain PCM file: the frames that lie within the file, whatever its header claims. JUCE's
        readers convert samples of 8, 16, 24 and 32 bits; others they leave unwritten.
    */
    std::optional<std::vector<float>> readInPlace (juce::AudioFormatReader& reader, const PcmLayout& layout,
                                                   const juce::File& file, int count, juce::int64& fileLength)
    {
        const auto bits = reader.bitsPerSample;

        if (layout.frameBytes < 1 || layout.frameBytes > largestReadableFrame
             || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return {};

        fileLength = juce::jlimit<juce::int64> (0, reader.lengthInSamples, (file.getSize() - layout.dataStart) / layout.frameBytes);
        std::vector<float> samples ((size_t) std::min<juce::int64> (count, fileLength));
        float* const destination[] = { samples.data() };
        reader.read (destination, 1, 0, (int) samples.size());
        return samples;
    }

    /** Any other format (MP3): read in order, a short stretch at a time, up to the first stretch
        the reader fails to deliver whole. Its decoder delivers whole frames of 384, 576 or 1152
        samples, all multiples of a stretch, so the stretch that fails holds nothing of the file's.
        The samples grow only by what the reader delivers: its length is a guess from the file's
        size, and a file that yields a few frames must cost a few frames.
    */
    std::vector<float> readUntilFailure (juce::AudioFormatReader& reader, int count)
    {
        // Gathered in pages of a fixed size and joined once at the end: one vector grown by
        // doubling copies all it holds at every step.
        constexpr int stretch = 64, pageSize = 64 * stretch;
        std::vector<std::unique_ptr<float[]>> pages;
        int done = 0;

        while (done < count)
        {
            if (done % pageSize == 0)
                pages.push_back (std::make_unique_for_overwrite<float[]> ((size_t) pageSize));

            float* const destination[] = { pages.back().get() + done % pageSize };
            const auto n = std::min (stretch, count - done);

            if (! reader.read (destination, 1, done, n))
                break;

            done += n;
        }

        std::vector<float> samples;
        samples.reserve ((size_t) done);

        for (const auto& page : pages)
        {
            const auto length = std::min (pageSize, done - (int) samples.size());
            samples.insert (samples.end(), page.get(), page.get() + length);
        }

        return samples;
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

        for (auto* format : formats)
            for (const auto& extension : format->getFileExtensions())
                patterns.addIfNotAlreadyThere ("*" + extension);

        return patterns.joinIntoString (";");
    }

    std::optional<Source> readSource (juce::AudioFormatManager& formats, const juce::File& file, int maxSamples)
    {
        {
            juce::FileInputStream in (file);

            if (in.openedOk() && ! headerClaimsFitTheFile (in))
                return {};
        }

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
            return {};

        const auto count = (int) std::min<juce::int64> (reader->lengthInSamples, std::max (0, maxSamples));

        if (count <= 0)
            return {};

        Source source;
        source.sampleRate = reader->sampleRate;
        source.fileLength = reader->lengthInSamples;
        const auto formatName = reader->getFormatName();

        if (formatName == juce::OggVorbisAudioFormat().getFormatName())
        {
            // JUCE's Ogg reader can return the audio of some files shifted, with a stretch repeated.
            juce::FileInputStream in (file);
            source.samples = decodeOggVorbisFirstChannel (in, count);
        }
        else if (formatName == juce::FlacAudioFormat().getFormatName())
        {
            juce::FileInputStream in (file);
            source.samples = decodeFlacFirstChannel (in, count);
        }
        else if (const auto layout = pcmLayout (formats, *reader, file))
        {
            auto samples = readInPlace (*reader, *layout, file, count, source.fileLength);

            if (! samples.has_value())
                return {};

            source.samples = std::move (*samples);
        }
        else
        {
            source.samples = readUntilFailure (*reader, count);
        }

        if (source.samples.empty())
            return {};

        // A float file can hold samples that are no numbers, as a render that went wrong leaves
        // them. Silenced here, where every way into a slot passes, the cycle finder still hears the
        // tone around them, and the slot, its preview, its tables and a saved set all hold the same.
        std::replace_if (source.samples.begin(), source.samples.end(), [] (float s) { return ! std::isfinite (s); }, 0.0f);

        // A read that stopped short of what it asked for has found the end of the file's audio.
        if ((int) source.samples.size() < count)
            source.fileLength = (juce::int64) source.samples.size();

        return source;
    }

    void correctPhase (std::vector<float>& samples)
    {
        const auto n = samples.size();

        if (n < 4)
            return;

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

        for (int k = 2; k <= harmonics; ++k)
            if (std::norm (sums[(size_t) k]) > std::norm (sums[(size_t) strongest]))
                strongest = k;

        if (strongest != 1)
            return;

        const auto phi = std::atan2 (sums[1].imag(), sums[1].real());
        const auto r = (long long) std::llround (-(phi + juce::MathConstants<double>::halfPi) * (double) n
                                                 / juce::MathConstants<double>::twoPi);
        const auto size = (long long) n;
        const auto shift = (size_t) ((size + r % size) % size);

        if (shift != 0)
            std::rotate (samples.begin(), samples.begin() + (std::ptrdiff_t) shift, samples.end());
    }

    void normalise (std::vector<float>& samples)
    {
        float peak = 0.0f;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        if (peak <= 1.0e-6f)
            return;

        const auto scale = 1.0f / peak;

        for (auto& s : samples)
            s *= scale;
    }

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

    SlotWeights morphWeights (float x, float y, int bankCount, const std::array<int, 4>& waveCounts)
    {
        SlotWeights weights {};
        const auto c = juce::jlimit (1, 4, bankCount) - 1;
        const auto yy = juce::jlimit (0.0f, 1.0f, y);
        const auto xx = juce::jlimit (0.0f, 1.0f, x);
        const auto lower = std::min (c, (int) std::floor ((float) c * yy));
        const auto upper = std::min (c, lower + 1);
        const auto e = (float) c * yy - (float) lower;

        auto addBank = [&] (int bank, float bankWeight)
        {
            const auto m = juce::jlimit (1, 4, waveCounts[(size_t) bank]);

            if (m == 1)
            {
                weights[(size_t) bank][0] += bankWeight;
                return;
            }

            const auto t = (float) (m - 1) * xx;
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
