#pragma once

#include <juce_core/juce_core.h>

/** False when the stream is an AIFF or AIFC file whose marker (MARK) or comment (COMT) chunk
    counts more entries than the bytes it holds could carry; true for any other stream, and for
    such a file whose lists fit. The stream is read from its current position and left wherever
    the walk stops.

    JUCE's AIFF reader takes these counts as they are: for each entry it reads on past the chunk
    and the file's end, and it keeps four metadata strings an entry, so a file of a few bytes that
    claims 65,535 of them costs seconds. Asked first, the reader is given only files whose lists
    cost what their bytes do.
*/
bool aiffListsFitTheirChunks (juce::InputStream&);
