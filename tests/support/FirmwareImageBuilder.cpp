/*
 * Builds test firmware images byte by byte. build() lays out a 96-byte header from the public
 * fields, enciphers the payload with a SHA-256 keystream, and ends with a 32-byte HMAC over
 * everything before it. Both keys are derived from the secret and the header's model key, so
 * fields and messages must be set before build() is called; it changes none of them and can run
 * again after another change.
 */
#include "support/FirmwareImageBuilder.h"
#include <juce_cryptography/juce_cryptography.h>

namespace
{
    using Bytes = FirmwareImageBuilder::Bytes;

    Bytes sha256 (const Bytes& input)
    {
        auto raw = juce::SHA256 (input.data(), input.size()).getRawData();
        auto* p = static_cast<const uint8_t*> (raw.getData());
        return Bytes (p, p + raw.getSize());
    }

    template <typename Container>
    void append (Bytes& out, const Container& bytes)
    {
        out.insert (out.end(), std::begin (bytes), std::end (bytes));
    }

    void appendLittleEndian (Bytes& out, uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            out.push_back ((uint8_t) (value >> (8 * i)));
    }

    Bytes deriveKey (const char* label, const FirmwareImageBuilder& image)
    {
        // Takes exactly nine characters, without the terminating zero, so a label must be at least
        // that long. 9 + 32 + 16 bytes make the 57 asserted below.
        Bytes input (label, label + 9);
        append (input, image.secret);
        append (input, image.modelKey);
        jassert (input.size() == 57);
        return sha256 (input);
    }

    // RFC 2104 written out: key zero-padded to 64 bytes, inner pad 0x36, outer pad 0x5c.
    Bytes hmac (const Bytes& key, const Bytes& message)
    {
        Bytes paddedKey (key);
        // Keys here are 32-byte digests, so this only ever pads; a key over 64 bytes would be cut,
        // not hashed first as the RFC asks.
        paddedKey.resize (64, 0);

        Bytes inner;
        for (auto b : paddedKey)
            inner.push_back ((uint8_t) (b ^ 0x36));
        append (inner, message);

        Bytes outer;
        for (auto b : paddedKey)
            outer.push_back ((uint8_t) (b ^ 0x5c));
        append (outer, sha256 (inner));

        return sha256 (outer);
    }
}

std::array<uint8_t, 32> FirmwareImageBuilder::testSecret()
{
    std::array<uint8_t, 32> s;

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (uint8_t) (0xa5 ^ (i * 7));

    return s;
}

juce::String FirmwareImageBuilder::testSecretHex()
{
    auto s = testSecret();
    return juce::String::toHexString (s.data(), (int) s.size(), 0);
}

FirmwareImageBuilder::Field16 FirmwareImageBuilder::textField (const char* text)
{
    Field16 field {};

    // A text of 16 or more characters fills the field and leaves no terminating zero.
    for (size_t i = 0; i < field.size() && text[i] != 0; ++i)
        field[i] = (uint8_t) text[i];

    return field;
}

FirmwareImageBuilder& FirmwareImageBuilder::withMessages (const std::vector<Bytes>& messages)
{
    for (auto& m : messages)
        append (payload, m);

    return *this;
}

juce::MemoryBlock FirmwareImageBuilder::build() const
{
    Bytes image;
    append (image, magic);
    appendLittleEndian (image, formatVersion, 2);
    appendLittleEndian (image, headerSize, 2);
    append (image, modelKey);
    append (image, version);
    append (image, reservedA);
    // An override changes only this field: the loop below still enciphers the whole payload.
    appendLittleEndian (image, payloadLength.value_or ((uint32_t) payload.size()), 4);
    append (image, nonce);
    append (image, reservedB);
    jassert (image.size() == 96);

    auto cipherKey = deriveKey ("VTMFW-ENC", *this);

    for (size_t offset = 0; offset < payload.size(); offset += 32)
    {
        Bytes blockInput (cipherKey);
        append (blockInput, nonce);
        // The block number makes each 32-byte stretch of keystream different. A 40-byte payload
        // takes blocks 0 and 1 and uses 8 bytes of the second; an empty one takes none.
        appendLittleEndian (blockInput, (uint32_t) (offset / 32), 4);
        auto stream = sha256 (blockInput);

        for (size_t i = offset; i < payload.size() && i < offset + 32; ++i)
            image.push_back ((uint8_t) (payload[i] ^ stream[i - offset]));
    }

    // The tag is computed before append() grows the image, so it covers the header and the
    // enciphered payload but not itself.
    append (image, hmac (deriveKey ("VTMFW-TAG", *this), image));
    return juce::MemoryBlock (image.data(), image.size());
}

bool FirmwareImageBuilder::writeTo (const juce::File& file) const
{
    auto bytes = build();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
