#include "device/ControlsPollJob.h"
#include "device/SysExFrames.h"

ControlsPollJob::ControlsPollJob (Done done)
    : LinkJob (Kind::background, { LinkRequest::make (SysExCommand::readControls, {}, SysExCommand::readControls) }),
      onDone (std::move (done))
{
}

LinkJob::AnswerCheck ControlsPollJob::checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& p)
{
    if (command != SysExCommand::readControls || p.size() != 6)
        return AnswerCheck::malformed;

    controls = { (p[0] << 8) | p[1], (p[2] << 8) | p[3], p[4], (p[5] & 1) != 0, (p[5] & 2) != 0 };
    return AnswerCheck::accepted;
}

void ControlsPollJob::complete (LinkResult result)
{
    if (auto done = std::exchange (onDone, nullptr))
        done (result, controls);
}
