/*
 * Compares two images pixel by pixel, keeping the largest difference per channel and the number of
 * pixels that differ at all. worst() reduces the result to one number.
 */
#include "support/ImageDifference.h"
#include <algorithm>
#include <cstdlib>

int ImageDifference::worst() const noexcept
{
    return sizesDiffer ? 255 : *std::max_element (worstPerChannel.begin(), worstPerChannel.end());
}

ImageDifference ImageDifference::between (const juce::Image& a, const juce::Image& b)
{
    ImageDifference result;

    if (a.getBounds() != b.getBounds())
    {
        // The other fields stay at zero here, so differingPixels alone cannot show that two
        // pictures match.
        result.sizesDiffer = true;
        return result;
    }

    // Both as ARGB, so that a picture saved without alpha compares equal to an opaque one.
    const auto argbA = a.convertedToFormat (juce::Image::ARGB);
    const auto argbB = b.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData dataA (argbA, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dataB (argbB, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = dataA.getPixelColour (x, y);
            const auto pb = dataB.getPixelColour (x, y);
            const std::array<int, 4> deltas { std::abs (pa.getRed() - pb.getRed()),
                                              std::abs (pa.getGreen() - pb.getGreen()),
                                              std::abs (pa.getBlue() - pb.getBlue()),
                                              std::abs (pa.getAlpha() - pb.getAlpha()) };
            // Counts a pixel once, however many of its channels differ.
            bool differs = false;

            for (size_t c = 0; c < deltas.size(); ++c)
            {
                // Each channel keeps its own maximum, perhaps from different pixels: deltas of 10
                // in red at one and 20 in green at another give 10 and 20, and worst() returns 20.
                result.worstPerChannel[c] = std::max (result.worstPerChannel[c], deltas[c]);
                differs = differs || deltas[c] != 0;
            }

            if (differs)
                ++result.differingPixels;
        }
    }

    return result;
}
