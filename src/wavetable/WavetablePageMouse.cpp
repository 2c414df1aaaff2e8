/*
 * Turns mouse, wheel, key and drop events into changes of the slots, the window and the view. A
 * press starts either a slot press or one kind of editor drag, mouseDrag carries it on, and
 * mouseUp finishes it or treats the release as a click. Dropped files are matched to a slot and
 * handed to requestImport; a dropped set file goes to confirmOpenSet instead. hitTest decides what
 * a point means throughout, and hover and dropTarget keep the latest answer for the painting code.
 */
#include "wavetable/WavetablePage.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/SlotAudio.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetableSetFile.h"
#include "look/DrawingHelpers.h"
#include "look/SettingsFile.h"

using namespace WavetableLayout;

namespace
{
    /** Editor and overview as the wheel, the double-click and the drops see them: both ends included. */
    bool inEditorArea (juce::Point<int> p)      { return p.x >= 750 && p.x <= 1164 && p.y >= 92 && p.y <= 391; }
    bool inOverviewArea (juce::Point<int> p)    { return p.x >= 750 && p.x <= 1164 && p.y >= 400 && p.y <= 439; }
    // Wider than the three buttons, so a press or double-click in the gaps between them neither
    // starts a zoom nor fits the view.
    bool inGlyphBox (juce::Point<int> p)        { return p.x > 1055 && p.x < 1155 && p.y > 101 && p.y < 138; }

    // JUCE draws its dragging hand from an embedded GIF whose decoder reads outside its table
    // (7.0.5); the move cursor says the same for a drag and is a plain system shape.
    constexpr auto draggingCursor = juce::MouseCursor::UpDownLeftRightResizeCursor;

    juce::Rectangle<int> ghostTileAt (juce::Point<int> p)
    {
        // Same offset and size as the tile in paintSlotDragGhost; the two have to change together.
        return { p.x + 12, p.y + 12, 104, 66 };
    }
}

//==============================================================================
void WavetablePage::updateHover (juce::Point<int> p)
{
    const auto hit = hitTest (p);

    // Mouse moves arrive constantly, so the cursor and the repaints are touched only when the
    // target changes.
    if (hit == hover)
        return;

    hover = hit;

    // The hand is the default for whatever can be clicked. Targets that can't act at present, such
    // as find cycle in a locked window, fall back to the normal cursor.
    auto cursor = juce::MouseCursor::PointingHandCursor;

    switch (hit.kind)
    {
        case HitKind::none:         cursor = juce::MouseCursor::NormalCursor; break;
        case HitKind::followUnit:   if (! isUnitUsable()) cursor = juce::MouseCursor::NormalCursor; break;
        case HitKind::findCycle:    if (windowLocked) cursor = juce::MouseCursor::NormalCursor; break;
        case HitKind::startHandle:
        case HitKind::endHandle:    cursor = juce::MouseCursor::LeftRightResizeCursor; break;
        case HitKind::editor:
        case HitKind::overview:     cursor = draggingCursor; break;
        default: break;
    }

    setMouseCursor (cursor);
    // These three areas hold everything drawn differently under the pointer. The waveform and the
    // overview don't depend on the hover, so they are spared the redraw.
    repaint (0, 0, getWidth(), 92);
    repaint (0, 92, leftColumnsWidth, getHeight() - 92);
    repaint (glyphBox);
}

