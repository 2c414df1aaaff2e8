/*
 * Shows the selected slot's source in a well and lets the user move the START and END of its
 * window there. The view, the stretch of source on show, is separate from the window: dragging the
 * well, wheel, pinch and keys change the view alone, while a dragged handle changes the slot
 * through moveWindowEdge. A handle drag notes its slot and window at the press and reports at the
 * release, either as a finished move or as a refused one with the old window put back. The slot is
 * looked up afresh at each use, because the selection can change between events, even during a
 * drag.
 */
#include "wavetable/view/CycleEditor.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"

using namespace WavetableLayout::Editor;

namespace
{
    const juce::Colour outsideWindowShade { 0x730a110a };   // 0x0a110a at 45 %

    /** Handles are grabbed this close to their line; their grips reach no further than this. */
    constexpr float handleReach = 7.0f;
    constexpr int handleGripReach = 8;

    /** The overview's narrow window marker sits this close to the window's edges. */
    constexpr int markerReach = 14;
}

CycleEditor::CycleEditor (VTMLookAndFeel& lookToUse, WavetableSlots& slotsToEdit)
    : look (lookToUse), slots (slotsToEdit), overview (slotsToEdit, *this)
{
    setWantsKeyboardFocus (true);

    // The callback is looked up at each click, so onFindCycle may be set or replaced after
    // construction.
    switches.onFindCycle = [this]
    {
        if (onFindCycle != nullptr)
            onFindCycle();
    };
    switches.onLockChanged = [this] { repaint(); };

    // The full qualification is needed: inside the class, plain "switches" and "overview" name the
    // child components, not the layout rectangles.
    switches.setBounds (WavetableLayout::Editor::switches);
    overview.setBounds (WavetableLayout::Editor::overview);
    addAndMakeVisible (switches);
    addAndMakeVisible (overview);
}

CycleEditor::~CycleEditor() = default;

//==============================================================================
CycleEditor::Part CycleEditor::partAt (juce::Point<int> p) const
{
    if (! well.contains (p))
        return Part::none;

    // With the window locked the handles are not tested at all, so a press on one of them zooms or
    // pans like any other press in the well.
    if (! switches.isWindowLocked())
    {
        const auto& slot = slots.getSelected();
        const auto startDistance = std::abs ((float) p.x - wellX (slot.windowStart, view.getStart(), view.getEnd()));
        const auto endDistance = std::abs ((float) p.x - wellX (slot.windowEnd, view.getStart(), view.getEnd()));

        // The nearer handle wins and START takes a tie. With lines at x 100 and 104, a pointer at
        // 102 is 2 from both and grabs START; at 103 it is 3 and 1 away and grabs END.
        if (startDistance <= handleReach && startDistance <= endDistance)
            return Part::startHandle;

        if (endDistance <= handleReach)
            return Part::endHandle;
    }

    return Part::well;
}

float CycleEditor::positionAt (int x) const
{
    // Pixels beyond the well count as its edge, so a handle dragged outside asks for no position
    // beyond the view. With a view of 0.2 to 0.6, the middle of the well gives 0.4.
    return view.getStart() + view.getSpan() * juce::jlimit (0.0f, 1.0f, (float) (x - well.getX()) / (float) well.getWidth());
}

size_t CycleEditor::sourceLength() const
{
    return slots.getSelected().samples.size();
}

//==============================================================================
void CycleEditor::viewChanged()
{
    // The display gain is left as it is, so the wave keeps its height while the user pans or
    // zooms; fitViewToWindow and showWholeSource are the calls that measure it again.
    repaint (well);
    overview.repaint();
}

void CycleEditor::fitViewToWindow()
{
    const auto& slot = slots.getSelected();
    view.fit (slot.windowStart, slot.windowEnd, slot.samples.size());
    updateDisplayGain();
    repaint();
}

void CycleEditor::showWholeSource()
{
    view.showWhole();
    updateDisplayGain();
    repaint();
}

void CycleEditor::updateDisplayGain()
{
    const auto& source = slots.getSelected().samples;
    const auto n = (double) source.size();
    // The range is half open and takes in one sample past the view's end. For 1000 samples and a
    // view of 0.25 to 0.5 it runs from 250 up to, but not including, 501. The limits to n keep the
    // index inside the source, and an empty source gives 0 to 0, so the loop does not run.
    const auto from = (size_t) juce::jlimit (0.0, n, std::floor (n * (double) view.getStart()));
    const auto to = (size_t) juce::jmin (std::ceil (n * (double) view.getEnd()) + 1.0, n);
    float peak = 0.0f;

    for (auto i = from; i < to; ++i)
        peak = juce::jmax (peak, std::abs (source[i]));

    // Scales the loudest visible sample to full height: a peak of 0.25 gives a gain of 4. At or
    // below the threshold the gain stays 1, which avoids dividing by zero and blowing up near
    // silence.
    displayGain = peak > 1.0e-4f ? 1.0f / peak : 1.0f;
}

