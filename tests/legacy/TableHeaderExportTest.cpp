/*
 * Checks the C header that a set of band-limited tables is exported to, from single values up to a
 * file on disk. The first tests look at sample conversion, array names and the exact text, which
 * headerText() writes into memory and arrayLines() cuts into the value lines of one array. Another
 * hands the header to a real C compiler, if one is found. The file tests then export into a
 * temporary folder of their own and compare the result with headerText(), so they rely on the text
 * tests for the contents and add what happens to existing, blocked and overlong targets.
 */
#include <gtest/gtest.h>
#include "legacy/TableHeaderExport.h"
#include "support/LongFileNames.h"
#include <cmath>

namespace
{
    // Fills the tables from W0 upwards and leaves the rest empty. The list's length is not
    // checked, so it must not exceed the number of tables.
    BandLimitedTables tablesOf (std::initializer_list<std::vector<float>> list)
    {
        BandLimitedTables tables;
        size_t t = 0;
        for (auto& v : list) tables[t++] = v;
        return tables;
    }

    juce::String headerText (const BandLimitedTables& tables, const juce::String& arrayName = "wave", const juce::String& baseName = "wave")
    {
        juce::MemoryOutputStream out;
        writeTableHeader (out, tables, arrayName, baseName);
        return out.toUTF8();
    }

    /** The first of the programs found on the search path, or no file. */
    juce::File findProgram (std::initializer_list<const char*> names)
    {
        // Relative entries of the search path are resolved against the working directory;
        // getChildFile() takes absolute ones as they are.
        const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});

        // Names form the outer loop, so an earlier name wins wherever it lies: "cc" in the last
        // folder is preferred to "gcc" in the first.
        for (auto* name : names)
            for (auto& folder : folders)
                if (const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (name); file.existsAsFile())
                    return file;

        return {};
    }

    /** The value lines of one array: from the line after its opening to the line before "};". */
    juce::StringArray arrayLines (const juce::String& text, const juce::String& opening)
    {
        auto lines = juce::StringArray::fromLines (text);
        juce::StringArray result;
        // The opening has to match a whole line. If it is not found the result is empty, and
        // reading its element 0 gives an empty string, so a caller's comparison fails without
        // reading out of bounds.
        auto i = lines.indexOf (opening);

        if (i < 0)
            return result;

        while (++i < lines.size() && lines[i] != "};")
            result.add (lines[i]);

        return result;
    }
}

TEST (TableHeaderExport, ValuesBecomeUnsigned16BitSamplesRoundedToEven)
{
    // The expected values fit (value + 1) * 32767.5. For 0.0 that is 32767.5, a tie that goes to
    // the even 32768 (0x8000); for 0.5 it is 49151.25, which gives 0xbfff and not 0xc000. Values
    // beyond full scale stop at the ends, and NaN becomes the middle, silence.
    const struct { float value; int expected; } cases[] = {
        { -1.0f, 0x0000 }, { -0.5f, 0x4000 }, { 0.0f, 0x8000 }, { 0.5f, 0xbfff }, { 1.0f, 0xffff },
        { 2.0f, 0xffff }, { -3.0f, 0x0000 }, { std::nanf (""), 0x8000 }
    };

    for (auto c : cases)
        EXPECT_EQ (tableValueToUint16 (c.value), c.expected) << c.value;
}

TEST (TableHeaderExport, ArrayNamesAreIdentifiersMadeFromTheBaseName)
{
    // Characters that cannot stand in an identifier become one underscore each, so " (" gives two.
    // A leading digit gets an underscore in front, and an empty name becomes a lone underscore.
    const struct { const char* base; const char* expected; } cases[] = {
        { "my wave-2", "my_wave_2" },
        { "808 kick", "_808_kick" },
        { "2 cycles (old)", "_2_cycles__old_" },
        { "", "_" },
        { "wavetable", "wavetable" },
        { "caf\xc3\xa9 \xce\xb1", "caf\xc3\xa9_\xce\xb1" },   // letters of other scripts stay
    };

    for (auto c : cases)
        EXPECT_EQ (makeHeaderArrayName (juce::String::fromUTF8 (c.base)), juce::String::fromUTF8 (c.expected)) << c.base;
}

