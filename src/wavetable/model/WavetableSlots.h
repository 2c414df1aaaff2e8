#pragma once

#include "wavetable/model/SlotState.h"
#include "wavetable/model/WavetableSet.h"

/** The sixteen slots of the wavetable page (4 banks of up to 4 waves), BANK COUNT, each bank's
    wave count and the selected slot.

    Every change goes through here, so that what the page relies on holds whatever the order of
    events: the counts stay within 1 ... 4 and the selection inside them; a slot's cycle is always
    the one cut from its window, or one read from the unit; a changed cycle is never marked as on
    the unit, and a mark is set only for the cycle that was sent; a swap or a copy moves a slot
    whole; a read from the unit replaces no slot that was changed while it ran. No GUI here.
*/
class WavetableSlots
{
public:
    static constexpr int bankLimit = 4, waveLimit = 4;

    /** "B1 · W0" for bank 0, wave 0: banks counted from 1, waves from 0. */
    static juce::String slotLabel (int bank, int wave);

    /** Four banks of four waves, each silent; B2 · W1 selected. */
    WavetableSlots();

    //==============================================================================
    const SlotState& get (int bank, int wave) const;
    const SlotState& getSelected() const                    { return get (selectedBank, selectedWave); }

    int getBankCount() const noexcept                       { return bankCount; }
    const std::array<int, 4>& getWaveCounts() const noexcept { return waveCounts; }
    int getSelectedBank() const noexcept                    { return selectedBank; }
    int getSelectedWave() const noexcept                    { return selectedWave; }
    bool isSelected (int bank, int wave) const noexcept     { return bank == selectedBank && wave == selectedWave; }

    /** Inside BANK COUNT and its bank's wave count: the unit plays it. */
    bool isInUse (int bank, int wave) const noexcept;

    //==============================================================================
    // Counts and selection: each returns true when the selection moved.

    /** Selects the slot, or the nearest one in use when it lies outside the counts. */
    bool select (int bank, int wave);

    /** Limits to 1 ... 4; a selection in a bank no longer in use moves into the last one. */
    bool setBankCount (int);

    /** Limits to 1 ... 4. A wave that comes into use without samples starts as a copy of the one
        before it. A grown bank in use selects its new last wave; a shrunk one moves a selection
        that fell out of it.
    */
    bool setWaveCount (int bank, int count);

    /** Limits each to 1 ... 4, moving a selection that fell out. */
    bool setWaveCounts (const std::array<int, 4>&);

    //==============================================================================
    // Contents.

    /** A new source for the slot; its window and cycle stay until set and cut again. */
    void setSource (int bank, int wave, std::vector<float> samples, double sampleRate, const juce::String& source);

    /** Moves the window, held to 0 ... 1 with START before END; the cycle waits for extractCycle. */
    void setWindow (int bank, int wave, float start, float end);

    /** Which window edge a handle moves. */
    enum class Edge { start, end };

    /** Moves one edge of the window to a position of the source, snapping to the nearest zero
        crossing when asked, and keeping the two edges at least four samples apart.
    */
    void moveWindowEdge (int bank, int wave, Edge, float position, bool snapToZeroCrossing);

    /** Cuts the slot's cycle from its window again: the slot is then changed here, and off the unit. */
    void extractCycle (int bank, int wave);

    /** Marks the slot as on the unit, provided its cycle is still the one with this id. */
    void markOnUnit (int bank, int wave, std::uint64_t sentCycleId);
    void clearUnitMarks();

    /** Clears the marks of the slots the unit says it lacks: heldSlots has bit bank x 4 + wave set
        for each slot it holds. Contents stay, and so do the marks of the slots it holds.
    */
    void clearUnitMarksExcept (int heldSlots);

    /** Exchanges two whole slots; both count as changed here. */
    void swap (int fromBank, int fromWave, int toBank, int toWave);

    /** Copies a whole slot over another, which counts as changed here; the copied one stays as it was. */
    void copy (int fromBank, int fromWave, int toBank, int toWave);

    //==============================================================================
    // Reads from the unit.

    /** What every slot holds, and the counts, at one moment: a read from the unit notes it as it
        starts, so that its answer leaves alone what was changed here while it ran.
    */
    struct Snapshot
    {
        struct Slot
        {
            std::uint64_t sourceId = 0, cycleId = 0;
            float windowStart = 0.0f, windowEnd = 1.0f;
        };

        std::array<std::array<Slot, 4>, 4> slots;   // [bank][wave]
        int bankCount = 0;
        std::array<int, 4> waveCounts {};
    };

    Snapshot snapshot() const;

    /** The slot holds other samples, another window or another cycle than at the snapshot: it was
        filled, cut, swapped or copied onto since.
    */
    bool changedSince (const Snapshot&, int bank, int wave) const;

    /** BANK COUNT or a bank's wave count differs from the snapshot's. */
    bool countsChangedSince (const Snapshot&) const;

    /** A table read from the unit becomes the slot's whole source and its cycle, marked as on the
        unit, provided the slot is unchanged since the read began; false, storing nothing, when not.
    */
    bool storeUnitTable (int bank, int wave, std::vector<float> table, const Snapshot& readStart);

    //==============================================================================
    /** Takes every slot of the set (its sample vectors are moved, not copied) and cuts their cycles,
        keeping the set's changed-here flags; none is on the unit. Counts and selection stay.
    */
    void replaceSlots (WavetableSet&);

    /** The slots and counts as a set file holds them. */
    WavetableSet toSet() const;

    /** The X/Y mix of the cycles of the slots in use. */
    std::vector<float> morph (float x, float y) const;

private:
    SlotState& slot (int bank, int wave);
    void setCycle (SlotState&, std::vector<float>);

    std::array<std::array<SlotState, 4>, 4> slots;   // [bank][wave]
    int bankCount = 4;
    std::array<int, 4> waveCounts { 4, 4, 4, 4 };
    int selectedBank = 1, selectedWave = 1;
    std::uint64_t lastId = 0;   // the last cycle or source id given out

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableSlots)
};
