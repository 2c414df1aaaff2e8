#pragma once

#include "device/WavetableJob.h"
#include <array>

/** Stores tables and the bank layout, then reads the directory. */
class WavetableUploadJob final : public WavetableJob
{
public:
    struct Table
    {
        int tableId = 0;                       // bank x 32 + wave x 8 + table
        std::vector<std::uint8_t> bytes;
    };

    using Done = std::function<void (LinkResult, Info)>;

    WavetableUploadJob (const std::vector<Table>&, int bankCount, const std::array<int, 4>& waveCounts,
                        std::function<void (float)> onProgress, Done);

private:
    void complete (LinkResult) override;

    Done onDone;
};
