/*
 * Draws a waveform with a cycle window marked on it, and turns mouse gestures into changes of that
 * window or of the visible range. Window and visible range are both kept as fractions of the whole
 * file, 0 to 1, and pixel positions are worked out afresh from them. A press picks the drag mode,
 * each drag event acts on that mode and the release clears it. The setters only store and repaint;
 * the callbacks come from the mouse handling alone, so an owner may call a setter from within one.
 */
#include "legacy/WaveformView.h"
#include "legacy/LegacyPalette.h"
#include <cmath>

namespace
{
    // Pointer mapping, hit testing and painting all use this inset, so a marker is grabbed where
    // it is drawn.
    constexpr float margin = 8.0f;
    constexpr int markerReach = 8;
    constexpr float minimumWindow = 0.001f;
    constexpr float minimumSpan = 0.001f;
}

WaveformView::WaveformView() = default;
WaveformView::~WaveformView() = default;

//==============================================================================
float WaveformView::pointerFraction (float x, float width) noexcept
{
    const auto plotWidth = width - 2.0f * margin;

    if (plotWidth <= 0.0f)
        return 0.0f;

    // With a width of 216 the plot is 200 wide: x = 58 gives 0.25, and x = 3, left of the plot,
    // gives 0.
    return juce::jlimit (0.0f, 1.0f, (x - margin) / plotWidth);
}

float WaveformView::fractionInView (float fraction, float start, float end) noexcept
{
    const auto span = end - start;
    // The result is deliberately not limited: 0.2 seen in the range 0.4 to 0.6 gives -1, and
    // callers take values outside 0 to 1 as out of view.
    return span > 0.0f ? (fraction - start) / span : 0.0f;
}

juce::Range<float> WaveformView::fitRange (float start, float end) noexcept
{
    if (start < 0.0f)
    {
        // The end has to be moved while start still holds its old value: -0.1 to 0.3 becomes 0 to
        // 0.4.
        end = juce::jmin (end - start, 1.0f);
        start = 0.0f;
    }

    // An overrun on the right pushes the start back by the same amount: 0.8 to 1.1 becomes 0.7 to
    // 1.
    const auto fittedStart = end > 1.0f ? juce::jmax (0.0f, start - (end - 1.0f)) : start;
    return { fittedStart, juce::jmin (end, 1.0f) };
}

juce::Range<float> WaveformView::zoomAndPan (juce::Range<float> range, float anchorFraction,
                                             int dx, int dy, float width) noexcept
{
    const auto span0 = range.getLength();
    const auto span = juce::jlimit (minimumSpan, 1.0f, span0 * std::pow (2.0f, (float) dy / 100.0f));
    // The anchor keeps its relative place in the range, so the point under the pointer stays put
    // while zooming. For 0.2 to 0.6 with the anchor at 0.3 the offset is 0.25; 100 pixels down
    // doubles the span to 0.8 and gives 0.1 to 0.9.
    const auto offset = span0 > 0.0f ? (anchorFraction - range.getStart()) / span0 : 0.0f;
    const auto plotWidth = width - 2.0f * margin;
    // The sign is negative because content dragged right reveals what lies earlier: 50 pixels on a
    // 200 pixel plot with a span of 0.4 shift the range by -0.1. The span at the press sets the
    // scale, not the zoomed one.
    const auto shift = plotWidth > 0.0f ? -((float) dx / plotWidth) * span0 : 0.0f;

    return fitRange (anchorFraction - span * offset + shift, (1.0f - offset) * span + anchorFraction + shift);
}

//==============================================================================
void WaveformView::setData (std::vector<float> newPoints, const juce::String& newName,
                            double sampleRate, double lengthSeconds)
{
    points = std::move (newPoints);
    name = newName;
    // An empty list counts as no data, which also switches off the mouse handling. Window and
    // visible range stay as they were.
    dataLoaded = ! points.empty();
    infoText = name + "   " + juce::String (sampleRate / 1000.0, 1) + " kHz   "
             + juce::String (lengthSeconds * 1000.0, 1) + " ms";
    repaint();
}

