#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <vector>

/** Command letters of the unit's SysEx protocol. */
namespace SysExCommand
{
    enum : std::uint8_t
    {
        readChunk       = 'q',   // 0x71
        storeTable      = 'p',   // 0x70
        setLayout       = 'r',   // 0x72
        directory       = 's',   // 0x73
        previewTable    = 't',   // 0x74
        previewSwitch   = 'u',   // 0x75
        readControls    = 'v',   // 0x76
        readSettings    = 'w',   // 0x77
        writeSettings   = 'x',   // 0x78
        firmwareVersion = 'o',   // 0x6F
        acknowledge     = 'z',   // 0x7A; as a request: enter update mode
        erase           = '|',   // 0x7C
        restart         = '}',   // 0x7D
        dataBlock       = 0x7E,
        finalBlock      = 0x7F
    };
}

/** A request: F0 'V' 'T' 'M' 00 02 command-low command-high, the nibble-coded payload, F7. */
juce::MidiMessage makeCommandMessage (std::uint16_t command, const std::vector<std::uint8_t>& payload = {});

/** Each byte becomes two, high nibble first. */
std::vector<std::uint8_t> encodeNibbles (const std::vector<std::uint8_t>& bytes);

/** Decodes the nibble pairs after an answer body's command and status bytes.
    Fails on a body shorter than 2 bytes or of odd length; only the low four bits of each byte count.
*/
bool decodeNibbles (const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out);

/** CRC-32 (0x04C11DB7, MSB first, no reflection, no final XOR) over whole little-endian 32-bit
    words; a trailing 1 to 3 bytes are not covered.
*/
std::uint32_t crc32Words (const std::uint8_t* data, size_t length);

/** Appends a CRC as 4 bytes, most significant first. */
void appendCrc (std::vector<std::uint8_t>& bytes, std::uint32_t crc);

/** Reads 4 bytes, most significant first. */
std::uint32_t readCrc (const std::uint8_t* bytes);

/** The version text of a firmware-version answer: payload bytes 1 to 16; a 0 ends it; only
    printable ASCII (32..126) enters it.
*/
juce::String decodeVersionText (const std::vector<std::uint8_t>& payload);
