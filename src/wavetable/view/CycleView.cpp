/*
 * Keeps a view, held as start and end fractions of a source, inside 0 ... 1 while it is framed,
 * panned and zoomed. Panning, zooming and centring settle a span first and then clamp the start to
 * 0 ... 1 - span, so an edge of the source stops the view instead of narrowing it. zoom carries on
 * from the current view, while zoomAndPan starts from a saved one, so repeated calls during a drag
 * do not add up.
 */
#include "wavetable/view/CycleView.h"

#include <juce_core/juce_core.h>

float CycleView::smallestSpan (size_t sampleCount)
{
    // An empty source would divide by zero, so it counts as whole; 1600 samples give 16 / 1600 =
    // 0.01.
    return sampleCount == 0 ? 1.0f : juce::jmin (16.0f / (float) sampleCount, 1.0f);
}

void CycleView::fit (float windowStart, float windowEnd, size_t sampleCount)
{
    const auto span = juce::jmin (1.0f, juce::jmax (windowEnd - windowStart, smallestSpan (sampleCount)));

    start = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), (windowStart + windowEnd) * 0.5f - span * 0.5f);
    end = juce::jmin (start + span, 1.0f);
}

void CycleView::showWhole()
{
    start = 0.0f;
    end = 1.0f;
}

void CycleView::pan (float fraction)
{
    const auto span = getSpan();
    start = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), start + fraction * span);
    end = start + span;
}

void CycleView::zoom (float anchor, float factor, size_t sampleCount)
{
    const auto span = getSpan();
    const auto smallest = smallestSpan (sampleCount);
    const auto newSpan = smallest > span * factor ? smallest : juce::jmin (span * factor, 1.0f);

    // The anchor keeps its relative place: start 0.2, span 0.4, anchor 0.3 and factor 0.5 give 0.3
    // - 0.1 / 0.4 * 0.2 = 0.25.
    start = juce::jlimit (0.0f, juce::jmax (1.0f - newSpan, 0.0f), anchor - (anchor - start) / juce::jmax (span, 1.0e-6f) * newSpan);
    end = start + newSpan;
}

void CycleView::centreOn (float position)
{
    const auto span = getSpan();
    start = juce::jlimit (0.0f, juce::jmax (1.0f - span, 0.0f), position - span * 0.5f);
    end = start + span;
}

void CycleView::zoomAndPan (const CycleView& from, float anchor, float factor, float panFraction, size_t sampleCount)
{
    const auto span0 = from.getSpan();
    const auto zoomed = span0 * factor;
    const auto smallest = smallestSpan (sampleCount);
    const auto span = smallest > zoomed ? smallest : juce::jmin (zoomed, 1.0f);
    const auto h = (anchor - from.start) / juce::jmax (span0, 1.0e-6f);
    auto newStart = anchor - span * h + panFraction * span0;
    auto newEnd = newStart + span;

    if (newStart < 0.0f)
    {
        newEnd = juce::jmin (newEnd - newStart, 1.0f);
        newStart = 0.0f;
    }

    if (newEnd > 1.0f)
    {
        start = juce::jmax (newStart - (newEnd - 1.0f), 0.0f);
        end = 1.0f;
    }
    else
    {
        start = newStart;
        end = newEnd;
    }
}
