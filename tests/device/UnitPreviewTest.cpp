/*
 * Drives a preview by hand through its phases, with no link or unit behind it. play and stop set
 * what the unit is owed, takeRequests turns that debt into messages, and requestsDone tells the
 * preview how the sending went. The tests play the part of the link, so they take the requests
 * before they report an outcome. Keep-alives fall due while the message loop is pumped.
 */
#include <gtest/gtest.h>
#include "device/SysExFrames.h"
#include "device/UnitPreview.h"
#include "support/MessagePump.h"

namespace
{
    using Phase = UnitPreview::Phase;
    using Status = UnitPreview::Status;

    struct PreviewProbe
    {
        PreviewProbe()
        {
            preview.onStatus = [this] (Status s, LinkResult r) { reports.push_back ({ s, r }); };
        }

        /** The requests taken now: T a table, S1 and S0 the switch on and off. */
        std::string take()
        {
            std::string commands;

            for (auto& request : preview.takeRequests())
            {
                const auto* data = request.message.getRawData();
                // Byte 6 of the raw message is the command, after 0xF0, the signature and two more
                // bytes. The switch value is one payload byte sent as two nibbles at 8 and 9, so
                // on and off differ in byte 9.
                commands += data[6] == SysExCommand::previewSwitch ? (data[9] != 0 ? "S1" : "S0") : "T";
            }

            return commands;
        }

        UnitPreview preview;
        std::vector<std::pair<Status, LinkResult>> reports;
    };

    const std::vector<std::uint8_t> table (2048, 0x40);
}

TEST (UnitPreview, GoesThroughItsPhasesAndOwesTheUnitWhatItMust)
{
    PreviewProbe p;
    EXPECT_EQ (p.take(), "");

    p.preview.play ({ table, table });
    EXPECT_EQ (p.preview.getPhase(), Phase::starting);
    EXPECT_EQ (p.preview.getOwed(), UnitPreview::Owed::tables);
    EXPECT_EQ (p.take(), "TTS1");
    EXPECT_EQ (p.take(), "");                                 // taking clears the debt

    p.preview.requestsDone (LinkResult::success);
    EXPECT_EQ (p.preview.getPhase(), Phase::playing);

    p.preview.play ({ table });                                // new tables while playing
    EXPECT_EQ (p.take(), "TS1");
    p.preview.requestsDone (LinkResult::success);
    EXPECT_EQ (p.reports.size(), 1u);                          // playing is reported once

    p.preview.stop();
    EXPECT_EQ (p.preview.getPhase(), Phase::stopping);
    EXPECT_EQ (p.take(), "S0");
    // Taking the switch-off is enough to make the preview idle; its outcome isn't waited for.
    EXPECT_TRUE (p.preview.isIdle());
    p.preview.requestsDone (LinkResult::noValidReply);         // a failed switch-off changes nothing

    using Reports = std::vector<std::pair<Status, LinkResult>>;
    EXPECT_EQ (p.reports, (Reports { { Status::playing, LinkResult::success }, { Status::stopped, LinkResult::success } }));
}

TEST (UnitPreview, ReportsStoppedOncePerStartWhateverEndsIt)
{
    struct Case { const char* name; std::function<void (UnitPreview&)> ending; LinkResult reported; };

    // The first cause wins: a rejection while starting ends the preview with rejected, and the
    // stop after it adds no second report.
    const Case cases[] {
        { "stop, then the link is taken over", [] (UnitPreview& u) { u.stop(); u.end (LinkResult::success); }, LinkResult::success },
        { "failed tables, then stop",          [] (UnitPreview& u) { u.takeRequests(); u.requestsDone (LinkResult::rejected); u.stop(); },
                                               LinkResult::rejected },
        { "ended with an error twice",         [] (UnitPreview& u) { u.end (LinkResult::outputFailed); u.end (LinkResult::inputFailed); },
                                               LinkResult::outputFailed },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreviewProbe p;
        p.preview.play ({ table });
        c.ending (p.preview);

        ASSERT_EQ (p.reports.size(), 1u);
        EXPECT_EQ (p.reports[0].first, Status::stopped);
        EXPECT_EQ (p.reports[0].second, c.reported);
        EXPECT_FALSE (p.preview.isOn());
    }
}

TEST (UnitPreview, AKeepAliveGivesWayToTablesOwedOrLostAndARestartForgetsTheSwitchOff)
{
    PreviewProbe p;
    int due = 0;
    p.preview.onKeepAliveDue = [&due] { ++due; };
    p.preview.play ({ table });
    p.take();
    p.preview.requestsDone (LinkResult::success);

    // The slot changed, and a keep-alive comes due before the changed tables went out.
    p.preview.play ({ table });
    ASSERT_TRUE (pumpUntil ([&due] { return due > 0; }));
    // The due keep-alive must not replace the larger debt, or the changed tables would not go out.
    EXPECT_EQ (p.preview.getOwed(), UnitPreview::Owed::tables);
    EXPECT_EQ (p.take(), "TS1");
    p.preview.requestsDone (LinkResult::success);

    ASSERT_TRUE (pumpUntil ([&due] { return due > 1; }));
    EXPECT_EQ (p.preview.getOwed(), UnitPreview::Owed::keepAlive);
    EXPECT_EQ (p.take(), "S1");

    // The unit was restarted and lost its tables: it refuses the keep-alive.
    p.preview.requestsDone (LinkResult::rejected);
    // Unlike a rejection while starting, this one doesn't end the preview: the tables are owed
    // again and go out before the switch.
    EXPECT_EQ (p.preview.getPhase(), Phase::playing);
    EXPECT_EQ (p.take(), "TS1");

    p.preview.stop();
    p.preview.play ({ table });                                // again before the switch-off went out
    EXPECT_EQ (p.preview.getPhase(), Phase::starting);
    // No S0 comes first: play replaces the switch-off still owed with the tables and S1.
    EXPECT_EQ (p.take(), "TS1");
}
