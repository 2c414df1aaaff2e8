/*
 * Draws the grid of slots by bank and wave, and turns the mouse into clicks, slot drags and a swap
 * or copy dialog. partAt maps a point to a Hit, from which hover, clicks, drags and tooltips work;
 * paint shows the hover, the drop target and the morph weights. A press on a slot becomes a drag
 * past a threshold, and a release over another slot opens the dialog, whose answer ends in
 * handleMoveSlotChoice. Slot clicks and new wave counts are handed to callbacks, while a confirmed
 * swap or copy is carried out here.
 */
#include "wavetable/view/SlotGrid.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/codecs/SlotAudio.h"

using namespace WavetableLayout::Grid;

namespace
{
    const juce::Colour quietCellOutline { 0xff223b24 };

    /** A press that moves this far becomes a slot drag. */
    constexpr int dragThreshold = 6;

    /** A rounded outline of thickness t drawn inset by inset from r. */
    void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> r, float inset, float corner, float t)
    {
        g.drawRoundedRectangle (r.reduced (inset), corner, t);
    }
}

SlotGrid::SlotGrid (VTMLookAndFeel& lookToUse, WavetableSlots& slotsToShow)
    : look (lookToUse), slots (slotsToShow), stepper (lookToUse, slotsToShow)
{
    // The full name is needed because the member stepper hides the layout rectangle of the same
    // name.
    stepper.setBounds (WavetableLayout::Grid::stepper);
    addAndMakeVisible (stepper);
}

SlotGrid::~SlotGrid() = default;

//==============================================================================
SlotGrid::Hit SlotGrid::partAt (juce::Point<int> p) const
{
    for (int b = 0; b < slots.getBankCount(); ++b)
    {
        const auto count = slots.getWaveCounts()[(size_t) b];

        for (int w = 0; w < WavetableSlots::waveLimit; ++w)
        {
            if (! slotCell (b, w).contains (p))
                continue;

            // With 3 waves in the bank, cells 0 to 2 are slots, cell 3 is the + and later cells
            // are no hit. A full bank has no +, as w stops below waveLimit.
            if (w >= count)
                return w == count ? Hit { Part::addWave, b, w } : Hit {};

            // Just the last wave can be taken out, and not the first one, so a click cannot empty
            // a bank. The box lies on its slot's cell and has to be tested before the slot itself.
            if (w == count - 1 && w >= 1 && removeWaveBox (b, w).contains (p))
                return { Part::removeWave, b, w };

            return { Part::slot, b, w };
        }
    }

    return {};
}

SlotGrid::Hit SlotGrid::dropTargetAt (juce::Point<int> p) const
{
    const auto hit = partAt (p);

    switch (hit.part)
    {
        // For a drop, the small remove box is part of the slot it covers.
        case Part::removeWave:  return { Part::slot, hit.bank, hit.wave };
        case Part::slot:
        case Part::addWave:     return hit;
        case Part::none:
        default:                return {};
    }
}

void SlotGrid::setDropTarget (Hit target)
{
    if (target == dropTarget)
        return;

    dropTarget = target;
    repaint();
}

void SlotGrid::setMorphPosition (float x, float y)
{
    morphX = x;
    morphY = y;
    repaint();
}

//==============================================================================
void SlotGrid::paint (juce::Graphics& g)
{
    // In the page's coordinates: a stroke's curves are rounded at the coordinates they are built
    // in, so the cells' outlines come out exactly as where the page drew them itself.
    g.addTransform (juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y));

    look.drawSectionHeader (g, header, "SLOTS");

    g.setColour (Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText ("BANK COUNT", bankCountLabel, juce::Justification::centredLeft, false);
    g.drawText ("B4", topBankLabel, juce::Justification::centred, false);
    g.drawText ("B1", bottomBankLabel, juce::Justification::centred, false);
    {
        // The quarter turn anticlockwise about the label's centre must end with this block, or the
        // cells below would be drawn turned as well.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi,
                                                         (float) axisLabel.getCentreX(), (float) axisLabel.getCentreY()));
        g.drawText (juce::String::fromUTF8 ("Y \xc2\xb7 BANK"), axisLabel, juce::Justification::centred, false);
    }

    const auto weights = SlotAudio::morphWeights (morphX, morphY, slots.getBankCount(), slots.getWaveCounts());

    // Cells beyond the counts are painted too, as empty places. Their weight is set to 0 without
    // looking into weights, which is read for slots in use and capped at 1.
    for (int b = WavetableSlots::bankLimit - 1; b >= 0; --b)
        for (int w = 0; w < WavetableSlots::waveLimit; ++w)
            paintSlotCell (g, b, w, slots.isInUse (b, w) ? juce::jmin (1.0f, weights[(size_t) b][(size_t) w]) : 0.0f);

    // Painted last so that it covers the cells, neighbours included.
    if (dropTarget.part != Part::none)
        paintDropHighlight (g);
}

