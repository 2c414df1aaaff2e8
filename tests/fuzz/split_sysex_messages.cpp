// Feeds arbitrary bytes to the SysEx splitter and checks that every message it returns is a copy
// of the input, in order, from an 0xF0 to the first 0xF7 after it.

#include "firmware/FirmwareImage.h"
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto messages = splitSysExMessages (data, size);
    size_t searchFrom = 0;

    for (auto& m : messages)
    {
        auto length = (size_t) m.getRawDataSize();
        auto* bytes = m.getRawData();

        if (length < 2 || bytes[0] != 0xf0 || bytes[length - 1] != 0xf7
             || std::memchr (bytes + 1, 0xf7, length - 2) != nullptr)
            std::abort();

        auto* start = static_cast<const uint8_t*> (std::memchr (data + searchFrom, 0xf0, size - searchFrom));

        if (start == nullptr || (size_t) (start - data) + length > size || std::memcmp (start, bytes, length) != 0)
            std::abort();

        searchFrom = (size_t) (start - data) + length;
    }

    return 0;
}
