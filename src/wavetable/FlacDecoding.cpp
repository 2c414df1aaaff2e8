/*
 * Decodes the first channel of a FLAC stream to floats through libFLAC's callback interface.
 * decodeFlacFirstChannel keeps a Decoding on its stack and passes its address as client data, so
 * readFrom and writeTo share the input stream and the growing sample vector. libFLAC pulls bytes
 * through readFrom and delivers each decoded frame to writeTo until the stream ends or enough
 * samples are there. Whatever was gathered by then is returned, so a failure part way gives a
 * shorter or empty vector.
 */
#include "wavetable/FlacDecoding.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <limits>

namespace
{
    struct Decoding
    {
        juce::InputStream& stream;
        const int maxSamples;
        std::vector<float> samples;
    };

    FLAC__StreamDecoderReadStatus readFrom (const FLAC__StreamDecoder*, FLAC__byte* buffer, size_t* bytes, void* client)
    {
        auto& decoding = *static_cast<Decoding*> (client);
        // The stream's read takes an int, so a larger size_t request is capped before the cast.
        const auto got = decoding.stream.read (buffer, (int) std::min<size_t> (*bytes, (size_t) std::numeric_limits<int>::max()));
        *bytes = (size_t) std::max (0, got);
        // A failed read (negative) and an empty one both end the stream; the byte count was
        // already raised to 0 for them.
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderWriteStatus writeTo (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* client)
    {
        auto& decoding = *static_cast<Decoding*> (client);
        const auto bits = (int) frame->header.bits_per_sample;

        // Keeps the shift below within 0 to 31; shifting a 32-bit value by 32 would be undefined.
        if (bits < 1 || bits > 32)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        // The same scaling as JUCE's reader: left-aligned in 32 bits, then to float.
        const auto shift = 32 - bits;
        // For 16 bits the shift is 16: a sample of 16384 becomes 2^30 and comes out at about 0.5.
        // The shift is done unsigned so that negative samples keep their bit pattern.
        const auto scale = 1.0f / (float) 0x7fffffff;
        // Cuts the last frame so that the vector never passes maxSamples: with 5000 wanted and
        // 4096 held, a 4096-sample frame gives 904.
        const auto take = std::min ((int) frame->header.blocksize, decoding.maxSamples - (int) decoding.samples.size());

        for (int i = 0; i < take; ++i)
            decoding.samples.push_back ((float) (juce::int32) ((juce::uint32) buffer[0][i] << shift) * scale);

        // Abort is also the normal way to stop once enough samples are held; the caller keeps
        // them.
        return (int) decoding.samples.size() < decoding.maxSamples ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                   : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    // A damaged frame is skipped by the decoder, which looks for the next one; nothing to add.
    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
}

std::vector<float> decodeFlacFirstChannel (juce::InputStream& stream, int maxSamples)
{
    Decoding decoding { stream, maxSamples, {} };

    if (maxSamples <= 0)
        return {};

    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return {};

    if (FLAC__stream_decoder_init_stream (decoder, readFrom, nullptr, nullptr, nullptr, nullptr,
                                          writeTo, nullptr, onError, &decoding) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return std::move (decoding.samples);
}
