#include "device/WavetableReadJob.h"
#include "device/SysExFrames.h"

WavetableReadJob::WavetableReadJob (std::function<void (float)> progress, Done done)
    : WavetableJob ({ directoryRequest() }, std::move (progress)),
      onDone (std::move (done))
{
}

void WavetableReadJob::directoryRead()
{
    // The counts come from the unit: they only bound the loop, never index anything.
    for (int i = 0; i < 16 && i < info.bankCount * 4; ++i)
    {
        const int bank = i / 4, wave = i % 4;

        if ((info.slotMask & (1 << i)) == 0 || wave >= info.waveCounts[bank])
            continue;

        for (int chunk = 0; chunk < 8; ++chunk)
        {
            auto request = LinkRequest::make (SysExCommand::readChunk, { (std::uint8_t) (i * 8), (std::uint8_t) chunk },
                                              SysExCommand::readChunk);
            request.answerNamesRequest = true;   // checkChunk() tells another chunk's answer apart
            append (std::move (request));
        }
    }
}

LinkJob::AnswerCheck WavetableReadJob::checkChunk (const std::vector<std::uint8_t>& p)
{
    if (p.size() != 262)
        return AnswerCheck::malformed;

    // The request in flight carries [table id, chunk]: its body after F0 'V' 'T' 'M' 00 02 has
    // the same shape as an answer's ([command low, command high, nibble pairs]).
    const auto& request = front().message;
    std::vector<std::uint8_t> asked;
    decodeNibbles ({ request.getRawData() + 6, request.getRawData() + request.getRawDataSize() - 1 }, asked);

    if (asked.size() != 2)
        return AnswerCheck::malformed;

    const auto tableId = asked[0], chunk = asked[1];

    // An answer that names another chunk is a late one, to an earlier send of a chunk already
    // read: this chunk's own answer may still come, and asking again would only call out one
    // more late answer. Whose answer it is counts before whether its data came through whole.
    if (p[0] != tableId || p[1] != chunk)
        return AnswerCheck::stale;

    if (crc32Words (p.data() + 2, 256) != readCrc (p.data() + 258))
        return AnswerCheck::malformed;

    auto& table = tables[tableId / 8];
    table.resize (2048, 0);
    std::copy (p.begin() + 2, p.begin() + 258, table.begin() + chunk * 256);
    return AnswerCheck::accepted;
}

void WavetableReadJob::complete (LinkResult result)
{
    if (auto done = std::exchange (onDone, nullptr))
        done (result, info, std::move (tables));
}