void CycleEditor::panView (float fraction)
{
    view.pan (fraction);
    viewChanged();
}

void CycleEditor::zoomView (float anchor, float factor)
{
    view.zoom (anchor, factor, sourceLength());
    viewChanged();
}

void CycleEditor::centreViewOn (float position)
{
    view.centreOn (position);
    viewChanged();
}

void CycleEditor::wheelAt (float position, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto dx = wheel.deltaX, dy = wheel.deltaY;

    // Shift turns a vertical wheel into a sideways one. The swap is made only when there is no
    // sideways movement yet, since swapping a wheel that already reports one would turn it back
    // into a zoom.
    if (e.mods.isShiftDown() && dx == 0.0f)
        std::swap (dx, dy);

    // Only the larger axis acts, so a slightly slanted swipe does not pan and zoom at once; equal
    // movements zoom. A dy of 0.25 gives the factor 2 to the power -0.5, about 0.71.
    if (std::abs (dx) > std::abs (dy))
        panView (-dx * 0.6f);
    else if (dy != 0.0f)
        zoomView (position, std::pow (2.0f, -2.0f * dy));
}

juce::RectangleList<int> CycleEditor::moveHandle (WavetableSlots::Edge edge, float position)
{
    const auto& slot = slots.getSelected();
    const auto edgesX = [this, &slot]
    {
        return std::pair { wellX (slot.windowStart, view.getStart(), view.getEnd()),
                           wellX (slot.windowEnd, view.getStart(), view.getEnd()) };
    };

    // The slot is held by reference, so the old pixel positions and fractions must be copied
    // before the move. The new ones are read back from the slot rather than taken from the
    // position asked for, because snapping and the minimum gap can change it.
    const auto before = edgesX();
    const auto startBefore = slot.windowStart, endBefore = slot.windowEnd;
    slots.moveWindowEdge (slots.getSelectedBank(), slots.getSelectedWave(), edge, position, switches.isAutoZeroCross());
    const auto after = edgesX();

    // Only the columns an edge crossed change, with its handle's grip on either side, and in the
    // overview the columns its mark crossed, with the narrow window's marker on either side.
    juce::RectangleList<int> changed;
    const auto addColumns = [this, &changed] (float from, float to, int reach, juce::Rectangle<int> rows)
    {
        // Rounds outwards so that partly covered columns are included. A line going from 100.4 to
        // 90.2 with a reach of 8 gives left 82 and right 109, a strip 27 pixels wide.
        const auto left = (int) std::floor (juce::jmin (from, to)) - reach;
        const auto right = (int) std::ceil (juce::jmax (from, to)) + reach;
        changed.add (juce::Rectangle<int> (left, rows.getY(), right - left, rows.getHeight()).getIntersection (getLocalBounds()));
    };

    const std::pair<float, float> positions[] { { before.first, after.first }, { before.second, after.second } };
    const std::pair<float, float> fractions[] { { startBefore, slot.windowStart }, { endBefore, slot.windowEnd } };

    for (size_t i = 0; i < 2; ++i)
    {
        // An exact comparison is enough, as an edge that was not moved keeps the very same value.
        // It also skips a drag step that snapped back to where the edge already was.
        if (fractions[i].first == fractions[i].second)
            continue;

        addColumns (positions[i].first, positions[i].second, handleGripReach, well);
        // stripX counts from the overview's own left edge; adding the overview's x turns that into
        // this editor's coordinates, in which the areas are collected and repainted.
        addColumns (WavetableLayout::Overview::stripX (fractions[i].first) + (float) overview.getX(),
                    WavetableLayout::Overview::stripX (fractions[i].second) + (float) overview.getX(),
                    markerReach, overview.getBounds());
    }

    for (const auto& area : changed)
        repaint (area);

    return changed;
}

void CycleEditor::setDropHighlight (bool shouldShow)
{
    if (dropHighlight == shouldShow)
        return;

    dropHighlight = shouldShow;
    repaint (well);
}

//==============================================================================
void CycleEditor::paint (juce::Graphics& g)
{
    paintWell (g);
    paintSourceLine (g);
}

