/*
 * Lays out the style gallery at a wide and a narrow width, checks that its widgets are placed
 * inside it without overlap, then paints both the scrolled view and the full gallery.
 */
#include <gtest/gtest.h>
#include "look/StyleHarness.h"
#include "support/ComponentTesting.h"

TEST (StyleHarness, WidgetsSitInsideTheGalleryWithoutOverlapping)
{
    for (int width : { 1180, 700 })
    {
        StyleHarness harness;
        harness.setSize (width, 760);
        auto& gallery = harness.getGallery();

        EXPECT_EQ (gallery.getWidth(), width - harness.getViewport().getScrollBarThickness());
        EXPECT_EQ (gallery.getHeight(), 1360);
        // The terms add up to 45 children, so adding a widget to the gallery means changing this
        // sum.
        ASSERT_EQ (gallery.getNumChildComponents(), 7 + 8 + 6 + 4 + 8 + 4 + 5 + 3);

        for (int i = 0; i < gallery.getNumChildComponents(); ++i)
        {
            const auto a = gallery.getChildComponent (i)->getBounds();
            EXPECT_FALSE (a.isEmpty()) << width << " child " << i;
            EXPECT_TRUE (gallery.getLocalBounds().contains (a)) << width << " child " << i;

            // Starting at i + 1 compares each pair once; rectangles that merely share an edge
            // don't intersect.
            for (int j = i + 1; j < gallery.getNumChildComponents(); ++j)
                EXPECT_FALSE (a.intersects (gallery.getChildComponent (j)->getBounds())) << width << " children " << i << ", " << j;
        }

        // The scrolled view and the whole gallery both paint.
        const auto view = renderComponent (harness);
        EXPECT_TRUE (pixelIs (view, 5, 5, Palette::window));
        const auto whole = renderComponent (gallery);
        // Row 1350 is 10 pixels above the gallery's bottom, far below the 760 pixels the harness
        // shows.
        EXPECT_TRUE (pixelIs (whole, 5, 1350, Palette::window));
    }
}
