#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The first channel of an Ogg Vorbis stream, decoded in order from its first page, at most
    maxSamples of it; empty when the stream is no Ogg Vorbis or holds no samples.

    JUCE's Ogg reader moves the decoder by granule position whenever its own count and the
    decoder's disagree. Early encoders put the first audio packets on the page of the last
    header, which the decoder skips on opening: JUCE then reports the right length but returns
    the audio shifted, with a stretch of it repeated where the two counts meet again.
*/
std::vector<float> decodeOggVorbisFirstChannel (juce::InputStream& stream, int maxSamples);
