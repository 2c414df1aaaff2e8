/*
 * Checks the comparison of two images on small filled pictures: the count of differing pixels, the
 * largest difference per channel, and the treatment of unequal pixel formats and sizes.
 */
#include <gtest/gtest.h>
#include "support/ImageDifference.h"

namespace
{
    juce::Image filled (juce::Image::PixelFormat format, juce::Colour colour, int width = 4, int height = 3)
    {
        juce::Image image (format, width, height, true);
        image.clear (image.getBounds(), colour);
        return image;
    }
}

TEST (ImageDifference, CountsDifferingPixelsAndTheWorstOfEachChannel)
{
    const auto base = filled (juce::Image::ARGB, juce::Colour (10, 20, 30));
    auto changed = base.createCopy();
    changed.setPixelAt (0, 0, juce::Colour (13, 20, 30));
    changed.setPixelAt (3, 2, juce::Colour (10, 20, 230));

    const auto d = ImageDifference::between (base, changed);
    EXPECT_FALSE (d.sizesDiffer);
    EXPECT_EQ (d.differingPixels, 2);
    // Each channel keeps its own maximum over both changed pixels: 13 - 10 = 3 in red from the
    // first, 230 - 30 = 200 in blue from the second. worst() is the largest of the four.
    EXPECT_EQ (d.worstPerChannel, (std::array<int, 4> { 3, 0, 200, 0 }));
    EXPECT_EQ (d.worst(), 200);

    // The same the other way round.
    EXPECT_EQ (ImageDifference::between (changed, base).worstPerChannel, d.worstPerChannel);
}

TEST (ImageDifference, OpaqueColourWithAndWithoutAlphaIsIdentical)
{
    const auto d = ImageDifference::between (filled (juce::Image::RGB, juce::Colour (1, 2, 3)),
                                             filled (juce::Image::ARGB, juce::Colour (1, 2, 3)));
    EXPECT_EQ (d.differingPixels, 0);
    EXPECT_EQ (d.worst(), 0);
}

TEST (ImageDifference, PicturesOfDifferentSizesDifferAtMost)
{
    // Same colour, but heights of 3 and 4, so the 255 comes from the size mismatch alone.
    const auto d = ImageDifference::between (filled (juce::Image::ARGB, juce::Colours::black),
                                             filled (juce::Image::ARGB, juce::Colours::black, 4, 4));
    EXPECT_TRUE (d.sizesDiffer);
    EXPECT_EQ (d.worst(), 255);
}
