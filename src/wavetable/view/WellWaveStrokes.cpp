/*
 * Caches the outlines of a source's wave and fills them in two styles; update must run before the
 * paint calls, which draw whatever was outlined last.
 */
#include "wavetable/view/WellWaveStrokes.h"
#include "look/VTMLookAndFeel.h"
#include "wavetable/WavetableDrawing.h"

namespace
{
    constexpr float faintThickness = 1.4f, brightThickness = 1.8f;
}

void WellWaveStrokes::update (const SlotState& slot, juce::Rectangle<float> well, float newViewStart, float newViewEnd,
                              float newGain, float physicalPixelScale)
{
    // The samples are not compared, so changed samples need a new sourceId to be outlined again.
    if (sourceId == slot.sourceId && area == well && viewStart == newViewStart && viewEnd == newViewEnd
        && gain == newGain && scale == physicalPixelScale)
        return;

    sourceId = slot.sourceId;
    area = well;
    viewStart = newViewStart;
    viewEnd = newViewEnd;
    gain = newGain;
    scale = physicalPixelScale;

    const auto wave = makeWavePath (well, slot.samples, viewStart, viewEnd, 0.0f, gain);
    faint = strokeWaveOutline (wave, faintThickness, scale);
    glow = strokeWaveOutline (wave, brightThickness + waveGlowWidening, scale);
    line = strokeWaveOutline (wave, brightThickness, scale);
}

void WellWaveStrokes::paintFaint (juce::Graphics& g) const
{
    g.setColour (Palette::text.withAlpha (0.2f));
    g.fillPath (faint);
}

// Fills the wave of the whole view; keeping it to the window is left to the clip region the caller
// sets.
void WellWaveStrokes::paintBright (juce::Graphics& g) const
{
    g.setColour (waveGlowColour());
    g.fillPath (glow);
    g.setColour (Palette::text);
    g.fillPath (line);
}
