/*
 * Checks WavetableSlots, a grid of four banks by four waves in which each slot holds a source
 * recording, a window on it and the cycle cut from that window. The tests follow a slot from
 * setSource through setWindow and extractCycle to markOnUnit, then move slots around and check
 * what travels with them. Two flags run through most of it: touched, set when a slot's content
 * changes, and onUnit, which holds only while the unit has the very cycle that is in the slot. The
 * cycleId links a transfer to the cycle that was sent.
 */
#include "wavetable/model/WavetableSlots.h"

#include <gtest/gtest.h>

namespace
{
    std::vector<float> ramp (size_t count, float from = -1.0f, float to = 1.0f)
    {
        std::vector<float> v (count);

        // The divisor is at least 1, so a ramp of one sample gives from instead of dividing zero
        // by zero.
        for (size_t i = 0; i < count; ++i)
            v[i] = from + (to - from) * (float) i / (float) juce::jmax ((size_t) 1, count - 1);

        return v;
    }

    void expectSelectionInUse (const WavetableSlots& slots)
    {
        EXPECT_TRUE (slots.isInUse (slots.getSelectedBank(), slots.getSelectedWave()))
            << "B" << slots.getSelectedBank() << " W" << slots.getSelectedWave();
    }
}

TEST (WavetableSlots, CountsAndSelectionStayInsideWhateverIsAsked)
{
    WavetableSlots slots;
    EXPECT_EQ (slots.getSelectedBank(), 1);
    EXPECT_EQ (slots.getSelectedWave(), 1);

    struct Step { const char* name; std::function<void (WavetableSlots&)> change; int bank, wave; };
    // Each step starts from the state the previous one left, so the order matters. The counts { 0,
    // 1, 9, 2 } are forced into 1 to 4, which leaves bank 1 with one wave and moves the selection
    // to wave 0. Raising the count of a bank in use selects the wave just added, so a count of 3
    // selects wave 2. The last step raises bank 3 while only one bank is in use, so the selection
    // stays.
    const Step steps[] {
        { "select outside the grid",      [] (auto& s) { s.select (7, -2); },                3, 0 },
        { "BANK COUNT below the bank",    [] (auto& s) { s.setBankCount (2); },              1, 0 },
        { "a bank beyond the count",      [] (auto& s) { s.select (3, 3); },                 1, 3 },
        { "fewer waves than selected",    [] (auto& s) { s.setWaveCount (1, 2); },           1, 1 },
        { "a wave beyond the count",      [] (auto& s) { s.select (1, 3); },                 1, 1 },
        { "the unit's counts",            [] (auto& s) { s.setWaveCounts ({ 0, 1, 9, 2 }); }, 1, 0 },
        { "BANK COUNT of zero",           [] (auto& s) { s.setBankCount (0); },              0, 0 },
        { "a wave added to a used bank",  [] (auto& s) { s.setWaveCount (0, 3); },           0, 2 },
        { "a wave added beyond the count", [] (auto& s) { s.setWaveCount (3, 4); },          0, 2 },
    };

    // The checks on selection and counts run after every step, not just at the end, because a
    // later step could hide a selection that was briefly out of range.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change (slots);
        EXPECT_EQ (slots.getSelectedBank(), step.bank);
        EXPECT_EQ (slots.getSelectedWave(), step.wave);
        expectSelectionInUse (slots);
        EXPECT_GE (slots.getBankCount(), 1);
        EXPECT_LE (slots.getBankCount(), 4);

        for (auto count : slots.getWaveCounts())
        {
            EXPECT_GE (count, 1);
            EXPECT_LE (count, 4);
        }
    }
}

