/*
 * Draws the lamp from one integer, which setState stores and repaints only on a change. Values
 * outside green to red are drawn unlit, without glow or highlight.
 */
#include "look/LedIndicator.h"
#include "look/Palette.h"

LedIndicator::LedIndicator() = default;
LedIndicator::~LedIndicator() = default;

void LedIndicator::setState (int newState)
{
    if (state != newState)
    {
        state = newState;
        repaint();
    }
}

void LedIndicator::paint (juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // In a 64 by 64 component the radius is 12.8, so the widest glow disc reaches 28.16 from the
    // centre and stays inside the bounds.
    const auto radius = 0.2f * (float) juce::jmin (getWidth(), getHeight());
    auto disc = [centre] (float r) { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };

    const auto on = state >= green && state <= red;
    // Unlit states fall through to red here; the checks of on keep that colour from being drawn.
    const auto colour = state == green ? Palette::green : state == amber ? Palette::amber : Palette::red;

    if (on)
    {
        g.setColour (Palette::withPercent (colour, 10));

        for (auto scale : { 2.2f, 1.7f, 1.3f })
            g.fillEllipse (disc (scale * radius));
    }

    g.setColour (on ? colour : Palette::darkFill);
    g.fillEllipse (disc (radius));

    g.setColour (on ? colour.darker (0.5f) : Palette::withPercent (Palette::brass, 40));
    g.drawEllipse (disc (radius), 1.0f);

    if (on)
    {
        g.setColour (Palette::withPercent (Palette::lampHighlight, 55));
        g.fillEllipse (juce::Rectangle<float> (0.84f * radius, 0.84f * radius)
                           .withCentre (centre - juce::Point<float> (0.32f * radius, 0.32f * radius)));
    }
}
