#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Drawing pieces shared by the look and the widgets; they keep no state and need no look. */

/** A widget part drawn as disabled: the colour washed out to saturation 0.15 and half transparent. */
juce::Colour paleWhenDisabled (juce::Colour base);

/** A track filled in colour and shaded from the top, as if pressed into the panel. */
void drawSunkenTrack (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour);

/** A faint dark 1 px outline just inside r. */
void drawTrackOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner);

/** The thumb of a linear slider centred on centre; a driven thumb is hollow and has no glow. */
void drawSliderThumb (juce::Graphics& g, juce::Point<float> centre, bool vertical, bool enabled, bool focused, bool driven);

/** A soft glow of colour around r (r itself is not filled). */
void drawGlow (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour);

/** A lens-shaped rule in the current colour, thickest in its middle and pointed at both ends. */
void drawTaperedRule (juce::Graphics& g, float x, float y, float length, float thickness);

/** The text of a hint box, word-wrapped to width. */
juce::TextLayout layoutHintText (const juce::Font& font, const juce::String& text, float width);

/** A rounded rectangle's outline drawn 1 px inside r, so that it lies on whole pixels. */
void drawInsetOutline (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness);

/** A status headline and its hint, as every page's status line writes them. */
juce::String joinStatus (const juce::String& headline, const juce::String& hint);

/** What every page says of a unit that was pulled out while the page worked with it. */
juce::String unitUnpluggedStatus();
