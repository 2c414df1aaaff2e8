/*
 * Places the page's child components, finds what lies under a point, and paints everything the
 * page draws itself. All of it works in fixed pixel coordinates, some from WavetableLayout and
 * some written out here, so moving an element means changing its painting and its hit test
 * together. Painting only reads the page's state: the hover, drop target, drag and view that the
 * mouse code sets, and the slots' contents. paint works from back to front, with the drop
 * highlight and the dragged tile last so that they cover the rest.
 */
#include "wavetable/WavetablePage.h"
#include "wavetable/SlotAudio.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"

using namespace WavetableLayout;

namespace
{
    const juce::Colour separatorColour { 0xff2d4d32 };
    const juce::Colour quietCellOutline { 0xff223b24 };
    const juce::Colour outsideWindowShade { 0x730a110a };   // 0x0a110a at 45 %

    /** Whether a point lies in [low, high] on both axes, both ends included. */
    bool within (juce::Point<int> p, int left, int top, int right, int bottom)
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    /** A round button's ring: thickness 1.5 sits 0.75 in, thickness 1 sits 0.5 in. */
    void drawRing (juce::Graphics& g, juce::Rectangle<int> circle, float thickness)
    {
        g.drawEllipse (circle.toFloat().reduced (thickness * 0.5f), thickness);
    }

    /** A rounded outline of thickness t drawn inset by inset from r. */
    void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> r, float inset, float corner, float t)
    {
        g.drawRoundedRectangle (r.reduced (inset), corner, t);
    }
}

//==============================================================================
void WavetablePage::resized()
{
    // None of these bounds depends on the page's size. Some neighbours overlap, as filesButton
    // ends at 830 and loadAudioButton begins at 826, and in the shared strip the component in
    // front gets the click.
    xFader.setBounds (53, 201, 44, 299);
    yFader.setBounds (113, 201, 44, 299);
    playMorphButton.setBounds (9, 579, 192, 50);
    setButton.setBounds (652, 8, 74, 42);
    uploadAllButton.setBounds (242, 579, 153, 50);
    readAllButton.setBounds (573, 579, 153, 50);
    filesButton.setBounds (744, 46, 86, 42);
    loadAudioButton.setBounds (826, 46, 122, 42);
    importOptionsButton.setBounds (942, 46, 42, 42);
    filePool->setBounds (915, 146, 250, 308);
    saveWavButton.setBounds (978, 46, 109, 42);
    previewTarget.setBounds (750, 470, 142, 36);
    previewButton.setBounds (894, 464, 120, 48);
    uploadSlotButton.setBounds (1009, 508, 162, 48);
    progressBar.setBounds (750, 562, 359, 10);
}

int WavetablePage::handleAt (juce::Point<int> p) const
{
    // Only the height is checked here, so callers first make sure that the point is inside the
    // editor. The result is 0 for the start handle, 1 for the end handle and -1 for neither.
    if (p.y < editor.getY() || p.y >= 393)
        return -1;

    const auto& slot = slots.getSelected();
    const auto startDistance = std::abs ((float) p.x - editorX (slot.windowStart, viewStart, viewEnd));
    const auto endDistance = std::abs ((float) p.x - editorX (slot.windowEnd, viewStart, viewEnd));

    // Each handle can be grabbed from up to 7 px away and the nearer one wins, with a tie going to
    // the start. With handles at 900 and 906, a press at 903 takes the start and one at 904 takes
    // the end.
    if (startDistance <= 7.0f && startDistance <= endDistance)
        return 0;

    return endDistance <= 7.0f ? 1 : -1;
}

