/*
 * Stateless drawing helpers for wells, waves, fader labels, handles and small glyphs. makeWavePath
 * turns a range of samples into an open path, which drawWave strokes directly and
 * strokeWaveOutline turns into a fillable outline. The glyphs are laid out as fractions of the box
 * they are given, but their strokes keep a fixed thickness. Each function sets the colours it
 * needs and does not restore the graphics state, so callers must set their own colour and font
 * afterwards.
 */
#include "wavetable/WavetableDrawing.h"
#include "look/VTMLookAndFeel.h"

#include <cmath>

namespace
{
    const juce::Colour gridColour { 0xff172c14 };
    const juce::Colour notchColour { 0xff1a2c1a };

    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** One sine period across width from x, around centreY. */
    juce::Path sinePeriod (float x, float width, float centreY, float amplitude, int segments)
    {
        juce::Path path;

        for (int i = 0; i <= segments; ++i)
        {
            const auto t = (float) i / (float) segments;
            // The sine is subtracted because y grows downwards, so the first half of the period
            // rises on screen.
            const juce::Point<float> p (x + t * width, centreY - amplitude * std::sin (t * juce::MathConstants<float>::twoPi));

            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        return path;
    }
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool grid, bool outline)
{
    g.setColour (Palette::darkFill);
    g.fillRoundedRectangle (r, corner);

    if (grid)
    {
        g.setColour (gridColour);

        // Three upright lines at the quarters, and one line across the middle below. They stop 3
        // pixels short of the edges, and the jmax keeps a very small well from giving negative
        // sizes.
        for (int i = 1; i <= 3; ++i)
        {
            const auto x = r.getX() + r.getWidth() * (float) i / 4.0f;
            g.fillRect (juce::Rectangle<float> (x, r.getY() + 3.0f, 1.0f, juce::jmax (0.0f, r.getHeight() - 6.0f)));
        }

        g.fillRect (juce::Rectangle<float> (r.getX() + 3.0f, r.getCentreY(), juce::jmax (0.0f, r.getWidth() - 6.0f), 1.0f));
    }

    if (outline)
    {
        g.setColour (Palette::brass);
        // Moved in by half the line's thickness so that the whole outline falls inside r.
        g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    }
}

// from and to are fractions of the sample buffer. The path gets one point per pixel column, and
// stays empty when there are no samples or less than 2 pixels of width, which drawWave relies on
// to draw nothing.
juce::Path makeWavePath (juce::Rectangle<float> r, const std::vector<float>& samples, float from, float to,
                         float inset, float gain)
{
    juce::Path path;
    const auto width = r.getWidth() - 2.0f * inset;

    if (samples.empty() || width < 2.0f)
        return path;

    const auto count = (int) samples.size();
    // An empty or reversed range becomes a tiny one, which draws practically a flat line at the
    // value found at from.
    const auto span = juce::jmax (to - from, 1.0e-6f);
    const auto centreY = r.getCentreY();
    // Full scale takes 82% of the height within the inset: 100 pixels without inset leave 9 free
    // above and below.
    const auto halfHeight = (r.getHeight() - 2.0f * inset) * 0.5f * 0.82f;
    const auto columns = (int) width;

    // A path stores three numbers a point: a marker, x and y.
    path.preallocateSpace (3 * (columns + 2));

    for (int i = 0; i <= columns; ++i)
    {
        // With 1000 samples, a width of 200 and the range 0.25 to 0.75, column 100 reads position
        // 500. Positions outside the buffer are held at its first or last sample.
        const auto position = juce::jlimit (0.0, (double) (count - 1),
                                            ((double) i / (double) width * (double) span + (double) from) * (double) count);
        const auto k = (int) position;
        const auto next = juce::jmin (k + 1, count - 1);
        const auto f = (float) (position - (double) k);
        // Interpolates between the two neighbours, then applies the gain before limiting, so a
        // raised wave flattens at the band's edge instead of leaving it.
        const auto value = juce::jlimit (-1.0f, 1.0f, (samples[(size_t) k] + (samples[(size_t) next] - samples[(size_t) k]) * f) * gain);
        const juce::Point<float> p (r.getX() + inset + (float) i, centreY - halfHeight * value);

        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    return path;
}

// The scale only sets how finely curves are approximated; the outline stays in the wave's own
// coordinates. Pass the display's scale to keep it smooth when enlarged.
juce::Path strokeWaveOutline (const juce::Path& wave, float thickness, float physicalPixelScale)
{
    juce::Path outline;
    roundStroke (thickness).createStrokedPath (outline, wave, {}, physicalPixelScale);
    return outline;
}

juce::Colour waveGlowColour()
{
    // 0x2e is 46 of 255, about 18% opaque.
    return Palette::parchment.withAlpha ((juce::uint8) 0x2e);
}

void drawWave (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<float>& samples,
               float from, float to, juce::Colour colour, float thickness, bool glow, float inset, float gain)
{
    const auto path = makeWavePath (r, samples, from, to, inset, gain);

    if (path.isEmpty())
        return;

    // The wider glow goes first so that the wave itself lies on top of it.
    if (glow)
    {
        g.setColour (waveGlowColour());
        g.strokePath (path, roundStroke (thickness + waveGlowWidening));
    }

    g.setColour (colour);
    g.strokePath (path, roundStroke (thickness));
}

// nameY and valueY are the centres of the two text boxes, not baselines. The value is shown with
// two decimals, so 0.5 reads "0.50".
void drawFaderLabel (juce::Graphics& g, const VTMLookAndFeel& look, int centreX, int nameY, int valueY,
                     const juce::String& name, double value, bool enabled)
{
    g.setColour (enabled ? Palette::text : Palette::disabled);
    g.setFont (look.getFont (VTMLookAndFeel::heading, 18.0f));
    g.drawText (name, juce::Rectangle<int> (40, 22).withCentre ({ centreX, nameY }), juce::Justification::centred, false);

    g.setColour (enabled ? Palette::dimText : Palette::disabled);
    g.setFont (look.getFont (VTMLookAndFeel::label, 11.0f));
    g.drawText (juce::String (value, 2), juce::Rectangle<int> (48, 14).withCentre ({ centreX, valueY }), juce::Justification::centred, false);
}

// x is the handle's centre and is not limited here: at the very end of the well the 12-pixel grip
// reaches 6 pixels beyond it. The grip is always 32 high, also in a lower well.
void drawHandle (juce::Graphics& g, juce::Rectangle<float> well, float x)
{
    g.setColour (Palette::parchment);
    g.fillRect (juce::Rectangle<float> (x - 2.5f, well.getY(), 5.0f, well.getHeight()));

    const auto grip = juce::Rectangle<float> (12.0f, 32.0f).withCentre ({ x, well.getCentreY() });
    g.fillRoundedRectangle (grip, 3.0f);

    g.setColour (notchColour);
    g.fillRect (juce::Rectangle<float> (2.0f, 14.0f).withCentre (grip.getCentre()));
}

void drawFindCycleGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    const auto w = box.getWidth(), h = box.getHeight();
    juce::Path brackets;

    // Two upright brackets that open towards the wave between them.
    for (const auto side : { 0, 1 })
    {
        const auto x = side == 0 ? box.getX() + 0.16f * w : box.getRight() - 0.16f * w;
        // The sign turns the arms inwards: in a box 100 wide the left bracket runs from 16 to 24,
        // the right one from 84 to 76.
        const auto arm = (side == 0 ? 1.0f : -1.0f) * 0.08f * w;
        brackets.startNewSubPath (x + arm, box.getY() + 0.18f * h);
        brackets.lineTo (x, box.getY() + 0.18f * h);
        brackets.lineTo (x, box.getBottom() - 0.18f * h);
        brackets.lineTo (x + arm, box.getBottom() - 0.18f * h);
    }

    g.strokePath (brackets, roundStroke (1.6f));
    g.strokePath (sinePeriod (box.getX() + 0.22f * w, 0.56f * w, box.getCentreY(), 0.28f * h, 16), roundStroke (1.6f));
}

void drawZeroCrossGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{    g.setColour (colour.withMultipliedAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (box.getX(), box.getCentreY() - 0.5f, box.getWidth(), 1.0f));

    g.setColour (colour);
    g.strokePath (sinePeriod (box.getX(), box.getWidth(), box.getCentreY(), 0.38f * box.getHeight(), 20), roundStroke (1.6f));
    // The dot marks the middle zero crossing, which falls on the box's centre because exactly one
    // period spans its width.
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (box.getCentre()));
}

