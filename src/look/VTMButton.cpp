/*
 * Paints a pill whose colours follow from its style, its enabled state and the two flags JUCE
 * passes to paintButton. The pill sits about 6 px inside the component, which leaves room for the
 * focus ring, and hitTest turns down clicks in that same margin. Play and stop icons stand before
 * the text, while the gear takes its place. The font is looked up at each paint from the look in
 * force, so the button also works under a foreign look.
 */
#include "look/VTMButton.h"
#include "look/DrawingHelpers.h"
#include "look/VTMLookAndFeel.h"

namespace
{
    // Eight teeth, one each 45 degrees: the outline climbs from radius 5.6 to 7.5, crosses the tip
    // and drops back. For i = 2 the angle a is pi / 2, so that tooth points right.
    juce::Path makeGear (juce::Point<float> centre)
    {
        // Angle 0 points up and angles grow clockwise.
        auto at = [centre] (float radius, float angle) { return centre.getPointOnCircumference (radius, angle); };

        juce::Path gear;
        gear.startNewSubPath (at (5.6f, -0.33f));

        for (int i = 0; i < 8; ++i)
        {
            const auto a = (float) i * juce::MathConstants<float>::pi / 4.0f;

            // The first tooth's foot is where the sub-path already starts.
            if (i > 0)
                gear.lineTo (at (5.6f, a - 0.33f));

            gear.lineTo (at (7.5f, a - 0.2f));
            gear.lineTo (at (7.5f, a + 0.2f));
            gear.lineTo (at (5.6f, a + 0.33f));
        }

        gear.closeSubPath();
        gear.addEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (centre));
        // Even-odd filling makes the inner ellipse a hole, whichever way round the two outlines
        // run.
        gear.setUsingNonZeroWinding (false);
        return gear;
    }
}

VTMButton::VTMButton (const juce::String& buttonText, Style s, Icon i)
    : juce::Button (buttonText), style (s), icon (i)
{
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VTMButton::~VTMButton() = default;

void VTMButton::setIcon (Icon newIcon)
{
    if (icon != newIcon)
    {
        icon = newIcon;
        repaint();
    }
}

bool VTMButton::hitTest (int x, int y)
{
    return x >= 6 && x < getWidth() - 6 && y >= 6 && y < getHeight() - 6;
}

void VTMButton::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    juce::Button::enablementChanged();
}

void VTMButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto enabled = isEnabled();
    // From here on, highlighted implies enabled, so the branches below need not ask again.
    highlighted = highlighted && enabled;

    // A button of 116 by 46 gets a body of 103 by 33 with a corner of 16.5; the clamp keeps tiny
    // buttons from negative sizes.
    const auto bodyWidth = (float) juce::jmax (0, getWidth() - 13);
    const auto bodyHeight = (float) juce::jmax (0, getHeight() - 13);
    // A highlighted filled button rises by 1 px; a secondary one stays put.
    const auto top = (highlighted && style != Style::secondary) ? 5.5f : 6.5f;
    const juce::Rectangle<float> body (6.5f, top, bodyWidth, bodyHeight);
    const auto corner = bodyHeight * 0.5f;

    if (enabled && hasKeyboardFocus (false))
    {
        // The ring keeps 3 px off the body, and its own half height as corner keeps the two curves
        // parallel.
        g.setColour (Palette::withPercent (Palette::parchment, 85));
        g.drawRoundedRectangle ({ 3.5f, top - 3.0f, bodyWidth + 6.0f, bodyHeight + 6.0f }, (bodyHeight + 6.0f) * 0.5f, 1.5f);
    }

    juce::Colour content;
    auto bold = false;

    if (style == Style::secondary)
    {
        if (highlighted)
        {
            drawGlow (g, body, corner, Palette::withPercent (Palette::parchment, 50));
            g.setColour (Palette::withPercent (Palette::parchment, 12));
            g.fillRoundedRectangle (body, corner);
        }

        content = ! enabled ? Palette::disabled : (highlighted ? Palette::parchment.brighter (0.2f) : Palette::parchment);
        g.setColour (content);
        g.drawRoundedRectangle (body, corner, 1.5f);
    }
    else
    {
        const auto base = style == Style::caution ? Palette::amber : Palette::parchment;
        // The order matters: disabled beats pressed, and pressed beats highlighted.
        const auto fill = ! enabled ? paleWhenDisabled (base)
                        : down      ? base.darker (0.12f)
                        : highlighted ? base.brighter (0.08f)
                                      : base;

        if (highlighted)
            drawGlow (g, body, corner, Palette::withPercent (base, 55));

        g.setColour (fill);
        g.fillRoundedRectangle (body, corner);
        content = Palette::darkFill;
        bold = style == Style::caution;
    }

    const auto font = VTMLookAndFeel::getFontFor (*this, VTMLookAndFeel::body, 13.0f, bold);
    const auto centre = body.getCentre();
    g.setColour (content);
    g.setFont (font);

    switch (icon)
    {
        case Icon::none:
            g.drawText (getButtonText(), body, juce::Justification::centred, true);
            break;

        case Icon::play:
        case Icon::stop:
        {
            // Icon (9 px), gap (7 px) and text are centred as one group: a text 40 px wide puts
            // the icon 28 px left of the centre.
            const auto textWidth = font.getStringWidthFloat (getButtonText());
            const auto ix = centre.x - (textWidth + 16.0f) * 0.5f;
            const auto iy = centre.y - 4.5f;

            if (icon == Icon::play)
            {
                juce::Path triangle;
                triangle.addTriangle (ix, iy, ix, iy + 9.0f, ix + 9.0f, iy + 4.5f);
                g.fillPath (triangle);
            }
            else
            {
                g.fillRect (juce::Rectangle<float> (ix + 0.5f, iy + 0.5f, 8.0f, 8.0f));
            }

            g.drawText (getButtonText(), juce::Rectangle<float> (ix + 16.0f, top, textWidth + 2.0f, bodyHeight),
                        juce::Justification::centredLeft, true);
            break;
        }

        case Icon::gear:
            g.fillPath (makeGear (centre));
            break;
    }
}
