#pragma once

#include <juce_core/juce_core.h>

/** Names around the file-name limit of the file systems (255 bytes), for tests of the writers. */
struct LongFileName
{
    int bytes;
    bool threeByteCharacters;

    /** The name, exactly bytes long in UTF-8 with the extension: plain letters, then as many
        three-byte characters as fit when asked for, so that a name cut short ends inside them.
    */
    juce::String withExtension (const juce::String& extension) const
    {
        const auto stemBytes = bytes - (int) extension.getNumBytesAsUTF8();
        const auto wide = threeByteCharacters ? stemBytes / 3 : 0;
        return juce::String::repeatedString ("a", stemBytes - 3 * wide)
             + juce::String::repeatedString (juce::String::fromUTF8 ("\xe3\x81\x82"), wide) + extension;
    }

    /** Whether the file systems take a name of this length. */
    bool fits() const noexcept   { return bytes <= 255; }

    juce::String describe() const
    {
        return juce::String (bytes) + " bytes" + (threeByteCharacters ? " of three-byte characters" : " of letters");
    }
};

/** Names of 200 bytes up to the limit, and one byte past it, in letters and in a script of three-byte characters. */
inline const LongFileName longFileNames[] {
    { 200, false }, { 243, false }, { 255, false }, { 256, false },
    { 200, true },  { 243, true },  { 255, true },  { 256, true },
};
