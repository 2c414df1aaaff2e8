#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's named colours. A colour "at N %" elsewhere is one of these with withAlpha (N / 100). */
namespace Palette
{
    inline const juce::Colour window        { 0xff213b26 };
    inline const juce::Colour card          { 0xff27442d };
    inline const juce::Colour darkFill      { 0xff122314 };
    inline const juce::Colour nearBlack     { 0xff161a12 };
    inline const juce::Colour parchment     { 0xffc8b896 };
    inline const juce::Colour brass         { 0xffa69672 };
    inline const juce::Colour text          { 0xffeeeadd };
    inline const juce::Colour dimText       { 0xffb0b69f };
    inline const juce::Colour disabled      { 0xff5e6b54 };
    inline const juce::Colour amber         { 0xffecc54a };
    inline const juce::Colour green         { 0xff62d84e };
    inline const juce::Colour red           { 0xffde4533 };
    inline const juce::Colour errorText     { 0xffff9e8c };
    inline const juce::Colour lampHighlight { 0xffd6d6d2 };
    inline const juce::Colour black         { 0xff000000 };
    inline const juce::Colour transparent   { 0x00000000 };

    /** The colour with an alpha of percent / 100, the byte rounded to nearest with ties to even
        (30 % is 0x4c, 90 % is 0xe6), exactly and independent of float rounding.
    */
    inline juce::Colour withPercent (juce::Colour colour, int percent) noexcept
    {
        const auto scaled = juce::jlimit (0, 100, percent) * 255;
        auto alpha = scaled / 100;
        const auto rest = scaled % 100;

        if (rest > 50 || (rest == 50 && (alpha & 1) != 0))
            ++alpha;

        return colour.withAlpha ((juce::uint8) alpha);
    }
}
