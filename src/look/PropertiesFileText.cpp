#include "look/PropertiesFileText.h"

#include <cstring>
#include <string>

namespace
{
    // The text the writer makes is ASCII throughout, so it is read byte by byte. Text with any
    // other byte is left to JUCE, which reads the file's bytes as UTF-8 whatever they are, where
    // the text here has been through juce::String's conversion.
    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    bool isPrintable (char c)
    {
        return c >= ' ' && c <= '~';
    }

    void skipSpace (const char*& t)
    {
        while (isSpace (*t))
            ++t;
    }

    /** Steps past word when the text goes on with it. */
    bool skip (const char*& t, const char* word)
    {
        const auto length = std::strlen (word);

        if (std::strncmp (t, word, length) != 0)
            return false;

        t += length;
        return true;
    }

    /** Appends the character of the entity after an ampersand, as UTF-8; false for an entity the
        writer does not write. It writes a character that is not printable ASCII as its decimal code.
    */
    bool readEntity (const char*& t, std::string& value)
    {
        struct Named { const char* name; char character; };
        static constexpr Named named[] { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' } };

        for (const auto& entity : named)
        {
            if (skip (t, entity.name))
            {
                value += entity.character;
                return true;
            }
        }

        if (! skip (t, "#"))
            return false;

        juce::uint32 code = 0;
        int digits = 0;

        for (; *t != ';'; ++t)
        {
            if (*t < '0' || *t > '9' || ++digits > 7)
                return false;

            code = code * 10 + (juce::uint32) (*t - '0');
        }

        ++t;

        if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        char utf8[4];
        juce::CharPointer_UTF8 end (utf8);
        end.write ((juce::juce_wchar) code);
        value.append (utf8, (size_t) (end.getAddress() - utf8));
        return true;
    }

    /** A quoted value with its entities read, from its opening quote on. */
    std::optional<juce::String> readQuoted (const char*& t)
    {
        const auto quote = *t;

        if (quote != '"' && quote != '\'')
            return {};

        const auto* end = std::strchr (++t, quote);

        if (end == nullptr)
            return {};

        // No character takes more bytes than the entity that stands for it.
        std::string value;
        value.reserve ((size_t) (end - t));

        while (t < end)
        {
            const auto c = *t++;

            if (c == '&')
            {
                if (! readEntity (t, value))
                    return {};
            }
            else if (! isPrintable (c) || c == '<' || c == '>')
            {
                return {};
            }
            else
            {
                value += c;
            }
        }

        ++t;
        return juce::String::fromUTF8 (value.data(), (int) value.size());
    }

    /** A VALUE element's name and value, from just past its tag name to past its end. */
    std::optional<std::pair<juce::String, juce::String>> readValueElement (const char*& t)
    {
        std::optional<juce::String> name, value;

        for (;;)
        {
            const auto spaced = isSpace (*t);
            skipSpace (t);

            if (skip (t, "/>"))
                return std::pair { name.value_or (juce::String()), value.value_or (juce::String()) };

            auto* attribute = ! spaced ? nullptr : skip (t, "name") ? &name : skip (t, "val") ? &value : nullptr;

            if (attribute == nullptr || attribute->has_value())
                return {};

            skipSpace (t);

            if (! skip (t, "="))
                return {};

            skipSpace (t);
            *attribute = readQuoted (t);

            if (! attribute->has_value())
                return {};
        }
    }
}

std::optional<juce::StringPairArray> readPropertiesFileText (const juce::String& text)
{
    const auto* t = text.toRawUTF8();

    if (skip (t, "<?xml"))
    {
        while (! skip (t, "?>"))
        {
            if (! isPrintable (*t) && ! isSpace (*t))
                return {};

            ++t;
        }
    }

    skipSpace (t);

    if (! skip (t, "<PROPERTIES"))
        return {};

    skipSpace (t);
    juce::StringPairArray values (false);

    if (! skip (t, "/>"))
    {
        if (! skip (t, ">"))
            return {};

        for (;;)
        {
            skipSpace (t);

            if (skip (t, "</PROPERTIES>"))
                break;

            if (! skip (t, "<VALUE"))
                return {};

            const auto element = readValueElement (t);

            if (! element.has_value())
                return {};

            if (element->first.isNotEmpty())
                values.set (element->first, element->second);
        }
    }

    skipSpace (t);
    return *t == 0 ? std::optional (values) : std::nullopt;
}
