/*
 * Pins down how a waveform display maps pointer positions to fractions of a file and keeps its
 * visible range and selected window within limits. The first three tests feed static functions
 * with tables of numbers; the others drive a component and compare its getters, its two callbacks
 * and its rendered pixels. Positions are fractions from 0 to 1, and the mouse tests rest on a size
 * of 216 by 100. The fixture starts without data, so a test that needs a curve calls load()
 * itself.
 */
#include <gtest/gtest.h>
#include "legacy/LegacyPalette.h"
#include "legacy/WaveformView.h"
#include "support/ComponentTesting.h"
#include <cmath>

namespace
{
    bool isFinite (juce::Range<float> r)    { return std::isfinite (r.getStart()) && std::isfinite (r.getEnd()); }
}

// The plot is inset by 8 pixels on either side, so the fraction is (x - 8) / (width - 16), limited
// to 0 to 1. For x 508 in a width of 1016 that is 500 / 1000 = 0.5.
TEST (WaveformViewMath, PointerFractionIsLimitedToThePlotAtAnyWidth)
{
    const struct { float x, width, expected; } cases[] = {
        { 8.0f, 1000.0f, 0.0f }, { 508.0f, 1016.0f, 0.5f }, { 992.0f, 1000.0f, 1.0f },
        { -50.0f, 1000.0f, 0.0f }, { 5000.0f, 1000.0f, 1.0f },
        { 12.0f, 17.0f, 1.0f }, { 8.5f, 17.0f, 0.5f },
        // A plot without width: every pointer at its start, never a division by zero.
        { 10.0f, 16.0f, 0.0f }, { 3.0f, 10.0f, 0.0f }, { 0.0f, 0.0f, 0.0f },
    };

    for (auto c : cases)
        EXPECT_FLOAT_EQ (WaveformView::pointerFraction (c.x, c.width), c.expected) << c.x << " in " << c.width;
}

// A range that sticks out is shifted, not trimmed: -0.1 to 0.1 moves up by 0.1 and keeps its span
// of 0.2. A span above 1 cannot fit by shifting, so it becomes 0 to 1.
TEST (WaveformViewMath, RangesAreFittedInsideTheFileKeepingTheirSpan)
{
    const struct { float start, end, fittedStart, fittedEnd; } cases[] = {
        { 0.2f, 0.4f, 0.2f, 0.4f },
        { -0.1f, 0.1f, 0.0f, 0.2f },     // the strip pressed at the far left of a 0.2 span
        { 0.9f, 1.1f, 0.8f, 1.0f },      // and at the far right
        { -0.5f, 1.5f, 0.0f, 1.0f },     // a span beyond 1 is cut to the whole file
        { 0.5f, 2.5f, 0.0f, 1.0f },
    };

    for (auto c : cases)
    {
        const auto range = WaveformView::fitRange (c.start, c.end);
        EXPECT_NEAR (range.getStart(), c.fittedStart, 1.0e-6f) << c.start << " to " << c.end;
        EXPECT_NEAR (range.getEnd(), c.fittedEnd, 1.0e-6f) << c.start << " to " << c.end;
    }
}