TEST (TableHeaderExport, HeaderHoldsEveryTableAsFloatsAndAsSamples)
{
    std::vector<float> table0 (1024, 0.5f);
    table0[1] = -0.25f;
    table0[2] = -1.0e-8f;  // negative, though it rounds to zero
    table0[3] = 1.5f;      // beyond full scale: written as it is, clamped as a sample
    table0[1023] = -1.0f;

    // The array name and the base name are passed separately: the first appears in the
    // declarations, the second unchanged in the Source line, with ".wav" added.
    const auto text = headerText (tablesOf ({ table0, std::vector<float> (3, 0.0f) }), "_2_cycles__old_", "2 cycles (old)");

    // Values have seven decimals and a column for the sign, so a positive one follows the indent
    // of four with a fifth space.
    EXPECT_TRUE (text.startsWith ("#pragma once\n#include <stdint.h>\n\n/* Veloria Tool -- Band-limited wavetable export\n"
                                  "   Source  : 2 cycles (old).wav\n"
                                  "   Tables  : 8  (W0 = original, W1..W7 = band-limited)\n"
                                  "   Samples : 1024 per table\n*/\n\n/* --- float "
                                  + juce::String::repeatedString ("-", 64) + " */\n"
                                  "static const float _2_cycles__old_W0[1024] = {\n"
                                  "     0.5000000f, -0.2500000f, -0.0000000f,  1.5000000f,  0.5000000f,"));
    EXPECT_TRUE (text.endsWith ("};\n\n"));
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_TRUE (text.contains ("/* --- uint16_t  (0x0000 = -1.0,  0x8000 = 0.0,  0xFFFF = +1.0) ---------- */\n"));

    // Covers all eight tables, though one was given with three values and six were left empty:
    // they too must come out at full length.
    for (int t = 0; t < 8; ++t)
    {
        const auto name = "_2_cycles__old_W" + juce::String (t);
        const auto floats = arrayLines (text, "static const float " + name + "[1024] = {");
        const auto samples = arrayLines (text, "static const uint16_t " + name + "_u16[1024] = {");

        // Eight floats to a line and sixteen samples to a line: 128 * 8 and 64 * 16 both make
        // 1024.
        ASSERT_EQ (floats.size(), 128) << t;
        ASSERT_EQ (samples.size(), 64) << t;

        for (auto* lines : { &floats, &samples })
        {
            EXPECT_FALSE (lines->strings.getLast().endsWith (",")) << t;

            for (int i = 0; i < lines->size() - 1; ++i)
                ASSERT_TRUE ((*lines)[i].startsWith ("    ") && (*lines)[i].endsWith (",")) << t << ": " << (*lines)[i];
        }
    }

    const auto samples0 = arrayLines (text, "static const uint16_t _2_cycles__old_W0_u16[1024] = {");
    // The samples of the values set above: -0.25 gives 0.75 * 32767.5 = 24575.6, so 0x6000; the
    // tiny negative lands on 0x8000; 1.5 is clamped to 0xFFFF. The -1.0 at index 1023 is the very
    // last entry, 0x0000.
    EXPECT_EQ (samples0[0], "    0xBFFF, 0x6000, 0x8000, 0xFFFF, 0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF, "
                            "0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF, 0xBFFF,");
    EXPECT_TRUE (samples0[63].endsWith (", 0xBFFF, 0x0000"));

    // An empty table is still written as 1024 values.
    EXPECT_EQ (arrayLines (text, "static const float _2_cycles__old_W7[1024] = {")[0],
               "     0.0000000f,  0.0000000f,  0.0000000f,  0.0000000f,  0.0000000f,  0.0000000f,  0.0000000f,  0.0000000f,");
}

TEST (TableHeaderExport, ValuesThatAreNotNumbersAreWrittenAsNumbersACompilerTakes)
{
    // A damaged recording can hold them: silence for NaN, as in the sample form; infinities at
    // the ends of the float range. Each table is the value and one plain sample, so that the
    // value stays what it is through the resampling of its first stretch.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The largest finite float, written out in the same fixed notation with seven decimals as
    // other values.
    const juce::String floatMax ("340282346638528859811704183484516925440.0000000f");

    // The sign of a NaN is dropped, while that of an infinity is kept in the sign column.
    const struct { float value; juce::String written; const char* sample; } cases[] = {
        { nan, " 0.0000000f", "0x8000" },
        { -nan, " 0.0000000f", "0x8000" },
        { inf, " " + floatMax, "0xFFFF" },
        { -inf, "-" + floatMax, "0x0000" },
    };

    BandLimitedTables tables;
    for (size_t t = 0; t < std::size (cases); ++t)
        tables[t] = { cases[t].value, 0.5f };

    const auto text = headerText (tables);

    for (size_t t = 0; t < std::size (cases); ++t)
    {
        const auto name = "waveW" + juce::String ((int) t);
        // Builds the expected first line of both arrays: eight floats or sixteen samples, all of
        // them the special value.
        juce::StringArray floats, samples;
        for (int i = 0; i < 8; ++i)  floats.add (cases[t].written + ",");
        for (int i = 0; i < 16; ++i) samples.add (juce::String (cases[t].sample) + ",");

        EXPECT_EQ (arrayLines (text, "static const float " + name + "[1024] = {")[0], "    " + floats.joinIntoString (" ")) << t;
        EXPECT_EQ (arrayLines (text, "static const uint16_t " + name + "_u16[1024] = {")[0], "    " + samples.joinIntoString (" ")) << t;
    }

    // Searches the whole header, so its fixed text and array names must be free of these letters
    // as well.
    EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf"));
}

