#include "app/DisplayFit.h"
#include <algorithm>
#include <cmath>

float computeDisplayScale (float width, float height)
{
    float s = std::min ({ 1.0f, (width - 16.0f) / 1180.0f, (height - 48.0f) / 790.0f });

    if (s < 1.0f)
    {
        s = std::floor (s * 100.0f) / 100.0f;
        s = std::max (s, 0.5f);
    }

    return s;
}

std::optional<float> displayScaleFor (const juce::Array<juce::Displays::Display>& displays)
{
    for (auto& d : displays)
        if (d.isMain)
            return computeDisplayScale ((float) d.userArea.getWidth(), (float) d.userArea.getHeight());

    return std::nullopt;
}