void WaveformView::setPoints (std::vector<float> newPoints)
{
    // Only the curve is exchanged; name, info text and the loaded state remain.
    points = std::move (newPoints);
    repaint();
}

void WaveformView::setWindow (float start, float end)
{
    windowStart = juce::jlimit (0.0f, 1.0f, start);
    // Limited against the start just stored, so 0.7 and 0.4 give an empty window at 0.7.
    windowEnd = juce::jlimit (windowStart, 1.0f, end);
    repaint();
}

void WaveformView::setLocked (bool shouldBeLocked)
{
    locked = shouldBeLocked;

    // Locking in the middle of a drag ends it, whichever kind it is; further movement does nothing
    // until the next press.
    if (locked)
        dragMode = 0;

    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveformView::clear()
{
    points.clear();
    name.clear();
    infoText.clear();
    dataLoaded = false;
    // The window and the range go back to the full file, but the lock is left as it is.
    windowStart = viewStart = 0.0f;
    windowEnd = viewEnd = 1.0f;
    repaint();
}

void WaveformView::resetView()
{
    viewStart = 0.0f;
    viewEnd = 1.0f;
    repaint();
}

int WaveformView::hitTestMarker (int x) const
{
    const auto plotWidth = (float) getWidth() - 2.0f * margin;

    auto near = [&] (float fraction)
    {
        const auto f = fractionInView (fraction, viewStart, viewEnd);
        // A marker scrolled out of view cannot be grabbed. The distance must be below the reach: 7
        // pixels away hits, 8 does not.
        return f >= 0.0f && f <= 1.0f && std::abs ((float) x - (f * plotWidth + margin)) < (float) markerReach;
    };

    if (near (windowStart)) return 1;
    if (near (windowEnd))   return 2;
    return 0;
}

bool WaveformView::isInScrollStrip (int y) const
{
    // The strip that reacts is taller than the 6 pixel bar painted in it, which makes it easier to
    // hit.
    return y >= getHeight() - 11;
}

//==============================================================================
void WaveformView::centreRangeOn (int x)
{
    // Here the pointer stands for a fraction of the whole file, not of the visible range, as the
    // strip depicts the whole file. With a span of 0.2 and the pointer at 0.05, the proposed -0.05
    // to 0.15 is fitted to 0 to 0.2.
    const auto centre = pointerFraction ((float) x, (float) getWidth());
    const auto half = (viewEnd - viewStart) * 0.5f;
    const auto range = fitRange (centre - half, centre + half);
    viewStart = range.getStart();
    viewEnd = range.getEnd();
    repaint();

    if (onViewChanged != nullptr)
        onViewChanged (viewStart, viewEnd);
}

void WaveformView::mouseDown (const juce::MouseEvent& e)
{
    if (! dataLoaded)
        return;

    const auto pos = e.getPosition();

    // Tested before the markers, which run the full height and would otherwise take presses in the
    // strip. It works while locked too.
    if (isInScrollStrip (pos.y))
    {
        dragMode = 4;
        centreRangeOn (pos.x);
        return;
    }

    if (! locked)
    {
        dragMode = hitTestMarker (pos.x);

        if (dragMode != 0)
            return;
    }

    dragMode = 3;
    pressPosition = pos;
    // The range and anchor are captured once and each drag event starts from them, so rounding
    // does not build up and moving back to the press point restores the range.
    rangeAtPress = { viewStart, viewEnd };
    anchor = viewStart + (viewEnd - viewStart) * pointerFraction ((float) pos.x, (float) getWidth());
}

void WaveformView::mouseDrag (const juce::MouseEvent& e)
{
    if (! dataLoaded || dragMode == 0)
        return;

    const auto pos = e.getPosition();

    if (dragMode == 4)
    {
        centreRangeOn (pos.x);
        return;
    }

    if (dragMode == 1 || dragMode == 2)
    {
        // The inverse of fractionInView. As the pointer fraction is limited to the plot, a pointer
        // beyond its edge aims at the end of the visible range, not past it.
        const auto at = viewStart + (viewEnd - viewStart) * pointerFraction ((float) pos.x, (float) getWidth());

        // The window keeps its least width only as far as the file reaches: a window ending (or
        // starting) within that width of the file's edge is narrower than it.
        if (dragMode == 1)
            windowStart = juce::jmax (0.0f, juce::jmin (windowEnd - minimumWindow, at));
        else
            windowEnd = juce::jmin (1.0f, juce::jmax (windowStart + minimumWindow, at));

        repaint();

        if (onWindowChanged != nullptr)
            onWindowChanged (windowStart, windowEnd);

        return;
    }

    // Only mode 3 gets here. The distances are totals since the press, not steps since the last
    // event, to match rangeAtPress.
    const auto range = zoomAndPan (rangeAtPress, anchor, pos.x - pressPosition.x, pos.y - pressPosition.y, (float) getWidth());
    viewStart = range.getStart();
    viewEnd = range.getEnd();
    repaint();

    if (onViewChanged != nullptr)
        onViewChanged (viewStart, viewEnd);
}

void WaveformView::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
}