WavetablePage::SlotHit WavetablePage::hitTest (juce::Point<int> p) const
{
    if (within (p, 15, 47, 118, 72))
        return { HitKind::followUnit };

    // These three buttons lie on top of the editor, so they must be tested before it or the editor
    // would swallow their clicks.
    if (p.y >= 106 && p.y <= 133)
    {
        if (p.x >= 1059 && p.x <= 1086)  return { HitKind::findCycle };
        if (p.x >= 1091 && p.x <= 1118)  return { HitKind::autoZeroCross };
        if (p.x >= 1123 && p.x <= 1150)  return { HitKind::windowLock };
    }

    if (bankCountDownBox.contains (p))  return { HitKind::bankCountDown };
    if (bankCountUpBox.contains (p))    return { HitKind::bankCountUp };
    if (overview.contains (p))          return { HitKind::overview };

    if (editor.contains (p))
    {
        // In a locked window the handles are not offered, and a point on one counts as plain
        // editor, where a drag zooms and pans.
        if (! windowLocked)
        {
            const auto handle = handleAt (p);

            if (handle == 0)  return { HitKind::startHandle };
            if (handle == 1)  return { HitKind::endHandle };
        }

        return { HitKind::editor };
    }

    // Banks are stacked upwards, 100 px high with 10 px between them: bank 0 covers y 423 to 522
    // and bank 3 covers 93 to 192. Banks beyond the bank count are not tested, so their cells
    // don't react.
    for (int b = 0; b < slots.getBankCount(); ++b)
    {
        if (p.y < 423 - 110 * b || p.y >= 523 - 110 * b)
            continue;

        const auto count = slots.getWaveCounts()[(size_t) b];

        for (int w = 0; w < 4; ++w)
        {
            // Columns are 120 px apart and 112 px wide, both ends included: wave 2 covers x 488 to
            // 599, and the 8 px up to the next column hit nothing.
            const auto left = 248 + 120 * w;

            if (p.x < left || p.x > left + 111)
                continue;

            if (w < count)
            {
                // Only the last wave of a bank can be taken out, which keeps the waves in use
                // contiguous from 0. Wave 0 has no remove box, so clicking can't empty a bank.
                if (w == count - 1 && w >= 1)
                {
                    const auto box = removeWaveBox (b, w);

                    // A juce::Rectangle excludes its right and bottom edges while within includes
                    // both ends, hence the 1 taken off.
                    if (within (p, box.getX(), box.getY(), box.getRight() - 1, box.getBottom() - 1))
                        return { HitKind::removeWave, b, w };
                }

                return { HitKind::slot, b, w };
            }

            // Only the first free cell adds a wave. With a count of 2, wave 2 is the add button
            // and wave 3 is no hit at all.
            return w == count ? SlotHit { HitKind::addWave, b, w } : SlotHit {};
        }
    }

    return {};
}

//==============================================================================
void WavetablePage::paint (juce::Graphics& g)
{
    g.fillAll (Palette::window);
    g.setColour (separatorColour);
    g.fillRect (210, 0, 1, getHeight());
    g.fillRect (leftColumnsWidth, 0, 1, getHeight());

    paintMorphPad (g);
    paintSlotGrid (g);
    paintEditor (g);
    paintOverview (g);
    paintSourceLine (g);
    paintStatusLine (g);

    // The highlight shades cells and the editor that are already drawn, so it has to come after
    // them.
    if (dropTarget.kind != HitKind::none)
        paintDropHighlight (g);

    if (slotDragging)
        paintSlotDragGhost (g);
}

void WavetablePage::paintMorphPad (juce::Graphics& g)
{
    look.drawSectionHeader (g, morphHeader, juce::String::fromUTF8 ("MORPH \xc2\xb7 PLAY"));

    // followUnit keeps its value while the unit can't be used; the toggle is merely drawn off and
    // disabled, and shows the user's choice again once the unit is usable.
    const auto usable = isUnitUsable();
    look.drawToggle (g, followToggle.toFloat(), "FOLLOW UNIT", followUnit && usable, usable, 11.0f,
                     hover.kind == HitKind::followUnit);

    drawWell (g, morphWell.toFloat(), 6.0f, true, true);
    drawWave (g, morphWell.toFloat(), morphTable, 0.0f, 1.0f, Palette::parchment, 1.6f, false, 6.0f, 1.0f);

    // The Y label is enabled under the same condition as the Y axis in setBankCount, more than one
    // bank.
    drawFaderLabel (g, look, xLabelCentre, "X", xFader.getValue(), true);
    drawFaderLabel (g, look, yLabelCentre, "Y", yFader.getValue(), slots.getBankCount() > 1);

    if (following && unitText.isNotEmpty())
    {
        g.setColour (Palette::amber);
        g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
        g.drawText (unitText, unitNote, juce::Justification::centred, true);
    }
}

