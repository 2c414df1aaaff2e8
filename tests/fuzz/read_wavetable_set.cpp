// libFuzzer target: the set reader on an in-memory archive must neither crash, leak nor allocate
// without bound, whatever the archive, its manifest or its FLAC entries hold.
#include "wavetable/codecs/WavetableSetFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    WavetableSet set;
    readWavetableSet (stream, "fuzz.vtmwt", set);
    return 0;
}
