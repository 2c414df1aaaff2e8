#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What Graphics::drawFittedText shows of a text, or what a painting drew: the characters of its
    glyphs, blanks left out (an ellipsis shows as dots where characters were cut), and where the
    glyphs lie.
*/
struct ShownText
{
    juce::String characters;
    juce::Rectangle<float> bounds;

    /** The text laid out as drawFittedText lays it out in area. */
    static ShownText of (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                         int maximumLines, float minimumHorizontalScale)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                              (float) area.getHeight(), juce::Justification::topLeft, maximumLines, minimumHorizontalScale);

        ShownText shown;
        shown.bounds = glyphs.getBoundingBox (0, -1, false);

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            if (! glyphs.getGlyph (i).isWhitespace())
                shown.characters += juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        return shown;
    }

    /** The label's text as its look draws it (LookAndFeel_V2::drawLabel), in the label's own coordinates. */
    static ShownText of (juce::Label& label)
    {
        auto& lf = label.getLookAndFeel();
        const auto font = lf.getLabelFont (label);
        const auto area = lf.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        return of (label.getText(), font, area, juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                   label.getMinimumHorizontalScale());
    }

    /** What a painting shows inside an area: the glyphs that the paint call draws with their
        origin there, in the order drawn, at scale 1 in the painting's own coordinates (a painting
        that moves its origin is not followed). Unlike of(), this is what was drawn, in whatever
        room the painting laid its text out.
    */
    static ShownText drawnBy (const std::function<void (juce::Graphics&)>& paint, juce::Rectangle<int> area)
    {
        struct Recorder final : juce::LowLevelGraphicsSoftwareRenderer
        {
            using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

            void drawGlyph (int glyph, const juce::AffineTransform& transform) override
            {
                drawn.push_back ({ getFont(), glyph, { transform.getTranslationX(), transform.getTranslationY() } });
            }

            struct Drawn { juce::Font font; int glyph; juce::Point<float> origin; };
            std::vector<Drawn> drawn;
        };

        Recorder recorder (juce::Image (juce::Image::ARGB, area.getRight(), area.getBottom(), true));

        {
            juce::Graphics g (recorder);
            paint (g);
        }

        ShownText shown;

        for (const auto& [font, glyph, origin] : recorder.drawn)
        {
            if (! area.toFloat().contains (origin))
                continue;

            const auto character = characterOf (font, glyph);
            shown.characters += juce::String::charToString (character);
            shown.bounds = shown.bounds.getUnion ({ origin.x, origin.y - font.getAscent(),
                                                    font.getStringWidthFloat (juce::String::charToString (character)),
                                                    font.getHeight() });
        }

        return shown;
    }

    /** The character that a glyph of the font stands for, among those the program's texts are
        written in; '?' for any other.
    */
    static juce::juce_wchar characterOf (const juce::Font& font, int glyph)
    {
        juce::String written;

        for (juce::juce_wchar c = '!'; c <= '~'; ++c)
            written += juce::String::charToString (c);

        written += juce::String::fromUTF8 ("\xe2\x80\x94\xc2\xb7\xc3\x97\xe2\x80\xa6\xe2\x80\x99");

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (written, glyphs, offsets);

        for (int i = 0; i < written.length(); ++i)
            if (glyphs[i] == glyph)
                return written[i];

        return '?';
    }

    /** Whether a piece of text is shown whole and in one piece (blanks and line breaks aside). */
    bool shows (const juce::String& words) const
    {
        return characters.contains (words.removeCharacters (" \t\r\n"));
    }

    bool liesWithin (juce::Rectangle<int> area) const
    {
        return area.toFloat().expanded (1.0f).contains (bounds);
    }
};

/** Names of files and units as they come from outside: short, long with blanks, long without
    blanks (one word wider than any line) and with line breaks and a tab.
*/
struct OutsideName
{
    const char* kind;
    juce::String stem;
};

inline const OutsideName outsideNames[] {
    { "short", "pads" },
    { "long with blanks", "Evening session pads bells and drones recorded at the harbour on a windy night in late "
                          "October take three final mix for the winter concert programme second half encore" },
    { "long without blanks", "VELORIA_FW_2.1.0-rc3_signed_production_build_20240611_wavetable_synth_evening_session_pads_bells" },
    { "with line breaks", "Evening\nsession\r\npads\tfinal" },
};
