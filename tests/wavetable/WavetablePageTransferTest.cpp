/*
 * Checks the WAVETABLE page's uploads, reads, previews and following end to end, with a real shell
 * talking to a simulated unit. A test arranges what the unit holds and which requests it leaves
 * unanswered or refuses, starts a transfer, changes something while it waits, lets it finish, then
 * compares the page's slots, marks and status line with the unit's tables. PageOnShell carries
 * that setup. The TEST_F cases get one from the fixture; the plain TEST cases build their own,
 * afresh for each row where they loop over a table. The order arrange, start, interfere, finish
 * matters, because a queued fault is what holds a transfer at a known request.
 */
#include "support/FileChooserTesting.h"
#include "support/ShellHarness.h"
#include "support/ShownText.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/WavetableSetFile.h"
#include "wavetable/dsp/DeviceTables.h"

namespace
{
    using Model = SimulatedUnit::Model;
    using Fault = SimulatedUnit::Fault;
    using Result = DeviceController::WavetableResult;
    // The bytes are an em dash in UTF-8 with a space on each side. juce::String's plain char
    // constructor expects ASCII, so they have to go through fromUTF8. The expected status texts
    // are built with this string, so it must match the page's own separator exactly.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** The cycle that the unit gives back for a slot: its table 0, one value per sample. */
    std::vector<float> cycleFromTable (const std::vector<juce::uint8>& bytes)
    {
        std::vector<float> cycle;

        // Each sample is an unsigned 16-bit number, low byte first, spread over -1 to 1: 0x0000
        // gives -1, 0xFFFF gives 65535 / 32767.5 - 1 = 1, and 0x8000 gives about 0.0000153, not
        // quite zero. Testing i + 1 rather than subtracting from size() keeps an empty table,
        // which is how a slot the unit lacks appears, from wrapping round; it gives an empty
        // cycle.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            cycle.push_back ((float) (bytes[i] | (bytes[i + 1] << 8)) / 32767.5f - 1.0f);

        return cycle;
    }

    // Makes one full table of 1024 samples, 16 bits each with the low byte first, from its first
    // few values. The rest stays 0, which decodes to -1 and not to silence. Values must lie in 0
    // to 0xFFFF and there may be at most 1024 of them, since the writes are not bounded. Tests
    // give each slot a different first value, so that a table landing in the wrong slot shows.
    std::vector<juce::uint8> tableOf (std::initializer_list<int> firstValues)
    {
        std::vector<juce::uint8> bytes (2048);
        size_t i = 0;

        for (auto v : firstValues)
        {
            bytes[i++] = (juce::uint8) (v & 0xFF);
            bytes[i++] = (juce::uint8) (v >> 8);
        }

        return bytes;
    }
}

/** The real shell on the WAVETABLE page of one connected Veloria. */
struct PageOnShell
{
    // The order of these members matters: they are initialised from top to bottom, the unit and
    // the page come out of h, and the probe is built on the page. The unit and the page are
    // references, so they are valid only as long as h lives.
    ShellHarness h;
    SimulatedUnit& unit = h.connect (Model::veloria);
    WavetablePage& page = h.shell->getWavetablePage();
    WavetablePageProbe probe { page };

    /** Drags one slot onto another in the shell's window and answers the MOVE SLOT dialog. */
    void moveSlot (std::pair<int, int> from, std::pair<int, int> to, VTMDialog::Choice choice)
    {
        // The window's coordinates differ from the page's, so the page's position is added to both
        // slot cells. Showing the window first is needed, as the drag goes through it.
        auto& window = h.showInWindow();
        window.drag (page.getPosition() + slotCellOnPage (from.first, from.second).getCentre(),
                     page.getPosition() + slotCellOnPage (to.first, to.second).getCentre());
        // An ASSERT in a helper leaves only the helper, not the test that called it. Here it
        // prevents a null dialog from being used; the caller still goes on, with the failure
        // recorded.
        ASSERT_NE (probe.moveDialog(), nullptr);
        probe.moveDialog()->dismiss (choice);
        // The dialog does not vanish within dismiss(), so the helper pumps messages until it is
        // gone. A test that looks at the slots right after moveSlot() relies on this.
        EXPECT_TRUE (pumpUntil ([this] { return probe.moveDialog() == nullptr; }));
    }

    /** Starts UPLOAD ALL or READ ALL and lets its first request go out. */
    void startTransfer (bool upload)
    {
        if (upload)
            page.uploadAllSlots();
        else
            page.readAllFromUnit();

        // Without this the request might still be on its way when a test asserts that the page is
        // busy, unplugs the unit or edits a slot. With a dropped answer queued beforehand, the
        // transfer is then known to be waiting.
        h.settle();
    }

    /** Lets the transfer end: with expiries, after that many deadlines (each a resend), and as
        many more as a lost answer makes the link wait before the next request goes.
    */
    void finish (int expiries = 0)
    {
        for (int i = 0; i < expiries; ++i)
            h.expire();

        // The two branches differ on purpose: with no expiries asked for, no deadline is forced,
        // so a transfer that loses an answer unexpectedly is not helped along. A caller that
        // dropped an answer must therefore pass at least 1. The test goes on after a timeout here,
        // since these are EXPECTs.
        if (expiries > 0)
            EXPECT_TRUE (h.expireUntil ([this] { return ! probe.busy(); }));
        else
            EXPECT_TRUE (pumpUntil ([this] { return ! probe.busy(); }));

        h.settle();
    }
};

// Inheriting from PageOnShell as well lets TEST_F bodies use h, unit, page, probe and the helpers
// directly. GoogleTest builds a new fixture for each test, so nothing is carried from one to the
// next.
struct WavetablePageTransferTest : public ::testing::Test, public PageOnShell {};

// Goes the whole way round: one slot up, then all of them, then the page's contents are wiped and
// read back. Each stage relies on the unit's memory as the stage before left it.
TEST_F (WavetablePageTransferTest, UploadThenReadBackGivesTheSameCycles)
{
    ASSERT_TRUE (page.isVisible());
    probe.select (1, 1);
    page.uploadSelectedSlot();
    EXPECT_TRUE (probe.busy());
    EXPECT_EQ (probe.statusText(), "Uploading slot...");
    EXPECT_FALSE (probe.uploadAllButton().isEnabled());
    finish();

    const auto tables = makeBandLimitedTables (probe.slot (1, 1).cycle);

    // A slot takes 8 tables in a row and a bank takes 4 slots, so slot (b, w) starts at table b *
    // 32 + w * 8. For bank 1, wave 1 that is 32 + 8 = 40, and its tables are 40 to 47.
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (unit.getTable (40 + t), packTable (tables[(size_t) t])) << "table " << t;

    // Table 0 belongs to slot (0, 0), which was not sent. Its being empty, together with the
    // missing mark on (1, 0), shows that a single upload touches its own slot only. The set then
    // lacks 15 of its 16 slots, hence the amber warning although the upload itself succeeded.
    EXPECT_TRUE (unit.getTable (0).empty());
    EXPECT_TRUE (probe.slot (1, 1).onUnit);
    EXPECT_FALSE (probe.slot (1, 0).onUnit);
    EXPECT_EQ (probe.syncedUnitId(), unit.getIdentifier());
    EXPECT_EQ (probe.statusText(), "Uploaded slot" + dash + "device set incomplete, upload all banks");
    EXPECT_EQ (probe.statusColour(), Palette::amber);

    page.uploadAllSlots();
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");
    finish();
    EXPECT_EQ (probe.statusText(), "Uploaded 16 slots" + dash + "the unit plays 4 banks");
    EXPECT_EQ (probe.statusColour(), Palette::green);
    EXPECT_EQ (probe.statusProgress(), 1.0f);

    // Everything the page held is replaced by what comes back.
    std::array<std::array<std::vector<float>, 4>, 4> sent;

    for (int b = 0; b < 4; ++b)
        for (int w = 0; w < 4; ++w)
        {
            // The cycles sent are kept for the comparison below, then each slot gets 300 zero
            // samples and a cycle extracted from those. Without that wipe, a read that changed
            // nothing would pass, because the page would still show what it had uploaded.
            sent[(size_t) b][(size_t) w] = probe.slot (b, w).cycle;
            probe.setSamples (b, w, std::vector<float> (300, 0.0f));
            page.extractCycle (b, w);
        }

    page.readAllFromUnit();
    EXPECT_EQ (probe.statusText(), "Reading from device...");
    finish();
    EXPECT_EQ (probe.statusText(), "Read 16 slots from device");
    EXPECT_EQ (probe.statusColour(), Palette::green);

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            SCOPED_TRACE (WavetableSlots::slotLabel (b, w));
            const auto expected = cycleFromTable (unit.getTable (b * 32 + w * 8));
            ASSERT_EQ (probe.slot (b, w).cycle.size(), expected.size());

            // Every 37th sample is enough to catch a wrong slot, byte order or scale: 28 of the
            // 1024 are compared. The size check above has to be an ASSERT, since a shorter cycle
            // would be read past its end here.
            for (size_t i = 0; i < expected.size(); i += 37)
                EXPECT_NEAR (probe.slot (b, w).cycle[i], expected[i], 1.0e-5f) << i;

            // Sent again, the cycle read back gives the tables the unit already holds.
            const auto again = makeBandLimitedTables (probe.slot (b, w).cycle);
            const auto original = makeBandLimitedTables (sent[(size_t) b][(size_t) w]);

            // The cycle has been rounded to 16 bits and is band-limited a second time, so the
            // tables may not agree to the last bit. A difference of 2 steps out of 65535 is
            // accepted on every 41st sample.
            for (size_t i = 0; i < 1024; i += 41)
                EXPECT_NEAR ((int) again[0][i], (int) original[0][i], 2) << i;

            EXPECT_EQ (probe.slot (b, w).source, "@device");
            EXPECT_TRUE (probe.slot (b, w).onUnit);
            EXPECT_EQ (probe.slot (b, w).windowStart, 0.0f);
            EXPECT_EQ (probe.slot (b, w).windowEnd, 1.0f);
        }
    }
}

