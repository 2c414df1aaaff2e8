/*
 * Paints a small card with a cycle and its label, placed beside the pointer by repeated showAt
 * calls during a drag. showAt keeps copies of the cycle and label, so painting does not depend on
 * the caller's data staying alive.
 */
#include "wavetable/view/SlotDragGhost.h"
#include "wavetable/WavetableDrawing.h"

namespace
{
    constexpr int offsetFromPointer = 12, tileWidth = 104, tileHeight = 66;
}

SlotDragGhost::SlotDragGhost (VTMLookAndFeel& lookToUse)
    : look (lookToUse)
{
    // The mouse passes through to the components beneath, so the tile cannot take over the drag it
    // illustrates.
    setInterceptsMouseClicks (false, false);
}

SlotDragGhost::~SlotDragGhost() = default;

void SlotDragGhost::showAt (juce::Point<int> pointer, const std::vector<float>& cycleToShow, const juce::String& labelToShow)
{
    // The content is compared first, so following the pointer with the same slot copies nothing.
    if (cycle != cycleToShow || label != labelToShow)
    {
        cycle = cycleToShow;
        label = labelToShow;
        repaint();
    }

    setBounds (pointer.x + offsetFromPointer, pointer.y + offsetFromPointer, tileWidth, tileHeight);
    setVisible (true);
    // Raised without taking the keyboard focus.
    toFront (false);
}

void SlotDragGhost::paint (juce::Graphics& g)
{
    const auto tile = getLocalBounds().toFloat();

    g.setColour (Palette::card.withAlpha (0.92f));
    g.fillRoundedRectangle (tile, 8.0f);
    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (tile.reduced (0.5f), 8.0f, 1.5f);

    drawWave (g, { tile.getX() + 8.0f, tile.getY() + 6.0f, 88.0f, 40.0f }, cycle, 0.0f, 1.0f, Palette::text, 1.4f, false, 0.0f, 1.0f);

    g.setColour (Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (label, juce::Rectangle<float> (tile.getX() + 8.0f, tile.getY() + 4.0f, 88.0f, 58.0f),
                juce::Justification::bottomLeft, false);
}