void WavetablePage::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void WavetablePage::mouseExit (const juce::MouseEvent&)
{
    if (hover.kind == HitKind::none)
        return;

    hover = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WavetablePage::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const auto hit = hitTest (p);

    // Whether this is a click or a drag isn't known yet, so the press is only recorded: mouseDrag
    // turns it into a drag, and mouseUp otherwise selects the slot. The remove box is a different
    // hit and can't start a drag.
    if (hit.kind == HitKind::slot)
    {
        slotPressed = true;
        slotDragging = false;
        dragSource = { hit.bank, hit.wave };
        dragDownPos = dragPos = p;
        return;
    }

    if (p.x < editor.getX())
        return;

    // keyPressed handles zooming and panning by key, and needs the focus to receive anything.
    if (overview.contains (p) || editor.contains (p))
        grabKeyboardFocus();

    if (overview.contains (p))
    {
        editorDrag = EditorDrag::overview;
        centreViewOn (p.x);
        return;
    }

    // A press on the glyph buttons starts no drag, which leaves mouseUp free to treat it as a
    // click.
    if (! editor.contains (p) || inGlyphBox (p))
        return;

    const auto handle = windowLocked ? -1 : handleAt (p);

    if (handle >= 0)
    {
        editorDrag = handle == 0 ? EditorDrag::start : EditorDrag::end;
        return;
    }

    // The view at the press is kept because each drag event computes the new view from it and from
    // the total distance moved. Small steps therefore can't add up rounding errors.
    editorDrag = EditorDrag::zoomPan;
    editorDownPos = p;
    dragViewStart = viewStart;
    dragViewEnd = viewEnd;
    dragAnchor = editorPositionAt ((float) p.x);
}

void WavetablePage::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (slotPressed)
    {
        // Movement under 6 px still counts as a click. Once the drag has begun, coming back to the
        // start doesn't end it.
        if (! slotDragging && (int) dragDownPos.getDistanceFrom (p) < 6)
            return;

        // Taken before dragPos changes, so that the tile's old place is repainted along with the
        // new one.
        const auto oldGhost = ghostTileAt (dragPos);
        slotDragging = true;
        dragPos = p;
        setMouseCursor (draggingCursor);

        const auto hit = hitTest (p);
        // The remove box is a corner of its cell, so it counts as the slot beneath. The slot being
        // dragged is no target for itself.
        const auto overOtherSlot = (hit.kind == HitKind::slot || hit.kind == HitKind::removeWave)
                                && std::make_pair (hit.bank, hit.wave) != dragSource;
        setDropTarget (overOtherSlot ? SlotHit { HitKind::slot, hit.bank, hit.wave } : SlotHit {});

        repaint (oldGhost.getUnion (ghostTileAt (p)).expanded (4));
        return;
    }

    switch (editorDrag)
    {
        case EditorDrag::overview:
            centreViewOn (p.x);
            break;

        case EditorDrag::start:
        case EditorDrag::end:
            moveHandleTo (editorPositionAt ((float) p.x));
            break;

        case EditorDrag::zoomPan:
        {
            const auto dx = (float) (p.x - editorDownPos.x), dy = (float) (p.y - editorDownPos.y);
            const auto span0 = dragViewEnd - dragViewStart;
            // Each 100 px of vertical movement changes the span by a factor of two: 100 px down
            // halves it and zooms in, 100 px up doubles it.
            const auto zoomed = span0 * std::pow (2.0f, -dy / 100.0f);
            const auto n = slots.getSelected().samples.size();
            // The closest zoom shows 16 samples, so a source of 48000 can go down to about
            // 0.00033. A source of 16 samples or fewer, or an empty one, can only be shown whole.
            const auto smallest = n == 0 ? 1.0f : juce::jmin (16.0f / (float) n, 1.0f);
            const auto span = smallest > zoomed ? smallest : juce::jmin (zoomed, 1.0f);
            // h is where in the view the press landed, and keeping it holds the same sample under
            // the pointer while zooming. With a view of 0.2 to 0.6 and a press at 0.3, h is 0.25;
            // 100 px down gives a span of 0.2 and a view of 0.25 to 0.45.
            const auto h = (dragAnchor - dragViewStart) / juce::jmax (span0, 1.0e-6f);
            // Dragging across the editor's 415 px shifts the view by one full span as it was at
            // the press. Dragging right moves the view towards the start, so the wave follows the
            // hand.
            auto start = dragAnchor - span * h + dx / -415.0f * span0;
            auto end = start + span;

            // A view that runs over an end is pushed back with its span unchanged: -0.05 to 0.25
            // becomes 0 to 0.3, and 0.8 to 1.1 becomes 0.7 to 1.
            if (start < 0.0f)
            {
                end = juce::jmin (end - start, 1.0f);
                start = 0.0f;
            }

            if (end > 1.0f)
            {
                viewStart = juce::jmax (start - (end - 1.0f), 0.0f);
                viewEnd = 1.0f;
            }
            else
            {
                viewStart = start;
                viewEnd = end;
            }

            repaint();
            break;
        }

        case EditorDrag::none:
        default:
            break;
    }
}

