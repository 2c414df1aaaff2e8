/*
 * Draws three round buttons on a pill and turns mouse positions into hover, clicks and tooltips,
 * with partAt as the one hit test behind them. Moves go through setHover, which picks the cursor
 * and repaints; a release acts on the part under it. The two switch states live here: the lock
 * also disables Find cycle in the painting, the cursor, the click and the tooltip, and its setter
 * calls onLockChanged, while auto zero cross is just stored for others to read.
 */
#include "wavetable/view/EditorSwitches.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"

using namespace WavetableLayout::Switches;

namespace
{
    /** A round button's ring: thickness 1.5 sits 0.75 in, thickness 1 sits 0.5 in. */
    void drawRing (juce::Graphics& g, juce::Rectangle<int> circle, float thickness)
    {
        // A stroke straddles its path, so pulling the ellipse in by half the thickness keeps the
        // ring's outer edge on the circle's bounds.
        g.drawEllipse (circle.toFloat().reduced (thickness * 0.5f), thickness);
    }

    juce::Rectangle<float> glyphArea (juce::Rectangle<int> circle)
    {
        return circle.toFloat().withSizeKeepingCentre (16.0f, 16.0f);
    }
}

EditorSwitches::EditorSwitches()
{
    // Between the switches the pill still belongs to the well, whose drags it only holds off.
    setMouseCursor (draggingCursor);
}

EditorSwitches::~EditorSwitches() = default;

EditorSwitches::Part EditorSwitches::partAt (juce::Point<int> p) const
{
    // The buttons are hit by their bounding rectangles, so the corners just outside a drawn ring
    // count too.
    if (findCycle.contains (p))   return Part::findCycle;
    if (zeroCross.contains (p))   return Part::autoZeroCross;
    if (windowLock.contains (p))  return Part::windowLock;

    return Part::none;
}

void EditorSwitches::setAutoZeroCross (bool shouldSnap)
{
    autoZeroCross = shouldSnap;
    repaint();
}

void EditorSwitches::setWindowLocked (bool shouldLock)
{
    windowLocked = shouldLock;
    repaint();

    // Called on every set, even to the same value, and after the state is stored, so a listener
    // that asks isWindowLocked gets the new answer.
    if (onLockChanged != nullptr)
        onLockChanged();
}

//==============================================================================
void EditorSwitches::paint (juce::Graphics& g)
{
    const auto box = pill.toFloat();
    g.setColour (Palette::darkFill.withAlpha (0.88f));
    g.fillRoundedRectangle (box, 18.0f);
    g.setColour (Palette::brass.withAlpha (0.6f));
    g.drawRoundedRectangle (box.reduced (0.5f), 18.0f, 1.0f);

    // A locked window takes the hover ring away and fades the glyph to 40 % of its dim colour,
    // whether or not the mouse is over it.
    if (hover == Part::findCycle && ! windowLocked)
    {
        g.setColour (Palette::brass);
        drawRing (g, findCycle, 1.5f);
        drawFindCycleGlyph (g, glyphArea (findCycle), Palette::text);
    }
    else
    {
        drawFindCycleGlyph (g, glyphArea (findCycle), windowLocked ? Palette::dimText.withMultipliedAlpha (0.4f) : Palette::dimText);
    }

    // The two switches share one scheme: a fill when on, a ring when on or hovered; returns the glyph's colour.
    auto paintSwitch = [&] (juce::Rectangle<int> circle, bool on, bool hovered)
    {
        if (on)
        {
            g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0x38));
            g.fillEllipse (circle.toFloat());
        }

        if (on || hovered)
        {
            // Being on decides the ring's colour and hovering its thickness, so a hovered switch
            // that is on gets a 1.5 parchment ring.
            g.setColour (on ? Palette::parchment : Palette::brass);
            drawRing (g, circle, hovered ? 1.5f : 1.0f);
        }

        return on || hovered ? Palette::text : Palette::dimText;
    };

    // The switch is painted while the arguments are worked out, before the glyph function runs, so
    // the fill and ring lie under the glyph.
    drawZeroCrossGlyph (g, glyphArea (zeroCross), paintSwitch (zeroCross, autoZeroCross, hover == Part::autoZeroCross));

    const auto lockColour = paintSwitch (windowLock, windowLocked, hover == Part::windowLock);
    drawLockGlyph (g, glyphArea (windowLock), lockColour, windowLocked);
}

//==============================================================================
void EditorSwitches::setHover (Part part)
{
    // Mouse moves within one part end here, without a new cursor or repaint.
    if (part == hover)
        return;

    hover = part;
    const auto clickable = part == Part::autoZeroCross || part == Part::windowLock
                        || (part == Part::findCycle && ! windowLocked);
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor
                  : part == Part::none ? draggingCursor
                                       : juce::MouseCursor::NormalCursor);
    repaint();
}

void EditorSwitches::mouseMove (const juce::MouseEvent& e)
{
    setHover (partAt (e.getPosition()));
}

void EditorSwitches::mouseExit (const juce::MouseEvent&)
{
    setHover (Part::none);
}

void EditorSwitches::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    switch (partAt (p))
    {
        case Part::findCycle:
            if (! windowLocked && onFindCycle != nullptr)
                onFindCycle();
            break;

        case Part::autoZeroCross:
            setAutoZeroCross (! autoZeroCross);
            break;

        case Part::windowLock:
            setWindowLocked (! windowLocked);
            // Clearing hover first gets past the early return in setHover, so the cursor and the
            // painting are worked out again with the flipped lock.
            hover = Part::none;
            setHover (partAt (p));
            break;

        case Part::none:
        default:
            break;
    }
}

juce::String EditorSwitches::getTooltip()
{
    // A tooltip request brings no mouse event, so the current mouse position is asked for.
    switch (partAt (getMouseXYRelative()))
    {
        case Part::findCycle:
            return windowLocked ? "Find cycle: unlock the window first"
                                : "Find cycle: frame one steady cycle of the source";

        case Part::autoZeroCross:
            return juce::String ("Auto zero cross (") + (autoZeroCross ? "on" : "off")
                 + "): snap a dragged START/END to the nearest zero crossing";

        case Part::windowLock:
            return windowLocked ? "Window locked: START/END stay put. Click to unlock."
                                : "Lock the window: keep START/END in place";

        case Part::none:
        default:
            return {};
    }
}