// The cases fit a span scaled by 2 to the power dy / 100 about the anchor, then shifted by dx /
// plot width of itself. Width 216 leaves 200 pixels, so dx 100 moves a 0.2 span by 0.1, to 0.3 and
// 0.5: dragging right brings earlier material into view.
TEST (WaveformViewMath, ZoomAndPanKeepsTheSpanWithinLimitsAndTheRangeInsideTheFile)
{
    const juce::Range<float> whole (0.0f, 1.0f), middle (0.4f, 0.6f);

    const struct { const char* name; juce::Range<float> range; float anchor; int dx, dy; float width, start, end; } cases[] = {
        { "up 100 halves the span about the anchor", whole, 0.5f, 0, -100, 216.0f, 0.25f, 0.75f },
        { "down 100 doubles it", middle, 0.5f, 0, 100, 216.0f, 0.3f, 0.7f },
        { "never wider than the file", middle, 0.5f, 0, 1000, 216.0f, 0.0f, 1.0f },
        { "content follows the pointer", middle, 0.5f, 100, 0, 216.0f, 0.3f, 0.5f },
        { "panning stops at the start", middle, 0.5f, 1000, 0, 216.0f, 0.0f, 0.2f },
        { "and at the end", middle, 0.5f, -1000, 0, 216.0f, 0.8f, 1.0f },
        { "a plot without width only zooms", middle, 0.5f, 50, 0, 16.0f, 0.4f, 0.6f },
        { "or a negative one", middle, 0.5f, 50, 0, 4.0f, 0.4f, 0.6f },
    };

    for (auto& c : cases)
    {
        const auto range = WaveformView::zoomAndPan (c.range, c.anchor, c.dx, c.dy, c.width);
        EXPECT_NEAR (range.getStart(), c.start, 1.0e-5f) << c.name;
        EXPECT_NEAR (range.getEnd(), c.end, 1.0e-5f) << c.name;
    }

    // Without a limit, dy -5000 would divide the span by 2 to the 50th; 0.001 is the floor. The
    // last call joins an empty range with a missing plot width, two possible divisors of zero.
    const auto tiny = WaveformView::zoomAndPan (middle, 0.5f, 0, -5000, 1000.0f);
    EXPECT_NEAR (tiny.getLength(), 0.001f, 1.0e-6f);
    EXPECT_TRUE (isFinite (WaveformView::zoomAndPan ({ 0.3f, 0.3f }, 0.3f, 10, 10, 0.0f)));
}

//==============================================================================
class WaveformViewTest : public ::testing::Test
{
protected:
    WaveformView view;
    std::vector<std::pair<float, float>> windows, ranges;

    void SetUp() override
    {
        view.setSize (216, 100);   // plot from x 8 to 208: one pixel is 1/200
        view.onWindowChanged = [this] (float s, float e) { windows.emplace_back (s, e); };
        view.onViewChanged = [this] (float s, float e) { ranges.emplace_back (s, e); };
    }

    void load()
    {
        std::vector<float> points (512);
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = std::sin ((float) i * 0.1f);
        view.setData (points, "a.wav", 44100.0, 0.5);
    }

    // Holds while the whole file is visible: 0.25 gives 8 + 50 = 58. In a zoomed view the fraction
    // must first be made relative to the visible range.
    static int xOf (float fraction)   { return 8 + juce::roundToInt (fraction * 200.0f); }
};

TEST_F (WaveformViewTest, DataInfoLineAndWindowLimits)
{
    load();
    EXPECT_TRUE (view.hasData());
    EXPECT_EQ (view.getInfoText(), "a.wav   44.1 kHz   500.0 ms");

    // An end before the start is raised to it, which leaves an empty window at 0.6 rather than
    // swapped edges. Neither setter call reaches onWindowChanged, so code that sets the window is
    // not called back for its own change.
    view.setWindow (0.6f, 0.2f);
    EXPECT_EQ (view.getWindowStart(), 0.6f);
    EXPECT_EQ (view.getWindowEnd(), 0.6f);
    view.setWindow (-1.0f, 2.0f);
    EXPECT_EQ (view.getWindowStart(), 0.0f);
    EXPECT_EQ (view.getWindowEnd(), 1.0f);
    EXPECT_TRUE (windows.empty());

    view.setData ({}, "b.wav", 48000.0, 0.0);
    EXPECT_FALSE (view.hasData());
}

TEST_F (WaveformViewTest, MarkersMoveOnlyTheirOwnEdgeAndStayApart)
{
    load();
    view.setWindow (0.25f, 0.5f);
    TestWindow window (view, 216, 100);

    window.drag ({ xOf (0.25f), 50 }, { xOf (0.9f), 50 });   // the start dragged past the end
    EXPECT_FLOAT_EQ (view.getWindowStart(), 0.499f);
    EXPECT_FLOAT_EQ (view.getWindowEnd(), 0.5f);

    // The first drag left the markers 0.001 apart, the least width, which is 0.2 pixels here. The
    // edge takes the pointer's own position and drops the 5 pixel offset of the press, hence 0.1
    // exactly.
    window.drag ({ xOf (0.5f) + 5, 50 }, { xOf (0.1f), 50 });   // in reach of both: the start wins
    EXPECT_FLOAT_EQ (view.getWindowStart(), 0.1f);

    view.setWindow (0.25f, 0.5f);
    window.drag ({ xOf (0.5f), 50 }, { 0, 50 });   // the end dragged before the start
    EXPECT_FLOAT_EQ (view.getWindowEnd(), 0.251f);
    EXPECT_FLOAT_EQ (view.getWindowStart(), 0.25f);

    // A report carries both edges, the one that was not dragged included. No range is reported,
    // since a marker drag must not zoom as well.
    ASSERT_FALSE (windows.empty());
    EXPECT_FLOAT_EQ (windows.back().first, 0.25f);
    EXPECT_FLOAT_EQ (windows.back().second, 0.251f);
    EXPECT_TRUE (ranges.empty());
    EXPECT_EQ (view.getDragMode(), 0);
}

