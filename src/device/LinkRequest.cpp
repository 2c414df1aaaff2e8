/*
 * Pairs each encoded command with the letter that answers it, and builds checksummed payloads.
 */
#include "device/LinkRequest.h"
#include "device/SysExFrames.h"

LinkRequest LinkRequest::make (std::uint8_t command, const std::vector<std::uint8_t>& payload, std::uint8_t expectedReply)
{
    // answerNamesRequest stays false, so the engine holds this request back while earlier answers
    // are owed.
    return { makeCommandMessage (command, payload), expectedReply };
}

std::vector<std::uint8_t> LinkRequest::withCrc (std::uint8_t head, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> payload;
    payload.reserve (bytes.size() + 5);
    payload.push_back (head);
    payload.insert (payload.end(), bytes.begin(), bytes.end());
    // The checksum covers bytes alone, not the head.
    appendCrc (payload, crc32Words (bytes.data(), bytes.size()));
    return payload;
}