void WavetablePage::moveHandleTo (float position)
{
    // The edge is taken from editorDrag, where anything but start means the end, so this is meant
    // to be called only during a handle drag. The cycle isn't cut again here; mouseUp does that
    // once at the end.
    slots.moveWindowEdge (slots.getSelectedBank(), slots.getSelectedWave(),
                          editorDrag == EditorDrag::start ? WavetableSlots::Edge::start : WavetableSlots::Edge::end,
                          position, autoZeroCross);
    repaint();
}

void WavetablePage::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (slotPressed)
    {
        // The drag state is copied and then cleared before anything else happens, so neither the
        // repaint nor the dialog sees a drag still in progress.
        const auto wasDragging = slotDragging;
        const auto from = dragSource;
        const auto target = dropTarget;

        slotPressed = slotDragging = false;
        dragSource = { -1, -1 };
        dragDownPos = dragPos = {};

        if (wasDragging)
        {
            setDropTarget ({});
            hover = {};
            updateHover (p);
            repaint();

            if (target.kind == HitKind::slot)
                showMoveSlotDialog (from, { target.bank, target.wave });

            return;
        }
    }
    else if (editorDrag != EditorDrag::none)
    {
        const auto finished = editorDrag;
        editorDrag = EditorDrag::none;

        // Only the handles change the window, so only they need a new cycle. The morph and the
        // preview are built from it and follow in that order; after a pan or zoom there is nothing
        // to recompute.
        if (finished == EditorDrag::start || finished == EditorDrag::end)
        {
            extractCycle (slots.getSelectedBank(), slots.getSelectedWave());
            updateMorph();
            refreshPreview();
            repaint();
        }

        return;
    }

    // What remains is a click, including a slot press that never moved far enough. It acts on
    // whatever lies under the pointer at release.
    const auto hit = hitTest (p);

    switch (hit.kind)
    {
        case HitKind::followUnit:
            if (isUnitUsable())
            {
                followUnit = ! followUnit;
                updateFollowing();
            }
            break;

        case HitKind::findCycle:
            if (! windowLocked)
                findSlotCycle (slots.getSelectedBank(), slots.getSelectedWave());
            break;

        case HitKind::autoZeroCross:
            autoZeroCross = ! autoZeroCross;
            repaint();
            break;

        case HitKind::windowLock:
            windowLocked = ! windowLocked;
            hover = hitTest (p);
            repaint();
            break;

        case HitKind::bankCountDown:  setBankCount (slots.getBankCount() - 1); break;
        case HitKind::bankCountUp:    setBankCount (slots.getBankCount() + 1); break;

        case HitKind::slot:
            slots.select (hit.bank, hit.wave);
            showSelectedSlot();
            break;

        // The add cell's index equals the current count, so one more puts exactly that cell in
        // use. Removing takes one off, and hitTest offers it on the last wave alone.
        case HitKind::addWave:     setWaveCount (hit.bank, slots.getWaveCounts()[(size_t) hit.bank] + 1); break;
        case HitKind::removeWave:  setWaveCount (hit.bank, slots.getWaveCounts()[(size_t) hit.bank] - 1); break;

        case HitKind::none:
        case HitKind::startHandle:
        case HitKind::endHandle:
        case HitKind::editor:
        case HitKind::overview:
        default:
            break;
    }
}

void WavetablePage::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    if (inEditorArea (p) && ! inGlyphBox (p))
        fitViewToWindow();
    else if (inOverviewArea (p))
        showWholeSource();
}

void WavetablePage::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition();

    // Elsewhere on the page the wheel isn't ours, and the base class passes it on to the parent.
    if (! inEditorArea (p) && ! inOverviewArea (p))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto dx = wheel.deltaX, dy = wheel.deltaY;

    // Shift makes a plain vertical wheel pan. If there is horizontal movement already, the axes
    // are left as they are.
    if (e.mods.isShiftDown() && dx == 0.0f)
        std::swap (dx, dy);

    // The stronger axis decides between panning and zooming, so a slightly slanted swipe doesn't
    // do both. A dy of 0.5 gives a factor of 0.5, the same step as the + key.
    if (std::abs (dx) > std::abs (dy))
        panView (-dx * 0.6f);
    else if (dy != 0.0f)
        zoomView (positionAt (p), std::pow (2.0f, -2.0f * dy));
}