TEST (WavetableSlots, OnlyTheCycleThatWasSentIsMarkedOnTheUnit)
{
    WavetableSlots slots;
    slots.setSource (0, 0, ramp (4096), 48000.0, "/a.wav");
    slots.setWindow (0, 0, 0.25f, 0.5f);
    slots.extractCycle (0, 0);
    EXPECT_TRUE (slots.get (0, 0).touched);

    // Sent, then cut again before the unit answered: the answer marks nothing.
    const auto sent = slots.get (0, 0).cycleId;
    // Cutting again with the same source and window still yields a new cycleId, so the answer
    // carrying the old one no longer matches.
    slots.extractCycle (0, 0);
    slots.markOnUnit (0, 0, sent);
    EXPECT_FALSE (slots.get (0, 0).onUnit);

    slots.markOnUnit (0, 0, slots.get (0, 0).cycleId);
    EXPECT_TRUE (slots.get (0, 0).onUnit);

    // Moving the window alone keeps the cycle, and the mark; cutting it clears the mark.
    slots.moveWindowEdge (0, 0, WavetableSlots::Edge::end, 0.75f, false);
    EXPECT_TRUE (slots.get (0, 0).onUnit);
    slots.extractCycle (0, 0);
    EXPECT_FALSE (slots.get (0, 0).onUnit);

    // A slot moved onto a sent one during the transfer is not what the unit got either.
    const auto sentB = slots.get (2, 1).cycleId;
    // The copy replaces the cycle in slot 2, 1, so the id noted before it belongs to content that
    // is no longer there.
    slots.copy (0, 0, 2, 1);
    slots.markOnUnit (2, 1, sentB);
    EXPECT_FALSE (slots.get (2, 1).onUnit);

    // A table read from the unit is on it; another unit clears every mark.
    slots.storeUnitTable (3, 3, ramp (1024), slots.snapshot());
    // The table read from the unit becomes the cycle unchanged, and its source is set to a marker
    // rather than a file path.
    EXPECT_TRUE (slots.get (3, 3).onUnit);
    EXPECT_EQ (slots.get (3, 3).cycle, ramp (1024));
    EXPECT_EQ (slots.get (3, 3).source, "@device");
    slots.clearUnitMarks();
    EXPECT_FALSE (slots.get (3, 3).onUnit);
}

TEST (WavetableSlots, SwapAndCopyMoveWholeSlots)
{
    WavetableSlots slots;
    slots.setSource (0, 1, ramp (2000), 44100.0, "/one.wav");
    slots.setWindow (0, 1, 0.1f, 0.2f);
    slots.extractCycle (0, 1);
    slots.setSource (2, 2, ramp (300, 0.5f, -0.25f), 22050.0, "/two.wav");
    slots.setWindow (2, 2, 0.0f, 1.0f);
    slots.extractCycle (2, 2);
    // Gives the second slot a mark, so that the swap has one to clear.
    slots.markOnUnit (2, 2, slots.get (2, 2).cycleId);

    // Gathers the content that has to travel with a slot. The flags and the cycleId are left out,
    // as they don't simply move along. The tuple holds copies, so what is taken before the swap
    // stays unchanged by it.
    const auto fields = [] (const SlotState& s)
    {
        return std::make_tuple (s.source, s.samples, s.sampleRate, s.windowStart, s.windowEnd, s.cycle, s.sourceId,
                                s.peaks.columns, s.peaks.peak);
    };

    const auto one = fields (slots.get (0, 1)), two = fields (slots.get (2, 2));
    slots.swap (0, 1, 2, 2);
    EXPECT_EQ (fields (slots.get (0, 1)), two);
    EXPECT_EQ (fields (slots.get (2, 2)), one);

    // The unit still holds the old arrangement, so neither place may keep a mark, and both count
    // as changed.
    for (auto [b, w] : { std::pair { 0, 1 }, std::pair { 2, 2 } })
    {
        EXPECT_FALSE (slots.get (b, w).onUnit);
        EXPECT_TRUE (slots.get (b, w).touched);
    }

    slots.markOnUnit (0, 1, slots.get (0, 1).cycleId);
    // Copying changes the target alone: slot 0, 1 still holds what the unit has, while slot 3, 0
    // holds something the unit never got there.
    slots.copy (0, 1, 3, 0);
    EXPECT_EQ (fields (slots.get (3, 0)), two);
    EXPECT_TRUE (slots.get (0, 1).onUnit) << "the copied slot keeps its mark";
    EXPECT_FALSE (slots.get (3, 0).onUnit);
    EXPECT_TRUE (slots.get (3, 0).touched);
}

