/*
 * Asks for the firmware version in a background job, checks the answer and passes its text to the
 * callback.
 */
#include "device/VersionQueryJob.h"
#include "device/SysExFrames.h"

VersionQueryJob::VersionQueryJob (Done done)
    : LinkJob (Kind::background, { LinkRequest::make (SysExCommand::firmwareVersion, {}, SysExCommand::firmwareVersion) }),
      onDone (std::move (done))
{
}

LinkJob::AnswerCheck VersionQueryJob::checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& p)
{
    // 17 bytes are byte 0 plus the 16 that decodeVersionText may read.
    if (command != SysExCommand::firmwareVersion || p.size() < 17 || p[0] == 0)
        return AnswerCheck::malformed;

    version = decodeVersionText (p);
    return AnswerCheck::accepted;
}

void VersionQueryJob::complete (LinkResult result)
{
    // Emptied before the call, so it runs at most once.
    if (auto done = std::exchange (onDone, nullptr))
        done (result, version);
}
