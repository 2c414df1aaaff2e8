#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

/** Makes ".vtmfw" images for tests.

    It computes the keys, the keystream and the tag itself, from juce::SHA256 over buffers that it
    lays out byte by byte, and shares no code with the reader: a mistake in the reader's hashing
    cannot be mirrored here and so go unnoticed.

    Every header field is a public member so that a test can spoil exactly one of them; build()
    still tags whatever the header then holds, so only the spoiled field is wrong.
*/
struct FirmwareImageBuilder
{
    using Field16 = std::array<uint8_t, 16>;
    using Bytes = std::vector<uint8_t>;

    /** The secret the tests use; its settings form is testSecretHex(). */
    static std::array<uint8_t, 32> testSecret();
    static juce::String testSecretHex();

    /** ASCII text, zero-padded (or cut) to a 16-byte field. */
    static Field16 textField (const char* text);

    /** Appends messages to the plain payload. */
    FirmwareImageBuilder& withMessages (const std::vector<Bytes>& messages);

    /** The image's bytes: header, enciphered payload, tag. */
    juce::MemoryBlock build() const;

    /** Writes build() to the file, replacing it. */
    bool writeTo (const juce::File& file) const;

    std::array<uint8_t, 8> magic { 'V', 'T', 'M', 'F', 'W', 0, 0, 0 };
    uint16_t formatVersion = 1;
    uint16_t headerSize = 96;
    Field16 modelKey = textField ("veloria");
    Field16 version = textField ("2.4.1");
    std::array<uint8_t, 24> reservedA {};
    std::optional<uint32_t> payloadLength;      // the length field; by default the payload's size
    Field16 nonce { 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef };
    std::array<uint8_t, 8> reservedB {};
    Bytes payload;                              // plain; enciphered by build()
    std::array<uint8_t, 32> secret = testSecret();
};
