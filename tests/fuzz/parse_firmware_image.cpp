// Feeds arbitrary bytes to the image reader under a fixed secret.
//
// The first input byte is a control byte, the rest is the image. With its lowest bit set the
// target writes a correct tag over the image before reading it, so that the fuzzer also reaches
// the deciphering and splitting behind the tag check, which random bytes would never pass.

#include "firmware/FirmwareImage.h"
#include <cstdlib>
#include <cstring>

namespace
{
    const FirmwareImageSecret& fuzzSecret()
    {
        static const FirmwareImageSecret secret = []
        {
            FirmwareImageSecret s;
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = (uint8_t) (0xa5 ^ (i * 7));
            return s;
        }();

        return secret;
    }

    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const bool retag = (data[0] & 1) != 0;
    std::vector<uint8_t> image (data + 1, data + size);

    if (retag && image.size() >= 128)
    {
        auto signedLength = image.size() - 32;
        auto tag = hmacSha256 (deriveFirmwareKey (firmwareTagLabel, image.data() + 12, fuzzSecret()), image.data(), signedLength);
        std::memcpy (image.data() + signedLength, tag.data(), tag.size());
    }

    auto result = parseFirmwareImage (image.data(), image.size(), fuzzSecret());

    if (result.status == FirmwareImage::Status::ok)
    {
        check (! result.messages.empty());
        check (result.modelKey.length() <= 16 && result.version.length() <= 16);

        for (auto& m : result.messages)
            check (m.getRawDataSize() >= 2 && m.getRawData()[0] == 0xf0 && m.getRawData()[m.getRawDataSize() - 1] == 0xf7);
    }
    else
    {
        check (result.modelKey.isEmpty() && result.version.isEmpty() && result.messages.empty());
    }

    return 0;
}
