#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

/** A SHA-256 result: image keys, tags and digests are all of this size. */
using FirmwareDigest = std::array<uint8_t, 32>;

/** The 32-byte secret from which image keys are derived.

    The program contains none: it comes from the user's settings at run time (see
    firmwareImageSecretSettingKey), and it must never be logged, shown or written anywhere else.
*/
using FirmwareImageSecret = std::array<uint8_t, 32>;

/** The settings key under which the image secret is kept, as 64 hexadecimal digits. */
inline constexpr const char* firmwareImageSecretSettingKey = "firmware.imageSecret";

/** Reads the settings' form of the secret: exactly 64 hexadecimal digits (either case, surrounding
    white space ignored). Anything else, including an empty value, gives no secret, so that no
    image authenticates rather than one being checked against a wrong key.
*/
std::optional<FirmwareImageSecret> parseFirmwareImageSecret (const juce::String& settingValue);

/** SHA-256 of a block of bytes. */
FirmwareDigest sha256Digest (const void* data, size_t numBytes);

/** HMAC-SHA256 (RFC 2104) with a 32-byte key. */
FirmwareDigest hmacSha256 (const FirmwareDigest& key, const void* data, size_t numBytes);

/** An image key: SHA-256 over the label (without its terminating zero), the secret and the
    16-byte model-key field of the image header.
*/
FirmwareDigest deriveFirmwareKey (const char* label, const uint8_t* modelKeyField, const FirmwareImageSecret& secret);

/** XORs the image keystream onto the data in place; enciphering and deciphering are the same call.
    Each 32-byte stretch i uses SHA-256 over the key, the 16-byte nonce and i (32-bit little-endian).
*/
void applyFirmwareKeystream (void* data, size_t numBytes, const FirmwareDigest& key, const uint8_t* nonce);