void WaveformView::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! dataLoaded)
        return;

    // resetView does not call back, so the owner is told separately below.
    resetView();

    if (onViewChanged != nullptr)
        onViewChanged (viewStart, viewEnd);
}

void WaveformView::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    auto shape = juce::MouseCursor::UpDownResizeCursor;

    if (! dataLoaded)
        shape = juce::MouseCursor::NormalCursor;
    else if (isInScrollStrip (pos.y) || (! locked && hitTestMarker (pos.x) != 0))
        shape = juce::MouseCursor::LeftRightResizeCursor;

    setMouseCursor (shape);
}

//==============================================================================
void WaveformView::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth(), height = (float) getHeight();
    const auto plotWidth = width - 2.0f * margin;
    // Full scale reaches this far either side of the middle: at a height of 116 it is 45, so the
    // curve stays between 13 and 103.
    const auto amp = (height - 16.0f) * 0.45f;
    const auto mid = height * 0.5f;

    g.setColour (LegacyPalette::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (LegacyPalette::outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, width - 1.0f), juce::jmax (0.0f, height - 1.0f), 4.0f, 1.0f);

    if (plotWidth > 0.0f)
    {
        g.setColour (LegacyPalette::muted);
        g.fillRect (margin, (float) (int) mid, plotWidth, 1.0f);
    }

    // Both are checked because setPoints can empty the list while the data still counts as loaded.
    if (! dataLoaded || points.empty())
    {
        paintPlaceholder (g, plotWidth, mid, amp);
        return;
    }

    // A view narrower than its margins has no plot: only the name is left to draw.
    if (plotWidth > 0.0f)
        paintPlot (g, plotWidth, height, mid, amp);

    if (name.isNotEmpty())
    {
        g.setColour (LegacyPalette::dimText);
        g.setFont (12.0f);
        g.drawText (name, juce::Rectangle<float> (10.0f, 6.0f, juce::jmax (0.0f, width - 20.0f), juce::jmax (0.0f, height - 12.0f)),
                    juce::Justification::topLeft, true);
    }

    // The tolerance keeps tiny rounding differences from showing the bar as zoomed.
    const auto zoomed = viewStart > 0.001f || viewEnd < 0.999f;

    if (plotWidth > 0.0f)
    {
        g.setColour (LegacyPalette::muted.withAlpha ((juce::uint8) (zoomed ? 46 : 20)));
        g.fillRect (margin, height - 7.0f, plotWidth, 6.0f);

        if (zoomed)
        {
            g.setColour (LegacyPalette::green.withAlpha ((juce::uint8) 0x99));
            // The thumb shows the range within the whole file: 0.25 to 0.5 on a 200 pixel plot
            // starts at x = 58 and is 50 wide.
            g.fillRect (viewStart * plotWidth + margin, height - 7.0f, (viewEnd - viewStart) * plotWidth, 6.0f);
        }
    }
}

