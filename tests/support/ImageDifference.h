#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

/** How far two pictures lie apart, pixel by pixel: for comparing screenshots of two runs. */
struct ImageDifference
{
    bool sizesDiffer = false;
    std::array<int, 4> worstPerChannel {};   // red, green, blue, alpha; 0 when they agree
    int differingPixels = 0;

    /** The largest difference in any channel; pictures of different sizes count as 255. */
    int worst() const noexcept;

    static ImageDifference between (const juce::Image& a, const juce::Image& b);
};
