/*
 * Paints a block of samples as a trace over a dark panel with a centre line. setSamples replaces
 * the data and asks for a repaint, and paint derives all geometry from the current size, so
 * nothing needs updating on resize. The layers go from back to front: panel, centre line, glow,
 * fill, trace.
 */
#include "wavetable/WaveformWell.h"
#include "look/Palette.h"

WaveformWell::WaveformWell() = default;
WaveformWell::~WaveformWell() = default;

void WaveformWell::setSamples (std::vector<float> newSamples)
{
    samples = std::move (newSamples);
    repaint();
}

void WaveformWell::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto m = h * 0.5f;
    // Leaves 8 pixels free on either side, which is where the 8.0f offsets below come from.
    const auto traceLength = getWidth() - 16;

    g.setColour (Palette::darkFill);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (Palette::brass);
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.0f);

    if (traceLength > 0)
    {
        g.setColour (Palette::withPercent (Palette::brass, 35));
        g.fillRect (juce::Rectangle<float> (8.0f, std::floor (m), (float) traceLength, 1.0f));
    }

    if (samples.empty() || traceLength < 2)
    {
        g.setColour (Palette::disabled);
        g.setFont (juce::Font (12.0f));
        g.drawText ("NO DATA", getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    // One point per pixel column; the sample under a column is picked, not averaged, so a
    // single-cycle shape keeps its corners.
    const auto lastSample = (int) samples.size() - 1;
    // A height of 116 gives 45, so a full-scale trace runs from 13 to 103 around the centre at 58.
    const auto amplitude = (h - 16.0f) * 0.45f;
    juce::Path trace;

    for (int i = 0; i <= traceLength; ++i)
    {
        // The last column lands exactly on the last sample. With 2048 samples over 200 pixels,
        // column 100 picks index 1023.
        const auto index = juce::jlimit (0, lastSample, (int) ((double) i / traceLength * lastSample));
        const auto v = juce::jlimit (-1.0f, 1.0f, samples[(size_t) index]);
        const juce::Point<float> point (8.0f + (float) i, m - v * amplitude);

        if (i == 0)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }

    auto stroke = [&g, &trace] (float thickness)
    {
        g.strokePath (trace, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };

    // Each stroke is narrower and more opaque than the one before, so they add up to a glow that
    // brightens towards the line.
    for (auto [thickness, opacity] : { std::pair { 6.0f, 0.08f }, std::pair { 4.0f, 0.12f }, std::pair { 2.5f, 0.18f } })
    {
        g.setColour (Palette::parchment.withAlpha (opacity));
        stroke (thickness);
    }

    // Works on a copy closed along the centre line, because the open trace is still needed for the
    // final stroke.
    auto area = trace;
    area.lineTo ((float) traceLength + 8.0f, m);
    area.lineTo (8.0f, m);
    area.closeSubPath();
    g.setColour (Palette::withPercent (Palette::parchment, 10));
    g.fillPath (area);

    g.setColour (Palette::text);
    stroke (1.8f);
}
