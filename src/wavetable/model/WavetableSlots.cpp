/*
 * Holds the page's sixteen slots together with the bank and wave counts and the selection. Audio
 * passes through a slot in a fixed order: the source samples are stored, a window is set on them,
 * and extractCycle cuts the cycle from both. Sources and cycles draw their ids from one shared
 * counter, so a changed id shows that the content was replaced. Snapshots and unit marks rest on
 * those ids, which lets a late answer from the unit be matched against what the slot holds now.
 */
#include "wavetable/model/WavetableSlots.h"
#include "wavetable/codecs/SlotAudio.h"

#include <optional>

SourcePeaks SourcePeaks::of (const std::vector<float>& samples)
{
    SourcePeaks result;

    if (samples.empty())
        return result;

    // In 64 bits: the longest sources times a column index overflow an int.
    const auto n = (juce::int64) samples.size();
    // Samples are spread evenly over the columns, each beginning where the one before ended: of
    // 1000 samples, column 0 takes 0 to 1 and column 1 takes 2 to 3. With fewer samples than
    // columns, neighbouring columns repeat a sample, as each needs at least one.
    result.columns.resize ((size_t) columnCount);

    for (juce::int64 i = 0; i < columnCount; ++i)
    {
        const auto from = n * i / columnCount;
        const auto to = juce::jmin (n, juce::jmax (from + 1, n * (i + 1) / columnCount));
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples.data() + juce::jmin (from, n - 1),
                                                                       (int) juce::jmax ((juce::int64) 1, to - from));
        result.columns[(size_t) i] = { range.getStart(), range.getEnd() };
        result.peak = juce::jmax (result.peak, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    return result;
}

//==============================================================================
juce::String WavetableSlots::slotLabel (int bank, int wave)
{
    // Banks are shown counting from 1 but waves from 0, so bank 0, wave 0 reads B1 · W0.
    return "B" + juce::String (bank + 1) + juce::String::fromUTF8 (" \xc2\xb7 W") + juce::String (wave);
}

WavetableSlots::WavetableSlots()
{
    for (auto& bank : slots)
    {
        for (auto& s : bank)
        {
            s.cycle.assign ((size_t) SlotAudio::cycleLength, 0.0f);
            // The silent starting cycle gets its id directly rather than through setCycle, which
            // would mark the slot as touched.
            s.cycleId = ++lastId;
        }
    }
}

const SlotState& WavetableSlots::get (int bank, int wave) const
{
    // Out-of-range indices land on the nearest slot. The limits are those of the storage, not the
    // counts in use, so slots outside the counts stay reachable.
    return slots[(size_t) juce::jlimit (0, bankLimit - 1, bank)][(size_t) juce::jlimit (0, waveLimit - 1, wave)];
}

SlotState& WavetableSlots::slot (int bank, int wave)
{
    return const_cast<SlotState&> (get (bank, wave));
}

bool WavetableSlots::isInUse (int bank, int wave) const noexcept
{
    return bank >= 0 && bank < bankCount && wave >= 0 && wave < waveCounts[(size_t) bank];
}

//==============================================================================
bool WavetableSlots::select (int bank, int wave)
{
    const auto b = juce::jlimit (0, bankCount - 1, bank);
    // The bank is settled first because the wave's limit depends on it: in a bank of two waves,
    // asking for wave 3 selects wave 1.
    const auto w = juce::jlimit (0, waveCounts[(size_t) b] - 1, wave);

    if (isSelected (b, w))
        return false;

    selectedBank = b;
    selectedWave = w;
    return true;
}

bool WavetableSlots::setBankCount (int count)
{
    bankCount = juce::jlimit (1, bankLimit, count);
    // Selecting the same place again pulls the selection back inside a smaller count. The result
    // tells whether the selection moved, not whether the count changed.
    return select (selectedBank, selectedWave);
}

bool WavetableSlots::setWaveCount (int bank, int requested)
{
    const auto b = (size_t) juce::jlimit (0, bankLimit - 1, bank);
    const auto count = juce::jlimit (1, waveLimit, requested);
    const auto old = waveCounts[b];

    if (count == old)
        return false;

    // A new wave with nothing in it starts as a copy of its neighbour, so X still morphs smoothly.
    for (auto i = (size_t) old; i < (size_t) count; ++i)
    {
        if (slots[b][i].samples.empty())
        {
            copy ((int) b, (int) i - 1, (int) b, (int) i);
            // The copy carries its neighbour's cycleId; cutting the cycle again gives the new wave
            // an id of its own. Going upwards lets each empty wave copy one that was just filled.
            extractCycle ((int) b, (int) i);
        }
    }

    // Must be stored before selecting, as select clamps to it.
    waveCounts[b] = count;

    if (count > old && (int) b < bankCount)
        return select ((int) b, count - 1);

    return select (selectedBank, selectedWave);
}

bool WavetableSlots::setWaveCounts (const std::array<int, 4>& counts)
{
    // Unlike setWaveCount, this fills no empty waves.
    for (size_t b = 0; b < waveCounts.size(); ++b)
        waveCounts[b] = juce::jlimit (1, waveLimit, counts[b]);

    return select (selectedBank, selectedWave);
}

//==============================================================================
void WavetableSlots::setSource (int bank, int wave, std::vector<float> samples, double sampleRate, const juce::String& source)
{
    auto& s = slot (bank, wave);
    s.samples = std::move (samples);
    s.sampleRate = sampleRate;
    s.source = source;
    // Taken from the stored samples, as the parameter has been moved from. The window and cycle
    // still belong to the old source until the caller sets them.
    s.peaks = SourcePeaks::of (s.samples);
    s.sourceId = ++lastId;
}

void WavetableSlots::setWindow (int bank, int wave, float start, float end)
{
    auto& s = slot (bank, wave);
    s.windowStart = juce::jlimit (0.0f, 1.0f, start);
    // Clamped against the start already stored, so a reversed window closes up: 0.6 to 0.4 becomes
    // 0.6 to 0.6.
    s.windowEnd = juce::jlimit (s.windowStart, 1.0f, end);
}

// Moves the edge only; the cycle stays as it was until extractCycle is called.
void WavetableSlots::moveWindowEdge (int bank, int wave, Edge edge, float position, bool snapToZeroCrossing)
{
    auto& s = slot (bank, wave);
    const auto& source = s.samples;
    const auto count = (int) source.size();

    if (snapToZeroCrossing && count >= 2)
    {
        const auto k0 = juce::jlimit (0, count - 1, juce::roundToInt (position * (float) count));

        // Nearest crossing first, looking right of the pointer before left at each distance.
        const auto crossingAt = [&source, count] (int k) -> std::optional<float>
        {
            if (k < 0 || k + 1 >= count)
                return std::nullopt;

            const auto a = source[(size_t) k], b = source[(size_t) k + 1];

            // The crossing is placed on the straight line between both samples: -1 followed by 3
            // gives k + 0.25. One of them is strictly off zero, so the divisor cannot be 0.
            if ((a <= 0.0f && b > 0.0f) || (a >= 0.0f && b < 0.0f))
                return ((float) k + a / (a - b)) / (float) count;

            return std::nullopt;
        };

        // Without a crossing anywhere, the position stays as given.
        for (int d = 0; d < count; ++d)
        {
            if (auto found = crossingAt (k0 + d))    { position = *found; break; }
            if (auto found = crossingAt (k0 - d))    { position = *found; break; }
        }
    }

    // Keeps the edges four samples apart: 0.004 for 1000 samples. Below two samples the gap
    // exceeds the whole range, so a moved start goes to 0 and a moved end to 1.
    const auto gap = 4.0f / (float) (count < 2 ? 1 : count);

    if (edge == Edge::start)
        s.windowStart = position < 0.0f ? 0.0f : juce::jmin (juce::jmax (s.windowEnd - gap, 0.0f), position);
    else
        s.windowEnd = juce::jlimit (juce::jmin (s.windowStart + gap, 1.0f), 1.0f, position);
}

void WavetableSlots::setCycle (SlotState& s, std::vector<float> cycle)
{
    s.cycle = std::move (cycle);
    s.cycleId = ++lastId;
    s.onUnit = false;
    s.touched = true;
}

void WavetableSlots::extractCycle (int bank, int wave)
{
    auto& s = slot (bank, wave);
    setCycle (s, SlotAudio::extractCycle (s.samples, s.windowStart, s.windowEnd));
}

void WavetableSlots::markOnUnit (int bank, int wave, std::uint64_t sentCycleId)
{
    auto& s = slot (bank, wave);

    // A cycle cut again after sending has a new id, so the late confirmation does not mark it.
    if (s.cycleId == sentCycleId)
        s.onUnit = true;
}

void WavetableSlots::clearUnitMarks()
{
    clearUnitMarksExcept (0);
}

void WavetableSlots::clearUnitMarksExcept (int heldSlots)
{
    // Bit bank * 4 + wave stands for a slot: bank 2, wave 1 is bit 9. A set bit keeps the mark as
    // it is but does not set it.
    for (size_t b = 0; b < slots.size(); ++b)
        for (size_t w = 0; w < slots[b].size(); ++w)
            if ((heldSlots & (1 << (b * 4 + w))) == 0)
                slots[b][w].onUnit = false;
}

void WavetableSlots::swap (int fromBank, int fromWave, int toBank, int toWave)
{
    auto& a = slot (fromBank, fromWave);
    auto& b = slot (toBank, toWave);
    // The ids travel with the contents, so changedSince reports the exchange.
    std::swap (a, b);

    for (auto* s : { &a, &b })
    {
        s->onUnit = false;
        s->touched = true;
    }
}

void WavetableSlots::copy (int fromBank, int fromWave, int toBank, int toWave)
{
    auto& target = slot (toBank, toWave);
    target = get (fromBank, fromWave);
    target.onUnit = false;
    target.touched = true;
}

//==============================================================================
WavetableSlots::Snapshot WavetableSlots::snapshot() const
{
    Snapshot result;
    result.bankCount = bankCount;
    result.waveCounts = waveCounts;

    for (size_t b = 0; b < slots.size(); ++b)
    {
        for (size_t w = 0; w < slots[b].size(); ++w)
        {
            const auto& s = slots[b][w];
            result.slots[b][w] = { s.sourceId, s.cycleId, s.windowStart, s.windowEnd };
        }
    }

    return result;
}

bool WavetableSlots::changedSince (const Snapshot& before, int bank, int wave) const
{
    const auto b = (size_t) juce::jlimit (0, bankLimit - 1, bank), w = (size_t) juce::jlimit (0, waveLimit - 1, wave);
    const auto& s = slots[b][w];
    const auto& then = before.slots[b][w];

    // A window being dragged has moved before its cycle is cut again.
    return s.sourceId != then.sourceId || s.cycleId != then.cycleId
        || s.windowStart != then.windowStart || s.windowEnd != then.windowEnd;
}

bool WavetableSlots::countsChangedSince (const Snapshot& before) const
{
    return bankCount != before.bankCount || waveCounts != before.waveCounts;
}

bool WavetableSlots::storeUnitTable (int bank, int wave, std::vector<float> table, const Snapshot& readStart)
{
    // A slot edited since the read began keeps the edit, and the table is dropped.
    if (changedSince (readStart, bank, wave))
        return false;

    setSource (bank, wave, std::move (table), 0.0, "@device");
    setWindow (bank, wave, 0.0f, 1.0f);
    extractCycle (bank, wave);

    auto& s = slot (bank, wave);
    // Has to follow extractCycle, which clears the mark.
    s.onUnit = true;
    return true;
}

//==============================================================================
void WavetableSlots::replaceSlots (WavetableSet& set)
{
    for (int b = 0; b < bankLimit; ++b)
    {
        for (int w = 0; w < waveLimit; ++w)
        {
            auto& from = set.slots[(size_t) b][(size_t) w];
            // Empties the set's samples into the slots. The set's counts are not applied here.
            setSource (b, w, std::move (from.samples), from.sampleRate, from.source);
            setWindow (b, w, from.windowStart, from.windowEnd);
            extractCycle (b, w);
            // Restored last, because extractCycle marks every slot as touched.
            slot (b, w).touched = from.touched;
        }
    }
}

// Cycles, ids and unit marks are left out; replaceSlots cuts the cycles anew from samples and
// window.
WavetableSet WavetableSlots::toSet() const
{
    WavetableSet set;
    set.bankCount = bankCount;
    set.waveCounts = waveCounts;

    for (size_t b = 0; b < slots.size(); ++b)
    {
        for (size_t w = 0; w < slots[b].size(); ++w)
        {
            const auto& s = slots[b][w];
            auto& to = set.slots[b][w];
            to.samples = s.samples;
            to.sampleRate = s.sampleRate;
            to.windowStart = s.windowStart;
            to.windowEnd = s.windowEnd;
            to.source = s.source;
            to.touched = s.touched;
        }
    }

    return set;
}

std::vector<float> WavetableSlots::morph (float x, float y) const
{
    const auto weights = SlotAudio::morphWeights (x, y, bankCount, waveCounts);
    std::vector<float> table ((size_t) SlotAudio::cycleLength, 0.0f);

    for (size_t b = 0; b < slots.size(); ++b)
    {
        for (size_t w = 0; w < slots[b].size(); ++w)
        {
            const auto weight = weights[b][w];
            const auto& cycle = slots[b][w].cycle;

            // A cycle shorter than the table is passed over, as the sum below would read beyond
            // its end.
            if (weight <= 0.0f || cycle.size() < table.size())
                continue;

            for (size_t j = 0; j < table.size(); ++j)
                table[j] += weight * cycle[j];
        }
    }

    return table;
}
