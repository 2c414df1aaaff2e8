#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The room a line of text is drawn in with Graphics::drawFittedText: its font, its area and the
    lines it may take.

    A status line that names a file fits the name into its room rather than let the name push the
    verdict out of it: the name gives way, in its middle, and keeps its extension.
*/
class TextRoom
{
public:
    TextRoom (const juce::Font& font, juce::Rectangle<int> area, int maximumLines);

    /** The room a label draws its text in: inside its border, as many lines as its height holds. */
    static TextRoom of (juce::Label&);

    /** True when the text is drawn whole here, at its full width: nothing cut, squeezed or outside. */
    bool holds (const juce::String& text) const;

    /** The text, with the file name it holds shortened in its middle just as far as the whole
        text needs to be held here, and its line breaks and tabs shown as blanks. A text that does
        not hold the name comes back as it is.
    */
    juce::String fitName (const juce::String& text, const juce::String& fileName) const;

    /** Draws the text in the room in the current colour, as holds() and fitName() lay it out. */
    void draw (juce::Graphics&, const juce::String& text, juce::Justification) const;

    const juce::Font& getFont() const noexcept            { return font; }
    juce::Rectangle<int> getArea() const noexcept         { return area; }
    int getMaximumLines() const noexcept                  { return maximumLines; }

    /** A file name with keep of its characters left, half from its start and half from the end of
        what precedes the extension, joined by an ellipsis; the extension stays whole.
    */
    static juce::String shortenName (const juce::String& fileName, int keep);

private:
    juce::Font font;
    juce::Rectangle<int> area;
    int maximumLines;
};