TEST_F (WavetablePageTransferTest, UploadAllSendsTheSlotsInUseUpToTheCounts)
{
    page.setBankCount (2);
    // Only the first two counts matter, since two banks are in use: 3 + 1 = 4 slots. The counts of
    // 4 for the other banks would make it 12 if the upload ignored the bank count.
    page.applyWaveCounts (3, 1, 4, 4);
    page.uploadAllSlots();
    EXPECT_EQ (probe.statusText(), "Uploading 4 slots...");
    finish();

    std::vector<int> stored;

    // Looks at all the tables of the unit and not just the expected ones, so a table sent to a
    // wrong place is found too. An empty table is one that was never stored.
    for (int id = 0; id < SimulatedUnit::numTables; ++id)
        if (! unit.getTable (id).empty())
            stored.push_back (id);

    std::vector<int> expected;
    for (int id = 0; id < 24; ++id)   expected.push_back (id);    // B1 · W0 to W2
    // The second bank starts at table 32 however few waves the first one has. Tables 24 to 31, the
    // place of the first bank's fourth wave, are left empty and must not be closed up.
    for (int id = 32; id < 40; ++id)  expected.push_back (id);    // B2 · W0

    EXPECT_EQ (stored, expected);
    EXPECT_EQ (unit.getLayout().bankCount, 2);
    EXPECT_EQ (probe.statusText(), "Uploaded 4 slots" + dash + "the unit plays 2 banks");
}

// Runs each way a transfer can fail against a new shell and unit, and checks the exact words, the
// red colour, the cleared progress, and that slot (0, 0) keeps its cycle and gets no mark.
TEST (WavetablePageTransfers, EveryFailureSaysWhyInRedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        bool upload;
        std::function<void (PageOnShell&)> arrange;
        // How many deadlines finish() lets pass first. It is 0 where the failure is known without
        // waiting, such as a port that won't open or a refusal, and 5 where the unit stays silent
        // and the resends have to run out.
        int expiries;
        juce::String text;
    };

    const Case cases[] {
        { "output", true, [] (auto& t) { t.h.backend.setOpenFails (t.unit.getIdentifier(), true); }, 0,
          "Upload failed" + dash + "Couldn't open MIDI output" },
        { "input", true, [] (auto& t) { t.h.backend.setInputOpenFails (t.unit.getIdentifier(), true); }, 0,
          "Upload failed" + dash + "Couldn't open device for replies" },
        { "silent", true, [] (auto& t) { t.unit.setDefaultFault ('p', Fault::dropped()); }, 5,
          "Upload failed" + dash + "No valid reply" + dash + "the unit's firmware may not match this tool; update it" },
        { "rejected", true, [] (auto& t) { t.unit.setDefaultFault ('p', Fault::rejected()); }, 0,
          "Upload failed" + dash + "Device rejected the data" },
        { "busy", true, [] (auto& t)
          {
              // A read started straight on the controller, whose first request is never answered,
              // keeps the link taken. The page did not start it, so the page is not barred from
              // trying its own upload and gets the refusal to report.
              t.unit.setDefaultFault ('s', Fault::dropped());
              t.h.controller().readWavetables ({}, [] (auto, auto, auto) {});
          }, 0, "Upload failed" + dash + "Device busy" + dash + "another transfer is running" },
        { "unplugged", false, [] (auto& t) { t.unit.unplug(); t.h.rescan(); }, 5,
          "Read failed" + dash + "Unit unplugged" + dash + "plug it in again" },
        { "read silent", false, [] (auto& t) { t.unit.setDefaultFault ('s', Fault::dropped()); }, 5,
          "Read failed" + dash + "No valid reply" + dash + "the unit's firmware may not match this tool; update it" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;   // a fresh shell and unit for each case
        WavetablePageProbe p { t.page };

        // Without the X/Y poll the link is idle, so each port is opened afresh for the transfer.
        t.page.getMorphPad().onFollowUnitClicked();
        t.h.settle();
        c.arrange (t);
        // Taken after arrange() and before the transfer, so the comparison at the end sees only
        // what the failed transfer did to the slot.
        const auto before = p.slot (0, 0).cycle;

        if (c.upload)
            t.page.uploadAllSlots();
        else
            t.page.readAllFromUnit();

        t.finish (c.expiries);
        EXPECT_EQ (p.statusText(), c.text);
        EXPECT_EQ (p.statusColour(), Palette::red);
        EXPECT_EQ (p.statusProgress(), 0.0f);
        EXPECT_FALSE (p.slot (0, 0).onUnit);
        EXPECT_EQ (p.slot (0, 0).cycle, before);
        t.unit.clearFaults();
    }

    // No row above leads to these two results, so their words are asked for directly. Success has
    // no reason to give and yields an empty string.
    EXPECT_EQ (wavetableResultText (Result::success), "");
    EXPECT_EQ (wavetableResultText (Result::inUpdateMode), "Device is in update mode" + dash + "flash its firmware first");
}

TEST (WavetablePageTransfers, AUnitPulledOutMidTransferIsSaidToBeUnplugged)
{
    struct Case { const char* name; bool upload; juce::String text; };
    const Case cases[] {
        { "upload", true, "Upload failed" + dash + "Unit unplugged" + dash + "plug it in again" },
        { "read", false, "Read failed" + dash + "Unit unplugged" + dash + "plug it in again" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        WavetablePageProbe p { t.page };
        // Uploading sends 'p' requests and reading starts with 's', so dropping those answers
        // leaves the transfer waiting for its first reply. It is then certainly still running when
        // the unit is pulled out, and the default fault keeps each resend unanswered as well.
        t.unit.setDefaultFault (c.upload ? 'p' : 's', Fault::dropped());
        t.startTransfer (c.upload);
        ASSERT_TRUE (p.busy());

        // No scan runs before the unit's silence ends the transfer.
        t.unit.unplug();
        t.finish (4);
        EXPECT_EQ (p.statusText(), c.text);
        EXPECT_EQ (p.statusColour(), Palette::red);
        EXPECT_FALSE (p.slot (0, 0).onUnit);
    }
}

TEST (WavetablePageTransfers, TheOnTheUnitMarksBelongToTheUnitTheTransferTalkedTo)
{
    // With two units, the transfer runs on while the user goes BACK and opens the model again, so
    // no unit is selected when it ends; then the other unit is picked.
    struct Case { const char* name; bool upload; };

    for (const auto& c : { Case { "upload all", true }, Case { "read all", false } })
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        WavetablePageProbe p { t.page };
        auto& other = t.h.addUnit (Model::veloria, "Veloria", "second");
        t.h.rescan();
        ASSERT_EQ (t.h.state().getInputIdentifier(), t.unit.getIdentifier());

        // The unit starts with a full set of 4 x 4 slots so that the read gives every slot a mark,
        // as the upload does. One row of checks can then serve both directions.
        t.unit.setLayout ({ 4, { 4, 4, 4, 4 } });

        for (int slot = 0; slot < 16; ++slot)
            t.unit.fillSlot (slot, tableOf ({ 0x8000 + slot }));

        t.unit.addFault (c.upload ? 'p' : 's', Fault::dropped());   // the transfer waits for a resend
        t.startTransfer (c.upload);
        ASSERT_TRUE (p.busy());

        t.h.shell->getBackButton().onClick();
        t.h.open ("veloria");
        // The state at this point is the reason for the test: the transfer is still running and no
        // unit is selected. A page that took the marks' owner from the current selection when the
        // transfer ended would find none.
        ASSERT_FALSE (t.h.state().isConnected());
        t.finish (1);
        // Slot (3, 3) is the last of the 16, so its mark shows that the whole transfer went
        // through. The synced unit must be the one the transfer talked to, even though nothing is
        // selected.
        ASSERT_TRUE (p.slot (3, 3).onUnit);
        EXPECT_EQ (p.syncedUnitId(), t.unit.getIdentifier());

        t.h.rescan();   // the unit left behind is selected again, and still holds the slots
        ASSERT_EQ (t.h.state().getInputIdentifier(), t.unit.getIdentifier());
        EXPECT_TRUE (p.slot (3, 3).onUnit);

        // The other unit was never sent a table. Choosing it must take all 16 marks away, because
        // a mark speaks of the unit on show.
        t.h.controller().chooseUnit (other.getIdentifier());
        t.h.settle();
        ASSERT_EQ (t.h.state().getInputIdentifier(), other.getIdentifier());

        for (int b = 0; b < 4; ++b)
            for (int w = 0; w < 4; ++w)
                EXPECT_FALSE (p.slot (b, w).onUnit) << WavetableSlots::slotLabel (b, w);
    }
}

