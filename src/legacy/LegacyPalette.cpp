/*
 * Paints a card from back to front: fill, outline, accent bar, title, then the rule. It sets
 * colour and font on the graphics context and does not restore them.
 */
#include "legacy/LegacyPalette.h"

void drawPanelCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title)
{
    const auto area = r.toFloat();

    g.setColour (LegacyPalette::card);
    g.fillRoundedRectangle (area, 6.0f);

    g.setColour (LegacyPalette::outline);
    // The half-pixel inset centres the 1 pixel line on whole pixels, so it stays sharp: a card 100
    // wide is stroked from 0.5 to 99.5.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                            juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f),
                            6.0f, 1.0f);

    g.setColour (LegacyPalette::green.withAlpha ((juce::uint8) 0xd9));
    g.fillRoundedRectangle (area.getX() + 10.0f, area.getY() + 8.0f, 3.0f, 16.0f, 1.5f);

    g.setColour (LegacyPalette::dimText);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (r.getX() + 20, r.getY(), r.getWidth() - 28, 32),
                juce::Justification::centredLeft, false);

    g.setColour (LegacyPalette::outline);
    g.fillRect (r.getX() + 1, r.getY() + 32, juce::jmax (0, r.getWidth() - 2), 1);
}