void SlotGrid::paintSlotCell (juce::Graphics& g, int b, int w, float weight)
{
    const auto& slot = slots.get (b, w);
    // Painting uses page coordinates, shifted by the transform set in paint, while the hit tests
    // use slotCell in the grid's own coordinates.
    const auto area = cellOnPage (b, w).toFloat();
    const auto x = area.getX(), y = area.getY();
    const auto inUse = slots.isInUse (b, w);
    const auto selected = slots.isSelected (b, w);
    // Pointing at the remove box still counts as hovering over its slot. Otherwise the box, shown
    // for a hovered slot, would vanish as soon as the mouse reached it.
    const auto hovered = (hover.part == Part::slot || hover.part == Part::removeWave) && hover.bank == b && hover.wave == w;
    const auto waveCount = slots.getWaveCounts()[(size_t) b];

    g.setColour (selected ? Palette::card : inUse ? Palette::darkFill : Palette::darkFill.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (area, 6.0f);

    if (selected)
    {
        g.setColour (Palette::parchment);
        drawRoundedOutline (g, area, 0.5f, 6.0f, 1.5f);
        g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0x80));
        drawRoundedOutline (g, area, 2.0f, 5.0f, 1.0f);
    }

    if (! inUse)
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (area.reduced (0.5f), 6.0f);
        const float dashes[] { 4.0f, 3.0f };
        // The dashes, 4 long with gaps of 3, are turned into a path of their own, which is why
        // they are filled and not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (Palette::brass.withAlpha ((juce::uint8) 0x66));
        g.fillPath (dashed);
    }
    else if (! selected)
    {
        g.setColour (hovered ? Palette::brass : quietCellOutline);
        drawRoundedOutline (g, area, 0.5f, 6.0f, 1.0f);
    }

    // The wave's opacity follows its share in the morph: weight 0 still leaves 0.3, weight 0.5
    // gives 0.65 and weight 1 is fully opaque.
    if (inUse)
        drawWave (g, { x + 6.0f, y + 8.0f, 100.0f, 64.0f }, slot.cycle, 0.0f, 1.0f,
                  Palette::parchment.withAlpha (0.3f + 0.7f * weight), 1.2f, false, 4.0f, 1.0f);

    g.setColour (! inUse ? Palette::disabled : selected ? Palette::parchment : Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (WavetableSlots::slotLabel (b, w), juce::Rectangle<float> (x + 8.0f, y + 76.0f, 88.0f, 14.0f),
                juce::Justification::centredLeft, false);

    // The bar is up to 96 wide, so weight 0.5 draws 48. At 0.02 or less it would be under 2 wide
    // and is left out, which also covers cells out of use.
    if (weight > 0.02f)
    {
        g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle ({ x + 8.0f, y + 93.0f, weight * 96.0f, 2.0f }, 1.0f);
    }

    // Being on the unit wins over being touched: green if onUnit is set, amber if just touched is,
    // and no dot for neither.
    if (inUse && (slot.onUnit || slot.touched))
    {
        g.setColour (slot.onUnit ? Palette::green : Palette::amber);
        g.fillEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre ({ x + 100.0f, y + 83.0f }));
    }

    // The first cell past the bank's count carries the +, as in partAt. It lights up under the
    // mouse and also while it is the drop target.
    if (b < slots.getBankCount() && w == waveCount)
    {
        const auto hot = (hover.part == Part::addWave && hover.bank == b)
                      || (dropTarget.part == Part::addWave && dropTarget.bank == b);
        paintSign (g, { x + 43.0f, y + 29.0f, 26.0f, 26.0f }, "+", 16.0f,
                   hot ? std::optional (Palette::parchment.withAlpha ((juce::uint8) 0x2e)) : std::nullopt, hot);
    }

    // These conditions must match those for removeWave in partAt, or the box would be shown where
    // a click does not find it.
    if (inUse && hovered && w >= 1 && w == waveCount - 1)
    {
        const auto boxHovered = hover.part == Part::removeWave;
        paintSign (g, removeBoxOnPage (b, w).toFloat().reduced (1.0f), juce::String::fromUTF8 ("\xe2\x88\x92"), 13.0f,
                   boxHovered ? Palette::card : Palette::darkFill, boxHovered);
    }
}

