#pragma once

#include <juce_core/juce_core.h>

/** False when the stream is an AIFF or AIFC file that claims more than its bytes hold where JUCE's
    reader of it believes the claim: a marker (MARK) or comment (COMT) chunk that counts more
    entries than its bytes could carry, or an instrument (INST) chunk longer than both its fixed
    size and the rest of the file. True for any other stream, and for such a file without those
    claims. The stream is read from its current position and left wherever the walk stops.

    JUCE's AIFF reader takes the counts as they are: for each entry it reads on past the chunk and
    the file's end, and it keeps four metadata strings an entry, so a file of a few bytes that
    claims 65,535 of them costs seconds. It allocates an instrument chunk's claimed length before
    reading it, up to 4 GB for a file of a few bytes. Asked first, the reader is given only files
    whose headers cost what their bytes do.
*/
bool aiffClaimsFitItsBytes (juce::InputStream&);
