#pragma once

#include "device/LinkJob.h"

/** Asks the unit where its X and Y controls stand. */
class ControlsPollJob final : public LinkJob
{
public:
    struct Controls
    {
        int x = 0, y = 0, bankCount = 0;
        bool hasWavetables = false;
        bool statusBit1 = false;
    };

    using Done = std::function<void (LinkResult, Controls)>;

    explicit ControlsPollJob (Done);

    AnswerCheck checkAnswer (std::uint8_t command, const std::vector<std::uint8_t>& payload) override;

private:
    void complete (LinkResult) override;

    Done onDone;
    Controls controls;
};
