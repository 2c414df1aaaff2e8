#pragma once

#include "look/VTMDialog.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/model/WavetableSlots.h"
#include "wavetable/view/BankCountStepper.h"

/** The slot grid of the wavetable page: sixteen cells (bank 4 on top), each showing its cycle, its
    label, its share of the morph and whether it is on the unit or changed here; the BANK COUNT
    stepper; the cells that add a wave to a bank or take its last one out. A slot dragged onto
    another asks MOVE SLOT (swap or copy) and moves it in the slots.

    It changes the slots itself only for a move; clicks are passed on, for the page to act on.
*/
class SlotGrid : public juce::Component,
                 public juce::TooltipClient
{
public:
    SlotGrid (VTMLookAndFeel&, WavetableSlots&);
    ~SlotGrid() override;

    enum class Part { none = 0, slot, addWave, removeWave };

    /** A part of the grid, with the slot it belongs to (-1, -1 for nothing). */
    struct Hit
    {
        Part part = Part::none;
        int bank = -1, wave = -1;

        bool operator== (const Hit& other) const noexcept
        {
            return part == other.part && bank == other.bank && wave == other.wave;
        }

        bool operator!= (const Hit& other) const noexcept    { return ! operator== (other); }
    };

    Hit partAt (juce::Point<int>) const;

    /** Where a dragged file or pool item lands: a slot (also over its remove box) or an add cell. */
    Hit dropTargetAt (juce::Point<int>) const;

    /** Highlights the cell that something dragged over the page would land in; none for no highlight. */
    void setDropTarget (Hit);
    Hit getDropTarget() const noexcept          { return dropTarget; }
    Hit getHover() const noexcept               { return hover; }

    /** The morph's X and Y, which light the weight bars under the cells. */
    void setMorphPosition (float x, float y);

    /** The open MOVE SLOT dialog, if any. */
    VTMDialog* getMoveDialog() const noexcept   { return moveDialog.get(); }

    BankCountStepper& getStepper() noexcept     { return stepper; }

    std::function<void (int bank, int wave)> onSlotClicked;
    std::function<void (int bank, int count)> onWaveCountChosen;

    /** A slot drag moved (to a point of the grid), or ended with a point of nowhere. */
    std::function<void (int bank, int wave, std::optional<juce::Point<int>>)> onSlotDragged;

    /** A move was answered after the counts took one of its slots out of use: nothing moved. */
    std::function<void (int bank, int wave)> onMoveRefused;

    /** A slot was swapped with, or copied onto, another; the selection is on the target. */
    std::function<void (bool swapped, int fromBank, int fromWave, int toBank, int toWave)> onSlotMoved;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    void setHover (Hit);
    void click (Hit);
    void showMoveSlotDialog (int fromBank, int fromWave, int toBank, int toWave);
    void handleMoveSlotChoice (VTMDialog::Choice, int fromBank, int fromWave, int toBank, int toWave);
    void paintSlotCell (juce::Graphics&, int bank, int wave, float weight);
    /** A round "+" or "−" on a cell: a ring (brighter when hot) on an optional fill. */
    void paintSign (juce::Graphics&, juce::Rectangle<float> circle, const juce::String& sign, float fontHeight,
                    std::optional<juce::Colour> fill, bool hot);
    void paintDropHighlight (juce::Graphics&);

    VTMLookAndFeel& look;
    WavetableSlots& slots;
    BankCountStepper stepper;
    float morphX = 0.5f, morphY = 0.5f;
    Hit hover, dropTarget;

    bool slotPressed = false;
    bool slotDragging = false;
    int dragBank = -1, dragWave = -1;
    juce::Point<int> dragDownPos;

    std::unique_ptr<VTMDialog> moveDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotGrid)
};