void CycleEditor::paintWell (juce::Graphics& g)
{
    const auto& slot = slots.getSelected();
    const auto area = well.toFloat();
    const auto viewStart = view.getStart(), viewEnd = view.getEnd();

    drawWell (g, area, 0.0f, true, false);

    const auto start = slot.windowStart, end = slot.windowEnd;
    const auto startXRaw = wellX (start, viewStart, viewEnd);
    const auto endXRaw = wellX (end, viewStart, viewEnd);
    const auto startX = juce::jlimit (area.getX(), area.getRight(), startXRaw);
    const auto endX = juce::jlimit (area.getX(), area.getRight(), endXRaw);

    // The strokes have to be brought up to date with the slot, view and gain before either is
    // painted. The physical pixel scale is passed along because it can differ from one display to
    // another.
    waveStrokes.update (slot, area, viewStart, viewEnd, displayGain, g.getInternalContext().getPhysicalPixelScaleFactor());

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (well);
        waveStrokes.paintFaint (g);

        // The order makes the contrast: the faint wave is painted across the view, the shade then
        // dulls it outside the window, and the bright wave goes on top, clipped to the window.
        g.setColour (outsideWindowShade);

        if (start > viewStart + 1.0e-4f)
            g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), startX - area.getX(), area.getHeight()));

        if (end < viewEnd - 1.0e-4f)
            g.fillRect (juce::Rectangle<float> (endX, area.getY(), area.getRight() - endX, area.getHeight()));

        // Rounds inwards to whole pixels but keeps at least one column, so a very narrow window
        // still shows some bright wave. From 100.3 to 100.8 the clip runs from 101 to 102.
        const auto clipLeft = (int) std::ceil (startX);
        const auto clipRight = juce::jmax (clipLeft + 1, (int) std::floor (endX));

        if (g.reduceClipRegion (clipLeft, well.getY(), clipRight - clipLeft, well.getHeight()))
            waveStrokes.paintBright (g);
    }

    // The window's frame sits half a pixel in from the well's top and bottom.
    g.setColour (Palette::parchment);
    g.drawRect (juce::Rectangle<float> (startX + 0.5f, area.getY() + 0.5f, juce::jmax (endX - startX, 1.0f) - 1.0f,
                                        area.getHeight() - 1.0f), 1.5f);

    // A handle just outside the view still shows while its line touches the well's edge.
    for (const auto handleX : { startXRaw, endXRaw })
        if (handleX >= area.getX() - 0.5f && handleX <= area.getRight() + 0.5f)
            drawHandle (g, area, handleX);

}

void CycleEditor::paintOverChildren (juce::Graphics& g)
{
    // The cover lies over the switches too.
    if (dropHighlight)
        paintDropHighlight (g);
}

void CycleEditor::paintSourceLine (juce::Graphics& g)
{
    const auto& slot = slots.getSelected();
    const auto& source = slot.source;

    g.setColour (slot.hasSourceFile() ? Palette::text : Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    // The source text is either a file's path or a marker such as "@device". A juce::File expects
    // a full path, so one is made only after hasSourceFile has said yes.
    g.drawText (slot.hasSourceFile() ? juce::File (source).getFileName()
                                     : source == "@device" ? "(read from device)"
                                     : source == "@factory" ? "(Veloria factory wave)"
                                     : "(synthesized)",
                sourceLine, juce::Justification::centredLeft, true);
}

void CycleEditor::paintDropHighlight (juce::Graphics& g)
{
    const auto target = well.toFloat();

    g.setColour (Palette::darkFill.withAlpha (0.75f));
    g.fillRoundedRectangle (target, 8.0f);

    const auto font = look.getFont (VTMLookAndFeel::body, 14.0f);
    const auto caption = "DROP TO IMPORT INTO " + WavetableSlots::slotLabel (slots.getSelectedBank(), slots.getSelectedWave());
    // The box grows with the caption, leaving 20 pixels free at either side.
    const auto width = font.getStringWidthFloat (caption) + 40.0f;
    const auto box = juce::Rectangle<float> (width, 36.0f).withCentre (target.getCentre());

    g.setColour (Palette::darkFill);
    g.fillRoundedRectangle (box, 18.0f);
    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (box.reduced (0.5f), 18.0f, 1.0f);
    g.setFont (font);
    g.drawText (caption, box, juce::Justification::centred, false);

    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (target.reduced (1.0f), 8.0f, 2.0f);
}

//==============================================================================
void CycleEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto part = partAt (e.getPosition());

    // Moves within the same part end here, so the cursor is set only when the part changes.
    // mouseExit resets hover as well, so that coming back in sets the cursor again.
    if (part == hover)
        return;

    hover = part;
    setMouseCursor (part == Part::none ? juce::MouseCursor::NormalCursor
                  : part == Part::well ? draggingCursor
                                       : juce::MouseCursor::LeftRightResizeCursor);
}

