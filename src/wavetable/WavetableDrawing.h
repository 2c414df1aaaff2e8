#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class VTMLookAndFeel;

/*  The wavetable page's own drawing pieces: wells, waveforms, fader labels, the window handles
    and the glyphs of the editor's round buttons. They keep no state.
*/

/** A dark rounded well; optionally with a quarter grid and a brass outline. */
void drawWell (juce::Graphics&, juce::Rectangle<float> area, float corner, bool grid, bool outline);

/** The samples between the fractions from and to as one line, one point per pixel column, scaled
    by gain and held to -1 ... 1; empty when there is nothing to draw.
*/
juce::Path makeWavePath (juce::Rectangle<float> area, const std::vector<float>& samples, float from, float to,
                         float inset, float gain);

/** What stroking a wave's line at this thickness fills: strokePath's own outline, for painting
    the same line again with fillPath without stroking it anew.
*/
juce::Path strokeWaveOutline (const juce::Path& wave, float thickness, float physicalPixelScale);

/** The glow under a wave stroke of this thickness, and its colour. */
inline constexpr float waveGlowWidening = 2.5f;
juce::Colour waveGlowColour();

/** The samples between the fractions from and to, one point per pixel column, as one stroke
    (with a parchment glow under it when asked). Values are scaled by gain and held to -1 ... 1.
*/
void drawWave (juce::Graphics&, juce::Rectangle<float> area, const std::vector<float>& samples,
               float from, float to, juce::Colour colour, float thickness, bool glow, float inset, float gain);

/** A fader's name above its value with two decimals, centred on centreX at nameY and valueY. */
void drawFaderLabel (juce::Graphics&, const VTMLookAndFeel&, int centreX, int nameY, int valueY,
                     const juce::String& name, double value, bool enabled);

/** A window handle at x: a bar over the well's height with a grip in its middle. */
void drawHandle (juce::Graphics&, juce::Rectangle<float> well, float x);

/** The cursor of everything that is dragged on the page. JUCE draws its dragging hand from an
    embedded GIF whose decoder reads outside its table (7.0.5); the move cursor says the same for
    a drag and is a plain system shape.
*/
inline constexpr auto draggingCursor = juce::MouseCursor::UpDownLeftRightResizeCursor;

/** The editor's glyphs, each in a 16 x 16 box in one colour. */
void drawFindCycleGlyph (juce::Graphics&, juce::Rectangle<float> box, juce::Colour);
void drawZeroCrossGlyph (juce::Graphics&, juce::Rectangle<float> box, juce::Colour);
void drawLockGlyph (juce::Graphics&, juce::Rectangle<float> box, juce::Colour, bool locked);
