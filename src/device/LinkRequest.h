#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <vector>

/** One request to the selected unit, and the answer that completes it. */
struct LinkRequest
{
    juce::MidiMessage message;
    std::uint8_t expectedReply = 0;

    /** Its answer names it, so that a late answer to another request's send is told apart from
        its own when it comes (LinkJob::AnswerCheck::stale).
    */
    bool answerNamesRequest = false;

    static LinkRequest make (std::uint8_t command, const std::vector<std::uint8_t>& payload, std::uint8_t expectedReply);

    /** A payload of a head byte, the bytes and their checksum, as tables travel. */
    static std::vector<std::uint8_t> withCrc (std::uint8_t head, const std::vector<std::uint8_t>& bytes);
};