void WavetablePage::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    const auto p = e.getPosition();

    // The gesture's scale grows when zooming in while zoomView's factor shrinks, hence the
    // inverse: a scale of 2 becomes 0.5. The test for a positive scale also rules out dividing by
    // zero.
    if ((inEditorArea (p) || inOverviewArea (p)) && scaleFactor > 0.0f)
        zoomView (positionAt (p), 1.0f / scaleFactor);
}

bool WavetablePage::keyPressed (const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();
    const auto middle = (viewStart + viewEnd) * 0.5f;

    // The characters are paired so that the keys work with or without shift on layouts where = and
    // + or - and _ share a key. Zooming by key holds the middle of the view, as there is no
    // pointer position to hold.
    if (c == '+' || c == '=')                            zoomView (middle, 0.5f);
    else if (c == '-' || c == '_')                       zoomView (middle, 2.0f);
    else if (c == '0')                                   showWholeSource();
    else if (key.getKeyCode() == juce::KeyPress::leftKey)   panView (-0.25f);
    else if (key.getKeyCode() == juce::KeyPress::rightKey)  panView (0.25f);
    else                                                 return false;

    return true;
}

//==============================================================================
juce::String WavetablePage::getTooltip()
{
    // The position is read afresh instead of using hover, so the text fits where the mouse is when
    // the tip is asked for.
    const auto p = getMouseXYRelative();
    const auto hit = hitTest (p);
    switch (hit.kind)
    {
        case HitKind::followUnit:
            return isUnitUsable() ? "Move the X/Y faders with the unit's X/Y knobs and CVs"
                                  : "Connect a Veloria to follow its X/Y";

        case HitKind::findCycle:
            return windowLocked ? "Find cycle: unlock the window first"
                                : "Find cycle: frame one steady cycle of the source";

        case HitKind::autoZeroCross:
            return juce::String ("Auto zero cross (") + (autoZeroCross ? "on" : "off")
                 + "): snap a dragged START/END to the nearest zero crossing";

        case HitKind::windowLock:
            return windowLocked ? "Window locked: START/END stay put. Click to unlock."
                                : "Lock the window: keep START/END in place";

        case HitKind::bankCountDown:
        case HitKind::bankCountUp:
            return "How many banks the unit plays (1 to 4). Y morphs across them.";

        case HitKind::slot:
        {
            const auto& slot = slots.get (hit.bank, hit.wave);
            return slotLabel (hit.bank, hit.wave)
                 + (slot.onUnit ? ": on the unit." : slot.touched ? ": changed here, not uploaded." : ".")
                 + " Click to edit.";
        }

        case HitKind::addWave:
            // The hit's wave counts from 0 and is the first free one, so adding 1 gives the number
            // of waves after the click: wave 2 reads as 3 waves.
            return "Add " + slotLabel (hit.bank, hit.wave) + ": X then spreads across " + juce::String (hit.wave + 1)
                 + " waves of B" + juce::String (hit.bank + 1) + ". Click, or drop an audio file here.";

        case HitKind::removeWave:
            return "Take " + slotLabel (hit.bank, hit.wave) + " out of the bank (its waveform stays here for the +)";

        case HitKind::startHandle:  return "Drag to move START";
        case HitKind::endHandle:    return "Drag to move END";
        case HitKind::editor:       return "Drag up or down to zoom, sideways to pan. Double-click to fit START to END.";

        case HitKind::overview:
            return "The whole source: brass is the cycle, the frame is what the editor shows. "
                   "Click or drag to move the editor there; double-click to show it all.";

        case HitKind::none:
        default:
            break;
    }

    // The source line is no hit kind of its own, so it is looked at only once the switch has found
    // nothing to say.
    if (sourceLine.contains (p))
    {
        if (const auto& slot = slots.getSelected(); slot.hasSourceFile())
            return slot.source;
    }

    return {};
}

