/*
 * Decodes the first channel of a FLAC stream to floats through libFLAC's callbacks. Both public
 * functions run the same decode, which passes a Decoding to each callback as its client pointer:
 * one callback feeds bytes in, one collects samples, and the others note the stated length and any
 * damage. The tolerant mode keeps whatever was delivered, while the exact mode returns nothing
 * unless the whole stream checks out at the end.
 */
#include "wavetable/codecs/FlacDecoding.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <limits>

namespace
{
    struct Decoding
    {
        juce::InputStream& stream;
        const int maxSamples;
        const bool exact;
        std::vector<float> samples;
        FLAC__uint64 statedSamples = 0;     // STREAMINFO's total; 0 when the stream does not state it
        // Set by a decoder error, a stated total above maxSamples or, in exact mode, a frame that
        // does not fit. The tolerant mode ignores it.
        bool damaged = false;
    };

    FLAC__StreamDecoderReadStatus readFrom (const FLAC__StreamDecoder*, FLAC__byte* buffer, size_t* bytes, void* client)
    {
        auto& decoding = *static_cast<Decoding*> (client);
        const auto got = decoding.stream.read (buffer, (int) std::min<size_t> (*bytes, (size_t) std::numeric_limits<int>::max()));
        *bytes = (size_t) std::max (0, got);
        // A failed read counts as the end of the stream, just as an empty one does.
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderWriteStatus writeTo (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const buffer[], void* client)
    {
        auto& decoding = *static_cast<Decoding*> (client);
        const auto bits = (int) frame->header.bits_per_sample;
        const auto room = decoding.maxSamples - (int) decoding.samples.size();

        // Other depths would make the shift below negative or 32 and more, which is undefined for
        // a 32-bit value.
        if (bits < 1 || bits > 32)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;

        // An exact decoding refuses a frame that would overrun the limit, where the tolerant one
        // takes the part that fits.
        if (decoding.exact && (decoding.damaged || (int) frame->header.blocksize > room))
        {
            decoding.damaged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // The same scaling as JUCE's reader: left-aligned in 32 bits, then to float.
        const auto shift = 32 - bits;
        const auto scale = 1.0f / (float) 0x7fffffff;
        const auto take = std::min ((int) frame->header.blocksize, room);

        // With 16 bits the shift is 16, so a sample of 16384 becomes 1073741824 and then about
        // 0.5. The shift is done unsigned, and the cast back to signed restores the sign.
        for (int i = 0; i < take; ++i)
            decoding.samples.push_back ((float) (juce::int32) ((juce::uint32) buffer[0][i] << shift) * scale);

        // A full buffer ends a tolerant decoding early. An exact one goes on, so that surplus
        // frames are noticed and the end of the stream is reached.
        return decoding.exact || (int) decoding.samples.size() < decoding.maxSamples ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                                                                                     : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& decoding = *static_cast<Decoding*> (client);

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        decoding.statedSamples = metadata->data.stream_info.total_samples;

        // The stated total comes from the file, so memory is reserved for it only within the
        // limit.
        if (decoding.statedSamples > (FLAC__uint64) decoding.maxSamples)
            decoding.damaged = true;
        else
            decoding.samples.reserve ((size_t) decoding.statedSamples);
    }

    // A damaged frame is skipped by the decoder, which looks for the next one; only an exact
    // decoding refuses the stream for it.
    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client)
    {
        static_cast<Decoding*> (client)->damaged = true;
    }

    std::vector<float> decode (juce::InputStream& stream, int maxSamples, bool exact)
    {
        Decoding decoding { stream, maxSamples, exact, {} };

        if (maxSamples <= 0)
            return {};

        auto* decoder = FLAC__stream_decoder_new();

        if (decoder == nullptr)
            return {};

        // Finishing compares the MD5 signature, where the stream carries one.
        FLAC__stream_decoder_set_md5_checking (decoder, exact);
        bool ended = false;

        // The seek, tell, length and end-of-file callbacks are left null, so the stream is just
        // read forwards from its current position.
        if (FLAC__stream_decoder_init_stream (decoder, readFrom, nullptr, nullptr, nullptr, nullptr,
                                              writeTo, onMetadata, onError, &decoding) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            ended = FLAC__stream_decoder_process_until_end_of_stream (decoder)
                 && FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
            // The state is read before finishing, which resets the decoder. Finish stands first in
            // the condition so that it runs even after a failed decoding.
            ended = FLAC__stream_decoder_finish (decoder) && ended;
        }

        FLAC__stream_decoder_delete (decoder);

        // A stated total of 0 means unknown and is not compared.
        if (exact && (! ended || decoding.damaged || decoding.samples.empty()
                       || (decoding.statedSamples != 0 && decoding.statedSamples != (FLAC__uint64) decoding.samples.size())))
            return {};

        return std::move (decoding.samples);
    }
}

std::vector<float> decodeFlacFirstChannel (juce::InputStream& stream, int maxSamples)
{
    return decode (stream, maxSamples, false);
}

std::vector<float> decodeExactFlacFirstChannel (juce::InputStream& stream, int maxSamples)
{
    return decode (stream, maxSamples, true);
}
