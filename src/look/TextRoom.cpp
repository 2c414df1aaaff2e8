#include "look/TextRoom.h"

namespace
{
    /** The extension a shortened name keeps; a "name" after a dot deep inside a long name is no extension. */
    juce::String extensionOf (const juce::String& fileName)
    {
        const auto dot = fileName.lastIndexOfChar ('.');
        return dot > 0 && fileName.length() - dot <= 16 ? fileName.substring (dot) : juce::String();
    }

    juce::String withoutWhitespace (const juce::String& text)
    {
        juce::String result;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); ! juce::CharacterFunctions::isWhitespace (c))
                result += juce::String::charToString (c);

        return result;
    }
}

TextRoom::TextRoom (const juce::Font& fontToUse, juce::Rectangle<int> areaToUse, int lines)
    : font (fontToUse), area (areaToUse), maximumLines (juce::jmax (1, lines))
{
}

TextRoom TextRoom::of (juce::Label& label)
{
    auto& lf = label.getLookAndFeel();
    const auto labelFont = lf.getLabelFont (label);
    const auto inside = lf.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    // As the label's look lays it out: one line for each font height of room.
    return { labelFont, inside, (int) ((float) inside.getHeight() / labelFont.getHeight()) };
}

bool TextRoom::holds (const juce::String& text) const
{
    if (text.trim().isEmpty())
        return true;

    const auto bounds = area.toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                          juce::Justification::topLeft, maximumLines, 1.0f);

    // What was cut off shows as an ellipsis in its place, so every character must still be there.
    juce::String shown;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (const auto& glyph = glyphs.getGlyph (i); ! glyph.isWhitespace())
            shown += juce::String::charToString (glyph.getCharacter());

    // Lines broken by the text itself are laid out without a limit, so they may run out of the room.
    return shown == withoutWhitespace (text)
        && bounds.expanded (1.0f).contains (glyphs.getBoundingBox (0, -1, false));
}

juce::String TextRoom::shortenName (const juce::String& fileName, int keep)
{
    const auto extension = extensionOf (fileName);
    const auto stem = fileName.dropLastCharacters (extension.length());

    if (keep >= stem.length())
        return fileName;

    keep = juce::jmax (0, keep);
    return stem.substring (0, (keep + 1) / 2) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))
         + stem.substring (stem.length() - keep / 2) + extension;
}

juce::String TextRoom::fitName (const juce::String& text, const juce::String& fileName) const
{
    const auto at = fileName.isEmpty() ? -1 : text.indexOf (fileName);

    if (at < 0)
        return text;

    // A name from outside may hold line breaks and tabs; here it is one stretch of a line.
    const auto name = fileName.replaceCharacters ("\r\n\t\v\f", "     ");
    const auto before = text.substring (0, at), after = text.substring (at + fileName.length());
    const auto withName = [&] (int keep) { return before + shortenName (name, keep) + after; };

    // A room not laid out yet says nothing about what fits.
    if (area.isEmpty() || holds (withName (name.length())))
        return withName (name.length());

    // The longest name that fits; where the lines break decides that too, so the search that
    // assumes shorter always fits is checked, and walked down where it was wrong.
    int low = 0, high = name.length() - extensionOf (name).length() - 1;

    while (low < high)
    {
        const auto middle = (low + high + 1) / 2;

        if (holds (withName (middle)))
            low = middle;
        else
            high = middle - 1;
    }

    while (low > 0 && ! holds (withName (low)))
        --low;

    return withName (low);
}

void TextRoom::draw (juce::Graphics& g, const juce::String& text, juce::Justification justification) const
{
    g.setFont (font);
    g.drawFittedText (text, area, justification, maximumLines, 1.0f);
}
