#include "filesystem/TemporaryFileBeside.h"

namespace
{
    int utf8Bytes (const juce::String& text)
    {
        return (int) text.getNumBytesAsUTF8();
    }

    /** The start of text that takes at most maxBytes of UTF-8, ending on a whole character. */
    juce::String leadingUtf8Bytes (const juce::String& text, int maxBytes)
    {
        int bytes = 0, characters = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++characters)
        {
            bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());

            if (bytes > maxBytes)
                break;
        }

        return text.substring (0, characters);
    }
}

juce::File temporaryFileBeside (const juce::File& target, int optionFlags)
{
    const juce::String prefix ((optionFlags & juce::TemporaryFile::useHiddenFile) != 0 ? "." : "");
    juce::Random random;

    for (;;)
    {
        // The random marker tells apart the temporary files of names that differ only past the
        // cut, and another try steps past a file that has the name already.
        const auto marker = "_temp" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8);
        auto base = target.getFileNameWithoutExtension();
        auto ending = marker + target.getFileExtension();

        if (utf8Bytes (prefix + ending) > maxFileNameBytes)
        {
            // An extension this long is no type to keep; it is part of the name like the rest.
            base = target.getFileName();
            ending = marker;
        }

        const auto name = prefix + leadingUtf8Bytes (base, maxFileNameBytes - utf8Bytes (prefix + ending)) + ending;
        const auto candidate = target.getSiblingFile (name);

        if (! candidate.exists())
            return candidate;
    }
}
