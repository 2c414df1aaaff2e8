/*
 * Builds an upload as one ordered list of requests: the tables first, then the layout, then the
 * directory. The base class gets the finished list at construction, and complete() passes on the
 * result together with the info the job holds.
 */
#include "device/WavetableUploadJob.h"
#include "device/SysExFrames.h"

namespace
{
    std::vector<LinkRequest> uploadRequests (const std::vector<WavetableUploadJob::Table>& tables, int bankCount,
                                             const std::array<int, 4>& counts, LinkRequest directory)
    {
        std::vector<LinkRequest> requests;
        // The two extra places are for the layout and the directory request.
        requests.reserve (tables.size() + 2);

        for (auto& t : tables)
            requests.push_back (LinkRequest::make (SysExCommand::storeTable,
                                                   LinkRequest::withCrc ((std::uint8_t) (t.tableId & 0xff), t.bytes),
                                                   SysExCommand::acknowledge));

        // The body is five bytes whatever bankCount is: the bank count, then all four wave counts.
        requests.push_back (LinkRequest::make (SysExCommand::setLayout,
                                               { (std::uint8_t) bankCount, (std::uint8_t) counts[0], (std::uint8_t) counts[1],
                                                 (std::uint8_t) counts[2], (std::uint8_t) counts[3] },
                                               SysExCommand::acknowledge));
        requests.push_back (std::move (directory));
        return requests;
    }
}

WavetableUploadJob::WavetableUploadJob (const std::vector<Table>& tables, int bankCount, const std::array<int, 4>& waveCounts,
                                        std::function<void (float)> progress, Done done)
    : WavetableJob (uploadRequests (tables, bankCount, waveCounts, directoryRequest()), std::move (progress)),
      onDone (std::move (done))
{
}

void WavetableUploadJob::complete (LinkResult result)
{
    // Emptying onDone before the call means a second complete() reports nothing.
    if (auto done = std::exchange (onDone, nullptr))
        done (result, info);
}
