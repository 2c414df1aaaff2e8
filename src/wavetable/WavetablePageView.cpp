/*
 * Moves and zooms the visible stretch of the selected slot's source, held in viewStart and viewEnd
 * as fractions from 0 to 1. Fitting to the window or showing the whole source also measures the
 * display gain afresh and repaints the page; panning, zooming and centring keep the gain and
 * repaint just the editor and overview. The position methods turn mouse coordinates back into
 * source fractions.
 */
#include "wavetable/WavetablePage.h"
#include "wavetable/WavetableLayout.h"

namespace
{
    /** The narrowest view: 16 samples, or the whole of a shorter source. */
    float smallestViewSpan (size_t sampleCount)
    {
        return sampleCount == 0 ? 1.0f : juce::jmin (16.0f / (float) sampleCount, 1.0f);
    }
}

void WavetablePage::fitViewToWindow()
{
    const auto& slot = slots.getSelected();
    const auto start = slot.windowStart, end = slot.windowEnd;
    const auto span = juce::jmin (1.0f, juce::jmax (end - start, smallestViewSpan (slot.samples.size())));

    // Centred on the window, then pushed inside the source. With 64 samples and a window of 0.9 to
    // 1.0 the span is 0.25, so the start of 0.825 is limited to 0.75.
    viewStart = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), (start + end) * 0.5f - span * 0.5f);
    viewEnd = juce::jmin (viewStart + span, 1.0f);
    updateDisplayGain();
    repaint();
}

void WavetablePage::showWholeSource()
{
    viewStart = 0.0f;
    viewEnd = 1.0f;
    updateDisplayGain();
    repaint();
}

// Reads viewStart and viewEnd, so they must be set before the call.
void WavetablePage::updateDisplayGain()
{
    const auto& source = slots.getSelected().samples;
    const auto n = (double) source.size();
    const auto from = (size_t) juce::jlimit (0.0, n, std::floor (n * (double) viewStart));
    // One sample past the right edge is measured too: 100 samples viewed from 0.25 to 0.5 give
    // indices 25 to 50.
    const auto to = (size_t) juce::jmin (std::ceil (n * (double) viewEnd) + 1.0, n);
    float peak = 0.0f;

    for (auto i = from; i < to; ++i)
        peak = juce::jmax (peak, std::abs (source[i]));

    // Near silence keeps a gain of 1, which also avoids dividing by zero.
    displayGain = peak > 1.0e-4f ? 1.0f / peak : 1.0f;
}

//==============================================================================
float WavetablePage::editorPositionAt (float x) const
{
    const auto editor = WavetableLayout::editor;
    return viewStart + (viewEnd - viewStart) * juce::jlimit (0.0f, 1.0f, (x - (float) editor.getX()) / (float) editor.getWidth());
}

float WavetablePage::positionAt (juce::Point<int> p) const
{
    if (WavetableLayout::overview.contains (p))
        return juce::jlimit (0.0f, 1.0f, (float) (p.x - WavetableLayout::overviewContentX) / (float) WavetableLayout::overviewContentWidth);

    return editorPositionAt ((float) p.x);
}

void WavetablePage::panView (float fraction)
{
    const auto span = viewEnd - viewStart;
    viewStart = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), viewStart + fraction * span);
    viewEnd = viewStart + span;
    repaint (WavetableLayout::editorAndOverview);
}

void WavetablePage::zoomView (float anchor, float factor)
{
    const auto span = viewEnd - viewStart;
    const auto smallest = smallestViewSpan (slots.getSelected().samples.size());
    const auto newSpan = smallest > span * factor ? smallest : juce::jmin (span * factor, 1.0f);
    // Keeps the anchor at the same relative place: zooming 0.2 to 0.6 by 0.5 around 0.3 gives 0.25
    // to 0.45, with the anchor a quarter of the way in both times.
    const auto start = anchor - (anchor - viewStart) / juce::jmax (span, 1.0e-6f) * newSpan;

    viewStart = juce::jlimit (0.0f, juce::jmax (1.0f - newSpan, 0.0f), start);
    viewEnd = viewStart + newSpan;
    repaint (WavetableLayout::editorAndOverview);
}

void WavetablePage::centreViewOn (int overviewX)
{
    const auto span = viewEnd - viewStart;
    const auto centre = juce::jlimit (0.0f, 1.0f, (float) (overviewX - WavetableLayout::overviewContentX)
                                                      / (float) WavetableLayout::overviewContentWidth);
    viewStart = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), centre - span * 0.5f);
    viewEnd = viewStart + span;
    repaint (WavetableLayout::editorAndOverview);
}
