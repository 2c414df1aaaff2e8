/*
 * Turns a juce::var tree into JSON text with a fixed layout. Rendering starts a recursive writer
 * at level 0, which appends to one string and hands numbers and strings to formatDouble and quote.
 * Doubles are converted with std::to_chars, so the text does not depend on the locale, and then
 * lose their surplus zeros.
 */
#include "wavetable/codecs/JsonLayout.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
    const char* const lineBreak = "\r\n";

    // "1.500000" -> "1.5", "2.000" -> "2.0"
    std::string trimDecimals (std::string digits)
    {
        auto point = digits.find ('.');

        if (point == std::string::npos)
            return digits + ".0";

        auto last = digits.find_last_not_of ('0');
        // Keeps at least the digit after the point: in "2.000" the last character that is no zero
        // is the point at index 1, so the cut falls after index 2.
        digits.erase (std::max (last, point + 1) + 1);
        return digits;
    }

    // The result is not null-terminated, so its end comes from the returned pointer. The
    // precisions used here need far less than the 512 characters.
    std::string toChars (double value, std::chars_format format, int precision)
    {
        char buffer[512];
        auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, format, precision);
        return { buffer, result.ptr };
    }

    void indent (juce::String& out, int level)
    {
        out << juce::String::repeatedString ("  ", level);
    }

    // Starts at the current end of the text and adds no line break after the value: the caller has
    // already written the indent or member name, and adds the comma and break itself. The level is
    // that of the line the value starts on, so a closing bracket lines up with it.
    void write (juce::String& out, const juce::var& value, int level)
    {
        if (auto* array = value.getArray())
        {
            if (array->isEmpty())
            {
                out << "[]";
                return;
            }

            out << "[" << lineBreak;

            for (int i = 0; i < array->size(); ++i)
            {
                indent (out, level + 1);
                write (out, array->getReference (i), level + 1);
                out << (i + 1 < array->size() ? "," : "") << lineBreak;
            }

            indent (out, level);
            out << "]";
        }
        else if (auto* object = value.getDynamicObject())
        {
            auto& members = object->getProperties();

            if (members.isEmpty())
            {
                out << "{}";
                return;
            }

            out << "{" << lineBreak;

            for (int i = 0; i < members.size(); ++i)
            {
                indent (out, level + 1);
                out << JsonLayout::quote (members.getName (i).toString()) << ": ";
                write (out, members.getValueAt (i), level + 1);
                out << (i + 1 < members.size() ? "," : "") << lineBreak;
            }

            indent (out, level);
            out << "}";
        }
        else if (value.isBool())
        {
            out << ((bool) value ? "true" : "false");
        }
        else if (value.isInt() || value.isInt64())
        {
            out << juce::String ((juce::int64) value);
        }
        else if (value.isDouble())
        {
            out << JsonLayout::formatDouble ((double) value);
        }
        else if (value.isString())
        {
            out << JsonLayout::quote (value.toString());
        }
        else
        {
            // Anything else a var can hold, such as void or undefined, becomes null.
            out << "null";
        }
    }
}

juce::String JsonLayout::render (const juce::var& value)
{
    juce::String out;
    write (out, value, 0);
    return out;
}

juce::String JsonLayout::formatDouble (double value)
{
    if (! std::isfinite (value))
        return "0.0";

    const auto magnitude = std::abs (value);

    // Zero is kept out of the exponent form and comes out as "0.0" below.
    if (magnitude >= 1.0e6 || (magnitude != 0.0 && magnitude <= 1.0e-5))
    {
        auto text = toChars (value, std::chars_format::scientific, 15);
        auto e = text.find ('e');
        // Parsing the exponent drops its plus sign and leading zeros: 1500000 gives
        // "1.500000000000000e+06", which ends as "1.5e6".
        auto exponent = std::stoi (text.substr (e + 1));
        return juce::String (trimDecimals (text.substr (0, e)) + "e" + std::to_string (exponent));
    }

    // Keep about sixteen significant digits, never more than fifteen decimals.
    // (Counted by comparison: log10 rounds a value just below a power of ten up to it.)
    int integerDigits = 0;

    for (double power = 1.0; magnitude >= power; power *= 10.0)
        ++integerDigits;

    // 1234.5 has four integer digits, so it gets 12 decimals before trimming. A value below 1
    // counts none and gets the full 15. As magnitudes here are below 1e6, at least 10 decimals
    // remain.
    auto decimals = std::min (15, 16 - integerDigits);
    return juce::String (trimDecimals (toChars (value, std::chars_format::fixed, decimals)));
}

juce::String JsonLayout::quote (const juce::String& text)
{
    juce::String out ("\"");

    // Steps by whole characters rather than bytes, so a multi-byte character is passed on in one
    // piece.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;

            default:
                // JSON forbids raw control characters in strings. Those without a short escape get
                // four hex digits, so 0x1f is written as 001f after the backslash and u.
                if (c < 0x20)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c);
                break;
        }
    }

    return out << "\"";
}
