/*
 * Draws tracks, thumbs, glows and rules straight into the given Graphics and prepares a few texts.
 * Nothing is kept between calls, but colours set here stay set in the context afterwards.
 * drawInsetOutline and drawTaperedRule use whatever colour is current, so it has to be set before
 * calling them.
 */
#include "look/DrawingHelpers.h"
#include "look/Palette.h"

juce::Colour paleWhenDisabled (juce::Colour base)
{
    return base.withSaturation (0.15f).withAlpha ((juce::uint8) 0x80);
}

void drawInsetOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness)
{
    // A 1 px line is centred on its path, so a rectangle 100 wide gets its path from 0.5 to 99.5
    // and the line fills whole pixels.
    g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f,
                              juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) },
                            corner, thickness);
}

void drawSunkenTrack (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (r, corner);

    // The shade fades out at 70% of the height: on a track 10 high, the lowest 3 pixels keep the
    // plain colour.
    g.setGradientFill (juce::ColourGradient (Palette::withPercent (Palette::black, 45), r.getX(), r.getY(),
                                             Palette::transparent, r.getX(), r.getY() + 0.7f * r.getHeight(), false));
    g.fillRoundedRectangle (r, corner);
}

void drawTrackOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.setColour (Palette::withPercent (Palette::black, 35));
    drawInsetOutline (g, r, corner, 1.0f);
}

void drawSliderThumb (juce::Graphics& g, juce::Point<float> centre, bool vertical, bool enabled, bool focused, bool driven)
{
    auto thumb = juce::Rectangle<float> (vertical ? 12.0f : 22.0f, vertical ? 22.0f : 12.0f).withCentre (centre);
    const auto corner = 6.0f;
    auto halfSmaller = [] (juce::Rectangle<float> r) { return juce::jmin (r.getWidth(), r.getHeight()) * 0.5f; };

    // Disabled comes first and returns, so it overrides both driven and focused.
    if (! enabled)
    {
        g.setColour (Palette::disabled);
        g.fillRoundedRectangle (thumb, corner);
        g.setColour (Palette::darkFill);
        g.drawRoundedRectangle (thumb, corner, 1.0f);
        return;
    }

    if (driven)
    {
        g.setColour (Palette::darkFill);
        g.fillRoundedRectangle (thumb, corner);
        g.setColour (Palette::parchment);
        // Reduced by half the line's thickness, which keeps the outline within the thumb.
        g.drawRoundedRectangle (thumb.reduced (0.75f), corner, 1.5f);
        return;
    }

    // The wide, faint layer goes down first and the narrower one over it, so the glow strengthens
    // towards the thumb. Half the shorter side gives round ends: a vertical thumb grown by 6 is 24
    // by 34 with a corner of 12.
    for (auto [grow, percent] : { std::pair { 6.0f, 20 }, std::pair { 3.0f, 30 } })
    {
        auto glow = thumb.expanded (grow);
        g.setColour (Palette::withPercent (Palette::parchment, percent));
        g.fillRoundedRectangle (glow, halfSmaller (glow));
    }

    g.setColour (Palette::text);
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (Palette::brass);
    g.drawRoundedRectangle (thumb, corner, 1.0f);

    if (focused)
    {
        auto ring = thumb.expanded (2.0f);
        g.setColour (Palette::parchment);
        g.drawRoundedRectangle (ring, halfSmaller (ring), 1.0f);
    }
}

void drawGlow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    juce::Path body;
    body.addRoundedRectangle (r, corner);
    juce::DropShadow (colour, 6, {}).drawForPath (g, body);
}

void drawTaperedRule (juce::Graphics& g, float x, float y, float length, float thickness)
{
    if (length <= 0.0f || thickness <= 0.0f)
        return;

    constexpr int steps = 64;
    // Half a sine wave sets the distance from the axis: with thickness 4 it is 0 at the ends and 2
    // at step 32.
    auto edge = [&] (int i) { return std::sin (juce::MathConstants<float>::pi * (float) i / (float) steps) * thickness * 0.5f; };
    auto along = [&] (int i) { return x + (float) i / (float) steps * length; };

    juce::Path rule;
    rule.startNewSubPath (x, y);

    for (int i = 1; i <= steps; ++i)
        rule.lineTo (along (i), y - edge (i));

    // Returns along the lower edge, skipping both tips because the upper edge already has them.
    for (int i = steps - 1; i >= 1; --i)
        rule.lineTo (along (i), y + edge (i));

    rule.closeSubPath();
    g.fillPath (rule);
}

juce::TextLayout layoutHintText (const juce::Font& font, const juce::String& text, float width)
{
    juce::AttributedString string;
    string.append (text, font, Palette::dimText);
    string.setWordWrap (juce::AttributedString::byWord);
    string.setJustification (juce::Justification::topLeft);

    juce::TextLayout layout;
    // The height is practically unlimited, so wrapping alone decides how many lines there are and
    // none is dropped.
    layout.createLayout (string, juce::jmax (0.0f, width), 1.0e7f);
    return layout;
}

juce::String joinStatus (const juce::String& headline, const juce::String& hint)
{
    // The dash is given as UTF-8 bytes and needs CharPointer_UTF8, as juce::String expects plain
    // char literals to be ASCII.
    return headline + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + hint;
}

juce::String unitUnpluggedStatus()
{
    return joinStatus ("Unit unplugged", "plug it in again");
}