//==============================================================================
void WavetablePage::showMoveSlotDialog (std::pair<int, int> from, std::pair<int, int> to)
{
    const auto a = slotLabel (from.first, from.second), b = slotLabel (to.first, to.second);

    // An older dialog is destroyed before the new one is built, so two never exist side by side.
    moveDialog.reset();
    moveDialog = std::make_unique<VTMDialog> (&look, "MOVE SLOT", "SWAP", VTMButton::Style::primary, 460, 230);
    moveDialog->addThirdButton ("COPY");
    moveDialog->setMessage ("Swap " + a + " and " + b + ", or copy " + a + " onto " + b + "?",
                            "COPY replaces " + b + ". Changed slots reach the unit with the next upload.");
    // Both slots are captured by value because mouseUp has already cleared the drag state. The
    // page is held weakly in case it goes away before the answer.
    moveDialog->onChoice = [safeThis = SafePointer<WavetablePage> (this), from, to] (VTMDialog::Choice choice)
    {
        if (safeThis != nullptr)
            safeThis->handleMoveSlotChoice (choice, from, to);
    };
    moveDialog->showIn (*this);
}

void WavetablePage::handleMoveSlotChoice (VTMDialog::Choice choice, std::pair<int, int> from, std::pair<int, int> to)
{
    // Clearing the pointer also lets the page accept drags again, since it refuses them while a
    // dialog exists. The slots came in by value and outlive the dialog that held them.
    moveDialog.reset();

    if (choice == VTMDialog::cancel)
        return;

    // A read may have lowered the counts while the dialog was open; a slot left outside them is
    // no place to select or to fill, just as a drop there would not be.
    for (const auto& [bank, wave] : { from, to })
    {
        if (! slots.isInUse (bank, wave))
        {
            if (! busy)
                setStatus (false, statusProgress, joinStatus ("Nothing moved", slotLabel (bank, wave) + " is no longer in use"),
                           Palette::amber);

            return;
        }
    }

    // SWAP is the confirm button. With cancel already handled above, the remaining choice is the
    // third button, COPY.
    if (choice == VTMDialog::confirm)
        slots.swap (from.first, from.second, to.first, to.second);
    else
        slots.copy (from.first, from.second, to.first, to.second);

    // The selection follows to the destination for a swap as for a copy. It has to change before
    // the three refreshes, which should show the new slot's content.
    slots.select (to.first, to.second);
    fitViewToWindow();
    updateMorph();
    refreshPreview();

    if (! busy)
    {
        const auto a = slotLabel (from.first, from.second), b = slotLabel (to.first, to.second);
        setStatus (false, statusProgress,
                   choice == VTMDialog::confirm ? "Swapped " + a + " and " + b : "Copied " + a + " onto " + b,
                   Palette::green);
    }

    repaint();
}

//==============================================================================
void WavetablePage::setDropTarget (SlotHit target)
{
    // Drag events repeat at the same target, and without this each one would repaint the whole
    // page.
    if (target == dropTarget)
        return;

    dropTarget = target;
    repaint();
}

WavetablePage::SlotHit WavetablePage::dropTargetAt (juce::Point<int> p) const
{
    // The file pool opens over part of the editor, so a drop on the visible panel must not reach
    // what lies beneath it.
    if (filePool->isVisible() && filePool->getBounds().contains (p))
        return {};

    // Tested before hitTest, so the handles and glyph buttons count as editor for a drop. The
    // indices of -1 name no cell: the file goes to the selected slot.
    if (inEditorArea (p))
        return { HitKind::editor, -1, -1 };

    const auto hit = hitTest (p);

    switch (hit.kind)
    {
        // While a file is dragged the remove box has no meaning of its own, so the drop goes into
        // the slot it sits on.
        case HitKind::removeWave:   return { HitKind::slot, hit.bank, hit.wave };
        case HitKind::slot:
        case HitKind::addWave:      return hit;
        default:                    return {};
    }
}