void WavetablePage::paintSlotGrid (juce::Graphics& g)
{
    look.drawSectionHeader (g, slotsHeader, "SLOTS");

    const auto labelFont = look.getFont (VTMLookAndFeel::label, 11.0f);
    g.setFont (labelFont);
    g.setColour (Palette::dimText);
    g.drawText ("BANK COUNT", bankCountLabel, juce::Justification::centredLeft, false);

    // The hover fill is a plain rectangle; clipping it to the pill keeps it inside the rounded
    // ends. The saved state ends with the block, so the clip doesn't reach the lines and text
    // below.
    juce::Path pill;
    pill.addRoundedRectangle (stepperPill.toFloat(), 13.0f);

    if (hover.kind == HitKind::bankCountDown || hover.kind == HitKind::bankCountUp)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (pill);
        g.setColour (Palette::parchment.withAlpha (0.18f));
        g.fillRect (hover.kind == HitKind::bankCountDown ? bankCountDownBox : bankCountUpBox);
    }

    g.setColour (separatorColour);
    // A stroke is centred on its path, so the half-pixel offset makes the 1 px line cover whole
    // pixels instead of blurring over two.
    g.drawRoundedRectangle ({ 640.5f, 53.5f, 79.0f, 25.0f }, 13.0f, 1.0f);
    g.fillRect (667, 54, 1, 24);
    g.fillRect (693, 54, 1, 24);

    g.setColour (Palette::parchment);
    g.setFont (look.getFont (VTMLookAndFeel::mono, 14.0f));
    g.drawText (juce::String::fromUTF8 ("\xe2\x88\x92"), bankCountDownBox, juce::Justification::centred, false);
    g.drawText ("+", bankCountUpBox, juce::Justification::centred, false);

    g.setColour (Palette::text);
    g.setFont (look.getFont (VTMLookAndFeel::label, 12.0f));
    g.drawText (juce::String (slots.getBankCount()), bankCountValueBox, juce::Justification::centred, false);

    g.setColour (Palette::dimText);
    g.setFont (labelFont);
    g.drawText ("B4", 222, 97, 24, 14, juce::Justification::centred, false);
    g.drawText ("B1", 222, 507, 24, 14, juce::Justification::centred, false);
    {
        juce::Graphics::ScopedSaveState state (g);
        // The pivot is the centre of the text box, 190 + 44 and 301 + 7, so the caption turns a
        // quarter to read upwards without leaving its place. The saved state confines the rotation
        // to this one text.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 234.0f, 308.0f));
        g.drawText (juce::String::fromUTF8 ("Y \xc2\xb7 BANK"), 190, 301, 88, 14, juce::Justification::centred, false);
    }

    // The weights come from the current fader positions and say how much each slot contributes; a
    // cell shows its own as waveform brightness and as the length of a bar.
    const auto weights = SlotAudio::morphWeights ((float) xFader.getValue(), (float) yFader.getValue(),
                                                  slots.getBankCount(), slots.getWaveCounts());

    // All sixteen cells are painted, including those out of use, which get weight 0 and so no bar.
    for (int b = 3; b >= 0; --b)
        for (int w = 0; w < 4; ++w)
            paintSlotCell (g, b, w, slots.isInUse (b, w) ? juce::jmin (1.0f, weights[(size_t) b][(size_t) w]) : 0.0f);
}