TEST (WavetablePageTransfers, TheOnTheUnitMarksLastWhileTheUnitThatGotThemStaysPluggedIn)
{
    // A unit in the socket of the one that left has its port name and identifier: it may be
    // another unit, which never got the tables.
    struct Case { const char* name; bool back, unplug, marksStay; };
    // The marks stay only while the unit has remained plugged in. The third row matters as nobody
    // watches the unit on the page when it leaves: after BACK no unit is connected, yet the marks
    // must still be dropped.
    const Case cases[] {
        { "BACK, the unit still plugged in",                 true,  false, true },
        { "unplugged, another in its socket",                false, true,  false },
        { "BACK, then unplugged and another in its socket",  true,  true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        t.page.uploadAllSlots();
        t.finish();
        ASSERT_TRUE (t.probe.slot (0, 0).onUnit && t.probe.slot (3, 3).onUnit);

        if (c.back)
        {
            t.h.shell->getBackButton().onClick();
            ASSERT_FALSE (t.h.state().isConnected());
        }

        if (c.unplug)
        {
            // The rescan between the unplugging and the new unit lets the controller notice the
            // empty socket. Since the newcomer takes the same port name and identifier, a single
            // rescan afterwards would find the same list of ports as before.
            t.unit.unplug();
            t.h.rescan();
            t.h.addUnit (Model::veloria, t.unit.getPortName(), t.unit.getIdentifier());
            t.h.rescan();
        }

        if (c.back)
            t.h.open ("veloria");

        ASSERT_EQ (t.h.state().getInputIdentifier(), t.unit.getIdentifier());
        ASSERT_TRUE (t.h.state().isConnected());

        for (int b = 0; b < 4; ++b)
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ (t.probe.slot (b, w).onUnit, c.marksStay) << WavetableSlots::slotLabel (b, w);

        // The identifier on show is the same in all three rows, so comparing identifiers could not
        // tell the cases apart. When the marks go, the synced unit must be forgotten as well and
        // read as an empty string.
        EXPECT_EQ (t.probe.syncedUnitId(), c.marksStay ? t.unit.getIdentifier() : juce::String());
    }
}

TEST (WavetablePageTransfers, ASlotTheUnitSaysItLacksLosesItsMarkAndKeepsItsCycle)
{
    // After UPLOAD ALL the unit's memory changes behind the page's back (cleared on the unit, or
    // written from another computer); then the unit's own answer tells which slots it holds.
    enum class Action { readAll, uploadSlot, follow };
    struct Case
    {
        const char* name;
        int slotsLeft;        // the unit keeps slots 0 ... slotsLeft - 1
        Action action;
        juce::String text;    // the status line, or the morph pad's note when following
        int markedAfter;      // bit bank x 4 + wave
    };

    // The masks count slots from bit 0, in the order bank x 4 + wave. In the fourth row, << binds
    // before |, so 0x000F | 1 << 5 is 0x2F: slots 0 to 3, which the unit kept, and slot 5, just
    // uploaded. Slots 4 and 6 to 15 lose their marks.
    const Case cases[] {
        { "cleared, READ ALL",                      0, Action::readAll,    "No wavetables on the device", 0 },
        { "bank 1 left, READ ALL",                  4, Action::readAll,    "Read 4 slots" + dash + "device set incomplete", 0x000F },
        { "cleared, UPLOAD TO SLOT B2 · W1",        0, Action::uploadSlot, "Uploaded slot" + dash + "device set incomplete, upload all banks", 1 << 5 },
        { "bank 1 left, UPLOAD TO SLOT B2 · W1",    4, Action::uploadSlot, "Uploaded slot" + dash + "device set incomplete, upload all banks", 0x000F | 1 << 5 },
        { "cleared, FOLLOW UNIT reports no tables", 0, Action::follow,     "UNIT HAS NO WAVETABLES", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        ASSERT_TRUE (t.probe.following());
        t.probe.uploadAllButton().onClick();
        t.finish();

        // All 16 marks have to be there first, otherwise a mark missing at the end would not prove
        // that the unit's answer removed it.
        for (int slot = 0; slot < 16; ++slot)
            ASSERT_TRUE (t.probe.slot (slot / 4, slot % 4).onUnit) << slot;

        // Erases directly in the simulated unit, so no message tells the page. The page still
        // shows its 16 marks until the next answer arrives.
        for (int slot = c.slotsLeft; slot < 16; ++slot)
            t.unit.eraseSlot (slot);

        std::array<std::vector<float>, 16> before;

        for (int slot = 0; slot < 16; ++slot)
            before[(size_t) slot] = t.probe.slot (slot / 4, slot % 4).cycle;

        switch (c.action)
        {
            case Action::readAll:
                t.probe.readAllButton().onClick();
                t.finish();
                EXPECT_EQ (t.probe.statusText(), c.text);
                break;

            case Action::uploadSlot:
                // UPLOAD TO SLOT sends the selected slot. The expected mask with bit 5 holds only
                // if that is bank 1, wave 1 (1 x 4 + 1 = 5), which is the selection the page
                // starts with here.
                ASSERT_TRUE (t.probe.slots().isSelected (1, 1));
                t.probe.uploadSlotButton().onClick();
                t.finish();
                EXPECT_EQ (t.probe.statusText(), c.text);
                break;

            case Action::follow:
                // No button is pressed in this row: the page polls the unit while it follows it,
                // and the next answer says that there are no tables. Waiting for the note on the
                // morph pad means the answer has been handled before the marks are checked.
                t.unit.setControlFlags (0);
                EXPECT_TRUE (pumpUntil ([&] { return t.probe.unitText() == c.text; }));
                break;
        }

        for (int slot = 0; slot < 16; ++slot)
        {
            const auto bank = slot / 4, wave = slot % 4;
            SCOPED_TRACE (WavetableSlots::slotLabel (bank, wave));
            const auto held = (c.markedAfter & (1 << slot)) != 0;
            EXPECT_EQ (t.probe.slot (bank, wave).onUnit, held);

            // A lost mark must not cost the user the sound: the slot keeps the cycle it had before
            // the action. Slots still marked are not compared, because a read replaces their
            // cycles with the unit's.
            if (! held)
            {
                EXPECT_EQ (t.probe.slot (bank, wave).cycle, before[(size_t) slot]);
            }
        }
    }
}

// Combines four ways to leave words on the status line with three changes of unit, each of the 12
// pairs on a new shell. A transfer's result goes when another unit comes on show and stays when
// the same one returns.
TEST (WavetablePageTransfers, ATransfersResultLeavesTheStatusLineOnceAnotherUnitIsOnShow)
{
    // The status line tells how a transfer with the first unit ended; then the unit on show
    // changes. Words about the slots put over the result since are the page's own.
    struct Transfer { const char* name; std::function<void (PageOnShell&)> run; juce::String text; bool pagesOwnWords = false; };
    const Transfer transfers[] {
        { "upload", [] (auto& t) { t.probe.uploadAllButton().onClick(); },
          "Uploaded 16 slots" + dash + "the unit plays 4 banks" },
        { "upload, then two slots swapped", [] (auto& t)
          {
              // The swap has to follow the upload's result, so this row finishes the transfer
              // itself and only then moves the slots. The finish() in the loop below then has no
              // transfer left to wait for.
              t.probe.uploadAllButton().onClick();
              t.finish();
              t.moveSlot ({ 0, 0 }, { 0, 1 }, VTMDialog::confirm);
          }, "Swapped " + WavetableSlots::slotLabel (0, 0) + " and " + WavetableSlots::slotLabel (0, 1), true },
        { "read", [] (auto& t)
          {
              // One bank of two waves with both slots filled is a complete set, so the read ends
              // without the incomplete warning. The counts of the other three banks don't matter
              // with a bank count of 1.
              t.unit.setLayout ({ 1, { 2, 4, 4, 4 } });
              t.unit.fillSlot (0, tableOf ({ 0x8000 }));
              t.unit.fillSlot (1, tableOf ({ 0x9000 }));
              t.probe.readAllButton().onClick();
          }, "Read 2 slots from device" },
        { "failure", [] (auto& t)
          {
              t.unit.addFault ('p', Fault::rejected());
              t.probe.uploadAllButton().onClick();
          }, "Upload failed" + dash + "Device rejected the data" },
    };

    struct Change { const char* name; std::function<void (PageOnShell&, SimulatedUnit& other)> run; bool otherOnShow; };
    const Change changes[] {
        { "the other unit chosen in the picker", [] (auto& t, auto& other)
          {
              other.plugIn();
              t.h.rescan();
              t.h.shell->getUnitPicker().onUnitChosen (other.getIdentifier());
              t.h.settle();
          }, true },
        { "the unit swapped for the other by cable", [] (auto& t, auto& other)
          {
              t.unit.unplug();
              t.h.rescan();
              other.plugIn();
              t.h.rescan();
          }, true },
        { "the same unit unplugged and plugged back", [] (auto& t, auto&)
          {
              t.unit.unplug();
              t.h.rescan();
              t.unit.plugIn();
              t.h.rescan();
          }, false },
    };

    for (const auto& transfer : transfers)
    {
        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (transfer.name) + ", " + change.name);
            PageOnShell t;
            auto& other = t.h.addUnit (Model::veloria, "Veloria", "second");
            // The second unit exists from the start but is out of its socket, so only one is there
            // while the transfer runs. The changes that need it plug it in themselves.
            other.unplug();

            transfer.run (t);
            t.finish();
            ASSERT_EQ (t.probe.statusText(), transfer.text);
            const auto colour = t.probe.statusColour();
            const auto progress = t.probe.statusProgress();

            change.run (t, other);
            ASSERT_TRUE (t.h.state().isConnected());
            ASSERT_EQ (t.h.state().getInputIdentifier(), (change.otherOnShow ? other : t.unit).getIdentifier());

            if (change.otherOnShow)
            {
                // Words about the swapped slots describe the page and are still true for another
                // unit, so they stay. The progress goes back to 0 in either case, as it belonged
                // to the transfer.
                EXPECT_EQ (t.probe.statusText(), transfer.pagesOwnWords ? transfer.text : juce::String());
                EXPECT_EQ (t.probe.statusProgress(), 0.0f);
            }
            else
            {
                // The same unit coming back leaves text, colour and progress exactly as they were
                // noted before the change, although the unit was away for one rescan.
                EXPECT_EQ (t.probe.statusText(), transfer.text);
                EXPECT_EQ (t.probe.statusColour(), colour);
                EXPECT_EQ (t.probe.statusProgress(), progress);
            }
        }
    }
}

TEST_F (WavetablePageTransferTest, ARunningTransferKeepsItsWordsUntilItEndsThenTheSwappedInUnitClearsThem)
{
    // Only the test's own rescans choose a unit: the controller's tick, free once the upload
    // ends, would put the unit left on show before the failure could be read.
    h.controller().stopTicking();

    // Three tables go, the fourth waits for resends that never come: the unit has been pulled out.
    unit.addFault ('p', Fault {}, 3);
    // The queued faults are used up first: three plain answers, then the default applies. The wait
    // below for four 'p' requests thus means three tables answered and a fourth hanging, which
    // gives a progress above 0 that no longer moves.
    unit.setDefaultFault ('p', Fault::dropped());
    page.uploadAllSlots();
    ASSERT_TRUE (pumpUntil ([this] { return unit.countReceived ('p') == 4; }));
    h.settle();
    const auto progress = probe.statusProgress();
    ASSERT_GT (progress, 0.0f);

    unit.unplug();
    h.rescan();
    auto& other = h.addUnit (Model::veloria, "Veloria", "second");
    h.rescan();
    // Another unit is now plugged in and the first is gone, yet the running transfer still owns
    // the status line. Clearing it here would hide what the page is busy with.
    EXPECT_TRUE (probe.busy());
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");
    EXPECT_EQ (probe.statusProgress(), progress);

    finish (4);
    EXPECT_EQ (probe.statusText(), "Upload failed" + dash + "Unit unplugged" + dash + "plug it in again");

    h.rescan();   // nothing holds the link now, so the unit left is chosen
    ASSERT_EQ (h.state().getInputIdentifier(), other.getIdentifier());
    EXPECT_EQ (probe.statusText(), "");
}

