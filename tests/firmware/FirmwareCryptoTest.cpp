/*
 * Pins the firmware crypto helpers to fixed results: the HMAC and the plain digest against known
 * vectors, the keystream by a round trip, and the secret parser by spellings it must accept or
 * refuse. Digests pass through hex(), so a mismatch prints as readable text. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>
#include "firmware/FirmwareCrypto.h"
#include "support/FirmwareImageBuilder.h"

namespace
{
    // A group size of 0 leaves out the spaces JUCE can put between bytes, so the result compares
    // directly with an unbroken lower-case digest.
    juce::String hex (const FirmwareDigest& d)    { return juce::String::toHexString (d.data(), (int) d.size(), 0); }

    std::vector<uint8_t> repeated (uint8_t value, size_t count)    { return std::vector<uint8_t> (count, value); }
}

TEST (FirmwareCrypto, HmacSha256MatchesRfc4231Vectors)
{
    struct Vector { std::vector<uint8_t> key; std::vector<uint8_t> data; const char* tag; };

    std::vector<uint8_t> key25;
    for (uint8_t b = 1; b <= 25; ++b)
        key25.push_back (b);

    auto text = [] (const char* s) { return std::vector<uint8_t> (s, s + std::strlen (s)); };

    const Vector vectors[] = {
        { repeated (0x0b, 20), text ("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7" },
        { text ("Jefe"), text ("what do ya want for nothing?"), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843" },
        { repeated (0xaa, 20), repeated (0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe" },
        { key25, repeated (0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b" },
    };

    for (auto& v : vectors)
    {
        // Keys shorter than 32 bytes are zero-padded, which HMAC does anyway on the way to 64.
        FirmwareDigest key {};
        // The copy has no bounds check of its own, so a vector's key may not exceed 32 bytes; the
        // longest here has 25.
        std::copy (v.key.begin(), v.key.end(), key.begin());
        EXPECT_EQ (hex (hmacSha256 (key, v.data.data(), v.data.size())), v.tag);
    }
}

TEST (FirmwareCrypto, Sha256DigestOfKnownInputs)
{
    EXPECT_EQ (hex (sha256Digest (nullptr, 0)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (hex (sha256Digest ("abc", 3)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST (FirmwareCrypto, KeystreamIsItsOwnInverse)
{
    FirmwareDigest key {};
    key[0] = 1;
    const uint8_t nonce[16] = { 9, 8, 7 };

    // 100 bytes make three full 32-byte stretches and four bytes of a fourth, so a partial last
    // stretch is covered too.
    std::vector<uint8_t> original (100);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = (uint8_t) i;

    auto data = original;
    applyFirmwareKeystream (data.data(), data.size(), key, nonce);
    // Without this check, a function that left the data alone would pass the round trip.
    EXPECT_NE (data, original);
    applyFirmwareKeystream (data.data(), data.size(), key, nonce);
    EXPECT_EQ (data, original);
}

TEST (FirmwareCrypto, SecretIsReadOnlyFromExactlySixtyFourHexDigits)
{
    auto expected = FirmwareImageBuilder::testSecret();
    auto valid = FirmwareImageBuilder::testSecretHex();

    for (auto& text : { valid, valid.toUpperCase(), " " + valid + "\n" })
    {
        auto secret = parseFirmwareImageSecret (text);
        ASSERT_TRUE (secret.has_value());
        EXPECT_TRUE (*secret == expected);
    }

    // Both replacements and the 0x form keep the length at 64, so they must fail on their
    // characters and not on their count.
    for (auto& text : { juce::String(), valid.dropLastCharacters (1), valid + "0",
                        valid.replaceSection (10, 1, "g"), valid.replaceSection (10, 1, " "),
                        "0x" + valid.substring (2) })
        EXPECT_FALSE (parseFirmwareImageSecret (text).has_value()) << text;
}
