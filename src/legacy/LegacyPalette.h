#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the earlier panels. They have a look of their own and share nothing with the
    program's palette. "At alpha A" elsewhere means withAlpha ((juce::uint8) A).
*/
namespace LegacyPalette
{
    inline const juce::Colour background    { 0xff0d0f14 };   // main view, waveform view
    inline const juce::Colour panel         { 0xff13161e };
    inline const juce::Colour card          { 0xff1a1e28 };   // card fill, status strip, idle buttons
    inline const juce::Colour outline       { 0xff252b3a };   // card outline, separators
    inline const juce::Colour green         { 0xff4ecca3 };   // connected, done, ready, markers, curve
    inline const juce::Colour red           { 0xffe06c75 };   // no device, errors, cancelled
    inline const juce::Colour dimText       { 0xff8a95ad };   // card titles, idle status
    inline const juce::Colour blue          { 0xff7eb8f7 };   // an operation under way
    inline const juce::Colour amber         { 0xffe8c96a };   // defaults restored, export failed
    inline const juce::Colour lightText     { 0xffe8ecf4 };   // selected row, chosen file name
    inline const juce::Colour selectedRow   { 0xff1a2d40 };
    inline const juce::Colour activeButton  { 0xff2a8a6a };   // an active Pause or Lock Window button
    inline const juce::Colour muted         { 0xff4a5268 };   // centre line, locked markers, placeholder
}

/** A card of the earlier panels: a rounded fill and outline, a green accent bar, the title and a
    rule under it. Content starts 32 pixels below the card's top edge.
*/
void drawPanelCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title);