TEST (WavetablePageTransfers, ATransfersResultAndMarksWaitForTheirVeloriaWhileAnotherModelsPagesAreOpen)
{
    // The transfer runs on while the user goes BACK to a Zandrel's CONFIG page; once the link is
    // free the page reads the Zandrel, and a channel is written to it. The Zandrel on show then
    // says nothing about the Veloria that the transfer talked to.
    struct Case
    {
        const char* name;
        bool upload;
        bool pulledOut;      // the Veloria is pulled out before the transfer ends...
        bool pluggedBack;    // ...and plugged back in while the Zandrel's pages are still open
        juce::String text;
        int marked;          // bit bank x 4 + wave
    };

    // In the last column each bit is one slot: 0xFFFF for the 16 uploaded, 0x0003 for the two the
    // unit holds, 0 after a failure. Plugging the unit back in does not bring marks back, since
    // the upload never completed.
    const Case cases[] {
        { "upload", true, false, false, "Uploaded 16 slots" + dash + "the unit plays 4 banks", 0xFFFF },
        { "upload, unit pulled out", true, true, false, "Upload failed" + dash + "Unit unplugged" + dash + "plug it in again", 0 },
        { "upload, unit pulled out and plugged back", true, true, true, "Upload failed" + dash + "Unit unplugged" + dash + "plug it in again", 0 },
        { "read all", false, false, false, "Read 2 slots from device", 0x0003 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        t.h.showInWindow();   // the CONFIG page reads only while it shows

        // Only the test's own rescans choose a unit, so the transfer ends with none on show.
        t.h.controller().stopTicking();
        auto& zandrel = t.h.addUnit (Model::zandrel);
        auto& otherVeloria = t.h.addUnit (Model::veloria, "Veloria", "second");
        otherVeloria.unplug();
        t.h.rescan();
        ASSERT_EQ (t.h.state().getInputIdentifier(), t.unit.getIdentifier());

        // Prepared for the read row: one bank of two waves, both filled, gives the complete set of
        // 2 slots its text speaks of. The upload rows are not affected, because they send the
        // page's 16 slots.
        t.unit.setLayout ({ 1, { 2, 4, 4, 4 } });
        t.unit.fillSlot (0, tableOf ({ 0x8000 }));
        t.unit.fillSlot (1, tableOf ({ 0x9000 }));
        t.unit.setDefaultFault (c.upload ? 'p' : 's', Fault::dropped());   // the transfer waits for a resend
        t.startTransfer (c.upload);
        ASSERT_TRUE (t.probe.busy());

        t.h.shell->getBackButton().onClick();
        t.h.open ("zandrel");
        auto& config = t.h.shell->getZandrelConfigPage();
        ASSERT_TRUE (config.isShowing());

        // Decides how the waiting transfer ends. Pulling the unit out leaves the resends
        // unanswered until the transfer fails; clearing the faults lets the next resend through,
        // so that it succeeds. Either must happen after the Zandrel's page is open.
        if (c.pulledOut)
            t.unit.unplug();
        else
            t.unit.clearFaults();

        t.finish (1);
        ASSERT_EQ (t.probe.statusText(), c.text);
        const auto colour = t.probe.statusColour();
        const auto progress = t.probe.statusProgress();

        t.h.rescan();
        ASSERT_EQ (t.h.state().getInputIdentifier(), zandrel.getIdentifier());
        // Waits for the page's own read of the Zandrel before writing. This read and the channel
        // write put real traffic with another unit between the Veloria's result and the moment the
        // user returns to it.
        ASSERT_TRUE (pumpUntil ([&] { return config.hasDeviceData() && ! config.isBusy(); }));
        config.getChannelDropdown().setSelectedIndex (6, true);
        config.getWriteButton().onClick();
        ASSERT_TRUE (pumpUntil ([&] { return zandrel.getSettings().channel == 6 && ! config.isBusy(); }));

        if (c.pluggedBack)
        {
            t.unit.plugIn();
            t.h.rescan();
        }

        t.h.shell->getBackButton().onClick();
        t.h.open ("veloria");
        ASSERT_TRUE (t.page.isShowing());
        // True for the two rows where the Veloria was never pulled out and for the one where it
        // was plugged back. In the remaining row the page opens with no unit, and the result must
        // be readable all the same.
        ASSERT_EQ (t.h.state().isConnected(), ! c.pulledOut || c.pluggedBack);

        if (t.h.state().isConnected())
        {
            ASSERT_EQ (t.h.state().getInputIdentifier(), t.unit.getIdentifier());
        }

        EXPECT_EQ (t.probe.statusText(), c.text);
        EXPECT_EQ (t.probe.statusColour(), colour);
        EXPECT_EQ (t.probe.statusProgress(), progress);

        for (int slot = 0; slot < 16; ++slot)
            EXPECT_EQ (t.probe.slot (slot / 4, slot % 4).onUnit, (c.marked & (1 << slot)) != 0) << WavetableSlots::slotLabel (slot / 4, slot % 4);

        // Another Veloria is another unit: the result and the marks were never about it.
        otherVeloria.plugIn();
        t.h.rescan();
        t.h.shell->getUnitPicker().onUnitChosen (otherVeloria.getIdentifier());
        t.h.settle();
        ASSERT_EQ (t.h.state().getInputIdentifier(), otherVeloria.getIdentifier());
        EXPECT_EQ (t.probe.statusText(), "");
        EXPECT_EQ (t.probe.syncedUnitId(), "");

        for (int slot = 0; slot < 16; ++slot)
            EXPECT_FALSE (t.probe.slot (slot / 4, slot % 4).onUnit) << WavetableSlots::slotLabel (slot / 4, slot % 4);
    }
}

// Brings the page to each long message by a real route, then paints it and checks that every word
// is drawn and that none lies outside the status line's rectangle.
TEST (WavetablePageTransfers, ThePagesLongestWordsShowWholeOnTheStatusLine)
{
    // The longest of what the page says in its own words, with no name from outside to give way:
    // the status line has two lines for them, and some need both.
    struct Case { const char* name; std::function<void (PageOnShell&)> show; juce::String text; };
    const auto noValidReply = "No valid reply" + dash + "the unit's firmware may not match this tool; update it";
    const auto b = [] (int bank, int wave) { return WavetableSlots::slotLabel (bank, wave); };

    const Case cases[] {
        { "an upload that gets no valid reply", [] (auto& t)
          {
              t.unit.setDefaultFault ('p', Fault::dropped());
              t.startTransfer (true);
              t.finish (1);
          }, "Upload failed" + dash + noValidReply },
        { "a read that gets no valid reply", [] (auto& t)
          {
              t.unit.setDefaultFault ('s', Fault::dropped());
              t.startTransfer (false);
              t.finish (1);
          }, "Read failed" + dash + noValidReply },
        { "a unit preview that gets no valid reply", [] (auto& t)
          {
              t.unit.setDefaultFault ('t', Fault::dropped());
              t.probe.previewTarget().setSelectedIndex (1, false);
              t.probe.previewButton().onClick();
              EXPECT_TRUE (t.h.expireUntil ([&t] { return ! t.probe.unitPreviewActive(); }));
          }, "Preview stopped" + dash + noValidReply },
        { "a read of an incomplete set that keeps three slots and the counts", [] (auto& t)
          {
              t.unit.setLayout ({ 4, { 4, 4, 4, 4 } });

              // Fills 15 of the 16 slots in use, leaving out the last, so the set is incomplete.
              // Three of the 15 are changed while the read waits, and so 12 are left to be read.
              for (int slot = 0; slot < 15; ++slot)
                  t.unit.fillSlot (slot, tableOf ({ 0x8000 + 1000 * slot }));

              t.unit.addFault ('s', Fault::dropped());   // the read waits for a resend
              t.startTransfer (false);

              // Moving a slot's window counts as a change by the user, so the read must keep these
              // three. The change of a wave count after it adds the last clause about the counts,
              // which makes the text as long as it gets here.
              for (const auto& [bank, wave] : { std::pair { 0, 1 }, { 1, 2 }, { 2, 3 } })
                  t.probe.setWindow (bank, wave, 0.125f, 0.625f);

              t.page.setWaveCount (3, 3);
              t.finish (1);
          }, "Read 12 slots" + dash + "device set incomplete" + dash + "kept " + b (0, 1) + ", " + b (1, 2) + ", " + b (2, 3)
               + ", BANK COUNT and each bank's waves, changed while reading" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        c.show (t);
        ASSERT_EQ (t.probe.statusText(), c.text);

        // Comparing statusText() alone would not show text cut short in drawing. The page is
        // painted into a recording surface, and the characters that end up in the status line are
        // compared with the whole message.
        const auto shown = ShownText::drawnBy ([&t] (juce::Graphics& g) { t.page.paint (g); }, WavetableLayout::statusText);
        EXPECT_TRUE (shown.shows (c.text)) << "drawn: " << shown.characters;
        EXPECT_TRUE (shown.liesWithin (WavetableLayout::statusText));
    }
}

TEST_F (WavetablePageTransferTest, AFailedUploadStaysOnTheLineWhenAPreviewThatWaitedForItPlays)
{
    unit.addFault ('p', Fault::dropped());    // the upload waits for a resend...
    // The layout goes out after the tables, so the refusal comes at the very end of the upload. By
    // then the preview has been asked for and is waiting for the link.
    unit.addFault ('r', Fault::rejected());   // ...and the unit then refuses the layout
    startTransfer (true);
    ASSERT_TRUE (probe.busy());

    probe.previewTarget().setSelectedIndex (1, false);
    probe.previewButton().onClick();
    EXPECT_EQ (probe.statusText(), "Sending preview to Veloria...");

    finish (1);
    // The preview starts only when the failed upload has freed the link. Its start normally
    // changes the status line, but the user has not yet had the failure in view, so that must win.
    ASSERT_TRUE (pumpUntil ([this] { return unit.isPreviewPlaying(); }));
    h.settle();
    const auto failure = "Upload failed" + dash + "Device rejected the data";
    EXPECT_EQ (probe.statusText(), failure);
    EXPECT_EQ (probe.statusColour(), Palette::red);

    // STOP has no words of its own to put over it; a new preview has.
    probe.previewButton().onClick();
    h.settle();
    EXPECT_FALSE (unit.isPreviewPlaying());
    EXPECT_EQ (probe.statusText(), failure);

    probe.previewButton().onClick();
    EXPECT_EQ (probe.statusText(), "Sending preview to Veloria...");
    EXPECT_TRUE (pumpUntil ([this] { return probe.statusText() == "Previewing on Veloria"; }));
    // Stops the preview again, so the test does not end with the unit still playing.
    probe.previewButton().onClick();
    h.settle();
}

TEST_F (WavetablePageTransferTest, ReadsNothingOrAnIncompleteSet)
{
    const auto untouched = probe.slot (0, 0).cycle;
    page.readAllFromUnit();
    finish();
    EXPECT_EQ (probe.statusText(), "No wavetables on the device");
    EXPECT_EQ (probe.statusColour(), Palette::dimText);
    // An empty unit is not an error: the words are dim and not red, and the page keeps its own
    // cycle.
    EXPECT_EQ (probe.slot (0, 0).cycle, untouched);

    // Two banks of four waves make 8 slots in use, but only slots 0 and 5 are filled, hence the
    // incomplete warning. Slot 5 is bank 5 / 4 = 1, wave 5 % 4 = 1. The three values in slot 0
    // test both ends and the middle of the scale.
    unit.setLayout ({ 2, { 4, 4, 4, 4 } });
    unit.fillSlot (0, tableOf ({ 0x0000, 0xFFFF, 0x8000 }));
    unit.fillSlot (5, tableOf ({ 0x8000 }));
    const auto keptCycle = probe.slot (0, 1).cycle;
    page.readAllFromUnit();
    finish();

    EXPECT_EQ (probe.statusText(), "Read 2 slots" + dash + "device set incomplete");
    EXPECT_EQ (probe.statusColour(), Palette::amber);
    EXPECT_EQ (probe.slots().getBankCount(), 2);
    EXPECT_FLOAT_EQ (probe.slot (0, 0).samples[0], -1.0f);
    EXPECT_FLOAT_EQ (probe.slot (0, 0).samples[1], 1.0f);
    EXPECT_NEAR (probe.slot (0, 0).samples[2], 0.0000153f, 1.0e-7f);

    for (auto [b, w] : { std::pair { 0, 0 }, std::pair { 1, 1 } })
    {
        EXPECT_EQ (probe.slot (b, w).source, "@device");
        EXPECT_TRUE (probe.slot (b, w).onUnit);
        EXPECT_EQ (probe.slot (b, w).sampleRate, 0.0);
    }

    // The unit plays slot (0, 1) but has no tables for it. The page leaves such a slot alone
    // instead of emptying it, and gives it no mark.
    EXPECT_EQ (probe.slot (0, 1).cycle, keptCycle);
    EXPECT_FALSE (probe.slot (0, 1).onUnit);
}

TEST_F (WavetablePageTransferTest, AnAnswerOutsideTheSlotsSelectsNothing)
{
    DeviceController::WavetableInfo info;
    info.bankCount = 9;
    info.complete = true;
    info.waveCounts[0] = 0;
    info.waveCounts[1] = 7;
    info.waveCounts[2] = -2;
    info.waveCounts[3] = 2;

    const auto before = probe.slot (3, 3).cycle;
    // Feeds the page an answer that no simulated unit gives. Slot 99 does not exist and slot 3 has
    // only 3 bytes instead of 2048, so neither can be used; with nothing usable, the bank count of
    // 9 is not taken over either.
    page.handleReadResult (Result::success, info, { { 99, tableOf ({ 1 }) }, { 3, { 1, 2, 3 } } }, probe.slots().snapshot(),
                           unit.getIdentifier());
    EXPECT_EQ (probe.statusText(), "No wavetables on the device");
    EXPECT_EQ (probe.slots().getBankCount(), 4);

    // Now one slot out of two is usable: -1 is dropped and 15 is bank 3, wave 3. The counts are
    // applied this time, each held within 1 to 4: 0 becomes 1, 7 becomes 4, -2 becomes 1 and 2
    // stays. The bank count of 9 ends as 4.
    page.handleReadResult (Result::success, info, { { -1, tableOf ({ 1 }) }, { 15, tableOf ({ 0x8000 }) } }, probe.slots().snapshot(),
                           unit.getIdentifier());
    EXPECT_EQ (probe.statusText(), "Read 1 slot from device");
    EXPECT_EQ (probe.slots().getBankCount(), 4);
    EXPECT_EQ (probe.slots().getWaveCounts(), (std::array<int, 4> { 1, 4, 1, 2 }));
    EXPECT_NE (probe.slot (3, 3).cycle, before);
    // The counts shrank, so the selection could point at a wave its bank no longer has. It must
    // lie below the count of the selected bank.
    EXPECT_LT (probe.slots().getSelectedWave(), probe.slots().getWaveCounts()[(size_t) probe.slots().getSelectedBank()]);
}

TEST_F (WavetablePageTransferTest, ASlotChangedWhileItsTablesTravelIsNotMarkedAsOnTheUnit)
{
    probe.setAskOnImport (false);
    unit.addFault ('p', Fault::dropped());   // the first table waits for its resend
    page.uploadAllSlots();
    h.settle();
    ASSERT_TRUE (probe.busy());
    // Noted once the upload has begun and before the import. It is what the unit should hold in
    // the end, however the slot changes on the page.
    const auto sentB2W1 = probe.slot (1, 1).cycle;

    // The slots stay editable meanwhile: an import into the selected B2 · W1, a swap of B1 · W0 and B1 · W1.
    ImportFixtures files;
    page.requestImport (files.writeMono ("a3.wav", ImportFixtures::tone (220.0, 48000.0, 24000), 48000.0));
    moveSlot ({ 0, 0 }, { 0, 1 }, VTMDialog::confirm);
    ASSERT_NE (probe.slot (1, 1).cycle, sentB2W1);
    finish (1);
    EXPECT_EQ (probe.statusText(), "Uploaded 16 slots" + dash + "the unit plays 4 banks");

    // Table 40 is sent long after the first table, when the slot has already been edited. That it
    // still matches the old cycle shows that an upload works from the slots as they were when it
    // started.
    EXPECT_EQ (unit.getTable (40), packTable (makeBandLimitedTables (sentB2W1)[0])) << "the unit holds what was sent";

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            // Three slots differ from what was sent: the import's target and both ends of the
            // swap. The unit holds older cycles for these, so they must stay unmarked while the
            // other 13 are marked.
            const auto changed = (b == 1 && w == 1) || (b == 0 && w < 2);
            EXPECT_EQ (probe.slot (b, w).onUnit, ! changed) << WavetableSlots::slotLabel (b, w);
        }
    }
}