void WavetablePage::paintSlotCell (juce::Graphics& g, int b, int w, float weight)
{
    const auto cell = slotCell (b, w);
    const auto area = cell.toFloat();
    const auto x = area.getX(), y = area.getY();
    const auto& slot = slots.get (b, w);
    const auto inUse = slots.isInUse (b, w);
    const auto selected = slots.isSelected (b, w);
    // The remove box lies inside the cell, so pointing at it must count as hovering the cell.
    // Otherwise the button, drawn only on a hovered cell, would vanish as the pointer reached it.
    const auto hovered = (hover.kind == HitKind::slot || hover.kind == HitKind::removeWave) && hover.bank == b && hover.wave == w;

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
        // Dashes of 4 px with gaps of 3 px; the 2 passed below is the number of entries in this
        // array.
        const float dashes[] { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (Palette::brass.withAlpha ((juce::uint8) 0x66));
        g.fillPath (dashed);
    }
    else if (! selected)
    {
        g.setColour (hovered ? Palette::brass : quietCellOutline);
        drawRoundedOutline (g, area, 0.5f, 6.0f, 1.0f);
    }

    // Opacity runs from 0.3 to 1, so a slot that contributes nothing can still be read: weight 0
    // gives 0.3, weight 0.5 gives 0.65 and weight 1 gives 1.
    if (inUse)
        drawWave (g, { x + 6.0f, y + 8.0f, 100.0f, 64.0f }, slot.cycle, 0.0f, 1.0f,
                  Palette::parchment.withAlpha (0.3f + 0.7f * weight), 1.2f, false, 4.0f, 1.0f);

    g.setColour (! inUse ? Palette::disabled : selected ? Palette::parchment : Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (slotLabel (b, w), juce::Rectangle<float> (x + 8.0f, y + 76.0f, 88.0f, 14.0f), juce::Justification::centredLeft, false);

    // The full bar is 96 px, so weight 0.5 draws 48 px. Weights up to 0.02 would give less than 2
    // px and are left out.
    if (weight > 0.02f)
    {
        g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle ({ x + 8.0f, y + 93.0f, weight * 96.0f, 2.0f }, 1.0f);
    }

    // A slot that is on the unit shows green even if touched is set as well; amber is left for
    // changes not uploaded. The tooltip picks its words in the same order.
    if (inUse && (slot.onUnit || slot.touched))
    {
        g.setColour (slot.onUnit ? Palette::green : Palette::amber);
        g.fillEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre ({ x + 100.0f, y + 83.0f }));
    }

    const auto bankInUse = b < slots.getBankCount();

    // This is the cell that hitTest reports as addWave. A bank with 4 waves has no such cell,
    // because w stops at 3.
    if (bankInUse && w == slots.getWaveCounts()[(size_t) b])
    {
        // Comparing the bank is enough, as a bank has at most one add cell.
        const auto hot = (hover.kind == HitKind::addWave && hover.bank == b)
                      || (dropTarget.kind == HitKind::addWave && dropTarget.bank == b);
        const juce::Rectangle<float> circle (x + 43.0f, y + 29.0f, 26.0f, 26.0f);

        if (hot)
        {
            g.setColour (Palette::parchment.withAlpha ((juce::uint8) 0x2e));
            g.fillEllipse (circle);
        }

        g.setColour (hot ? Palette::parchment : Palette::parchment.withAlpha ((juce::uint8) 0xe6));
        g.drawEllipse (circle.reduced (0.6f), 1.2f);
        g.setFont (look.getFont (VTMLookAndFeel::mono, 16.0f));
        g.drawText ("+", circle, juce::Justification::centred, false);
    }

    // This must stay the same condition as the removeWave case in hitTest, or the button would
    // show where it can't be clicked.
    const auto removable = inUse && w >= 1 && w == slots.getWaveCounts()[(size_t) b] - 1;

    if (removable && hovered)
    {
        const auto boxHovered = hover.kind == HitKind::removeWave;
        const juce::Rectangle<float> circle (x + 89.0f, y + 4.0f, 18.0f, 18.0f);

        g.setColour (boxHovered ? Palette::card : Palette::darkFill);
        g.fillEllipse (circle);
        g.setColour (boxHovered ? Palette::parchment : Palette::parchment.withAlpha ((juce::uint8) 0xe6));
        g.drawEllipse (circle.reduced (0.6f), 1.2f);
        g.setFont (look.getFont (VTMLookAndFeel::mono, 13.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x88\x92"), circle, juce::Justification::centred, false);
    }
}

void WavetablePage::paintEditor (juce::Graphics& g)
{
    const auto& slot = slots.getSelected();
    const auto& source = slot.samples;
    const auto area = editor.toFloat();

    g.setColour (Palette::text);
    g.setFont (look.getFont (VTMLookAndFeel::heading, 22.0f));
    g.drawText (slotLabel (slots.getSelectedBank(), slots.getSelectedWave()), editorTitle, juce::Justification::centredLeft, true);

    drawWell (g, area, 0.0f, true, false);

    const auto start = slot.windowStart, end = slot.windowEnd;
    // Both the raw and the clamped edge positions are needed. The shade and the frame use the
    // clamped ones to stay inside the editor; the handles use the raw ones, so an edge scrolled
    // out of view has no handle instead of one stuck to the border.
    const auto startXRaw = editorX (start, viewStart, viewEnd);
    const auto endXRaw = editorX (end, viewStart, viewEnd);
    const auto startX = juce::jlimit (area.getX(), area.getRight(), startXRaw);
    const auto endX = juce::jlimit (area.getX(), area.getRight(), endXRaw);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (editor);
        // The waveform is drawn twice: faint over the full width, then, after the shade, bright
        // and clipped to the window. That way the part outside stays dim and the cycle stands out.
        drawWave (g, area, source, viewStart, viewEnd, Palette::text.withAlpha (0.2f), 1.4f, false, 0.0f, displayGain);

        g.setColour (outsideWindowShade);

        // The small tolerance keeps rounding from drawing a sliver of shade when the window and
        // the view share an edge.
        if (start > viewStart + 1.0e-4f)
            g.fillRect (juce::Rectangle<float> (area.getX(), area.getY(), startX - area.getX(), area.getHeight()));

        if (end < viewEnd - 1.0e-4f)
            g.fillRect (juce::Rectangle<float> (endX, area.getY(), area.getRight() - endX, area.getHeight()));

        // Rounding inwards keeps the bright wave from spilling past the window, with at least one
        // pixel left to draw in. For edges at 800.3 and 800.6 the clip runs from 801 to 802.
        const auto clipLeft = (int) std::ceil (startX);
        const auto clipRight = juce::jmax (clipLeft + 1, (int) std::floor (endX));

        if (g.reduceClipRegion (clipLeft, editor.getY(), clipRight - clipLeft, editor.getHeight()))
            drawWave (g, area, source, viewStart, viewEnd, Palette::text, 1.8f, true, 0.0f, displayGain);
    }

    g.setColour (Palette::parchment);
    // The width is raised to 1 before 1 is taken off, so a very narrow window gives a frame of
    // zero width and not a negative one.
    g.drawRect (juce::Rectangle<float> (startX + 0.5f, 92.5f, juce::jmax (endX - startX, 1.0f) - 1.0f, 299.0f), 1.5f);

    // The editor spans x 750 to 1165; half a pixel of slack keeps the handle of an edge that sits
    // exactly on the border.
    for (const auto handleX : { startXRaw, endXRaw })
        if (handleX >= 749.5f && handleX <= 1165.5f)
            drawHandle (g, handleX);

    const auto box = glyphBox.toFloat();
    g.setColour (Palette::darkFill.withAlpha (0.88f));
    g.fillRoundedRectangle (box, 18.0f);
    g.setColour (Palette::brass.withAlpha (0.6f));
    g.drawRoundedRectangle (box.reduced (0.5f), 18.0f, 1.0f);

    auto glyphArea = [] (juce::Rectangle<int> circle) { return circle.toFloat().withSizeKeepingCentre (16.0f, 16.0f); };

    // When the window is locked the button ignores the hover and is drawn faded, in step with
    // mouseUp, which then does nothing for it.
    if (hover.kind == HitKind::findCycle && ! windowLocked)
    {
        g.setColour (Palette::brass);
        drawRing (g, findCycleButton, 1.5f);
        drawFindCycleGlyph (g, glyphArea (findCycleButton), Palette::text);
    }
    else
    {
        drawFindCycleGlyph (g, glyphArea (findCycleButton), windowLocked ? Palette::dimText.withMultipliedAlpha (0.4f) : Palette::dimText);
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
            g.setColour (on ? Palette::parchment : Palette::brass);
            drawRing (g, circle, hovered ? 1.5f : 1.0f);
        }

        return on || hovered ? Palette::text : Palette::dimText;
    };

    // The nested paintSwitch call is evaluated before the glyph is drawn, so the fill and ring end
    // up beneath the glyph.
    drawZeroCrossGlyph (g, glyphArea (zeroCrossButton), paintSwitch (zeroCrossButton, autoZeroCross, hover.kind == HitKind::autoZeroCross));

    const auto lockColour = paintSwitch (windowLockButton, windowLocked, hover.kind == HitKind::windowLock);
    drawLockGlyph (g, glyphArea (windowLockButton), lockColour, windowLocked);
}