TEST (TableHeaderExport, TheHeaderCompiles)
{
    const auto compiler = findProgram ({ "cc", "gcc" });

    if (compiler == juce::File())
        GTEST_SKIP() << "no C compiler (cc or gcc) is installed";

    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The sine reaches 1.5 in both directions, so the compiler also sees values beyond full scale.
    std::vector<float> table (1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin ((float) i * 0.01f) * 1.5f;

    // Adds infinities and NaN side by side, where resampling has to work between them, and
    // negative zeros. The last two tables stay empty.
    BandLimitedTables tables { table, { nan, 0.5f }, { inf, 0.5f }, { -inf, 0.5f }, { 0.5f, inf, -inf, nan }, std::vector<float> (7, -0.0f) };

    // Supplies just an unused name; the folder is created at that path and has to be deleted with
    // its contents at the end.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto header = folder.getChildFile ("wave.h"), source = folder.getChildFile ("use.c");
    ASSERT_TRUE (header.replaceWithText (headerText (tables, "_808_kick", "808 kick")));

    // Every array is used, so that the compiler looks at all of them; warnings are errors, an
    // overflowing literal included.
    juce::String use = "#include \"wave.h\"\nfloat first (void) { return 0";
    // Adds the first float and the first sample of each table to the returned sum.
    for (int t = 0; t < 8; ++t)
        use << " + _808_kickW" << t << "[0] + (float) _808_kickW" << t << "_u16[0]";
    ASSERT_TRUE (source.replaceWithText (use + "; }\n"));

    juce::ChildProcess cc;
    // With "-c" nothing is linked, so the source needs no main function. Arguments go as separate
    // strings, so spaces in the paths do no harm.
    ASSERT_TRUE (cc.start (juce::StringArray { compiler.getFullPathName(), "-std=c99", "-Wall", "-Wextra", "-Werror",
                                               "-c", source.getFullPathName(), "-o", folder.getChildFile ("use.o").getFullPathName() }));
    // Read to its end before the exit code is asked for, so the compiler has finished writing; the
    // text becomes the failure message.
    const auto output = cc.readAllProcessOutput();
    EXPECT_EQ (cc.getExitCode(), 0u) << output;
    folder.deleteRecursively();
}

class TableHeaderFileTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folderName;
    // Initialised from folderName, which therefore has to be declared first.
    juce::File folder = folderName.getFile();
    BandLimitedTables tables = tablesOf ({ std::vector<float> (1024, 0.25f) });

    void SetUp() override      { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override   { folder.deleteRecursively(); }
};

TEST_F (TableHeaderFileTest, ExportReplacesAnExistingFileAndLeavesNothingElseBehind)
{
    auto target = folder.getChildFile ("out.h");
    // 900000 bytes, several times the length of the new header, so a tail left over from the old
    // file would show in the comparison.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old text\n", 100000)));

    ASSERT_TRUE (exportTableHeader (target, tables, "out", "out"));
    EXPECT_EQ (target.loadFileAsString(), headerText (tables, "out", "out"));
    // The target is the one entry left, so no temporary file remains beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (TableHeaderFileTest, AFailedExportIsReportedAndKeepsWhatWasThere)
{
    // A folder in the way cannot be replaced by the finished file.
    auto blocked = folder.getChildFile ("blocked.h");
    // Creates the folder blocked.h along with the file, so the target's path is taken by a folder
    // that is not empty.
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").create());
    EXPECT_FALSE (exportTableHeader (blocked, tables, "blocked", "blocked"));
    EXPECT_TRUE (blocked.getChildFile ("keep.txt").existsAsFile());

    // A folder that does not exist has nowhere to write.
    EXPECT_FALSE (exportTableHeader (folder.getChildFile ("missing/out.h"), tables, "out", "out"));

    // The count does not look into subfolders: blocked.h is the one entry, and neither "missing"
    // nor a temporary file was left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (TableHeaderFileTest, ANameTheFolderTakesIsExportedUnderItAndALongerOneLeavesNothing)
{
    for (const auto& name : longFileNames)
    {
        SCOPED_TRACE (name.describe());
        // A folder for each name, so that the count at the end of the round sees this export
        // alone.
        const auto where = folder.getChildFile (juce::String (name.bytes) + (name.threeByteCharacters ? "wide" : "plain"));
        ASSERT_TRUE (where.createDirectory());
        const auto target = where.getChildFile (name.withExtension (".h"));

        EXPECT_EQ (exportTableHeader (target, tables, "out", "out"), name.fits());

        if (name.fits())
        {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two complete headers.
            EXPECT_TRUE (target.loadFileAsString() == headerText (tables, "out", "out"));
        }

        EXPECT_EQ (where.getNumberOfChildFiles (juce::File::findFilesAndDirectories), name.fits() ? 1 : 0);
    }
}