void SlotGrid::paintSign (juce::Graphics& g, juce::Rectangle<float> circle, const juce::String& sign, float fontHeight,
                          std::optional<juce::Colour> fill, bool hot)
{
    if (fill.has_value())
    {
        g.setColour (*fill);
        g.fillEllipse (circle);
    }

    g.setColour (hot ? Palette::parchment : Palette::parchment.withAlpha ((juce::uint8) 0xe6));
    g.drawEllipse (circle.reduced (0.6f), 1.2f);
    g.setFont (look.getFont (VTMLookAndFeel::mono, fontHeight));
    g.drawText (sign, circle, juce::Justification::centred, false);
}

void SlotGrid::paintDropHighlight (juce::Graphics& g)
{
    const auto target = cellOnPage (dropTarget.bank, dropTarget.wave).toFloat();

    g.setColour (Palette::parchment.withAlpha (0.12f));
    g.fillRoundedRectangle (target, 8.0f);
    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (target.reduced (1.0f), 8.0f, 2.0f);
}

//==============================================================================
void SlotGrid::setHover (Hit hit)
{
    if (hit == hover)
        return;

    hover = hit;
    setMouseCursor (hit.part == Part::none ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void SlotGrid::mouseMove (const juce::MouseEvent& e)
{
    setHover (partAt (e.getPosition()));
}

void SlotGrid::mouseExit (const juce::MouseEvent&)
{
    setHover ({});
}

void SlotGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = partAt (e.getPosition());

    // A press on + or the remove box starts no drag; mouseUp deals with it as a plain click.
    if (hit.part != Part::slot)
        return;

    slotPressed = true;
    slotDragging = false;
    dragBank = hit.bank;
    dragWave = hit.wave;
    dragDownPos = e.getPosition();
}

void SlotGrid::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // Until the mouse is 6 away from the press, the gesture stays a click. Once slotDragging is
    // set the distance no longer matters, so coming back to the start does not turn it into a
    // click again.
    if (! slotPressed || (! slotDragging && dragDownPos.getDistanceFrom (p) < dragThreshold))
        return;

    slotDragging = true;
    setMouseCursor (draggingCursor);

    const auto hit = partAt (p);
    // The slot being dragged is no target for itself, and the + is none for a slot drag either.
    // Moving over such a place clears the previous target, so letting go there does nothing.
    const auto overOtherSlot = (hit.part == Part::slot || hit.part == Part::removeWave)
                            && (hit.bank != dragBank || hit.wave != dragWave);
    setDropTarget (overOtherSlot ? Hit { Part::slot, hit.bank, hit.wave } : Hit {});

    if (onSlotDragged != nullptr)
        onSlotDragged (dragBank, dragWave, p);
}

void SlotGrid::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // Both flags are read and cleared in one go. Without a press the second exchange is skipped,
    // but slotDragging is then false anyway, since it is set just while a slot is pressed. A press
    // that did not become a drag goes on to click.
    if (std::exchange (slotPressed, false) && std::exchange (slotDragging, false))
    {
        // Copied before setDropTarget clears it, as the dialog below still needs to know the slot.
        const auto target = dropTarget;
        setDropTarget ({});
        hover = {};
        setHover (partAt (p));

        // An empty position tells the listener that the drag is over, whether or not it ended on a
        // slot.
        if (onSlotDragged != nullptr)
            onSlotDragged (dragBank, dragWave, std::nullopt);

        if (target.part == Part::slot)
            showMoveSlotDialog (dragBank, dragWave, target.bank, target.wave);

        return;
    }

    click (partAt (p));
}

