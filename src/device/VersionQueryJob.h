/*
 * Declares a link job that holds the version text from the answer check until the completion
 * callback.
 */
#pragma once

#include "device/LinkJob.h"

/** Asks the unit for its firmware version text. */
class VersionQueryJob final : public LinkJob
{
public:
    using Done = std::function<void (LinkResult, juce::String version)>;

    explicit VersionQueryJob (Done);

    AnswerCheck checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload) override;

private:
    void complete (LinkResult) override;

    Done onDone;
    /* Stays empty until an answer is accepted. */
    juce::String version;
};
