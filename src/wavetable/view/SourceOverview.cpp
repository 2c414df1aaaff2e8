/*
 * Draws the selected slot's source as a strip and turns mouse gestures on it into view changes in
 * the cycle editor. Painting reads the slot and the editor's view afresh, while the handlers turn
 * the pointer's x into a source position and pass it to the editor. Nothing here asks for a
 * repaint, so a new view, window or slot shows once something else repaints the strip. The only
 * state of its own is whether the last press began on the strip.
 */
#include "wavetable/view/SourceOverview.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/WavetableDrawing.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/view/CycleEditor.h"

using namespace WavetableLayout::Overview;

SourceOverview::SourceOverview (const WavetableSlots& slotsToShow, CycleEditor& owner)
    : slots (slotsToShow), editor (owner)
{
}

SourceOverview::~SourceOverview() = default;

bool SourceOverview::isOnStrip (juce::Point<int> p) const
{
    return strip.contains (p);
}

void SourceOverview::paint (juce::Graphics& g)
{
    const auto& slot = slots.getSelected();
    const auto& peaks = slot.peaks;
    const auto& view = editor.getView();
    const auto area = strip.toFloat();
    const auto inner = area.reduced (0.0f, 1.0f);

    drawWell (g, area, 6.0f, false, true);

    const auto x0 = stripX (slot.windowStart);
    // At least 2 px wide, so a window that maps to 0.4 px still shows; the marker's test below
    // uses this widened edge.
    const auto x1 = juce::jmax (x0 + 2.0f, stripX (slot.windowEnd));

    g.setColour (Palette::parchment.withAlpha (0.28f));
    g.fillRect (juce::Rectangle<float> (x0, inner.getY(), x1 - x0, inner.getHeight()));

    if (! peaks.columns.empty())
    {
        // The peaks were taken once, when the source came in; a repaint only reads them.
        const auto scale = 17.0f / peaks.peak;
        g.setColour (Palette::text.withAlpha (0.55f));

        // A repaint of a few columns (a handle dragged) reads only those.
        const auto clip = g.getClipBounds();
        // A clip 5 px wide from contentX + 10 gives first = 10 and last = 16, so columns 10 to 15
        // are drawn; the extra one covers the right edge.
        const auto first = (size_t) juce::jlimit (0, contentWidth, clip.getX() - contentX);
        const auto last = (size_t) juce::jlimit (0, contentWidth, clip.getRight() - contentX + 1);

        for (auto i = first; i < juce::jmin (last, peaks.columns.size()); ++i)
        {
            const auto [lowest, highest] = peaks.columns[i];
            // The loudest peak reaches 17 px from the centre line: a peak of 0.5 makes the scale
            // 34. A flat column still gets 1 px.
            g.fillRect (juce::Rectangle<float> ((float) contentX + (float) i, area.getCentreY() - highest * scale,
                                                1.0f, juce::jmax ((highest - lowest) * scale, 1.0f)));
        }
    }

    g.setColour (Palette::parchment);
    // Drawn after the peaks so that they cannot hide the edges; at the minimum width of 2 px the
    // two lines just touch.
    g.fillRect (juce::Rectangle<float> (x0 - 0.5f, inner.getY(), 1.5f, inner.getHeight()));
    g.fillRect (juce::Rectangle<float> (x1 - 1.0f, inner.getY(), 1.5f, inner.getHeight()));

    // A window too narrow to see gets a marker above it, pointing down.
    if (x1 - x0 < 8.0f)
    {
        const auto centre = (x0 + x1) * 0.5f;
        juce::Path marker;
        marker.addTriangle (centre - 5.0f, area.getY() - 7.0f, centre + 5.0f, area.getY() - 7.0f, centre, area.getY() - 1.0f);
        g.fillPath (marker);
    }

    if (! view.isWhole())
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 0xcc));
        g.drawRect (juce::Rectangle<float> (stripX (view.getStart()), area.getY(),
                                            juce::jmax (view.getSpan() * (float) contentWidth, 3.0f), area.getHeight()), 1.0f);
    }
}

//==============================================================================
void SourceOverview::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (strip.contains (e.getPosition()) ? draggingCursor : juce::MouseCursor::NormalCursor);
}

void SourceOverview::mouseDown (const juce::MouseEvent& e)
{
    // Remembered for the whole gesture, so a drag that leaves the strip goes on moving the view.
    // It needs no reset on release, as the next press sets it again.
    dragging = strip.contains (e.getPosition());

    if (! dragging)
        return;

    editor.grabKeyboardFocus();
    editor.centreViewOn (positionAt (e.x));
}

void SourceOverview::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        editor.centreViewOn (positionAt (e.x));
}

void SourceOverview::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Both presses have already centred the view through mouseDown; this comes last and so decides
    // what is shown.
    if (strip.contains (e.getPosition()))
        editor.showWholeSource();
}

void SourceOverview::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (strip.contains (e.getPosition()))
        editor.wheelAt (positionAt (e.x), e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}

void SourceOverview::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // The factor is inverted, so a pinch of 2 passes 0.5; the test above it keeps zero out of the
    // division.
    if (strip.contains (e.getPosition()) && scaleFactor > 0.0f)
        editor.zoomView (positionAt (e.x), 1.0f / scaleFactor);
}

juce::String SourceOverview::getTooltip()
{
    if (! strip.contains (getMouseXYRelative()))
        return {};

    return "The whole source: brass is the cycle, the frame is what the editor shows. "
           "Click or drag to move the editor there; double-click to show it all.";
}