void WavetablePage::paintOverview (juce::Graphics& g)
{
    const auto& slot = slots.getSelected();
    const auto& peaks = slot.peaks;

    drawWell (g, overview.toFloat(), 6.0f, false, true);

    const auto x0 = overviewX (slot.windowStart);
    // A cycle can be far less than a pixel wide here, so the band is kept at 2 px or more.
    const auto x1 = juce::jmax (x0 + 2.0f, overviewX (slot.windowEnd));

    g.setColour (Palette::parchment.withAlpha (0.28f));
    g.fillRect (juce::Rectangle<float> (x0, 401.0f, x1 - x0, 38.0f));

    if (! peaks.columns.empty())
    {
        const auto scale = 17.0f / peaks.peak;
        g.setColour (Palette::text.withAlpha (0.55f));

        for (size_t i = 0; i < peaks.columns.size(); ++i)
        {
            // One column of peaks takes one pixel, placed around the centre line at y 420. A
            // column whose low and high nearly meet is still drawn 1 px high.
            const auto [lowest, highest] = peaks.columns[i];
            g.fillRect (juce::Rectangle<float> ((float) overviewContentX + (float) i, 420.0f - highest * scale,
                                                1.0f, juce::jmax ((highest - lowest) * scale, 1.0f)));
        }
    }

    g.setColour (Palette::parchment);
    g.fillRect (juce::Rectangle<float> (x0 - 0.5f, 401.0f, 1.5f, 38.0f));
    g.fillRect (juce::Rectangle<float> (x1 - 1.0f, 401.0f, 1.5f, 38.0f));

    // A band under 8 px is easy to miss, so a triangle above the strip points down at its centre.
    if (x1 - x0 < 8.0f)
    {
        const auto centre = (x0 + x1) * 0.5f;
        juce::Path marker;
        marker.addTriangle (centre - 5.0f, 393.0f, centre + 5.0f, 393.0f, centre, 399.0f);
        g.fillPath (marker);
    }

    // The frame marks the part that the editor shows. It is left out when that is practically the
    // whole source, and is kept at 3 px or more at high zoom.
    if (viewEnd - viewStart < 0.999f)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0xcc));
        g.drawRect (juce::Rectangle<float> (overviewX (viewStart), 400.0f,
                                            juce::jmax ((viewEnd - viewStart) * (float) overviewContentWidth, 3.0f), 40.0f), 1.0f);
    }
}

