#pragma once

#include <juce_core/juce_core.h>

/** Writes JSON in the set file's fixed layout: one member or element per line, two blanks of
    indent per level, CR LF line breaks, object members in insertion order. JUCE's own writer
    differs in its number format, so set files are written through this instead. */
struct JsonLayout
{
    /** The whole value as text; no line break follows the last character. */
    static juce::String render (const juce::var& value);

    /** Up to 15 decimals with trailing zeros dropped (one kept); exponent form from 1e6 upwards
        and at or below 1e-5. A non-finite value, which JSON cannot hold, is written as 0.0. */
    static juce::String formatDouble (double value);

    /** The string quoted and escaped as JSON requires; non-ASCII text stays UTF-8. */
    static juce::String quote (const juce::String& text);
};
