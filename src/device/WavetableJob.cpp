/*
 * Checks the answers of wavetable transfers, sending chunks to the derived job and unpacking the
 * directory into info.
 */
#include "device/WavetableJob.h"
#include "device/SysExFrames.h"

WavetableJob::WavetableJob (std::vector<LinkRequest> requests, std::function<void (float)> progress)
    : LinkJob (Kind::foregroundAfterPreview, std::move (requests))
{
    onProgress = std::move (progress);
}

LinkRequest WavetableJob::directoryRequest()
{
    return LinkRequest::make (SysExCommand::directory, {}, SysExCommand::directory);
}

LinkJob::AnswerCheck WavetableJob::checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& p)
{
    if (command == SysExCommand::readChunk)
        return checkChunk (p);

    if (command != SysExCommand::directory || p.size() != 9 || p[0] != 3)
        return AnswerCheck::malformed;

    // The slot mask comes high byte first: 0x01, 0x02 gives 0x0102. info is filled before
    // directoryRead(), so an override can use it.
    info = { 3, p[1], (p[2] << 8) | p[3], p[4] != 0, { p[5], p[6], p[7], p[8] } };
    directoryRead();
    return AnswerCheck::accepted;
}
