// Kept apart from the set reader so that the build-time tool that writes the factory set can use
// the reader and writer without the embedded resources it is producing.
#include "wavetable/codecs/WavetableSetFile.h"

#include <BinaryData.h>

WavetableSet loadFactoryWavetableSet()
{
    WavetableSet set;
    juce::MemoryInputStream stream (BinaryData::VeloriaFactorySet_vtmwt, (size_t) BinaryData::VeloriaFactorySet_vtmwtSize, false);
    readWavetableSet (stream, "The factory set", set);
    return set;
}
