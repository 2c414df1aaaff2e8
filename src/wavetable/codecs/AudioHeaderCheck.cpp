#include "wavetable/codecs/AudioHeaderCheck.h"

#include <algorithm>
#include <cstring>

namespace
{
    /** The least an entry of either AIFF list takes: a marker is an id, a position and a padded
        Pascal string of at least two bytes; a comment a time stamp, a marker id, a text length
        and no text.
    */
    constexpr juce::int64 smallestEntry = 8;

    /** What a chunk that is allocated at its claimed length may claim past the file's end: more
        than the fixed part of any of them (a WAV bext chunk's is 602 bytes), and nothing to
        allocate, so that a file cut inside one still reads.
    */
    constexpr juce::int64 harmlessClaim = 1024;

    bool readTag (juce::InputStream& in, char (&tag)[4])
    {
        return in.read (tag, 4) == 4;
    }

    bool is (const char (&tag)[4], const char* name)
    {
        return std::memcmp (tag, name, 4) == 0;
    }

    bool fitsTheFile (juce::int64 claimed, juce::int64 dataStart, juce::int64 fileEnd)
    {
        return claimed <= std::max (harmlessClaim, fileEnd - dataStart);
    }

    /** From just after "FORM". */
    bool aiffClaimsFit (juce::InputStream& in)
    {
        // Walked as JUCE's reader walks it: up to the end the form claims, signed, each chunk
        // starting on the first even byte from the end of the one before.
        const auto formEnd = in.getPosition() + (juce::int64) in.readIntBigEndian();
        char tag[4];

        if (! readTag (in, tag) || ! (is (tag, "AIFF") || is (tag, "AIFC")))
            return true;

        const auto fileEnd = in.getTotalLength();

        while (in.getPosition() < formEnd && readTag (in, tag))
        {
            const auto length = (juce::int64) (juce::uint32) in.readIntBigEndian();
            const auto dataStart = in.getPosition();
            const auto chunkEnd = dataStart + length;

            if (is (tag, "MARK") || is (tag, "COMT"))
            {
                // The bytes the reader will really find, not the ones the chunk claims.
                const auto held = std::min (chunkEnd, fileEnd) - dataStart - 2;
                const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();

                if (count * smallestEntry > std::max<juce::int64> (held, 0))
                    return false;
            }
            else if (is (tag, "INST") && ! fitsTheFile (length, dataStart, fileEnd))
            {
                return false;
            }

            if (chunkEnd >= fileEnd || ! in.setPosition (chunkEnd + (chunkEnd & 1)))
                break;
        }

        return true;
    }

    /** From just after "RIFF" or "RF64". Every chunk to the file's end, each padded to an even
        length: JUCE's reader goes no further.
    */
    bool wavClaimsFit (juce::InputStream& in)
    {
        char tag[4];
        in.skipNextBytes (4);

        if (! readTag (in, tag) || ! is (tag, "WAVE"))
            return true;

        const auto fileEnd = in.getTotalLength();

        while (readTag (in, tag))
        {
            const auto length = (juce::int64) (juce::uint32) in.readInt();
            const auto dataStart = in.getPosition();
            const auto allocated = is (tag, "bext") || is (tag, "smpl") || is (tag, "inst")
                                || is (tag, "INST") || is (tag, "cue ");

            if (allocated && ! fitsTheFile (length, dataStart, fileEnd))
                return false;

            const auto chunkEnd = dataStart + length + (length & 1);

            if (chunkEnd >= fileEnd || ! in.setPosition (chunkEnd))
                break;
        }

        return true;
    }
}

bool headerClaimsFitTheFile (juce::InputStream& in)
{
    char tag[4];

    if (! readTag (in, tag))
        return true;

    if (is (tag, "FORM"))
        return aiffClaimsFit (in);

    if (is (tag, "RIFF") || is (tag, "RF64"))
        return wavClaimsFit (in);

    return true;
}