void drawLockGlyph (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool locked)
{
    g.setColour (colour);
    const auto w = box.getWidth(), h = box.getHeight();
    const juce::Rectangle<float> body (box.getCentreX() - 0.4f * w, box.getBottom() - 0.56f * h, 0.8f * w, 0.52f * h);
    g.fillRoundedRectangle (body, 2.0f);

    const auto shackleWidth = 0.62f * body.getWidth();
    const auto radius = shackleWidth * 0.5f;
    const auto left = body.getCentreX() - radius;
    // Puts the top of the arc 0.06 h below the box's top, whatever the radius.
    const auto arcCentreY = box.getY() + 0.06f * h + radius;

    juce::Path shackle;
    shackle.startNewSubPath (left, body.getY());
    shackle.lineTo (left, arcCentreY);
    // Angles run clockwise from the top, so this goes from the left leg over the top to the right
    // one and continues the same line.
    shackle.addCentredArc (left + radius, arcCentreY, radius, radius, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo (left + shackleWidth, body.getY());

    // Opening moves the whole shackle up and to the right, so that its right leg hangs outside the
    // body. Its arc then reaches slightly above the box.
    if (! locked)
        shackle.applyTransform (juce::AffineTransform::translation (0.3f * body.getWidth(), -0.1f * h));

    g.strokePath (shackle, roundStroke (1.6f));
}