// Each row edits something while the read waits for its resend, and may prepare a dialog before it
// or let go of the mouse after it. Slots listed as kept must hold the user's version, and all
// others the unit's.
TEST (WavetablePageTransfers, AReadKeepsWhatTheUserPutIntoSlotsWhileItRan)
{
    // Each way into a slot, taken while READ ALL waits for the unit; some dialogs were opened
    // before the read began and are answered during it.
    using Step = std::function<void (PageOnShell&, ImportFixtures&)>;
    struct Case
    {
        const char* name;
        // An empty std::function compares equal to nullptr, which is how a row leaves out before
        // or after. The step during the read is called without that test, so each row must have
        // one.
        Step before, during, after;
        std::vector<std::pair<int, int>> kept;
        bool countsKept;
        juce::String text;
    };

    const auto b = [] (int bank, int wave) { return WavetableSlots::slotLabel (bank, wave); };
    const auto tone = [] (ImportFixtures& files)
    {
        return files.writeMono ("a3.wav", ImportFixtures::tone (220.0, 48000.0, 24000), 48000.0);
    };
    const auto onPage = [] (PageOnShell& t, juce::Point<int> p) { return t.page.getPosition() + p; };
    // Finds the START handle from the slot's present window and the view, so the result moves
    // along with the handle. Bank 1, wave 1 is used because it is the selected slot, whose handles
    // the page shows.
    const auto startHandle = [onPage] (PageOnShell& t)
    {
        const auto& slot = t.probe.slot (1, 1);
        return onPage (t, { juce::roundToInt (wellXOnPage (slot.windowStart, t.probe.viewStart(), t.probe.viewEnd())), 200 });
    };
    const auto startMoved = [startHandle] (PageOnShell& t) { return startHandle (t) + juce::Point<int> (40, 0); };

    std::vector<std::pair<int, int>> everySlot;

    for (int bank = 0; bank < 4; ++bank)
        for (int wave = 0; wave < 4; ++wave)
            everySlot.emplace_back (bank, wave);

    const Case cases[] {
        { "audio dropped on a slot", {}, [tone] (auto& t, auto& files)
          {
              t.probe.setAskOnImport (false);
              const auto at = slotCellOnPage (2, 1).getCentre();
              t.page.filesDropped ({ tone (files).getFullPathName() }, at.x, at.y);
          }, {}, { { 2, 1 } }, false, "Read 15 slots" + dash + "kept " + b (2, 1) + ", changed while reading" },

        { "a set dropped before, REPLACE during", [] (auto& t, auto& files)
          {
              const auto file = files.folder.getChildFile ("two banks.vtmwt");
              WavetableSet set;
              set.bankCount = 2;
              // Writes a real set file, since the drop makes the page open it and ask. Its two
              // banks also become the counts that must survive the read, instead of the unit's
              // four.
              ASSERT_TRUE (writeWavetableSet (set, file).isEmpty());
              t.page.filesDropped ({ file.getFullPathName() }, 500, 300);
              ASSERT_NE (t.probe.openSetDialog(), nullptr);
          }, [] (auto& t, auto&)
          {
              t.probe.openSetDialog()->dismiss (VTMDialog::confirm);
              ASSERT_TRUE (pumpUntil ([&t] { return t.probe.openSetDialog() == nullptr; }));
          }, {}, everySlot, true, "Nothing read" + dash + "kept all 16 slots, changed while reading" },

        { "a pool file dragged onto a slot", {}, [tone] (auto& t, auto& files)
          {
              t.probe.setAskOnImport (false);
              const auto path = tone (files).getFullPathName();
              t.page.itemDropped ({ FilePoolPanel::dragPrefix + path, nullptr, slotCellOnPage (0, 3).getCentre() });
              // A pool item is imported after the drop returns, so the step waits for the slot to
              // name the file. Otherwise the read might end before the edit it is meant to
              // respect.
              ASSERT_TRUE (pumpUntil ([&] { return t.probe.slot (0, 3).source == path; }));
          }, {}, { { 0, 3 } }, false, "Read 15 slots" + dash + "kept " + b (0, 3) + ", changed while reading" },

        { "two slots swapped", {}, [] (auto& t, auto&) { t.moveSlot ({ 0, 0 }, { 1, 2 }, VTMDialog::confirm); },
          {}, { { 0, 0 }, { 1, 2 } }, false, "Read 14 slots" + dash + "kept " + b (0, 0) + " and " + b (1, 2) + ", changed while reading" },

        { "a slot copied", {}, [] (auto& t, auto&) { t.moveSlot ({ 0, 0 }, { 3, 3 }, VTMDialog::alternative); },
          {}, { { 3, 3 } }, false, "Read 15 slots" + dash + "kept " + b (3, 3) + ", changed while reading" },

        { "a wave taken out", {}, [onPage] (auto& t, auto&)
          {
              t.h.showInWindow().click (onPage (t, WavetableLayout::Grid::removeBoxOnPage (0, 3).getCentre()));
              // Taking a wave out changes the counts and no slot's content. All 16 slots are
              // therefore read, including the one now out of use, while the user's count of 3 for
              // the first bank stays.
              ASSERT_EQ (t.probe.slots().getWaveCounts()[0], 3);
          }, {}, {}, true, "Read 16 slots" + dash + "kept BANK COUNT and each bank's waves, changed while reading" },

        { "START dragged", {}, [startHandle, startMoved] (auto& t, auto&)
          {
              t.h.showInWindow().drag (startHandle (t), startMoved (t));
          }, {}, { { 1, 1 } }, false, "Read 15 slots" + dash + "kept " + b (1, 1) + ", changed while reading" },

        { "START still held when the read ends", {}, [startHandle, startMoved] (auto& t, auto&)
          {
              auto& window = t.h.showInWindow();
              // Both points are worked out before the mouse goes down. startMoved() measures from
              // the handle's current place, so calling it during the drag would add another 40
              // pixels. The release in the next step calls startHandle() anew and so lands where
              // the handle is by then.
              const auto from = startHandle (t), to = startMoved (t);
              window.mouseDown (from);
              window.dragTo (to);
          }, [startHandle] (auto& t, auto&) { t.h.showInWindow().mouseUp (startHandle (t)); },
          { { 1, 1 } }, false, "Read 15 slots" + dash + "kept " + b (1, 1) + ", changed while reading" },

        { "IMPORT OPTIONS opened before, OK during", [tone] (auto& t, auto& files)
          {
              t.page.requestImport (tone (files));
              ASSERT_NE (t.probe.importDialog(), nullptr);
          }, [] (auto& t, auto&)
          {
              t.probe.importDialog()->dismiss (VTMDialog::confirm);
              ASSERT_TRUE (pumpUntil ([&t] { return t.probe.importDialog() == nullptr; }));
          }, {}, { { 1, 1 } }, false, "Read 15 slots" + dash + "kept " + b (1, 1) + ", changed while reading" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        ImportFixtures files;
        t.unit.setLayout ({ 4, { 4, 4, 4, 4 } });

        for (int slot = 0; slot < 16; ++slot)
            t.unit.fillSlot (slot, tableOf ({ 0x8000 + 1000 * slot }));

        if (c.before != nullptr)
            c.before (t, files);

        t.unit.addFault ('s', Fault::dropped());   // the read waits for a resend
        t.startTransfer (false);
        ASSERT_TRUE (t.probe.busy());
        c.during (t, files);

        // Taken after the edit and before the read ends, so it holds the user's version. The slots
        // to be kept are compared with this and not with their state before the edit.
        std::array<std::array<std::vector<float>, 4>, 4> edited;

        for (int bank = 0; bank < 4; ++bank)
            for (int wave = 0; wave < 4; ++wave)
                edited[(size_t) bank][(size_t) wave] = t.probe.slot (bank, wave).samples;

        const auto counts = t.probe.slots().getWaveCounts();
        const auto bankCount = t.probe.slots().getBankCount();
        t.finish (1);

        if (c.after != nullptr)
            c.after (t, files);

        EXPECT_EQ (t.probe.statusText(), c.text);
        EXPECT_EQ (t.probe.statusColour(), Palette::amber);
        EXPECT_EQ (t.probe.slots().getBankCount(), c.countsKept ? bankCount : 4);
        EXPECT_EQ (t.probe.slots().getWaveCounts(), c.countsKept ? counts : (std::array<int, 4> { 4, 4, 4, 4 }));

        for (int bank = 0; bank < 4; ++bank)
        {
            for (int wave = 0; wave < 4; ++wave)
            {
                SCOPED_TRACE (b (bank, wave));
                const auto& slot = t.probe.slot (bank, wave);
                const auto kept = std::find (c.kept.begin(), c.kept.end(), std::pair { bank, wave }) != c.kept.end();

                if (kept)
                {
                    EXPECT_EQ (slot.samples, edited[(size_t) bank][(size_t) wave]);
                    EXPECT_NE (slot.source, "@device");
                    EXPECT_FALSE (slot.onUnit);
                }
                else
                {
                    // Compared without a tolerance, so cycleFromTable() has to do the same float
                    // arithmetic as the page. A change in either formula shows here at once.
                    EXPECT_EQ (slot.samples, cycleFromTable (t.unit.getTable (bank * 32 + wave * 8)));
                    EXPECT_EQ (slot.source, "@device");
                    EXPECT_TRUE (slot.onUnit);
                }
            }
        }
    }
}

TEST (WavetablePageTransfers, AMoveAnsweredAfterAReadLoweredTheCountsMovesNothing)
{
    // A slot dragged while a read runs; the read ends with one bank before the answer. Either end
    // of the move may be the slot that the read took out of use.
    struct Case { const char* name; std::pair<int, int> from, to, outOfUse; };
    // In the first row both ends are in bank 3, out of use once the unit's single bank has been
    // read, and the message names the end dragged from. In the second only the target is out of
    // use, so the message names that one.
    const Case cases[] {
        { "from a slot out of use", { 3, 1 }, { 3, 2 }, { 3, 1 } },
        { "onto a slot out of use", { 0, 1 }, { 3, 2 }, { 3, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PageOnShell t;
        auto& h = t.h;
        auto& unit = t.unit;
        auto& page = t.page;
        auto& probe = t.probe;
        const auto [fromBank, fromWave] = c.from;
        const auto [toBank, toWave] = c.to;

        unit.setLayout ({ 1, { 4, 4, 4, 4 } });
        unit.fillSlot (0, tableOf ({ 0x8000 }));
        unit.addFault ('s', Fault::dropped());   // the read waits for its resend
        page.readAllFromUnit();
        h.settle();
        ASSERT_TRUE (probe.busy());

        auto& window = h.showInWindow();
        // Does the drag without moveSlot(), which would answer the dialog at once. Here the dialog
        // must stay open while the read finishes and lowers the bank count from 4 to 1.
        window.drag (page.getPosition() + slotCellOnPage (fromBank, fromWave).getCentre(),
                     page.getPosition() + slotCellOnPage (toBank, toWave).getCentre());
        ASSERT_NE (probe.moveDialog(), nullptr);
        t.finish (1);
        ASSERT_EQ (probe.slots().getBankCount(), 1);

        // Noted after the read, so a difference later can come only from the answer to the dialog.
        const auto fromCycle = probe.slot (fromBank, fromWave).cycle, toCycle = probe.slot (toBank, toWave).cycle;
        probe.moveDialog()->dismiss (VTMDialog::confirm);
        ASSERT_TRUE (pumpUntil ([&] { return probe.moveDialog() == nullptr; }));
        EXPECT_EQ (probe.slot (fromBank, fromWave).cycle, fromCycle);
        EXPECT_EQ (probe.slot (toBank, toWave).cycle, toCycle);
        EXPECT_EQ (probe.slots().getSelectedBank(), 0);
        EXPECT_EQ (probe.statusText(), "Nothing moved" + dash + WavetableSlots::slotLabel (c.outOfUse.first, c.outOfUse.second)
                                       + " is no longer in use");

        // So UPLOAD TO SLOT still sends a slot of the one bank the unit plays.
        probe.uploadSlotButton().onClick();
        t.finish();
        EXPECT_TRUE (probe.statusText().startsWith ("Uploaded slot" + dash)) << probe.statusText();
        EXPECT_EQ (unit.getLayout().bankCount, 1);

        // The first bank's tables are 0 to 31, so anything from 32 on would lie outside the one
        // bank the unit plays. A move that had dragged the selection to bank 3 would have sent its
        // slot there.
        for (int id = 32; id < SimulatedUnit::numTables; ++id)
            ASSERT_TRUE (unit.getTable (id).empty()) << id;
    }
}

TEST (WavetablePageTransfers, AnAnswerGivenAfterAReadMovedTheSelectionIsForTheSlotItsQuestionNamed)
{
    // A question opens for a slot while a read runs; the read ends with that slot out of use and
    // the selection on a slot just read from the unit; then the user answers.
    const SimulatedUnit::Layout twoWavesInB2 { 4, { 4, 2, 4, 4 } }, twoBanks { 2, { 4, 4, 4, 4 } };

    // The members are initialised in this order: the folder and the tone both come from audio,
    // which must be first. The WAV path is only a name at this point; the file appears when SAVE
    // WAV writes it, and its existence is tested for later.
    struct Files
    {
        ImportFixtures audio;
        juce::File tone = audio.writeMono ("reed.wav", ImportFixtures::tone (220.0, 48000.0, 4800), 48000.0);
        juce::File wav = audio.folder.getChildFile ("B2_W3.wav");
    };

    using Step = std::function<void (PageOnShell&, Files&)>;

    const auto chooserOpens = []
    {
        ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    };

    const auto confirmImport = [] (PageOnShell& t, Files&)
    {
        ASSERT_NE (t.probe.importDialog(), nullptr);
        t.probe.importDialog()->dismiss (VTMDialog::confirm);
        ASSERT_TRUE (pumpUntil ([&t] { return t.probe.importDialog() == nullptr; }));
    };

    const auto loadAudio = [chooserOpens] (PageOnShell& t, Files&)
    {
        t.probe.select (3, 2);
        t.page.getButton (WavetablePage::Button::loadAudio).triggerClick();
        chooserOpens();
    };

    struct Case
    {
        const char* name;
        std::pair<int, int> named;
        SimulatedUnit::Layout unitPlays;
        bool chooser;
        Step ask, answer;
        const char* nothingDone;   // null: the read's own words stay
    };

    // With two waves in the second bank, slot (1, 3) falls out of use; with two banks, (3, 2)
    // does. Each row asks about one of these before the read ends and answers after it, when the
    // selection is already on another slot.
    const Case cases[] {
        { "audio dropped on a slot", { 1, 3 }, twoWavesInB2, false,
          [] (PageOnShell& t, Files& f)
          {
              const auto cell = slotCellOnPage (1, 3).getCentre();
              t.page.filesDropped ({ f.tone.getFullPathName() }, cell.x, cell.y);
          },
          confirmImport, "Nothing imported" },
        { "pool item dropped on a slot", { 1, 3 }, twoWavesInB2, false,
          [] (PageOnShell& t, Files& f)
          {
              t.page.itemDropped ({ FilePoolPanel::dragPrefix + f.tone.getFullPathName(), nullptr, slotCellOnPage (1, 3).getCentre() });
              ASSERT_TRUE (pumpUntil ([&t] { return t.probe.importDialog() != nullptr; }));
          },
          confirmImport, "Nothing imported" },
        { "LOAD AUDIO, then IMPORT OPTIONS", { 3, 2 }, twoBanks, true,
          [loadAudio] (PageOnShell& t, Files& f)
          {
              loadAudio (t, f);
              ASSERT_TRUE (answerFileChooser (f.tone));
              ASSERT_TRUE (pumpUntil ([&t] { return t.probe.importDialog() != nullptr; }));
          },
          confirmImport, "Nothing imported" },
        { "LOAD AUDIO, not asking", { 3, 2 }, twoBanks, true,
          [loadAudio] (PageOnShell& t, Files& f)
          {
              t.probe.setAskOnImport (false);
              loadAudio (t, f);
          },
          [] (PageOnShell& t, Files& f)
          {
              const auto before = t.probe.statusText();
              ASSERT_TRUE (answerFileChooser (f.tone));
              // No dialog opens in this row, so there is no window to wait for. The change of the
              // status text is the only sign that the chosen file has been dealt with.
              ASSERT_TRUE (pumpUntil ([&] { return t.probe.statusText() != before; }));
          },
          "Nothing imported" },
        { "SAVE WAV", { 1, 3 }, twoWavesInB2, true,
          [chooserOpens] (PageOnShell& t, Files&)
          {
              t.probe.select (1, 3);
              t.page.getButton (WavetablePage::Button::saveWav).triggerClick();
              chooserOpens();
          },
          [] (PageOnShell&, Files& f)
          {
              ASSERT_TRUE (answerFileChooser (f.wav));
              ASSERT_TRUE (pumpUntil ([&f] { return f.wav.existsAsFile(); }));
          },
          nullptr },
        { "END handle held", { 1, 3 }, twoWavesInB2, false,
          [] (PageOnShell& t, Files&)
          {
              t.probe.select (1, 3);
              auto& window = t.h.showInWindow();
              const auto end = t.probe.slot (1, 3).windowEnd;
              // The window fills the view, so END sits on the well's right edge: pressed just inside it.
              const auto x = juce::roundToInt (wellXOnPage (end, t.probe.viewStart(), t.probe.viewEnd())) - 2;
              window.mouseDown (t.page.getPosition() + juce::Point<int> (x, 200));
              window.dragTo (t.page.getPosition() + juce::Point<int> (x - 60, 200));
              // Without this check, a press that missed the handle would leave the slot unchanged
              // and the row would pass for the wrong reason.
              ASSERT_LT (t.probe.slot (1, 3).windowEnd, end) << "the drag takes hold";
          },
          [] (PageOnShell& t, Files&)
          {
              const auto to = t.page.getPosition()
                            + juce::Point<int> (juce::roundToInt (wellXOnPage (0.2f, t.probe.viewStart(), t.probe.viewEnd())), 200);
              // Goes on with the drag that ask() began, on the window it already opened, after the
              // read has taken the slot out of use. Neither the further movement nor the release
              // may change that slot or the one now selected.
              t.h.window->dragTo (to);
              t.h.window->mouseUp (to);
          },
          "Nothing moved" },
    };

    /** What the user sees of a slot, and whether it is on the unit. */
    struct SlotView
    {
        explicit SlotView (const SlotState& s)
            : source (s.source), samples (s.samples), cycle (s.cycle), window (s.windowStart, s.windowEnd),
              onUnit (s.onUnit), touched (s.touched) {}

        bool operator== (const SlotView&) const = default;

        juce::String source;
        std::vector<float> samples, cycle;
        std::pair<float, float> window;
        bool onUnit, touched;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.chooser && ! canAnswerFileChoosers())
            continue;   // file choosers open a native dialog here

        PageOnShell t;
        Files files;
        const auto [bank, wave] = c.named;
        t.unit.setLayout (c.unitPlays);

        // Fills exactly the slots the layout puts into use, so the read finds a complete set and
        // its words carry no warning.
        for (int b = 0; b < c.unitPlays.bankCount; ++b)
            for (int w = 0; w < c.unitPlays.waveCounts[(size_t) b]; ++w)
                t.unit.fillSlot (b * 4 + w, tableOf ({ 0x8000 + 1000 * (b * 4 + w) }));

        t.unit.addFault ('s', Fault::dropped());   // the read waits for a resend
        t.startTransfer (false);
        ASSERT_TRUE (t.probe.busy());

        // Taken before the question is asked. In the row with the END handle the slot's window is
        // already shortened while the read runs, so the final comparison also demands that this
        // unfinished drag is taken back.
        const SlotView named (t.probe.slot (bank, wave));
        c.ask (t, files);
        t.finish (1);
        ASSERT_FALSE (t.probe.slots().isInUse (bank, wave));
        ASSERT_FALSE (t.probe.slots().isSelected (bank, wave));
        // Makes sure the trap is set: the selection must lie on a slot just read from the unit. If
        // the answer were applied to the selected slot, the comparison below would then see it
        // change.
        ASSERT_EQ (t.probe.slot (t.probe.slots().getSelectedBank(), t.probe.slots().getSelectedWave()).source, "@device");

        std::vector<SlotView> afterRead;

        for (int b = 0; b < 4; ++b)
            for (int w = 0; w < 4; ++w)
                afterRead.emplace_back (t.probe.slot (b, w));

        const auto readText = t.probe.statusText();
        c.answer (t, files);

        // The slot named stays as the question found it, and no other changes.
        for (int b = 0; b < 4; ++b)
        {
            for (int w = 0; w < 4; ++w)
            {
                SCOPED_TRACE (WavetableSlots::slotLabel (b, w));
                // Only the named slot is held against its state before the question. The other 15
                // are compared with their state after the read, which was free to replace them.
                EXPECT_TRUE (SlotView (t.probe.slot (b, w)) == (b == bank && w == wave ? named : afterRead[(size_t) (b * 4 + w)]));
            }
        }

        EXPECT_EQ (t.probe.statusText(), c.nothingDone == nullptr ? readText
                                                                  : c.nothingDone + dash + WavetableSlots::slotLabel (bank, wave)
                                                                        + " is no longer in use");

        if (files.wav.existsAsFile())
        {
            // The WAV holds the slot it is named after, which keeps its cycle out of use.
            juce::WavAudioFormat format;
            // The reader takes over the stream, hence release(), and the last argument makes the
            // format delete it if the file can't be opened.
            std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (files.wav.createInputStream().release(), true));
            juce::AudioBuffer<float> written (1, reader != nullptr ? (int) reader->lengthInSamples : 0);

            if (reader != nullptr)
                reader->read (&written, 0, written.getNumSamples(), 0, true, false);

            // With no reader the buffer has no samples, so a file that can't be read fails here
            // and the loop below has nothing to go through.
            EXPECT_EQ (written.getNumSamples(), (int) named.cycle.size());
            int differing = 0;

            // Counts the samples that differ and checks the total once, instead of reporting a
            // failure for each. The shorter length bounds the loop, and 1/16384 leaves room for
            // the rounding of stored audio: two steps of a 16-bit sample.
            for (int i = 0; i < juce::jmin (written.getNumSamples(), (int) named.cycle.size()); ++i)
                differing += std::abs (written.getSample (0, i) - named.cycle[(size_t) i]) > 1.0f / 16384.0f ? 1 : 0;

            EXPECT_EQ (differing, 0);
        }
    }
}

TEST (WavetablePageTransfers, APoolItemLandingJustAfterAReadTookItsSlotOutOfUseImportsNothing)
{
    // A pool item is imported a message-loop turn after its drop; here the read's last answer is
    // already waiting to be handled when the item is dropped on B2 · W3.
    PageOnShell t;
    ImportFixtures files;
    t.probe.setAskOnImport (false);
    t.unit.setLayout ({ 4, { 4, 2, 4, 4 } });

    for (int slot = 0; slot < 16; ++slot)
        if (slot % 4 < t.unit.getLayout().waveCounts[(size_t) (slot / 4)])
            t.unit.fillSlot (slot, tableOf ({ 0x8000 + 1000 * slot }));

    // The layout has 4 + 2 + 4 + 4 = 14 slots in use with 8 tables each, 112 in all. The first 111
    // 'q' requests are answered normally and the last answer is held back, so the read stands one
    // table short of its end.
    t.unit.addFault ('q', Fault {}, 14 * 8 - 1);
    t.unit.addFault ('q', Fault::heldBack());
    t.startTransfer (false);
    ASSERT_TRUE (t.probe.busy());

    t.unit.releaseHeldAnswers();
    // Waits only until the answer has been delivered and does not pump messages, so it is queued
    // but not handled. The drop's import gets in line behind it. Pumping here would end the read
    // before the drop, and the test would lose its point.
    t.h.backend.waitUntilDelivered();
    const auto tone = files.writeMono ("reed.wav", ImportFixtures::tone (220.0, 48000.0, 4800), 48000.0);
    t.page.itemDropped ({ FilePoolPanel::dragPrefix + tone.getFullPathName(), nullptr, slotCellOnPage (1, 3).getCentre() });
    t.finish();

    EXPECT_EQ (t.probe.statusText(), "Nothing imported" + dash + WavetableSlots::slotLabel (1, 3) + " is no longer in use");
    // The second bank has two waves left, so the selected wave 1 is still in use and the selection
    // stays. The drop on wave 3 must not draw it there.
    EXPECT_TRUE (t.probe.slots().isSelected (1, 1));

    for (int wave = 0; wave < 2; ++wave)
    {
        EXPECT_EQ (t.probe.slot (1, wave).source, "@device");
        EXPECT_TRUE (t.probe.slot (1, wave).onUnit);
    }

    EXPECT_NE (t.probe.slot (1, 3).source, tone.getFullPathName());
}

TEST_F (WavetablePageTransferTest, ASetThatCannotBeSavedDuringAnUploadSaysSoAtOnce)
{
    // Table 1 is answered only after a resend, table 4 too: the upload stops twice on its way.
    unit.addFault ('p', Fault::dropped());
    // These three plain answers go to the resend of table 1 and to tables 2 and 3. The fifth
    // request is table 4, which is dropped, so the upload stands still a second time with some
    // progress made.
    unit.addFault ('p', Fault {}, 3);
    unit.addFault ('p', Fault::dropped());
    page.uploadAllSlots();
    h.settle();
    ASSERT_TRUE (probe.busy());

    // A folder with a random name that is never created, so writing a set into it must fail. The
    // check below also shows that saving does not create the folder on the way.
    const auto gone = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("gone-" + juce::Uuid().toString());
    page.saveSetTo (gone.getChildFile ("my set"));
    EXPECT_FALSE (gone.exists());
    const auto failure = probe.statusText();
    EXPECT_TRUE (failure.startsWith ("Not saved" + dash)) << failure;
    EXPECT_EQ (probe.statusColour(), Palette::red);
    EXPECT_TRUE (probe.busy()) << "the upload goes on";

    // Its progress keeps the failure on the line; its result comes after.
    h.expire();
    ASSERT_TRUE (pumpUntil ([this] { return probe.statusProgress() > 0.0f; }));
    ASSERT_TRUE (probe.busy());
    EXPECT_EQ (probe.statusText(), failure);
    EXPECT_EQ (probe.statusColour(), Palette::red);

    finish (1);
    EXPECT_EQ (probe.statusText(), "Uploaded 16 slots" + dash + "the unit plays 4 banks");
}

TEST_F (WavetablePageTransferTest, TheShellLocksTheOtherUnitsWhileATransferRuns)
{
    h.addUnit (Model::veloria, "Veloria", "second");
    h.rescan();
    auto& picker = h.shell->getUnitPicker();
    // Checked before the upload, so that finding the tooltip later can be put down to the
    // transfer.
    ASSERT_NE (picker.getTooltip(), "Wait for the transfer to finish before switching units");

    unit.addFault ('p', Fault::dropped());   // the first table waits for its resend
    page.uploadAllSlots();
    h.settle();
    EXPECT_TRUE (h.controller().isBusy());
    EXPECT_EQ (picker.getTooltip(), "Wait for the transfer to finish before switching units");
    EXPECT_FALSE (probe.readAllButton().isEnabled());
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");

    finish (1);
    EXPECT_EQ (probe.statusText(), "Uploaded 16 slots" + dash + "the unit plays 4 banks");
    EXPECT_FALSE (h.controller().isBusy());
    EXPECT_NE (picker.getTooltip(), "Wait for the transfer to finish before switching units");
    EXPECT_TRUE (probe.readAllButton().isEnabled());
}

//==============================================================================
TEST_F (WavetablePageTransferTest, UnitPreviewStartsKeepsAliveFollowsTheSlotAndStops)
{
    // Index 1 makes the unit the target of the preview, as the status text below shows. The
    // computer's own preview source must stay silent meanwhile.
    probe.previewTarget().setSelectedIndex (1, false);
    probe.previewButton().onClick();
    EXPECT_EQ (probe.statusText(), "Sending preview to Veloria...");
    EXPECT_EQ (probe.statusColour(), Palette::amber);
    EXPECT_EQ (probe.previewButton().getButtonText(), "STOP");
    EXPECT_FALSE (probe.previewSource().isPlaying());

    ASSERT_TRUE (pumpUntil ([this] { return probe.statusText() == "Previewing on Veloria"; }));
    EXPECT_EQ (probe.statusColour(), Palette::green);
    EXPECT_TRUE (unit.isPreviewPlaying());
    // One request for each of the 8 tables that a cycle is turned into. The counts further down
    // build on this: 8 still after an unchanged refresh, 16 after a changed one.
    EXPECT_EQ (unit.countReceived ('t'), 8);

    const auto tables = makeBandLimitedTables (probe.slot (1, 1).cycle);
    EXPECT_EQ (unit.getPreviewTable (3), packTable (tables[3]));

    // The count is taken first and compared with a later one, because the number of 'u' requests
    // sent so far depends on timing. Two more show that they are repeated and not sent just once
    // at the start.
    const auto switches = unit.countReceived ('u');
    EXPECT_TRUE (pumpUntil ([&] { return unit.countReceived ('u') >= switches + 2; })) << "keep-alives every 500 ms";

    page.refreshPreview();
    h.settle();
    EXPECT_EQ (unit.countReceived ('t'), 8) << "the same cycle is not sent twice";

    auto changed = probe.slot (1, 1).cycle;
    // One altered sample out of the cycle is enough to make it a different one, and all 8 tables
    // are sent again, not just those that changed.
    changed[100] += 0.25f;
    probe.setCycle (1, 1, changed);
    page.refreshPreview();
    h.settle();
    EXPECT_EQ (unit.countReceived ('t'), 16);

    probe.previewButton().onClick();
    EXPECT_EQ (probe.statusText(), "");
    EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
    h.settle();
    EXPECT_FALSE (unit.isPreviewPlaying());
    EXPECT_FALSE (h.controller().isBusy());
}

TEST_F (WavetablePageTransferTest, PlayMorphEndsAUnitPreviewAndAFailedPreviewSaysWhy)
{
    probe.previewTarget().setSelectedIndex (1, false);
    page.startPreview (WavetablePage::PreviewMode::slot);
    ASSERT_TRUE (pumpUntil ([this] { return unit.isPreviewPlaying(); }));

    // Only one preview sounds at a time: playing the morph on the computer ends the one on the
    // unit at once on the page. The unit itself stops after the settle below, when the message has
    // reached it.
    probe.playMorphButton().onClick();
    EXPECT_FALSE (probe.unitPreviewActive());
    EXPECT_EQ (probe.statusText(), "");
    EXPECT_TRUE (probe.previewSource().isPlaying());
    EXPECT_EQ (probe.playMorphButton().getButtonText(), "STOP");
    EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
    h.settle();
    EXPECT_FALSE (unit.isPreviewPlaying());

    unit.setDefaultFault ('t', Fault::dropped());
    page.startPreview (WavetablePage::PreviewMode::slot);
    // The morph on the computer stops as soon as a unit preview is asked for, without waiting for
    // an answer. As the unit drops the tables here, the computer must not start again when the
    // preview fails.
    EXPECT_FALSE (probe.previewSource().isPlaying());

    EXPECT_TRUE (h.expireUntil ([this] { return ! probe.unitPreviewActive(); }));
    EXPECT_EQ (probe.previewMode(), WavetablePage::PreviewMode::off);
    EXPECT_EQ (probe.statusText(), "Preview stopped" + dash + "No valid reply" + dash
                                   + "the unit's firmware may not match this tool; update it");
    EXPECT_EQ (probe.statusColour(), Palette::red);
    EXPECT_EQ (probe.previewButton().getButtonText(), "PREVIEW");
}

//==============================================================================
TEST_F (WavetablePageTransferTest, FollowingMovesTheFadersUntilThePageIsHidden)
{
    ASSERT_TRUE (probe.following());
    EXPECT_TRUE (probe.xFader().isDriven());

    unit.setLayout ({ 2, { 4, 4, 4, 4 } });
    unit.setControlFlags (1);
    unit.setControls (1024, 4096);
    // x is 1024 / 4096 = 0.25. y at 4096 stands on the last of the unit's 2 banks, index 1, and on
    // a page with 4 banks that is 1 / (4 - 1) = 1/3. The two bank counts differ, hence the note
    // beside the faders.
    ASSERT_TRUE (pumpUntil ([this] { return std::abs (probe.xFader().getValue() - 0.25) < 1.0e-6; }));
    EXPECT_NEAR (probe.yFader().getValue(), 1.0 / 3.0, 1.0e-6);
    EXPECT_EQ (probe.unitText(), "UNIT HOLDS 2 BANKS");

    h.shell->showPage (VTMShell::PageKind::config);
    ASSERT_FALSE (page.isVisible());
    EXPECT_FALSE (probe.following());
    EXPECT_TRUE (probe.unitText().isEmpty());
    EXPECT_FALSE (probe.xFader().isDriven());
    h.settle();

    // Counted after the settle, so that a poll already on its way when the page was hidden is not
    // taken for a new one.
    const auto polls = unit.countReceived ('v');
    pumpFor (300);
    EXPECT_EQ (unit.countReceived ('v'), polls);
}

TEST_F (WavetablePageTransferTest, AnXYAnswerArrivingWhileThePageIsHiddenIsNotAppliedWhenItComesBack)
{
    ASSERT_TRUE (probe.following());
    unit.setDefaultFault ('v', Fault::dropped());          // the late answer is given by hand
    const auto answered = unit.countReceived ('v');
    // Waits for a poll that arrived after the answers began to be dropped. That one is sure to be
    // unanswered, so the page is still expecting a reply when it is hidden.
    ASSERT_TRUE (pumpUntil ([&] { return unit.countReceived ('v') > answered; }));
    h.settle();
    const auto x = probe.xFader().getValue();

    h.shell->showPage (VTMShell::PageKind::config);
    h.backend.sendFromDevice (unit.getIdentifier(), SimulatedUnit::makeAnswer ('v', 0, { 0x10, 0, 0, 0, 1, 1 }));
    h.settle();
    h.shell->showPage (VTMShell::PageKind::wavetable);
    ASSERT_TRUE (probe.following());

    page.setBankCount (probe.slots().getBankCount());                  // re-applies whatever the unit last reported
    EXPECT_EQ (probe.xFader().getValue(), x);
}

TEST_F (WavetablePageTransferTest, UnitControlsAreScaledAndBoundedBeforeTheyMoveAFader)
{
    h.controller().setFollowing (false);   // the cases below feed the page by hand
    h.settle();

    struct Case { int x, y, unitBanks; bool wavetables; int pageBanks; double faderX, faderY; const char* note; };
    // With tables in the unit, faderY is y / 4096 x (unitBanks - 1) / (pageBanks - 1), held to 1.
    // The second row gives 0.5 x 3 / 3 = 0.5, the fifth would give more than 3 and stops at 1, and
    // a single bank gives 0. Without tables, y is used as it is: 1024 / 4096 = 0.25.
    const Case cases[] {
        { 2048, 4096, 2, true,  4, 0.5,  1.0 / 3.0, "UNIT HOLDS 2 BANKS" },
        { 1024, 2048, 4, true,  4, 0.25, 0.5,       "" },
        { 1024, 2048, 1, true,  1, 0.25, 0.0,       "" },
        { 4096, 1024, 3, false, 4, 1.0,  0.25,      "UNIT HAS NO WAVETABLES" },
        { 65535, 65535, 4, true, 2, 1.0, 1.0,       "UNIT HOLDS 4 BANKS" },
        { 0, 0, 200, true,      4, 0.0,  0.0,       "UNIT HOLDS 200 BANKS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y) + ", " + juce::String (c.unitBanks));
        page.setBankCount (c.pageBanks);
        DeviceController::UnitControls controls;
        controls.x = c.x;
        controls.y = c.y;
        controls.bankCount = c.unitBanks;
        controls.hasWavetables = c.wavetables;
        page.handleUnitControls (controls);

        EXPECT_NEAR (probe.xFader().getValue(), c.faderX, 1.0e-6);
        EXPECT_NEAR (probe.yFader().getValue(), c.faderY, 1.0e-6);
        EXPECT_EQ (probe.unitText(), c.note);
    }

    // Within 1/512 the fader stays put, so the morph is not rebuilt for jitter.
    const auto morph = probe.morphTable();
    DeviceController::UnitControls nudge;
    // The last row left x at 0, and 8 / 4096 is exactly 1/512, so the limit itself still counts as
    // no movement. The unchanged morph table shows that nothing was rebuilt.
    nudge.x = 8;
    nudge.bankCount = 4;
    nudge.hasWavetables = true;
    page.handleUnitControls (nudge);
    EXPECT_EQ (probe.xFader().getValue(), 0.0);
    EXPECT_EQ (probe.morphTable(), morph);
}
