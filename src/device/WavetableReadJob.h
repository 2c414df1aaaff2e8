#pragma once

#include "device/WavetableJob.h"
#include <map>

/** Reads the directory, then every table it lists, chunk by chunk. */
class WavetableReadJob final : public WavetableJob
{
public:
    using Tables = std::map<int, std::vector<std::uint8_t>>;
    using Done = std::function<void (LinkResult, Info, Tables)>;

    WavetableReadJob (std::function<void (float)> onProgress, Done);

private:
    void directoryRead() override;
    AnswerCheck checkChunk (const std::vector<std::uint8_t>&) override;
    void complete (LinkResult) override;

    Done onDone;
    Tables tables;
};
