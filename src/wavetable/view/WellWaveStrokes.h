#pragma once

#include "wavetable/model/SlotState.h"

#include <juce_graphics/juce_graphics.h>

/** The wave in the cycle editor's well: the whole view faint, and the window's part bright over
    its glow. A handle drag repaints the well on every move while the wave stays put, so its
    strokes are outlined once per source, view and gain, and each repaint only fills them.
*/
class WellWaveStrokes
{
public:
    /** Outlines the source's wave again when it, the view or the gain changed. */
    void update (const SlotState&, juce::Rectangle<float> well, float viewStart, float viewEnd, float gain, float physicalPixelScale);

    void paintFaint (juce::Graphics&) const;
    void paintBright (juce::Graphics&) const;

private:
    std::uint64_t sourceId = 0;
    float viewStart = -1.0f, viewEnd = -1.0f, gain = 0.0f, scale = 0.0f;
    juce::Rectangle<float> area;
    juce::Path faint, glow, line;
};
