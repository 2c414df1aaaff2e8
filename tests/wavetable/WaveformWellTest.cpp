/*
 * Draws the well into an image and judges it by its pixels. A new well is made for each picture,
 * so nothing carries over from one to the next, and the tests then look for palette colours at
 * chosen rows and columns or compare two pictures whole. The expected rows follow from the well's
 * size, so a change to its margins or band changes the numbers here.
 */
#include <gtest/gtest.h>
#include "look/Palette.h"
#include "support/ComponentTesting.h"
#include "wavetable/WaveformWell.h"

namespace
{
    juce::Image renderWell (int width, int height, std::vector<float> samples)
    {
        WaveformWell well;
        well.setSize (width, height);
        well.setSamples (std::move (samples));
        return renderComponent (well);
    }

    // The bounds come from the first image alone, so both must have the same size; one differing
    // pixel is enough for false.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The rows of one column where the bright trace is drawn. */
    std::vector<int> traceRows (const juce::Image& image, int x)
    {
        // Rows are gathered from the top down, so front() is the highest trace row and back() the
        // lowest.
        std::vector<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            if (pixelIs (image, x, y, Palette::text, 24))
                rows.push_back (y);

        return rows;
    }
}

TEST (WaveformWell, ShowsNoDataWhenThereIsNothingToDraw)
{
    struct Case { const char* name; int width; std::vector<float> samples; };
    const Case cases[] = { { "no samples", 200, {} },
                           { "one pixel of trace", 17, { 0.5f, -0.5f } } };

    for (auto& c : cases)
    {
        const auto image = renderWell (c.width, 100, c.samples);
        bool anyTrace = false, anyCaption = false;

        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                anyTrace = anyTrace || pixelIs (image, x, y, Palette::text, 24);
                anyCaption = anyCaption || pixelIs (image, x, y, Palette::disabled, 12);
            }

        EXPECT_FALSE (anyTrace) << c.name;
        EXPECT_TRUE (anyCaption) << c.name;
        EXPECT_TRUE (pixelIs (image, 4, 20, Palette::darkFill)) << c.name;
    }
}

TEST (WaveformWell, TraceStaysInsideItsBand)
{
    // 200 x 100: the centre is row 50 and the band reaches 0.45 x 84 = 37.8 either way.
    const auto flat = renderWell (200, 100, { 0.5f });

    // A single sample has to give a level line over the whole width, so columns near both ends are
    // tried as well as the middle.
    for (int x : { 10, 100, 190 })
    {
        const auto rows = traceRows (flat, x);
        ASSERT_FALSE (rows.empty()) << x;
        EXPECT_GE (rows.front(), 30) << x;   // 50 - 0.5 x 37.8 = 31.1
        EXPECT_LE (rows.back(), 32) << x;
    }

    // Between the trace and the centre line the area is filled; above the trace it is not.
    EXPECT_TRUE (pixelIs (flat, 100, 42, blendedOver (Palette::darkFill, Palette::withPercent (Palette::parchment, 10)), 1));
    EXPECT_TRUE (pixelIs (flat, 100, 20, Palette::darkFill, 1));
    EXPECT_TRUE (pixelIs (flat, 100, 50, blendedOver (Palette::darkFill, Palette::withPercent (Palette::brass, 35)), 1));

    // Out-of-range samples are drawn exactly as the band's edges.
    EXPECT_TRUE (sameImage (renderWell (200, 100, { 5.0f, -5.0f }), renderWell (200, 100, { 1.0f, -1.0f })));

    const auto edges = renderWell (200, 100, { 1.0f, -1.0f });
    // Column 40 lies in the first sample's half and column 160 in the second's. Rows count
    // downwards, so 1.0 is sought near the top and -1.0 near the bottom.
    EXPECT_GE (traceRows (edges, 40).front(), 11);   // 50 - 37.8 = 12.2
    EXPECT_LE (traceRows (edges, 160).back(), 89);   // 50 + 37.8 = 87.8
}
