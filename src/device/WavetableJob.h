#pragma once

#include "device/LinkJob.h"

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

    AnswerCheck checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload) override;

protected:
    WavetableJob (std::vector<LinkRequest>, std::function<void (float)> onProgress);

    /** The directory arrived: a read asks for the tables it lists. */
    virtual void directoryRead() {}

    /** Checks a table chunk asked for by the request in flight. */
    virtual AnswerCheck checkChunk (const std::vector<std::uint8_t>&)   { return AnswerCheck::malformed; }

    static LinkRequest directoryRequest();

    Info info;
};