void CycleEditor::mouseExit (const juce::MouseEvent&)
{
    hover = Part::none;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void CycleEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (! well.contains (p))
        return;

    // keyPressed gets its keys only while the editor has the focus, so a press in the well makes
    // the zoom and pan keys work.
    grabKeyboardFocus();

    const auto part = partAt (p);

    switch (part)
    {
        case Part::startHandle:
        case Part::endHandle:
        {
            // The slot's place and both edges are kept for the release: by then another slot may
            // be selected, and a refused move needs the old window to put back.
            const auto& slot = slots.getSelected();
            drag = part == Part::startHandle ? Drag::start : Drag::end;
            dragBank = slots.getSelectedBank();
            dragWave = slots.getSelectedWave();
            dragWindowStart = slot.windowStart;
            dragWindowEnd = slot.windowEnd;
            break;
        }

        case Part::well:
            drag = Drag::zoomPan;
            dragDownPos = p;
            // Later drag events work from this copy and not from the view on show.
            dragView = view;
            dragAnchor = positionAt (p.x);
            break;

        case Part::none:
        default:
            break;
    }
}

void CycleEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (drag == Drag::start || drag == Drag::end)
    {
        // Once a read has moved the selection, the handles on show are another slot's: the held
        // one moves no window.
        if (slots.isSelected (dragBank, dragWave))
            moveHandle (drag == Drag::start ? WavetableSlots::Edge::start : WavetableSlots::Edge::end, positionAt (p.x));
    }
    else if (drag == Drag::zoomPan)
    {
        // Up zooms in about the point first pressed, sideways pans by the well's width.
        const auto dx = (float) (p.x - dragDownPos.x), dy = (float) (p.y - dragDownPos.y);
        // Each event applies the whole movement since the press to the view kept then, so errors
        // do not add up over many small steps. Back at the pressed point the factor is 1 and the
        // pan 0.
        view.zoomAndPan (dragView, dragAnchor, std::pow (2.0f, -dy / 100.0f), dx / -(float) well.getWidth(), sourceLength());
        repaint();
    }
}

void CycleEditor::mouseUp (const juce::MouseEvent&)
{
    // The drag is ended before any callback runs, so a handler that reaches back into the editor
    // finds no drag in progress. A zoom or pan stops at the check below, as it changed nothing in
    // the slot.
    const auto finished = drag;
    drag = Drag::none;

    if (finished != Drag::start && finished != Drag::end)
        return;

    // A slot that the unit no longer plays gets no new cycle from a drag the user could not see
    // to its end.
    if (! slots.isInUse (dragBank, dragWave))
    {
        // Both edges go back to their values at the press. The editor calls no extractCycle during
        // a drag, so the window is all it has to restore.
        slots.setWindow (dragBank, dragWave, dragWindowStart, dragWindowEnd);

        if (onWindowMoveRefused != nullptr)
            onWindowMoveRefused (dragBank, dragWave);

        return;
    }

    // This is also called when a handle was pressed and released without moving, so a handler
    // cannot take it as proof that the window differs.
    if (onWindowMoved != nullptr)
        onWindowMoved (dragBank, dragWave);
}

void CycleEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (well.contains (e.getPosition()))
        fitViewToWindow();
}

void CycleEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Outside the well the base class passes the wheel on to the parent, so a scrolling container
    // around the editor still gets it.
    if (well.contains (e.getPosition()))
        wheelAt (positionAt (e.x), e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}

void CycleEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // A pinch scale above 1 means enlarge, while zoomView enlarges with factors below 1, hence the
    // inverse: 1.25 becomes 0.8. The check for a positive scale also keeps zero out of the
    // division.
    if (well.contains (e.getPosition()) && scaleFactor > 0.0f)
        zoomView (positionAt (e.x), 1.0f / scaleFactor);
}

bool CycleEditor::keyPressed (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    const auto middle = (view.getStart() + view.getEnd()) * 0.5f;

    // The keys zoom about the middle of the view, as there is no pointer position to hold on to.
    // "=" and "_" are accepted too, since on many keyboards they share the keys of "+" and "-",
    // which then work with or without Shift. Any other key returns false and so stays available to
    // the parent components.
    if (c == '+' || c == '=')                               zoomView (middle, 0.5f);
    else if (c == '-' || c == '_')                          zoomView (middle, 2.0f);
    else if (c == '0')                                      showWholeSource();
    else if (key.getKeyCode() == juce::KeyPress::leftKey)   panView (-0.25f);
    else if (key.getKeyCode() == juce::KeyPress::rightKey)  panView (0.25f);
    else                                                    return false;

    return true;
}

juce::String CycleEditor::getTooltip()
{
    const auto p = getMouseXYRelative();

    switch (partAt (p))
    {
        case Part::startHandle:  return "Drag to move START";
        case Part::endHandle:    return "Drag to move END";
        case Part::well:         return "Drag up or down to zoom, sideways to pan. Double-click to fit START to END.";
        case Part::none:
        default:                 break;
    }

    // Reached only outside the well. The line itself shows just the file name, cut short if it is
    // too long, so the tooltip gives the whole path.
    if (const auto& slot = slots.getSelected(); sourceLine.contains (p) && slot.hasSourceFile())
        return slot.source;

    return {};
}
