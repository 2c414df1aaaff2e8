#pragma once

#include "device/LinkJob.h"
#include <map>

/** A transfer of the unit's wavetables: both kinds end by reading the unit's directory. */
class WavetableJob : public LinkJob
{
public:
    struct Info
    {
        int format = 0;
        int bankCount = 0;
        int slotMask = 0;
        bool complete = false;
        int waveCounts[4] {};
    };

    bool acceptAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload) override;

protected:
    WavetableJob (std::vector<LinkRequest>, std::function<void (float)> onProgress);

    /** The directory arrived: a read asks for the tables it lists. */
    virtual void directoryRead() {}

    /** Checks a table chunk asked for by the request in flight. */
    virtual bool acceptChunk (const std::vector<std::uint8_t>&)   { return false; }

    static LinkRequest directoryRequest();

    Info info;
};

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

/** Reads the directory, then every table it lists, chunk by chunk. */
class WavetableReadJob final : public WavetableJob
{
public:
    using Tables = std::map<int, std::vector<std::uint8_t>>;
    using Done = std::function<void (LinkResult, Info, Tables)>;

    WavetableReadJob (std::function<void (float)> onProgress, Done);

private:
    void directoryRead() override;
    bool acceptChunk (const std::vector<std::uint8_t>&) override;
    void complete (LinkResult) override;

    Done onDone;
    Tables tables;
};
