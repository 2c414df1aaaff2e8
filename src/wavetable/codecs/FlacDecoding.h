#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The first channel of a FLAC stream, decoded in order, at most maxSamples of it; empty when the
    stream is no FLAC or holds no samples.

    Only what the decoder delivers is returned. JUCE's FLAC reader fills whatever its decoder could
    not deliver with silence and reports success, so a cut-off file would come back as its header's
    length with a silent tail.
*/
std::vector<float> decodeFlacFirstChannel (juce::InputStream& stream, int maxSamples);

/** The first channel of a FLAC stream that decodes exactly as it was written, else empty.

    Every frame must pass its CRC, the stream must end after its last frame with as many samples as
    its STREAMINFO states and, where it carries one, match its MD5 signature. A stream that states
    or holds more than maxSamples gives nothing either. The samples are scaled as by
    decodeFlacFirstChannel.
*/
std::vector<float> decodeExactFlacFirstChannel (juce::InputStream& stream, int maxSamples);
