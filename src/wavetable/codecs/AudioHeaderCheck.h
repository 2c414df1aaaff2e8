#pragma once

#include <juce_core/juce_core.h>

/** False when the stream is a WAV or AIFF (or AIFC) file whose header claims more than its bytes
    hold, where JUCE's reader of it believes the claim:
    - an AIFF marker (MARK) or comment (COMT) chunk that counts more entries than its bytes could
      carry: for each entry the reader reads on past the chunk and the file's end and keeps four
      metadata strings, so 22 bytes that claim 65,535 of them cost seconds;
    - a chunk that the reader allocates at its claimed length before reading it (AIFF INST; WAV
      bext, smpl, inst and cue) claiming more than the rest of the file: up to 4 GB for a file of
      a few bytes.
    True for any other stream, and for such a file without those claims. The stream is read from
    its current position and left wherever the walk stops. Asked first, the readers are given only
    files whose headers cost what their bytes do.
*/
bool headerClaimsFitTheFile (juce::InputStream&);
