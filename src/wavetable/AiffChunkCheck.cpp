#include "wavetable/AiffChunkCheck.h"

#include <algorithm>
#include <cstring>

namespace
{
    /** The least an entry of either list takes: a marker is an id, a position and a padded
        Pascal string of at least two bytes; a comment a time stamp, a marker id, a text length
        and no text.
    */
    constexpr juce::int64 smallestEntry = 8;

    /** An instrument chunk's bytes: notes, velocities, gain and two loops. */
    constexpr juce::int64 instrumentBytes = 20;

    bool readTag (juce::InputStream& in, char (&tag)[4])
    {
        return in.read (tag, 4) == 4;
    }

    bool is (const char (&tag)[4], const char* name)
    {
        return std::memcmp (tag, name, 4) == 0;
    }
}

bool aiffClaimsFitItsBytes (juce::InputStream& in)
{
    char tag[4];

    if (! readTag (in, tag) || ! is (tag, "FORM"))
        return true;

    // Walked as JUCE's reader walks it: up to the end the form claims, signed, each chunk starting
    // on the first even byte from the end of the one before.
    const auto formEnd = in.getPosition() + (juce::int64) in.readIntBigEndian();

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
            // The bytes JUCE will really find, not the ones the chunk claims.
            const auto held = std::min (chunkEnd, fileEnd) - dataStart - 2;
            const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();

            if (count * smallestEntry > std::max<juce::int64> (held, 0))
                return false;
        }
        else if (is (tag, "INST") && length > std::max (instrumentBytes, fileEnd - dataStart))
        {
            return false;
        }

        if (chunkEnd >= fileEnd || ! in.setPosition (chunkEnd + (chunkEnd & 1)))
            break;
    }

    return true;
}
