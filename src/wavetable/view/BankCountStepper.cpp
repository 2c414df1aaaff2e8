/*
 * Draws a pill holding a minus, the bank count and a plus, and turns a click on either end into a
 * request for one bank fewer or more. One hit test, partAt, serves hover, click and tooltip, so
 * all three agree on where the ends lie. The count is read from the slots at each paint and click
 * and no copy is kept; only a change of hover repaints here, so code that changes the count has to
 * repaint the stepper.
 */
#include "wavetable/view/BankCountStepper.h"
#include "wavetable/WavetableLayout.h"

using namespace WavetableLayout::Stepper;

namespace
{
    const juce::Colour separatorColour { 0xff2d4d32 };
}

BankCountStepper::BankCountStepper (VTMLookAndFeel& lookToUse, const WavetableSlots& slotsToCount)
    : look (lookToUse), slots (slotsToCount)
{
}

BankCountStepper::~BankCountStepper() = default;

BankCountStepper::Part BankCountStepper::partAt (juce::Point<int> p) const
{
    if (down.contains (p))  return Part::down;
    if (up.contains (p))    return Part::up;

    return Part::none;
}

void BankCountStepper::paint (juce::Graphics& g)
{
    juce::Path outline;
    outline.addRoundedRectangle (pill.toFloat(), 13.0f);

    if (hover != Part::none)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The ends are plain rectangles; clipping to the outline keeps the tint inside the rounded
        // corners.
        g.reduceClipRegion (outline);
        g.setColour (Palette::parchment.withAlpha (0.18f));
        g.fillRect (hover == Part::down ? down : up);
    }

    // The outline and the two dividers run half a pixel and one pixel inside the pill.
    g.setColour (separatorColour);
    g.drawRoundedRectangle (pill.toFloat().reduced (0.5f), 13.0f, 1.0f);
    g.fillRect (value.getX(), pill.getY() + 1, 1, pill.getHeight() - 2);
    g.fillRect (up.getX(), pill.getY() + 1, 1, pill.getHeight() - 2);

    g.setColour (Palette::parchment);
    g.setFont (look.getFont (VTMLookAndFeel::mono, 14.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x88\x92"), down, juce::Justification::centred, false);
    g.drawText ("+", up, juce::Justification::centred, false);

    g.setColour (Palette::text);
    g.setFont (look.getFont (VTMLookAndFeel::label, 12.0f));
    g.drawText (juce::String (slots.getBankCount()), value, juce::Justification::centred, false);
}

void BankCountStepper::setHover (Part part)
{
    if (part == hover)
        return;

    hover = part;
    setMouseCursor (part == Part::none ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
    repaint();
}

void BankCountStepper::mouseMove (const juce::MouseEvent& e)
{
    setHover (partAt (e.getPosition()));
}

void BankCountStepper::mouseExit (const juce::MouseEvent&)
{
    setHover (Part::none);
}

void BankCountStepper::mouseUp (const juce::MouseEvent& e)
{
    // The release decides, not the press: letting go outside both ends asks for nothing.
    const auto part = partAt (e.getPosition());

    // The request is not limited here: "+" at 4 asks for 5, and setBankCount brings that back to
    // 4.
    if (part != Part::none && onCountChosen != nullptr)
        onCountChosen (slots.getBankCount() + (part == Part::up ? 1 : -1));
}

juce::String BankCountStepper::getTooltip()
{
    if (partAt (getMouseXYRelative()) == Part::none)
        return {};

    return "How many banks the unit plays (1 to 4). Y morphs across them.";
}
