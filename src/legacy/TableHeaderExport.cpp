/*
 * Turns a set of band-limited tables into the text of a C header and puts it on disk.
 * exportTableHeader opens a temporary file and lets writeTableHeader fill it; that function
 * resamples each table once and passes the results to writeValues twice, first with formatFloat
 * and then with formatUint16. Both formatters go through finiteValue, so NaN and infinity cannot
 * reach the text. makeHeaderArrayName is called separately, beforehand, because the writer uses
 * the array name exactly as given.
 */
#include "legacy/TableHeaderExport.h"
#include "filesystem/TemporaryFileBeside.h"
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <functional>
#include <limits>
#include <locale>
#include <stdexcept>

namespace
{
    constexpr int exportLength = 1024;

    /** The C library's classification knows only ASCII under the "C" locale, which is what a
        program runs in unless it changes it; a UTF-8 locale's facet knows the other scripts too.
    */
    bool isLetterOrDigit (juce::juce_wchar c)
    {
        // Built on the first call and kept for the rest of the run. The names are tried in turn
        // because std::locale throws runtime_error for one the system lacks; if none exists the
        // pointer stays null and iswalnum decides.
        static const std::locale* const unicode = []() -> const std::locale*
        {
            for (auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" })
            {
                try { return new std::locale (name); }
                catch (const std::runtime_error&) {}
            }

            return nullptr;
        }();

        // Where wchar_t has 16 bits, as on Windows, a character above U+FFFF does not fit, and the
        // cast below would turn it into a different one.
        if (c > (juce::juce_wchar) std::numeric_limits<wchar_t>::max())
            return false;

        if (unicode != nullptr)
            return std::use_facet<std::ctype<wchar_t>> (*unicode).is (std::ctype_base::alnum, (wchar_t) c);

        return std::iswalnum ((std::wint_t) c) != 0;
    }

    void writeValues (juce::OutputStream& out, const std::vector<float>& values, int perLine,
                      const std::function<juce::String (float)>& format)
    {
        juce::String text;
        text.preallocateBytes ((size_t) values.size() * 16);

        for (int i = 0; i < (int) values.size(); ++i)
        {
            const auto last = i == (int) values.size() - 1;

            if (i % perLine == 0)
                text << "    ";

            text << format (values[(size_t) i]);

            if (! last)
                text << ",";

            // A row ends after perLine values or at the last value, so a short final row still
            // gets its newline: 10 values at 8 per line give rows of 8 and 2.
            text << (i % perLine == perLine - 1 || last ? "\n" : " ");
        }

        out << text;
    }

    /** A C literal has no NaN or infinity, and a damaged file can hold both: NaN counts as
        silence, an infinity as the largest float of its sign.
    */
    float finiteValue (float value) noexcept
    {
        if (std::isnan (value))
            return 0.0f;

        return juce::jlimit (std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(), value);
    }

    juce::String formatFloat (float value)
    {
        char buffer[64];
        // The space flag keeps a column for the sign, so 0.5 becomes " 0.5000000f" and lines up
        // with "-0.5000000f". The largest float has 39 digits before the point, about 50
        // characters in all, which fits the buffer.
        std::snprintf (buffer, sizeof (buffer), "% .7ff", (double) finiteValue (value));
        return buffer;
    }

    juce::String formatUint16 (float value)
    {
        char buffer[16];
        std::snprintf (buffer, sizeof (buffer), "0x%04X", (unsigned int) tableValueToUint16 (value));
        return buffer;
    }
}

juce::uint16 tableValueToUint16 (float value) noexcept
{
    // Zero gives 0.5 * 65535 = 32767.5, which nearbyint rounds to the even 32768, or 0x8000, in
    // the default rounding mode. -0.5 gives 16383.75 and so 16384, or 0x4000.
    const auto scaled = ((juce::jlimit (-1.0f, 1.0f, finiteValue (value)) + 1.0f) * 0.5f) * 65535.0f;
    return (juce::uint16) juce::jlimit (0.0, 65535.0, std::nearbyint ((double) scaled));
}

juce::String makeHeaderArrayName (const juce::String& baseName)
{
    juce::String name;

    for (auto p = baseName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        name << (isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    }

    // "808 kick" is "808_kick" by now and becomes "_808_kick".
    if (name.isEmpty() || juce::CharacterFunctions::isDigit (name[0]))
        name = "_" + name;

    return name;
}

void writeTableHeader (juce::OutputStream& out, const BandLimitedTables& tables,
                       const juce::String& arrayName, const juce::String& baseName)
{
    out << ("#pragma once\n"
                     "#include <stdint.h>\n\n"
                     "/* Veloria Tool -- Band-limited wavetable export\n");
    out << ("   Source  : " + baseName + ".wav\n");
    out << ("   Tables  : 8  (W0 = original, W1..W7 = band-limited)\n"
                     "   Samples : 1024 per table\n"
                     "*/\n\n");

    // Both number formats are written from this one resampled set, so they describe the same
    // values. The 1024 in the text below is spelled out and has to change together with
    // exportLength.
    std::array<std::vector<float>, 8> resampled;

    for (size_t t = 0; t < tables.size(); ++t)
        resampled[t] = resampleCycle (exportLength, tables[t]);

    out << ("/* --- float " + juce::String::repeatedString ("-", 64) + " */\n");

    for (size_t t = 0; t < resampled.size(); ++t)
    {
        out << ("static const float " + arrayName + "W" + juce::String ((int) t) + "[1024] = {\n");
        writeValues (out, resampled[t], 8, formatFloat);
        out << ("};\n\n");
    }

    out << ("/* --- uint16_t  (0x0000 = -1.0,  0x8000 = 0.0,  0xFFFF = +1.0) "
                     + juce::String::repeatedString ("-", 10) + " */\n");

    for (size_t t = 0; t < resampled.size(); ++t)
    {
        out << ("static const uint16_t " + arrayName + "W" + juce::String ((int) t) + "_u16[1024] = {\n");
        writeValues (out, resampled[t], 16, formatUint16);
        out << ("};\n\n");
    }
}

bool exportTableHeader (const juce::File& target, const BandLimitedTables& tables,
                        const juce::String& arrayName, const juce::String& baseName)
{
    juce::TemporaryFile temporary (target, temporaryFileBeside (target));

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        writeTableHeader (out, tables, arrayName, baseName);
        // Up to 16384 bytes can still sit in the stream's buffer, so a full disk may only show in
        // the status after the flush.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The inner scope has closed the stream by now; Windows would refuse to move a file that is
    // still open. On the early returns the TemporaryFile destructor removes the partial file.
    return temporary.overwriteTargetFileWithTemporary();
}
