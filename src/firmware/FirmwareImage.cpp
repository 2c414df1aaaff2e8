#include "firmware/FirmwareImage.h"
#include <cstring>
#include <limits>
#include <new>

namespace
{
    constexpr size_t headerSize = 96;
    constexpr size_t tagSize = 32;
    constexpr uint8_t magic[8] = { 'V', 'T', 'M', 'F', 'W', 0, 0, 0 };

    constexpr size_t formatVersionOffset = 8;
    constexpr size_t headerSizeOffset = 10;
    constexpr size_t modelKeyOffset = 12;
    constexpr size_t versionOffset = 28;
    constexpr size_t textFieldSize = 16;
    constexpr size_t payloadLengthOffset = 68;
    constexpr size_t nonceOffset = 72;

    FirmwareImage withStatus (FirmwareImage::Status status)
    {
        FirmwareImage image;
        image.status = status;
        return image;
    }

    uint16_t readUInt16 (const uint8_t* p) noexcept    { return (uint16_t) (p[0] | (p[1] << 8)); }

    uint32_t readUInt32 (const uint8_t* p) noexcept
    {
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    /** Compares two tags without stopping at the first difference, so the time taken tells nothing
        about how much of a forged tag was right.
    */
    bool tagsMatch (const uint8_t* a, const uint8_t* b) noexcept
    {
        volatile uint8_t difference = 0;

        for (size_t i = 0; i < tagSize; ++i)
            difference = (uint8_t) (difference | (a[i] ^ b[i]));

        return difference == 0;
    }

    /** Bytes up to the first zero (or all of them), each byte one character from U+0000 to U+00FF. */
    juce::String textField (const uint8_t* field)
    {
        juce::juce_wchar characters[textFieldSize + 1] = {};
        size_t length = 0;

        while (length < textFieldSize && field[length] != 0)
        {
            characters[length] = (juce::juce_wchar) field[length];
            ++length;
        }

        return juce::String (juce::CharPointer_UTF32 (characters), length);
    }
}

FirmwareImage loadFirmwareImage (const juce::File& file, const std::optional<FirmwareImageSecret>& secret,
                                 FirmwareDigest* fileDigest)
{
    try
    {
        if (file.getSize() > maxFirmwareImageBytes)
            return withStatus (FirmwareImage::Status::unreadable);

        // Read no more than one byte past the limit: a device file or one that grows meanwhile
        // would otherwise be read for as long as it gives bytes.
        juce::FileInputStream in (file);
        juce::MemoryBlock bytes;

        if (! in.openedOk() || file.isDirectory()
             || in.readIntoMemoryBlock (bytes, (ssize_t) maxFirmwareImageBytes + 1) > (size_t) maxFirmwareImageBytes)
            return withStatus (FirmwareImage::Status::unreadable);

        if (fileDigest != nullptr)
            *fileDigest = sha256Digest (bytes.getData(), bytes.getSize());

        return parseFirmwareImage (bytes.getData(), bytes.getSize(), secret);
    }
    catch (const std::bad_alloc&)
    {
        // A file too large to hold in memory is reported like any other file that cannot be loaded.
        return withStatus (FirmwareImage::Status::unreadable);
    }
}

FirmwareImage parseFirmwareImage (const void* data, size_t numBytes, const std::optional<FirmwareImageSecret>& secret)
{
    using Status = FirmwareImage::Status;
    auto* bytes = static_cast<const uint8_t*> (data);

    if (numBytes < sizeof (magic) || std::memcmp (bytes, magic, sizeof (magic)) != 0)
        return withStatus (Status::notFirmware);

    if (numBytes < formatVersionOffset + 2)
        return withStatus (Status::damaged);

    auto formatVersion = readUInt16 (bytes + formatVersionOffset);

    if (formatVersion >= 2)
        return withStatus (Status::newerFormat);

    if (formatVersion != 1)
        return withStatus (Status::damaged);

    if (numBytes < headerSize + tagSize || readUInt16 (bytes + headerSizeOffset) != headerSize)
        return withStatus (Status::damaged);

    // In 64 bits, so that a length field near 4 GiB cannot wrap round to a small file size.
    auto payloadLength = (uint64_t) readUInt32 (bytes + payloadLengthOffset);

    if ((uint64_t) numBytes != payloadLength + headerSize + tagSize)
        return withStatus (Status::damaged);

    if (! secret.has_value())
        return withStatus (Status::damaged);

    auto* modelKeyField = bytes + modelKeyOffset;
    auto signedLength = headerSize + (size_t) payloadLength;
    auto expectedTag = hmacSha256 (deriveFirmwareKey (firmwareTagLabel, modelKeyField, *secret), bytes, signedLength);

    if (! tagsMatch (expectedTag.data(), bytes + signedLength))
        return withStatus (Status::damaged);

    std::vector<uint8_t> payload (bytes + headerSize, bytes + signedLength);
    applyFirmwareKeystream (payload.data(), payload.size(),
                            deriveFirmwareKey (firmwareCipherLabel, modelKeyField, *secret),
                            bytes + nonceOffset);

    auto messages = splitSysExMessages (payload.data(), payload.size());

    if (messages.empty())
        return withStatus (Status::damaged);

    FirmwareImage image;
    image.status = Status::ok;
    image.modelKey = textField (modelKeyField);
    image.version = textField (bytes + versionOffset);
    image.messages = std::move (messages);
    return image;
}

std::vector<juce::MidiMessage> splitSysExMessages (const void* data, size_t numBytes)
{
    std::vector<juce::MidiMessage> messages;

    if (numBytes == 0)
        return messages;

    auto* next = static_cast<const uint8_t*> (data);
    auto* end = next + numBytes;

    while (next < end)
    {
        auto* start = static_cast<const uint8_t*> (std::memchr (next, 0xf0, (size_t) (end - next)));

        if (start == nullptr)
            break;

        auto* stop = static_cast<const uint8_t*> (std::memchr (start + 1, 0xf7, (size_t) (end - start - 1)));

        if (stop == nullptr)
            break;

        auto length = (size_t) (stop - start) + 1;

        // A message longer than a MidiMessage can hold could never be sent; treat it like an unended one.
        if (length > (size_t) std::numeric_limits<int>::max())
            break;

        messages.emplace_back (start, (int) length, 0.0);
        next = stop + 1;
    }

    return messages;
}
