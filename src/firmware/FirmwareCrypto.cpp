/*
 * Supplies the SHA-256 based steps for firmware images: reading the secret from its hex setting,
 * deriving keys from it, computing an HMAC and applying a keystream. The functions share no state;
 * they pass FirmwareDigest values on, so a derived key fits both hmacSha256() and
 * applyFirmwareKeystream().
 */
#include "firmware/FirmwareCrypto.h"
#include <juce_cryptography/juce_cryptography.h>
#include <algorithm>
#include <cstring>

namespace
{
    /** Presents two buffers as one stream, so the HMAC's inner hash can run over the pad block and
        the data without copying a whole image next to the one already in memory.
    */
    class JoinedInputStream final : public juce::InputStream
    {
    public:
        // Keeps pointers only, so both buffers must outlive the stream.
        JoinedInputStream (const uint8_t* firstData, size_t firstSize, const uint8_t* secondData, size_t secondSize) noexcept
            : first (firstData), second (secondData), firstLength (firstSize), totalLength (firstSize + secondSize)
        {
        }

        juce::int64 getTotalLength() override    { return (juce::int64) totalLength; }
        bool isExhausted() override               { return position >= totalLength; }
        juce::int64 getPosition() override        { return (juce::int64) position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // Clamping keeps position within totalLength, so the subtraction in read() cannot wrap
            // around.
            position = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) totalLength, newPosition);
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            auto* dest = static_cast<uint8_t*> (destBuffer);
            auto wanted = std::min ((size_t) std::max (maxBytesToRead, 0), totalLength - position);
            size_t done = 0;

            if (position < firstLength && wanted > 0)
            {
                // A read may span both buffers: with 64 bytes in the first, position 60 and 10
                // wanted, 4 come from the first and 6 from the second, starting at 60 + 4 - 64 =
                // 0.
                auto count = std::min (wanted, firstLength - position);
                std::memcpy (dest, first + position, count);
                done = count;
            }

            if (done < wanted)
                std::memcpy (dest + done, second + (position + done - firstLength), wanted - done);

            position += wanted;
            return (int) wanted;
        }

    private:
        const uint8_t* first;
        const uint8_t* second;
        size_t firstLength, totalLength, position = 0;
    };

    constexpr size_t hmacBlockSize = 64;

    FirmwareDigest digestOf (const juce::SHA256& hash)
    {
        FirmwareDigest result;
        auto raw = hash.getRawData();
        jassert (raw.getSize() == result.size());
        std::memcpy (result.data(), raw.getData(), result.size());
        return result;
    }

    std::array<uint8_t, hmacBlockSize> keyPad (const FirmwareDigest& key, uint8_t padByte) noexcept
    {
        std::array<uint8_t, hmacBlockSize> pad;
        pad.fill (padByte);

        // The key is shorter than the block. The bytes after it keep padByte, which equals padding
        // the key with zeros before the XOR, as HMAC requires.
        for (size_t i = 0; i < key.size(); ++i)
            pad[i] = (uint8_t) (key[i] ^ padByte);

        return pad;
    }
}

std::optional<FirmwareImageSecret> parseFirmwareImageSecret (const juce::String& settingValue)
{
    auto text = settingValue.trim();

    // Exactly 64 hex digits make 32 bytes, so the loop below needs no checks of its own.
    if (text.length() != 64 || ! text.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    FirmwareImageSecret secret;

    // The first digit of a pair is the high half: "a5" gives 10 << 4 | 5 = 165.
    for (int i = 0; i < 32; ++i)
        secret[(size_t) i] = (uint8_t) ((juce::CharacterFunctions::getHexDigitValue (text[i * 2]) << 4)
                                        | juce::CharacterFunctions::getHexDigitValue (text[i * 2 + 1]));

    return secret;
}

FirmwareDigest sha256Digest (const void* data, size_t numBytes)
{
    return digestOf (juce::SHA256 (data, numBytes));
}

FirmwareDigest hmacSha256 (const FirmwareDigest& key, const void* data, size_t numBytes)
{
    // The inner hash covers the pad and the data, the outer one the other pad and the inner
    // digest.
    auto innerPad = keyPad (key, 0x36);
    JoinedInputStream inner (innerPad.data(), innerPad.size(), static_cast<const uint8_t*> (data), numBytes);
    auto innerHash = digestOf (juce::SHA256 (inner));

    auto outerPad = keyPad (key, 0x5c);
    JoinedInputStream outer (outerPad.data(), outerPad.size(), innerHash.data(), innerHash.size());
    return digestOf (juce::SHA256 (outer));
}

// Hashes the label without its terminator, the secret and 16 bytes from modelKeyField, in that
// order; changing the order or a length changes the key.
FirmwareDigest deriveFirmwareKey (const char* label, const uint8_t* modelKeyField, const FirmwareImageSecret& secret)
{
    // One buffer of the final size: growing it piece by piece would leave copies of the secret
    // behind in the blocks it moved out of, where the wipe below cannot reach them.
    const auto labelLength = std::strlen (label);
    juce::MemoryBlock input (labelLength + secret.size() + 16);
    input.copyFrom (label, 0, labelLength);
    input.copyFrom (secret.data(), (int) labelLength, secret.size());
    input.copyFrom (modelKeyField, (int) (labelLength + secret.size()), 16);

    auto key = sha256Digest (input.getData(), input.getSize());
    input.fillWith (0);
    return key;
}

// XORs the data in place, so a second call with the same key and nonce restores it. The block
// index starts at 0 in each call, so data split over several calls would not give the same result
// as one call.
void applyFirmwareKeystream (void* data, size_t numBytes, const FirmwareDigest& key, const uint8_t* nonce)
{
    uint8_t blockInput[52];
    std::memcpy (blockInput, key.data(), 32);
    std::memcpy (blockInput + 32, nonce, 16);

    auto* bytes = static_cast<uint8_t*> (data);
    juce::uint32 index = 0;

    for (size_t offset = 0; offset < numBytes; offset += 32, ++index)
    {
        // The index goes in lowest byte first: 258 becomes 2, 1, 0, 0.
        for (int b = 0; b < 4; ++b)
            blockInput[48 + b] = (uint8_t) (index >> (8 * b));

        auto stream = sha256Digest (blockInput, sizeof (blockInput));
        // The last block may be short: 70 bytes take 32, 32 and 6.
        auto count = std::min ((size_t) 32, numBytes - offset);

        for (size_t i = 0; i < count; ++i)
            bytes[offset + i] ^= stream[i];
    }
}