void WaveformView::paintPlot (juce::Graphics& g, float plotWidth, float height, float mid, float amp)
{
    const auto start = fractionInView (windowStart, viewStart, viewEnd);
    const auto end = fractionInView (windowEnd, viewStart, viewEnd);
    // Only the shading is cut to the plot. The unlimited values are still needed below to tell
    // whether a marker is in view.
    const auto shadeStart = juce::jmax (0.0f, start), shadeEnd = juce::jmin (1.0f, end);

    if (shadeEnd > shadeStart)
    {
        g.setColour (locked ? LegacyPalette::muted.withAlpha ((juce::uint8) 0x0d)
                            : LegacyPalette::green.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (margin + shadeStart * plotWidth, 0.0f, (shadeEnd - shadeStart) * plotWidth, height);
    }

    // Relies on paint having ruled out an empty list, since size() - 1 would wrap around.
    const auto lastPoint = (float) (points.size() - 1);
    const auto columns = (int) plotWidth;

    if (columns > 0)
    {
        juce::Path curve;

        for (int i = 0; i < columns; ++i)
        {
            // The points are spread over the full width whatever the visible range, so a zoom
            // changes the curve only once the owner supplies new points. With 401 points on 200
            // pixels, column 100 reads point 200.
            const auto index = (size_t) ((float) i / plotWidth * lastPoint);
            const juce::Point<float> p (margin + (float) i, mid - amp * points[index]);

            if (i == 0)
                curve.startNewSubPath (p);
            else
                curve.lineTo (p);
        }

        g.setColour (LegacyPalette::green.withAlpha ((juce::uint8) 0xe6));
        // Stroked before the path is closed along the middle line; otherwise those closing edges
        // would be outlined as well.
        g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        curve.lineTo (plotWidth + margin, mid);
        curve.lineTo (margin, mid);
        curve.closeSubPath();
        g.setColour (LegacyPalette::green.withAlpha ((juce::uint8) 0x1f));
        g.fillPath (curve);
    }

    g.setColour (locked ? LegacyPalette::muted.withAlpha ((juce::uint8) 0x73)
                        : LegacyPalette::green.withAlpha ((juce::uint8) 0xd9));

    for (auto fraction : { start, end })
    {
        // A marker outside the visible range is left out rather than pinned to the edge.
        if (fraction < 0.0f || fraction > 1.0f)
            continue;

        const auto x = fraction * plotWidth + margin;
        g.fillRect ((float) (int) x, 0.0f, 1.0f, height);

        juce::Path triangle;
        triangle.addTriangle (x - 6.0f, 0.0f, x + 6.0f, 0.0f, x, 10.0f);
        g.fillPath (triangle);
    }
}

void WaveformView::paintPlaceholder (juce::Graphics& g, float plotWidth, float mid, float amp)
{
    // Two sine periods across the plot; a plot without width has nothing to spread them over.
    if (plotWidth > 0.0f)
    {
        juce::Path wave;

        for (int i = 0; i <= (int) plotWidth; ++i)
        {
            // On a 200 pixel plot one period takes 100 pixels; the minus makes the wave rise
            // first, as y grows downwards.
            const juce::Point<float> p (margin + (float) i,
                                        mid - std::sin ((float) i / plotWidth * 6.2831855f * 2.0f) * amp * 0.6f);

            if (i == 0)
                wave.startNewSubPath (p);
            else
                wave.lineTo (p);
        }

        g.setColour (LegacyPalette::muted.withAlpha ((juce::uint8) 0x80));
        g.strokePath (wave, juce::PathStrokeType (1.0f));
    }

    g.setColour (LegacyPalette::muted);
    g.setFont (13.0f);
    g.drawText ("No file selected", getLocalBounds(), juce::Justification::centred, true);
}
