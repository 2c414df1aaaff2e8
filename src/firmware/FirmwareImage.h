#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "firmware/FirmwareCrypto.h"
#include <optional>
#include <vector>

/** A ".vtmfw" firmware image as read from its file: a 96-byte header, an enciphered payload of
    SysEx messages and an HMAC-SHA256 tag over both.

    Every field but the status is empty unless the status is ok.
*/
struct FirmwareImage
{
    enum class Status
    {
        ok          = 0,
        unreadable  = 1,   // the file could not be loaded, or none was chosen
        notFirmware = 2,   // too short for the magic, or the magic differs
        newerFormat = 3,   // a format version this program does not know yet
        damaged     = 4    // any other fault, including a tag that does not authenticate
    };

    Status status = Status::unreadable;
    juce::String modelKey;                      // compared with a unit definition id
    juce::String version;                       // may be empty
    std::vector<juce::MidiMessage> messages;    // in file order, time stamp 0; never empty when ok
};

/** The labels that separate the tag key from the cipher key. Whoever makes images uses the same. */
inline constexpr const char* firmwareTagLabel    = "VTMFW-TAG";
inline constexpr const char* firmwareCipherLabel = "VTMFW-ENC";

/** The largest file taken for an image. No unit holds a firmware anywhere near this size, and a
    wrongly chosen file of gigabytes is then turned away at once instead of being read into memory.
*/
inline constexpr juce::int64 maxFirmwareImageBytes = 64 * 1024 * 1024;

/** Loads the whole file and reads it with parseFirmwareImage; a file that cannot be loaded, or is
    larger than maxFirmwareImageBytes, is unreadable. Without a secret no image authenticates, so a
    well-formed one comes back damaged.

    When fileDigest is given and the file was loaded, it receives the SHA-256 of the very bytes
    that were read, so that a later reading can tell whether the file still holds them. Hashing a
    whole image costs a pass over it, so only a caller that keeps the digest asks for one.
*/
FirmwareImage loadFirmwareImage (const juce::File& file, const std::optional<FirmwareImageSecret>& secret,
                                 FirmwareDigest* fileDigest = nullptr);

/** Checks, authenticates and deciphers an image held in memory. Nothing is deciphered until the tag
    has matched, and a failure leaves every field but the status empty.
*/
FirmwareImage parseFirmwareImage (const void* data, size_t numBytes, const std::optional<FirmwareImageSecret>& secret);

/** Cuts a byte run into SysEx messages: each 0xF0 up to the next 0xF7, both included. Bytes
    outside messages are skipped, and an 0xF0 with no 0xF7 after it ends the scan.
*/
std::vector<juce::MidiMessage> splitSysExMessages (const void* data, size_t numBytes);
