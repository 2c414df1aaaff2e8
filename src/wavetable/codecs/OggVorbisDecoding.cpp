/*
 * Decodes the first channel of an Ogg Vorbis stream with libvorbisfile, which reaches the JUCE
 * stream through three fread-style callbacks. After opening, the decoder is sent back to the first
 * byte and read in blocks until the limit, the end or an error.
 */
#include "wavetable/codecs/OggVorbisDecoding.h"

#include <vorbis/vorbisfile.h>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
    size_t readFrom (void* destination, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;

        auto* in = static_cast<juce::InputStream*> (source);
        // The cap is rounded down to whole items, since the result is counted in items and a part
        // of one would be lost.
        const auto wanted = (int) std::min<size_t> (size * count, (size_t) std::numeric_limits<int>::max() / size * size);
        return (size_t) std::max (0, in->read (destination, wanted)) / size;
    }

    int seekIn (void* source, ogg_int64_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (source);

        if (whence == SEEK_CUR)
            offset += in->getPosition();
        else if (whence == SEEK_END)
            offset += in->getTotalLength();

        return in->setPosition (offset) ? 0 : -1;
    }

    long tellIn (void* source)
    {
        return (long) static_cast<juce::InputStream*> (source)->getPosition();
    }
}

std::vector<float> decodeOggVorbisFirstChannel (juce::InputStream& stream, int maxSamples)
{
    // With no close callback, clearing the decoder leaves the stream open for its owner.
    const ov_callbacks callbacks { readFrom, seekIn, nullptr, tellIn };
    OggVorbis_File file;

    if (ov_open_callbacks (&stream, &file, nullptr, 0, callbacks) != 0)
        return {};

    // Opening leaves the decoder after the headers' pages; going back to the first byte makes it
    // decode the audio packets that share a page with the headers as well.
    std::vector<float> samples;

    if (ov_raw_seek (&file, 0) == 0)
    {
        while ((int) samples.size() < maxSamples)
        {
            float** channels = nullptr;
            int section = 0;
            const auto got = ov_read_float (&file, &channels, std::min (4096, maxSamples - (int) samples.size()), &section);

            // A hole is a gap in the data; decoding resumes after it.
            if (got == OV_HOLE)
                continue;

            // Zero is the end and other negative values are errors; either way the samples
            // gathered so far are kept.
            if (got <= 0)
                break;

            samples.insert (samples.end(), channels[0], channels[0] + got);
        }
    }

    ov_clear (&file);
    return samples;
}