void WavetablePage::paintSourceLine (juce::Graphics& g)
{
    // The source text is either a file path or a marker such as "@device", and hasSourceFile tells
    // them apart. A text that is neither a file nor one of the two markers reads as synthesized.
    // Only the file name is drawn; the tooltip gives the full path.
    const auto& source = slots.getSelected().source;
    const auto isPath = slots.getSelected().hasSourceFile();

    g.setColour (isPath ? Palette::text : Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (isPath ? juce::File (source).getFileName()
                       : source == "@device" ? "(read from device)"
                       : source == "@factory" ? "(Veloria factory wave)"
                       : "(synthesized)",
                sourceLine, juce::Justification::centredLeft, true);
}

void WavetablePage::paintStatusLine (juce::Graphics& g)
{
    // Callers pass Palette::red for a failure, and it is swapped here for the colour meant for
    // error text.
    g.setColour (statusColour == Palette::red ? Palette::errorText : statusColour);

    // Progress is a fraction, so 0.426 shows as 43%. The number is drawn only while busy, whereas
    // the message below appears whenever there is one.
    if (busy)
    {
        g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
        g.drawText (juce::String (juce::roundToInt (statusProgress * 100.0f)) + "%", progressPercent,
                    juce::Justification::centredRight, false);
    }

    if (statusText.isNotEmpty())
    {
        g.setFont (look.getFont (VTMLookAndFeel::body, 12.0f));
        // The qualified name is needed because the member statusText, the message, hides the
        // layout rectangle of the same name.
        g.drawFittedText (statusText, WavetableLayout::statusText, juce::Justification::topLeft, 2, 1.0f);
    }
}

void WavetablePage::paintDropHighlight (juce::Graphics& g)
{
    auto target = editor.toFloat();

    // A drop on the editor goes to the selected slot, so the caption names that slot. The other
    // targets are single cells and get a light fill in place.
    if (dropTarget.kind == HitKind::editor)
    {
        g.setColour (Palette::darkFill.withAlpha (0.75f));
        g.fillRoundedRectangle (target, 8.0f);

        const auto font = look.getFont (VTMLookAndFeel::body, 14.0f);
        const auto caption = "DROP TO IMPORT INTO " + slotLabel (slots.getSelectedBank(), slots.getSelectedWave());
        const auto width = font.getStringWidthFloat (caption) + 40.0f;
        // 957.5 is the middle of the editor, x 750 to 1165, so the box stays centred whatever the
        // caption's width: a width of 240 starts at 837.5.
        const juce::Rectangle<float> box (957.5f - width * 0.5f, 224.0f, width, 36.0f);

        g.setColour (Palette::darkFill);
        g.fillRoundedRectangle (box, 18.0f);
        g.setColour (Palette::parchment);
        g.drawRoundedRectangle (box.reduced (0.5f), 18.0f, 1.0f);
        g.setFont (font);
        g.drawText (caption, box, juce::Justification::centred, false);
    }
    else
    {
        target = slotCell (dropTarget.bank, dropTarget.wave).toFloat();
        g.setColour (Palette::parchment.withAlpha (0.12f));
        g.fillRoundedRectangle (target, 8.0f);
    }

    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (target.reduced (1.0f), 8.0f, 2.0f);
}

void WavetablePage::paintSlotDragGhost (juce::Graphics& g)
{
    const auto [bank, wave] = dragSource;

    // mouseUp resets dragSource to -1, -1, and slots.get must not be asked for such a slot.
    if (bank < 0 || bank > 3 || wave < 0 || wave > 3)
        return;

    // The offset and size match ghostTileAt in the mouse code, which decides what is repainted
    // during a drag. If they differ, the moving tile leaves traces.
    const juce::Rectangle<float> tile ((float) dragPos.x + 12.0f, (float) dragPos.y + 12.0f, 104.0f, 66.0f);

    g.setColour (Palette::card.withAlpha (0.92f));
    g.fillRoundedRectangle (tile, 8.0f);
    g.setColour (Palette::parchment);
    g.drawRoundedRectangle (tile.getX() + 0.5f, tile.getY() + 0.5f, 103.0f, 65.0f, 8.0f, 1.5f);

    drawWave (g, { tile.getX() + 8.0f, tile.getY() + 6.0f, 88.0f, 40.0f }, slots.get (bank, wave).cycle,
              0.0f, 1.0f, Palette::text, 1.4f, false, 0.0f, 1.0f);

    g.setColour (Palette::dimText);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (slotLabel (bank, wave), juce::Rectangle<float> (tile.getX() + 8.0f, tile.getY() + 4.0f, 88.0f, 58.0f),
                juce::Justification::bottomLeft, false);
}