void SlotGrid::click (Hit hit)
{
    // A hit on nothing can have a negative bank, which must not be used as an index.
    const auto waveCount = hit.bank >= 0 ? slots.getWaveCounts()[(size_t) hit.bank] : 0;

    switch (hit.part)
    {
        case Part::slot:
            if (onSlotClicked != nullptr)
                onSlotClicked (hit.bank, hit.wave);
            break;

        case Part::addWave:
        case Part::removeWave:
            // The grid asks for a count and leaves the change to the listener: from 3 waves, +
            // asks for 4 and the remove box for 2.
            if (onWaveCountChosen != nullptr)
                onWaveCountChosen (hit.bank, waveCount + (hit.part == Part::addWave ? 1 : -1));
            break;

        case Part::none:
        default:
            break;
    }
}

juce::String SlotGrid::getTooltip()
{
    const auto hit = partAt (getMouseXYRelative());
    const auto label = WavetableSlots::slotLabel (hit.bank, hit.wave);

    switch (hit.part)
    {
        case Part::slot:
        {
            const auto& slot = slots.get (hit.bank, hit.wave);
            return label + (slot.onUnit ? ": on the unit." : slot.touched ? ": changed here, not uploaded." : ".")
                 + " Click to edit.";
        }

        case Part::addWave:
            // Waves count from 0, so hit.wave + 1 is the bank's count once this one is added: the
            // + in cell 3 announces 4 waves.
            return "Add " + label + ": X then spreads across " + juce::String (hit.wave + 1)
                 + " waves of B" + juce::String (hit.bank + 1) + ". Click, or drop an audio file here.";

        case Part::removeWave:
            return "Take " + label + " out of the bank (its waveform stays here for the +)";

        case Part::none:
        default:
            return {};
    }
}

//==============================================================================
void SlotGrid::showMoveSlotDialog (int fromBank, int fromWave, int toBank, int toWave)
{
    const auto a = WavetableSlots::slotLabel (fromBank, fromWave), b = WavetableSlots::slotLabel (toBank, toWave);

    // A dialog still open from an earlier drag is destroyed before the new one is built.
    moveDialog.reset();
    moveDialog = std::make_unique<VTMDialog> (&look, "MOVE SLOT", "SWAP", VTMButton::Style::primary, 460, 230);
    moveDialog->addThirdButton ("COPY");
    moveDialog->setMessage ("Swap " + a + " and " + b + ", or copy " + a + " onto " + b + "?",
                            "COPY replaces " + b + ". Changed slots reach the unit with the next upload.");
    // The four indices are captured by value, so a later drag that changes dragBank and dragWave
    // does not alter what this dialog asks about. The safe pointer turns the answer into nothing
    // if the grid has gone by then.
    moveDialog->onChoice = [safeThis = SafePointer<SlotGrid> (this), fromBank, fromWave, toBank, toWave] (VTMDialog::Choice choice)
    {
        if (safeThis != nullptr)
            safeThis->handleMoveSlotChoice (choice, fromBank, fromWave, toBank, toWave);
    };
    moveDialog->showIn (*this);
}

void SlotGrid::handleMoveSlotChoice (VTMDialog::Choice choice, int fromBank, int fromWave, int toBank, int toWave)
{
    moveDialog.reset();

    if (choice == VTMDialog::cancel)
        return;

    // A read may have lowered the counts while the dialog was open; a slot left outside them is
    // no place to select or to fill, just as a drop there would not be.
    for (const auto& [bank, wave] : { std::pair { fromBank, fromWave }, std::pair { toBank, toWave } })
    {
        // The first slot found out of use is reported and ends the move before anything has
        // changed, so there is no half-done swap or copy.
        if (! slots.isInUse (bank, wave))
        {
            if (onMoveRefused != nullptr)
                onMoveRefused (bank, wave);

            return;
        }
    }

    // Cancel has already returned, so what is not the confirming SWAP button is the third one,
    // COPY.
    const auto swapped = choice == VTMDialog::confirm;

    if (swapped)
        slots.swap (fromBank, fromWave, toBank, toWave);
    else
        slots.copy (fromBank, fromWave, toBank, toWave);

    // The selection goes to the destination, where the dragged cycle now is after a swap as well
    // as a copy. The listener is told last, when both the slots and the selection are up to date.
    slots.select (toBank, toWave);
    repaint();

    if (onSlotMoved != nullptr)
        onSlotMoved (swapped, fromBank, fromWave, toBank, toWave);
}