TEST (WavetableSlots, PeaksFollowTheSourceColumnByColumn)
{
    // Every length around the column count, and one that does not divide evenly.
    for (const size_t count : { (size_t) 1, (size_t) 408, (size_t) 409, (size_t) 410, (size_t) 100003 })
    {
        SCOPED_TRACE (count);
        auto samples = ramp (count, -0.5f, 0.25f);
        // The ramp never exceeds 0.5 in size, so this one sample sets the overall peak and has to
        // show up in the column that covers it.
        samples[count / 2] = 0.9f;

        WavetableSlots slots;
        slots.setSource (1, 2, samples, 48000.0, {});
        // This refers to the slot's own data, so it has to be used before the next setSource
        // replaces the peaks.
        const auto& peaks = slots.get (1, 2).peaks;
        ASSERT_EQ (peaks.columns.size(), (size_t) SourcePeaks::columnCount);
        EXPECT_FLOAT_EQ (peaks.peak, 0.9f);

        for (size_t i = 0; i < peaks.columns.size(); ++i)
        {
            // Column i runs from count * i / columnCount up to where the next one starts, so no
            // sample is skipped when the division leaves a remainder. With fewer samples than
            // columns a range would be empty, so each takes at least one: with a single sample,
            // from is 0 and to is 1 for every column.
            const auto from = count * i / SourcePeaks::columnCount;
            const auto to = std::max (from + 1, count * (i + 1) / SourcePeaks::columnCount);
            const auto [lowest, highest] = std::minmax_element (samples.begin() + (std::ptrdiff_t) std::min (from, count - 1),
                                                                samples.begin() + (std::ptrdiff_t) std::min (to, count));
            EXPECT_EQ (peaks.columns[i].first, *lowest) << i;
            EXPECT_EQ (peaks.columns[i].second, *highest) << i;
        }

        // Setting an empty source has to drop the old columns too, or they would go on describing
        // samples that are gone.
        slots.setSource (1, 2, {}, 0.0, {});
        EXPECT_TRUE (slots.get (1, 2).peaks.columns.empty());
    }
}

TEST (WavetableSlots, ANewWaveStartsAsItsNeighbourAndASetComesInWhole)
{
    WavetableSlots slots;
    slots.setSource (2, 0, ramp (500), 44100.0, "/n.wav");
    slots.setWindow (2, 0, 0.0f, 0.5f);
    slots.extractCycle (2, 0);
    // With one wave in use, waves 1 and 2 are prepared behind the count: the first is emptied and
    // the second given samples of its own.
    slots.setWaveCount (2, 1);
    slots.setSource (2, 1, {}, 0.0, {});
    slots.setSource (2, 2, ramp (30), 8000.0, "/kept.wav");

    // Raising the count from 1 to 3 brings both into use at once. The empty one is filled from the
    // wave before it, and the other is left alone.
    slots.setWaveCount (2, 3);
    EXPECT_EQ (slots.get (2, 1).samples, slots.get (2, 0).samples);
    EXPECT_EQ (slots.get (2, 1).source, "/n.wav");
    EXPECT_EQ (slots.get (2, 1).cycle, slots.get (2, 0).cycle);
    EXPECT_TRUE (slots.get (2, 1).touched);
    EXPECT_EQ (slots.get (2, 2).source, "/kept.wav") << "a wave with samples keeps them";
    slots.extractCycle (2, 2);

    auto set = slots.toSet();
    // The flags are set by hand so that the checks below show them coming from the set rather than
    // being worked out again on replacing.
    set.slots[1][3].touched = false;
    set.slots[2][2].touched = true;
    WavetableSlots other;
    other.replaceSlots (set);

    for (int b = 0; b < 4; ++b)
        for (int w = 0; w < 4; ++w)
        {
            EXPECT_EQ (other.get (b, w).cycle, slots.get (b, w).cycle);
            // A set brought in from elsewhere says nothing about what the unit holds, so no slot
            // may come out marked.
            EXPECT_FALSE (other.get (b, w).onUnit);
        }

    EXPECT_FALSE (other.get (1, 3).touched);
    EXPECT_TRUE (other.get (2, 2).touched);
    EXPECT_EQ (other.get (2, 0).peaks.columns, slots.get (2, 0).peaks.columns);
    EXPECT_EQ (other.getBankCount(), 4) << "the counts are the caller's";
}