TEST_F (WaveformViewTest, MarkersDraggedAtTheFilesEdgesStayInsideIt)
{
    // Windows narrower than the least width against either end of the file, seen zoomed in as
    // far as the view goes (0.001 across 200 pixels), so that each marker can be taken: the
    // dragged edge stops at the file's end rather than leaving it to keep the least width.
    const struct { const char* name; bool atEnd; float start, end; int marker; int toX; float expectedStart, expectedEnd; } cases[] = {
        { "start, towards the file's start", false, 0.00005f, 0.0009f, 1, 0, 0.0f, 0.0009f },
        { "start, past the end marker", false, 0.00005f, 0.0009f, 1, 215, 0.0f, 0.0009f },
        { "end, towards the file's end", true, 0.99905f, 0.9999f, 2, 215, 0.99905f, 1.0f },
        { "end, before the start marker", true, 0.99905f, 0.9999f, 2, 0, 0.99905f, 1.0f },
    };

    load();
    TestWindow window (view, 216, 100);

    // Marker 1 is the start, 2 the end. In the second case the least width would put the start at
    // 0.0009 - 0.001 = -0.0001, so it is held at 0; in the fourth the end would need 1.00005 and
    // is held at 1.
    for (auto& c : cases)
    {
        // Without the reset, the zoom would begin from the previous case's tiny range and be
        // anchored inside that.
        view.resetView();
        view.setWindow (0.25f, 0.5f);   // no marker in reach of the zoom's press
        // A press at the edge anchors the zoom to that end of the file. Moving up 2050 pixels asks
        // for far more than the limit allows, so the span settles at 0.001.
        window.drag ({ c.atEnd ? 215 : 0, 50 }, { c.atEnd ? 215 : 0, -2000 });
        ASSERT_NEAR (c.atEnd ? view.getViewStart() : view.getViewEnd(), c.atEnd ? 0.999f : 0.001f, 1.0e-6f) << c.name;

        view.setWindow (c.start, c.end);
        windows.clear();
        // A start of 0.00005 is 0.05 of the 0.001 span in view, so its marker is pressed at 8 + 10
        // = 18.
        const auto markerFraction = ((c.marker == 1 ? c.start : c.end) - view.getViewStart()) / 0.001f;
        window.drag ({ 8 + juce::roundToInt (markerFraction * 200.0f), 50 }, { c.toX, 50 });

        EXPECT_FLOAT_EQ (view.getWindowStart(), c.expectedStart) << c.name;
        EXPECT_FLOAT_EQ (view.getWindowEnd(), c.expectedEnd) << c.name;
        ASSERT_FALSE (windows.empty()) << c.name;

        // Checks the reports made on the way too, as a listener acts on each of them.
        for (auto [s, e] : windows)
            EXPECT_TRUE (0.0f <= s && s <= e && e <= 1.0f) << c.name << ": " << s << " to " << e;
    }
}

