/*
 * Writes a unit's settings when some are given, then reads them back, so that a successful
 * completion reports what the unit answered rather than what was asked. The layout fixed at
 * construction decides how the write is encoded and how the answer is parsed. checkAnswer()
 * gathers the values into the job, and complete() hands them to the callback that was given.
 */
#include "device/SettingsJob.h"
#include "device/SysExFrames.h"

namespace
{
    std::vector<LinkRequest> settingsRequests (std::optional<std::vector<std::uint8_t>> writePayload)
    {
        std::vector<LinkRequest> requests;

        if (writePayload.has_value())
            requests.push_back (LinkRequest::make (SysExCommand::writeSettings, *writePayload, SysExCommand::acknowledge));

        requests.push_back (LinkRequest::make (SysExCommand::readSettings, {}, SysExCommand::readSettings));
        return requests;
    }

    // Out-of-range values are clamped, not refused: channel 20 goes out as 15.
    std::vector<std::uint8_t> encodeUserSettings (SettingsJob::Layout layout, const UserConfigParams& p)
    {
        if (layout == SettingsJob::Layout::ithrane)
            return { (std::uint8_t) juce::jlimit (0, 1, p.mode), (std::uint8_t) juce::jlimit (0, 15, p.channel) };

        const auto s = UserConfigParams::toSlopeSteps (juce::jlimit (0.5, 1.9999, p.pitchSlope));
        return { (std::uint8_t) juce::jlimit (0, 1, p.mode), (std::uint8_t) (s >> 8), (std::uint8_t) (s & 0xff) };
    }

    std::vector<std::uint8_t> encodeZandrelSettings (const ZandrelConfigParams& p)
    {
        return { (std::uint8_t) ((p.followsLevel ? 2 : 0) | (p.envelopeCcOn ? 1 : 0)),
                 (std::uint8_t) juce::jlimit (0, 15, p.channel),
                 (std::uint8_t) juce::jlimit (0, 119, p.controller) };
    }

    template <typename Params, typename Encode>
    std::optional<std::vector<std::uint8_t>> encodeIfGiven (const std::optional<Params>& params, Encode encode)
    {
        // Without params there is no payload, and settingsRequests() then queues the read alone.
        return params.has_value() ? std::optional (encode (*params)) : std::nullopt;
    }

    // Leaves out the MIDI controllers with a set role: bank select (0, 32), data entry (6, 38), 96
    // to 101 for parameter numbers and steps, and the channel mode messages from 120.
    bool isAcceptedController (int c)
    {
        return (c >= 1 && c <= 5) || (c >= 7 && c <= 31) || (c >= 33 && c <= 37) || (c >= 39 && c <= 95) || (c >= 102 && c <= 119);
    }
}

// The lambda captures l because the base is constructed before layout is set.
SettingsJob::SettingsJob (Layout l, const std::optional<UserConfigParams>& params, UserDone done)
    : LinkJob (Kind::foreground,
               settingsRequests (encodeIfGiven (params, [l] (auto& p) { return encodeUserSettings (l, p); }))),
      layout (l), onUserDone (std::move (done))
{
}

SettingsJob::SettingsJob (const std::optional<ZandrelConfigParams>& params, ZandrelDone done)
    : LinkJob (Kind::foreground, settingsRequests (encodeIfGiven (params, encodeZandrelSettings))),
      layout (Layout::zandrel), onZandrelDone (std::move (done))
{
}

LinkJob::AnswerCheck SettingsJob::checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& p)
{
    if (command != SysExCommand::readSettings)
        return AnswerCheck::malformed;

    switch (layout)
    {
        case Layout::veloria:
            // The size is tested before any byte is read, and nothing is stored until all tests
            // pass, so a malformed answer leaves the fields as they were.
            if (p.size() != 5 || p[0] != 2 || p[1] > 1)
                return AnswerCheck::malformed;

            userConfig.mode = p[1];
            // High byte first, in ten-thousandths: 0x4e and 0x1f make 19999, a slope of 1.9999.
            userConfig.pitchSlope = ((p[2] << 8) | p[3]) / 10000.0;
            calibrating = (p[4] & 1) != 0;
            return AnswerCheck::accepted;

        case Layout::ithrane:
            if (p.size() != 3 || p[0] != 1 || p[1] > 1 || p[2] > 15)
                return AnswerCheck::malformed;

            userConfig.mode = p[1];
            userConfig.channel = p[2];
            return AnswerCheck::accepted;

        case Layout::zandrel:
            if (p.size() != 4 || p[0] != 1 || p[2] > 15 || ! isAcceptedController (p[3]))
                return AnswerCheck::malformed;

            // The same two bits as encodeZandrelSettings() writes: 3 means both are on.
            zandrelConfig.envelopeCcOn = (p[1] & 1) != 0;
            zandrelConfig.followsLevel = (p[1] & 2) != 0;
            zandrelConfig.channel = p[2];
            zandrelConfig.controller = p[3];
            return AnswerCheck::accepted;
    }

    return AnswerCheck::malformed;
}

void SettingsJob::complete (LinkResult result)
{
    // Each constructor sets at most one of the two callbacks. After a failure the values passed
    // may be mere defaults, so the result must be looked at first.
    if (auto done = std::exchange (onUserDone, nullptr))
        done (result, userConfig, calibrating);
    else if (auto zandrelDone = std::exchange (onZandrelDone, nullptr))
        zandrelDone (result, zandrelConfig);
}
