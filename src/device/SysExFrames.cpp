/*
 * Builds the unit's SysEx requests, decodes its answers and handles the checksums and version text
 * they carry. Payload bytes travel as nibble pairs, because a SysEx data byte has only seven
 * usable bits. The functions keep no state between calls; the CRC table they share is filled once
 * and then only read.
 */
#include "device/SysExFrames.h"

juce::MidiMessage makeCommandMessage (std::uint16_t command, const std::vector<std::uint8_t>& payload)
{
    // createSysExMessage adds F0 and F7 itself. The command bytes go out without nibble coding, so
    // each must stay below 0x80.
    std::vector<std::uint8_t> data { 'V', 'T', 'M', 0x00, 0x02,
                                     (std::uint8_t) (command & 0xff), (std::uint8_t) (command >> 8) };
    auto nibbles = encodeNibbles (payload);
    data.insert (data.end(), nibbles.begin(), nibbles.end());
    return juce::MidiMessage::createSysExMessage (data.data(), (int) data.size());
}

std::vector<std::uint8_t> encodeNibbles (const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out (bytes.size() * 2);

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // 0xA5 becomes 0x0A, 0x05.
        out[2 * i]     = (std::uint8_t) (bytes[i] >> 4);
        out[2 * i + 1] = (std::uint8_t) (bytes[i] & 0x0f);
    }

    return out;
}

bool decodeNibbles (const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out)
{
    // A body with only command and status is valid and decodes to nothing; on failure out keeps
    // its old content.
    if (body.size() < 2 || (body.size() & 1) != 0)
        return false;

    out.clear();
    out.reserve ((body.size() - 2) / 2);

    for (size_t i = 2; i + 1 < body.size(); i += 2)
        out.push_back ((std::uint8_t) (((body[i] & 0x0f) << 4) | (body[i + 1] & 0x0f)));

    return true;
}

namespace
{
    // Feeding a little-endian word and shifting 32 times is the same as feeding its four bytes
    // most significant first, so a byte table gives the same CRC eight times faster.
    struct CrcTable
    {
        CrcTable()
        {
            for (std::uint32_t n = 0; n < 256; ++n)
            {
                auto c = n << 24;

                for (int bit = 0; bit < 8; ++bit)
                    c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;

                entries[n] = c;
            }
        }

        std::uint32_t entries[256];
    };

    const CrcTable crcTable;
}

std::uint32_t crc32Words (const std::uint8_t* data, size_t length)
{
    std::uint32_t crc = 0;

    // Bytes 01 02 03 04 are fed as 04 03 02 01. Fewer than four bytes give 0.
    for (size_t i = 0; i + 3 < length; i += 4)
        for (int b = 3; b >= 0; --b)
            crc = (crc << 8) ^ crcTable.entries[(crc >> 24) ^ data[i + (size_t) b]];

    return crc;
}

void appendCrc (std::vector<std::uint8_t>& bytes, std::uint32_t crc)
{
    bytes.push_back ((std::uint8_t) (crc >> 24));
    bytes.push_back ((std::uint8_t) (crc >> 16));
    bytes.push_back ((std::uint8_t) (crc >> 8));
    bytes.push_back ((std::uint8_t) crc);
}

// The caller must supply four readable bytes. Each is widened before the shift, so a top byte of
// 0x80 or more stays unsigned.
std::uint32_t readCrc (const std::uint8_t* bytes)
{
    return ((std::uint32_t) bytes[0] << 24) | ((std::uint32_t) bytes[1] << 16)
         | ((std::uint32_t) bytes[2] << 8)  |  (std::uint32_t) bytes[3];
}

juce::String decodeVersionText (const std::vector<std::uint8_t>& payload)
{
    juce::String text;

    // Byte 0 is not text and is skipped.
    for (size_t i = 1; i <= 16 && i < payload.size(); ++i)
    {
        const auto c = payload[i];

        if (c == 0)
            break;

        if (c >= 32 && c <= 126)
            text << (char) c;
    }

    return text;
}