TEST_F (WaveformViewTest, LockedMarkersStartAZoomInstead)
{
    load();
    view.setWindow (0.25f, 0.5f);
    view.setLocked (true);
    TestWindow window (view, 216, 100);

    // The drag falls through the locked marker to the view, where 100 pixels up halve the span.
    // The anchor 0.25 stays a quarter of the way across, so the view starts at 0.25 - 0.25 * 0.5 =
    // 0.125.
    window.drag ({ xOf (0.25f), 50 }, { xOf (0.25f), -50 });
    EXPECT_FLOAT_EQ (view.getWindowStart(), 0.25f);
    EXPECT_TRUE (windows.empty());
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_NEAR (view.getViewEnd() - view.getViewStart(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (view.getViewStart(), 0.125f, 1.0e-5f);   // the point under the pointer stays put
}

TEST_F (WaveformViewTest, ScrollStripAndDoubleClickMoveTheVisibleRange)
{
    TestWindow window (view, 216, 100);

    // Without data the mouse does nothing, a double-click included.
    window.click ({ 100, 95 });
    window.click ({ 100, 40 });
    window.click ({ 100, 40 });
    EXPECT_TRUE (ranges.empty());

    load();
    window.drag ({ 108, 50 }, { 108, -182 });    // zoom in about the middle, to a span of about 0.2
    const auto span = view.getViewEnd() - view.getViewStart();
    ASSERT_LT (span, 0.25f);

    // The strip centres the range on the pointer and keeps its span. At x 0 half of it would lie
    // before the file, so it is shifted to start at 0.
    window.click ({ 0, 95 });                     // far left of the strip
    EXPECT_FLOAT_EQ (view.getViewStart(), 0.0f);
    EXPECT_NEAR (view.getViewEnd(), span, 1.0e-5f);

    window.click ({ 215, 99 });                   // far right
    EXPECT_FLOAT_EQ (view.getViewEnd(), 1.0f);
    EXPECT_NEAR (view.getViewStart(), 1.0f - span, 1.0e-5f);

    ranges.clear();
    window.click ({ 100, 40 });
    window.click ({ 100, 40 });                   // the second click of a double-click
    EXPECT_EQ (view.getViewStart(), 0.0f);
    EXPECT_EQ (view.getViewEnd(), 1.0f);
    ASSERT_FALSE (ranges.empty());
    EXPECT_EQ (ranges.back(), std::make_pair (0.0f, 1.0f));
}

TEST_F (WaveformViewTest, LockingMutesTheMarkersAndTheShading)
{
    load();
    view.setWindow (0.25f, 0.5f);
    const auto bg = LegacyPalette::background;
    const auto markerX = 8 + 50, insideX = 8 + 75, y = 90;   // below the curve, above the scroll strip

    // The inner blendedOver is the lower layer: the marker lies on the shading, the shading on the
    // background. Locking swaps green for the muted colour and about halves both opacities.
    auto image = renderComponent (view);
    EXPECT_TRUE (pixelIs (image, markerX, y, blendedOver (blendedOver (bg, LegacyPalette::green.withAlpha ((juce::uint8) 0x1a)),
                                                          LegacyPalette::green.withAlpha ((juce::uint8) 0xd9))));
    EXPECT_TRUE (pixelIs (image, insideX, 50 - 40, blendedOver (bg, LegacyPalette::green.withAlpha ((juce::uint8) 0x1a))));

    view.setLocked (true);
    image = renderComponent (view);
    EXPECT_TRUE (pixelIs (image, markerX, y, blendedOver (blendedOver (bg, LegacyPalette::muted.withAlpha ((juce::uint8) 0x0d)),
                                                          LegacyPalette::muted.withAlpha ((juce::uint8) 0x73))));
    EXPECT_TRUE (pixelIs (image, insideX, 50 - 40, blendedOver (bg, LegacyPalette::muted.withAlpha ((juce::uint8) 0x0d))));
}

TEST_F (WaveformViewTest, NarrowViewsDrawWithoutACentreLine)
{
    // The widths straddle 16, where the two insets use up everything. From 17 on an empty view
    // draws its centre line from x 8 at half height; from 10 to 16 that pixel must not show it.
    // The remaining combinations are rendered without a pixel check, to show that painting copes
    // with them.
    for (int width : { 0, 1, 8, 15, 16, 17, 40 })
    {
        for (bool withData : { false, true })
        {
            view.clear();
            if (withData) load();
            view.setSize (width, 60);
            const auto image = renderComponent (view);

            if (! withData && width > 16)
            {
                EXPECT_TRUE (pixelIs (image, 8, 30, LegacyPalette::muted)) << width;
            }
            else if (width >= 10 && width <= 16)
            {
                EXPECT_FALSE (pixelIs (image, 8, 30, LegacyPalette::muted)) << width;
            }
        }
    }
}