juce::String WavetablePage::poolFileOf (const SourceDetails& details)
{
    const auto description = details.description.toString();

    const juce::String prefix (FilePoolPanel::dragPrefix);

    // Drags are told apart by the prefix of their description, and one without it yields an empty
    // path, which callers take as not ours. A pool entry whose file has since disappeared gives
    // the same result.
    if (! description.startsWith (prefix))
        return {};

    const auto path = description.substring (prefix.length());
    return juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile() ? path : juce::String();
}

juce::String WavetablePage::firstSetFile (const juce::StringArray& files)
{
    // The path is checked to be absolute before a juce::File is made from it, because juce::File
    // expects a full path and asserts on a relative one in debug builds.
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
            && juce::File (path).hasFileExtension (WavetableSetFile::fileExtension))
            return path;

    return {};
}

juce::String WavetablePage::firstAudioFile (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && SlotAudio::isReadableAudioFile (formatManager, juce::File (path)))
            return path;

    return {};
}

void WavetablePage::importDroppedFile (SlotHit target, const juce::String& path)
{
    if (target.kind == HitKind::none || path.isEmpty())
        return;

    // The cell has to be in use before it can be selected and filled. Its index plus one is the
    // count that just includes it: dropping on wave 2 sets the count to 3.
    if (target.kind == HitKind::addWave)
        setWaveCount (target.bank, target.wave + 1);

    // requestImport imports into the selected slot, so the target is selected first. For a drop on
    // the editor the selection stays as it is.
    if ((target.kind == HitKind::slot || target.kind == HitKind::addWave) && slots.select (target.bank, target.wave))
        showSelectedSlot();

    const juce::File file (path);
    rememberLastFolder ("audio", file);
    requestImport (file);
}

bool WavetablePage::isInterestedInDragSource (const SourceDetails& details)
{
    // A second drop is refused while a dialog is open, as it would replace the question that the
    // user is still answering.
    return importDialog == nullptr && moveDialog == nullptr && poolFileOf (details).isNotEmpty();
}

void WavetablePage::itemDragEnter (const SourceDetails& details)   { setDropTarget (dropTargetAt (details.localPosition)); }
void WavetablePage::itemDragMove (const SourceDetails& details)    { setDropTarget (dropTargetAt (details.localPosition)); }
void WavetablePage::itemDragExit (const SourceDetails&)            { setDropTarget ({}); }

void WavetablePage::itemDropped (const SourceDetails& details)
{
    const auto target = dropTargetAt (details.localPosition);
    const auto path = poolFileOf (details);
    setDropTarget ({});

    // The pool's drag ends after this returns; the import (and any dialog it opens) comes after it.
    juce::MessageManager::callAsync ([safeThis = SafePointer<WavetablePage> (this), target, path]
    {
        if (safeThis != nullptr)
            safeThis->importDroppedFile (target, path);
    });
}

bool WavetablePage::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (importDialog != nullptr || moveDialog != nullptr || openSetDialog != nullptr)
        return false;

    return firstSetFile (files).isNotEmpty() || firstAudioFile (files).isNotEmpty();
}

void WavetablePage::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    // A set isn't imported into a single slot, so no cell is highlighted for it, even if audio
    // files are dragged along with it.
    setDropTarget (firstSetFile (files).isNotEmpty() ? SlotHit {} : dropTargetAt ({ x, y }));
}

void WavetablePage::fileDragMove (const juce::StringArray& files, int x, int y)
{
    fileDragEnter (files, x, y);
}

void WavetablePage::fileDragExit (const juce::StringArray&)
{
    setDropTarget ({});
}

void WavetablePage::filesDropped (const juce::StringArray& files, int x, int y)
{
    setDropTarget ({});

    // A set file takes precedence over audio in the same drop. Only the first file of the chosen
    // kind is used and the others are ignored.
    if (const auto setFile = firstSetFile (files); setFile.isNotEmpty())
    {
        rememberLastFolder ("wavetable-set", juce::File (setFile));
        confirmOpenSet (setFile);
        return;
    }

    // The target is worked out again from the drop point, since the stored one was cleared above.
    // An empty path, when no file is readable audio, makes importDroppedFile return at once.
    importDroppedFile (dropTargetAt ({ x, y }), firstAudioFile (files));
}
