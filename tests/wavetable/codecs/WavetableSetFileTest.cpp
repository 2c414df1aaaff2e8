/*
 * Tests how a wavetable set is saved to and read from a zip archive that holds one FLAC entry for
 * each slot with samples and a JSON manifest. Some tests write a set to a temporary folder and
 * read it back; others build or damage an archive by hand and read it from memory or from a file.
 * Small parsers of the raw zip headers show what was really stored, apart from what the reader
 * makes of it. The functions under test answer with an empty string on success and a message on
 * failure, and a refused read must leave the caller's set as it was. Many tests therefore fill the
 * set with marker values before reading.
 */
#include <gtest/gtest.h>
#include "wavetable/codecs/JsonLayout.h"
#include "wavetable/codecs/WavetableSetFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <csignal>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace
{
    // One step of a 24-bit sample, 1 / 2^23. The scale runs from -1 to 1 - flacStep, since the
    // largest 24-bit value is 8388607 and not 8388608.
    constexpr float flacStep = 1.0f / 8388608.0f;

    // One file to put into a hand-made archive. Compression 0 stores the bytes as they are, which
    // keeps offsets into them meaningful; the tests pass 9 for manifests that should be deflated.
    struct Entry { juce::String name; juce::MemoryBlock data; int compression = 0; };

    // Builds a zip in memory with the entries in the given order. The builder owns the streams it
    // is given, and each stream copies its data, so the entries need not outlive the call.
    juce::MemoryBlock makeArchive (const std::vector<Entry>& entries)
    {
        juce::ZipFile::Builder builder;

        for (auto& e : entries)
            builder.addEntry (new juce::MemoryInputStream (e.data, true), e.compression, e.name, juce::Time::getCurrentTime());

        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        builder.writeToStream (out, nullptr);
        // The output stream may have grown the block beyond what was written; flushing trims it to
        // the true size before it is returned.
        out.flush();
        return block;
    }

    // The UTF-8 bytes without a terminating zero, as a file would hold them.
    juce::MemoryBlock text (const juce::String& s)
    {
        return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
    }

    // Reads an archive without touching the disk. The name is given only so that messages can
    // begin with it, which is why the expected errors start with "test.vtmwt".
    juce::String readFromMemory (const juce::MemoryBlock& archive, WavetableSet& set)
    {
        juce::MemoryInputStream stream (archive, false);
        return readWavetableSet (stream, "test.vtmwt", set);
    }

    // A manifest of version 2 around the given slot objects, laid out loosely.
    juce::String manifest (const juce::String& slots, const juce::String& extra = "\"version\": 2, \"bankCount\": 4")
    {
        // The extra text replaces the default version and bank count together, so a caller that
        // passes only a version gets a manifest with no bankCount at all.
        return "{ \"format\": \"vtm-wavetable-set\", " + extra + ", \"slots\": [ " + slots + " ] }";
    }

    // Evenly spaced values with both ends included: ramp (3, 0, 1) gives 0, 0.5 and 1. The divisor
    // is at least 1, so a single sample gives just the start value instead of dividing by zero.
    std::vector<float> ramp (int count, float from = -0.9f, float to = 0.9f)
    {
        std::vector<float> v ((size_t) count);

        for (int i = 0; i < count; ++i)
            v[(size_t) i] = from + (to - from) * (float) i / (float) std::max (1, count - 1);

        return v;
    }

    // An archive's entries as its local headers give them: name, compression method and where the
    // stored bytes lie.
    struct LocalEntry { juce::String name; int method; size_t start, size; };

    // Walks the local headers from the first byte and stops at the first position without their
    // signature, which in a whole archive is the central directory. It relies on the sizes being
    // filled in in the local headers themselves.
    std::vector<LocalEntry> localHeaders (const juce::MemoryBlock& archive)
    {
        std::vector<LocalEntry> result;
        auto* bytes = static_cast<const uint8_t*> (archive.getData());
        size_t pos = 0;

        auto u16 = [&] (size_t at) { return (uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8); };
        auto u32 = [&] (size_t at) { return u16 (at) | (u16 (at + 2) << 16); };

        // A local header has 30 fixed bytes before its name; the length is tested first so that
        // the signature and the fields are read only where that many bytes remain.
        while (pos + 30 <= archive.getSize() && u32 (pos) == 0x04034b50)
        {
            // Fixed offsets in the header, little-endian: method at 8, stored size at 18, name
            // length at 26, extra length at 28. The entry's bytes start after the name and the
            // extra field.
            auto nameLength = u16 (pos + 26), extraLength = u16 (pos + 28);
            auto start = pos + 30 + nameLength + extraLength;
            result.push_back ({ juce::String::fromUTF8 ((const char*) bytes + pos + 30, (int) nameLength), (int) u16 (pos + 8),
                                start, u32 (pos + 18) });
            pos = start + u32 (pos + 18);
        }

        return result;
    }

    // Names and compression methods of an archive's entries.
    std::vector<std::pair<juce::String, int>> localEntries (const juce::MemoryBlock& archive)
    {
        std::vector<std::pair<juce::String, int>> result;

        for (auto& e : localHeaders (archive))
            result.emplace_back (e.name, e.method);

        return result;
    }

    // The time and date of each local header, decoded from the zip's own fields: two-second steps,
    // local time.
    struct DosTime { int year, month, day, hours, minutes, seconds; };

    // Makes the same walk as localHeaders but keeps the raw time fields unchecked, so that a value
    // no clock shows, such as 62 seconds, reaches the test instead of being put right on the way.
    std::vector<DosTime> localEntryTimes (const juce::MemoryBlock& archive)
    {
        std::vector<DosTime> result;
        auto* bytes = static_cast<const uint8_t*> (archive.getData());
        size_t pos = 0;

        auto u16 = [&] (size_t at) { return (int) bytes[at] | ((int) bytes[at + 1] << 8); };

        while (pos + 30 <= archive.getSize() && u16 (pos) == 0x4b50 && u16 (pos + 2) == 0x0403)
        {
            const auto time = u16 (pos + 10), date = u16 (pos + 12);
            // The date packs years since 1980, month and day into 7, 4 and 5 bits; the time packs
            // hours, minutes and half seconds into 5, 6 and 5. A time of 15:47:31 is stored with
            // 15 in its lowest bits and comes back as 30 seconds.
            result.push_back ({ 1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2 });
            pos += 30 + (size_t) u16 (pos + 26) + (size_t) u16 (pos + 28) + (size_t) (u16 (pos + 18) | (u16 (pos + 20) << 16));
        }

        return result;
    }

    // The manifest's text as JUCE unpacks it, or an empty string when the archive has no such
    // entry: the index is then -1, for which no stream is made.
    juce::String manifestOf (const juce::File& file)
    {
        juce::ZipFile zip (file);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName ("manifest.json")));
        return in != nullptr ? in->readEntireStreamAsString() : juce::String();
    }

    // A new folder of its own for each test. The destructor removes it with everything in it, also
    // when a failed ASSERT leaves the test early.
    struct TempFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("setfile", "");
        TempFolder()  { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
    };
}

TEST (WavetableSetFile, SlotEntryNames)
{
    // Banks count from 1 in the names and waves from 0, as they also do in the messages that name
    // a slot.
    EXPECT_EQ (slotEntryName (0, 0), "slots/B1_W0.flac");
    EXPECT_EQ (slotEntryName (1, 3), "slots/B2_W3.flac");
    EXPECT_EQ (slotEntryName (3, 3), "slots/B4_W3.flac");
}

// Pins how numbers are written: a whole number keeps its ".0", and the exponent form starts at
// 1.0e6 upwards and at 1.0e-5 downwards, so 999999 and 0.00002 are still written out. The sign
// plays no part in that choice. NaN and infinity become 0.0, because JSON has no way to write
// them.
TEST (WavetableSetFile, ManifestNumberFormat)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        { 0.0, "0.0" }, { 1.0, "1.0" }, { 48000.0, "48000.0" }, { 44100.5, "44100.5" },
        { (double) 0.790011167526245f, "0.790011167526245" }, { 0.25, "0.25" }, { -2.5, "-2.5" },
        { 1234.5678901234567, "1234.567890123457" }, { 0.00002, "0.00002" },
        { 999999.0, "999999.0" }, { 99999.99999999999, "99999.99999999999" }, { 1.0e6, "1.0e6" }, { 1.5e12, "1.5e12" }, { -2.0e7, "-2.0e7" },
        { 1.0e-5, "1.0e-5" }, { 1.234567890123456789e-7, "1.234567890123457e-7" },
        { std::numeric_limits<double>::quiet_NaN(), "0.0" }, { std::numeric_limits<double>::infinity(), "0.0" },
    };

    for (auto& c : cases)
        EXPECT_EQ (JsonLayout::formatDouble (c.value), c.text) << c.value;

    EXPECT_EQ (JsonLayout::quote (juce::CharPointer_UTF8 ("C:\\S\xc3\xa4tze \"1\"\n\x01")),
               juce::CharPointer_UTF8 ("\"C:\\\\S\xc3\xa4tze \\\"1\\\"\\n\\u0001\""));
}

// Pins the manifest byte for byte and the order of the entries, so that any change in spacing,
// line ends, key order or number format shows.
TEST (WavetableSetFile, WritesTheManifestLayoutAndEntryOrder)
{
    TempFolder temp;
    auto file = temp.folder.getChildFile ("layout.vtmwt");

    WavetableSet set;
    set.bankCount = 3;
    set.waveCounts = { 4, 2, 1, 3 };
    auto& slot = set.slots[0][1];
    slot.samples = ramp (100);
    slot.sampleRate = 44100.0;
    slot.windowStart = 0.25f;
    slot.windowEnd = 0.790011167526245f;
    slot.source = "C:\\Audio\\tone.wav";
    slot.touched = true;
    set.slots[2][0].samples = ramp (50);
    // Filled after B3 W0 to show that entries follow bank and wave, not the order of filling. It
    // also lies past its bank's wave count of 2, and its audio is still written.
    set.slots[1][3].samples = ramp (10);

    ASSERT_EQ (writeWavetableSet (set, file), "");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto entries = localEntries (bytes);
    // Method 0 is stored and 8 is deflated: FLAC is compressed already, so only the manifest is
    // packed. The manifest comes last.
    const std::vector<std::pair<juce::String, int>> expected { { "slots/B1_W1.flac", 0 }, { "slots/B2_W3.flac", 0 },
                                                               { "slots/B3_W0.flac", 0 }, { "manifest.json", 8 } };
    EXPECT_EQ (entries, expected);

    auto json = manifestOf (file);
    // The first slot has no samples, so it has no "audio" key and keeps its default values; the
    // second shows the key and the doubled backslashes of its source.
    const juce::String head = "{\r\n"
                              "  \"format\": \"vtm-wavetable-set\",\r\n"
                              "  \"version\": 2,\r\n"
                              "  \"bankCount\": 3,\r\n"
                              "  \"waveCounts\": [\r\n"
                              "    4,\r\n"
                              "    2,\r\n"
                              "    1,\r\n"
                              "    3\r\n"
                              "  ],\r\n"
                              "  \"slots\": [\r\n"
                              "    {\r\n"
                              "      \"bank\": 0,\r\n"
                              "      \"wave\": 0,\r\n"
                              "      \"sampleRate\": 0.0,\r\n"
                              "      \"windowStart\": 0.0,\r\n"
                              "      \"windowEnd\": 1.0,\r\n"
                              "      \"source\": \"\",\r\n"
                              "      \"touched\": false\r\n"
                              "    },\r\n"
                              "    {\r\n"
                              "      \"bank\": 0,\r\n"
                              "      \"wave\": 1,\r\n"
                              "      \"sampleRate\": 44100.0,\r\n"
                              "      \"windowStart\": 0.25,\r\n"
                              "      \"windowEnd\": 0.790011167526245,\r\n"
                              "      \"source\": \"C:\\\\Audio\\\\tone.wav\",\r\n"
                              "      \"touched\": true,\r\n"
                              "      \"audio\": \"slots/B1_W1.flac\"\r\n"
                              "    },\r\n";
    EXPECT_TRUE (json.startsWith (head)) << json;
    // The text ends at the closing brace, with no line end after it.
    EXPECT_TRUE (json.endsWith ("      \"touched\": false\r\n    }\r\n  ]\r\n}")) << json;
    // With each CR LF pair taken out, a newline that is left would be one written without its CR.
    EXPECT_EQ (json.replace ("\r\n", "").indexOfChar ('\n'), -1);
}

TEST (WavetableSetFile, EntriesCarryTheTimeOfWritingInValidZipFields)
{
    struct Case { int hours, minutes, seconds; };
    // Odd seconds matter because the zip field counts in twos: 15:47:31 must come back as
    // 15:47:30, and 23:59:59 as 23:59:58 without carrying into the next day.
    const Case cases[] = { { 15, 47, 0 }, { 15, 47, 1 }, { 15, 47, 31 }, { 15, 47, 40 }, { 23, 59, 59 } };

    for (auto& c : cases)
    {
        juce::ZipFile::Builder builder;
        // The builder packs the time into the zip fields itself, so this tests zipEntryTime
        // together with what JUCE makes of its result. JUCE counts months from 0, so 11 is the
        // December expected below.
        builder.addEntry (new juce::MemoryInputStream (text ("x"), true), 0, "x",
                          zipEntryTime (juce::Time (2026, 11, 31, c.hours, c.minutes, c.seconds, 0, true)));
        juce::MemoryBlock archive;
        juce::MemoryOutputStream out (archive, false);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
        out.flush();

        auto times = localEntryTimes (archive);
        ASSERT_EQ (times.size(), 1u);
        auto& t = times[0];
        EXPECT_EQ (juce::String::formatted ("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hours, t.minutes, t.seconds),
                   juce::String::formatted ("2026-12-31 %02d:%02d:%02d", c.hours, c.minutes, c.seconds / 2 * 2));
    }

    // A whole set: every entry carries the time at which it was written.
    TempFolder temp;
    auto file = temp.folder.getChildFile ("stamped.vtmwt");
    WavetableSet set;
    set.slots[1][2].samples = ramp (64);

    // Rounded down to a whole two-second step, as the stamps are. Without this, an entry written
    // in an odd second would seem older than the start of the write.
    const auto before = juce::Time::getCurrentTime().toMilliseconds() / 2000 * 2000;
    ASSERT_EQ (writeWavetableSet (set, file), "");
    const auto after = juce::Time::getCurrentTime().toMilliseconds();

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto times = localEntryTimes (bytes);
    // One slot with samples and the manifest.
    ASSERT_EQ (times.size(), 2u);

    for (auto& t : times)
    {
        // The fields have room for 62 seconds and 63 minutes, so their ranges are checked before a
        // Time is built, which could carry the excess over into a believable later time.
        ASSERT_LT (t.seconds, 60);
        ASSERT_LT (t.minutes, 60);
        const auto stamp = juce::Time (t.year, t.month - 1, t.day, t.hours, t.minutes, t.seconds, 0, true).toMilliseconds();
        EXPECT_GE (stamp, before);
        EXPECT_LE (stamp, after);
    }
}

// Gives each slot its own length and source and varies the other fields by bank and wave, so that
// slots exchanged or shifted by one would be noticed.
TEST (WavetableSetFile, RoundTripKeepsEverySlotValue)
{
    TempFolder temp;
    auto file = temp.folder.getChildFile ("round.vtmwt");

    WavetableSet set;
    set.bankCount = 4;
    set.waveCounts = { 1, 2, 3, 4 };

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            auto& s = set.slots[(size_t) b][(size_t) w];
            // The lengths run from 1000 to 1555 samples, and the ramps leave the range from -1 to
            // 1, so clipping is part of the trip.
            s.samples = ramp (1000 + 37 * (b * 4 + w), -1.3f + 0.1f * (float) w, 0.8f + 0.2f * (float) b);
            s.sampleRate = (b + w) % 3 == 0 ? 0.0 : 22050.0 * (1 + b);
            s.windowStart = 0.1f * (float) w;
            s.windowEnd = 0.5f + 0.1f * (float) b;
            s.source = juce::String (juce::CharPointer_UTF8 ("C:\\Kl\xc3\xa4nge\\\xe6\xb3\xa2 ")) + juce::String (b * 4 + w) + ".wav";
            s.touched = (b + w) % 2 == 1;
        }
    }

    // A slot without samples has no audio entry, yet its rate, window, source and touched flag
    // must still come back from the manifest.
    set.slots[3][2].samples.clear();
    // Far fewer samples than a usual FLAC block, with values at, inside and far beyond full scale.
    set.slots[1][1].samples = { 0.5f, -0.25f, 1.0f, -1.0f, 1.5f, -7.0f, flacStep * 3.0f };

    ASSERT_EQ (writeWavetableSet (set, file), "");

    WavetableSet back;
    // Set beforehand so that the reader has to clear the flag; one that left it alone would fail
    // below.
    back.legacyTwoWaves = true;
    ASSERT_EQ (readWavetableSetFile (file, back), "");

    EXPECT_EQ (back.bankCount, 4);
    EXPECT_EQ (back.waveCounts, set.waveCounts);
    EXPECT_FALSE (back.legacyTwoWaves);

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            SCOPED_TRACE ("slot " + std::to_string (b) + "," + std::to_string (w));
            auto& s = set.slots[(size_t) b][(size_t) w];
            auto& r = back.slots[(size_t) b][(size_t) w];
            EXPECT_EQ (r.sampleRate, s.sampleRate);
            EXPECT_EQ (r.windowStart, s.windowStart);
            EXPECT_EQ (r.windowEnd, s.windowEnd);
            EXPECT_EQ (r.source, s.source);
            EXPECT_EQ (r.touched, s.touched);
            ASSERT_EQ (r.samples.size(), s.samples.size());

            for (size_t i = 0; i < s.samples.size(); ++i)
                ASSERT_NEAR (r.samples[i], juce::jlimit (-1.0f, 1.0f, s.samples[i]), flacStep) << i;
        }
    }

    // A slot of rate 0 travels as a 48000 Hz FLAC.
    juce::ZipFile zip (file);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (zip.createStreamForEntry (zip.getIndexOfFileName ("slots/B1_W0.flac")), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 1u);
}

TEST (WavetableSetFile, OpeningAndSavingAgainKeepsEverySampleBitForBit)
{
    // Samples on a 24-bit step come back as they were, those beyond full scale at its ends and
    // those between two steps as the nearer one.
    struct Case { float saved, read; };
    // 1.0 would be step 8388608, one more than 24 bits hold, so it reads as 1 - flacStep, while
    // -1.0 is exactly the lowest step. The last four cases show rounding to the nearest step on
    // both sides of zero: -1000.51 steps become -1001 and -1000.49 become -1000.
    const Case cases[] = {
        { 1.0f, 1.0f - flacStep }, { 1.5f, 1.0f - flacStep }, { 1.0f - flacStep, 1.0f - flacStep },
        { 1.0f - 2.0f * flacStep, 1.0f - 2.0f * flacStep }, { 0.5f, 0.5f }, { 0.5f + flacStep, 0.5f + flacStep },
        { 0.5f - flacStep, 0.5f - flacStep }, { 0.75f, 0.75f }, { flacStep, flacStep }, { 0.0f, 0.0f },
        { -flacStep, -flacStep }, { -0.5f, -0.5f }, { -0.5f - flacStep, -0.5f - flacStep },
        { -1.0f + flacStep, -1.0f + flacStep }, { -1.0f, -1.0f }, { -2.0f, -1.0f },
        { 1000.49f * flacStep, 1000.0f * flacStep }, { 1000.51f * flacStep, 1001.0f * flacStep },
        { -1000.49f * flacStep, -1000.0f * flacStep }, { -1000.51f * flacStep, -1001.0f * flacStep },
    };

    WavetableSet set;
    auto& edges = set.slots[0][0].samples;

    for (auto& c : cases)
        edges.push_back (c.saved);

    // Anywhere else on the scale, on a step or between steps.
    juce::Random random (11);

    for (int i = 0; i < 20000; ++i)
    {
        // Draws from -8388608 to 8388607, the whole 24-bit range. A float has 24 significant bits,
        // so each of these steps is exact and can be compared for equality later.
        set.slots[1][2].samples.push_back ((float) (random.nextInt (1 << 24) - (1 << 23)) * flacStep);
        set.slots[3][3].samples.push_back (random.nextFloat() * 2.0f - 1.0f);
    }

    TempFolder temp;
    auto file = temp.folder.getChildFile ("resaved.vtmwt");
    ASSERT_EQ (writeWavetableSet (set, file), "");

    WavetableSet first;
    ASSERT_EQ (readWavetableSetFile (file, first), "");

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (first.slots[0][0].samples[i], cases[i].read) << cases[i].saved;

    EXPECT_EQ (first.slots[1][2].samples, set.slots[1][2].samples);

    // Rounding to the nearest step leaves an error of at most half a step; cutting off the
    // fraction would leave up to a whole one.
    for (size_t i = 0; i < set.slots[3][3].samples.size(); ++i)
        ASSERT_NEAR (first.slots[3][3].samples[i], set.slots[3][3].samples[i], flacStep / 2) << i;

    // Each round opens and saves the file that the round before left, but compares with the first
    // reading. An error that grows by one step with each save would therefore show.
    for (int cycle = 1; cycle <= 3; ++cycle)
    {
        SCOPED_TRACE ("save " + std::to_string (cycle));
        WavetableSet opened;
        ASSERT_EQ (readWavetableSetFile (file, opened), "");
        ASSERT_EQ (writeWavetableSet (opened, file), "");

        WavetableSet again;
        ASSERT_EQ (readWavetableSetFile (file, again), "");

        for (auto [bank, wave] : { std::pair (0, 0), std::pair (1, 2), std::pair (3, 3) })
            EXPECT_EQ (again.slots[(size_t) bank][(size_t) wave].samples, first.slots[(size_t) bank][(size_t) wave].samples);
    }
}

// A set without samples still saves: the manifest lists its sixteen slots, bank by bank, and none
// of them names an audio entry.
TEST (WavetableSetFile, EmptySetHoldsOnlyTheManifest)
{
    TempFolder temp;
    auto file = temp.folder.getChildFile ("empty.vtmwt");
    ASSERT_EQ (writeWavetableSet ({}, file), "");

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto entries = localEntries (bytes);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].first, "manifest.json");

    auto parsed = juce::JSON::parse (manifestOf (file));
    ASSERT_EQ (parsed["slots"].size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ ((int) parsed["slots"][i]["bank"], i / 4);
        EXPECT_EQ ((int) parsed["slots"][i]["wave"], i % 4);
        EXPECT_FALSE (parsed["slots"][i].hasProperty ("audio"));
    }

    WavetableSet back;
    // Differs from the expected 1, so the value checked below must have come from the file.
    back.bankCount = 3;
    ASSERT_EQ (readWavetableSetFile (file, back), "");
    EXPECT_EQ (back.bankCount, 1);
}

TEST (WavetableSetFile, UnusableSampleRatesStillSaveTheSamples)
{
    TempFolder temp;
    auto file = temp.folder.getChildFile ("rates.vtmwt");
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { double rate, readBack; };
    // NaN and the infinities come back as 0, since the manifest writes them so. The others come
    // back exactly, even where FLAC has no such rate, because the slot's rate is kept in the
    // manifest and not taken from the audio.
    const Case cases[] = { { nan, 0.0 }, { inf, 0.0 }, { -inf, 0.0 }, { 1.0e12, 1.0e12 }, { 70001.0, 70001.0 },
                           { -5.0, -5.0 }, { 0.5, 0.5 }, { 96000.0, 96000.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        WavetableSet set;
        set.slots[0][0].samples = ramp (300);
        set.slots[0][0].sampleRate = c.rate;
        ASSERT_EQ (writeWavetableSet (set, file), "");

        WavetableSet back;
        ASSERT_EQ (readWavetableSetFile (file, back), "");
        EXPECT_EQ (back.slots[0][0].sampleRate, c.readBack);
        EXPECT_EQ (back.slots[0][0].samples.size(), 300u);
    }

    // The encoder alone refuses these rates with an empty block. That the sets above still kept
    // their 300 samples means the writer must hand it a usable rate in their place.
    EXPECT_TRUE (encodeSlotAudio (ramp (10), nan).isEmpty());
    EXPECT_TRUE (encodeSlotAudio (ramp (10), 0.0).isEmpty());
    EXPECT_TRUE (encodeSlotAudio (ramp (10), 1.0e12).isEmpty());
    EXPECT_FALSE (encodeSlotAudio (ramp (10), 44100.0).isEmpty());
}

TEST (WavetableSetFile, ReaderRefusesWhatIsNoSet)
{
    // The writer lives in an inner scope because its destructor completes the WAV header and trims
    // the block; only after that is the block a whole file.
    juce::MemoryBlock wav;
    {
        juce::WavAudioFormat format;
        auto* out = new juce::MemoryOutputStream (wav, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 48000.0, 1, 16, {}, 0));
        auto samples = ramp (100);
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, 100);
    }

    // A parser that goes one call deeper for each of these 100,000 brackets could run out of
    // stack; the reader has to answer with a refusal instead.
    juce::String deep = "{ \"format\": \"vtm-wavetable-set\", \"x\": " + juce::String::repeatedString ("[", 100000) + " }";
    // Good JSON followed by blanks, so only its size can be the reason to refuse it. Deflated it
    // is tiny, which means the limit has to be applied to the unpacked size.
    juce::String huge = manifest ("") + juce::String::repeatedString (" ", WavetableSetFile::maxManifestBytes);

    struct Case { const char* name; juce::MemoryBlock archive; const char* error; };
    // Two kinds of refusal: what cannot be recognised as a set, and a set whose version is above
    // 2. The entry name and the format are compared exactly, with case and folder. A version too
    // large for a double counts as newer, not as broken.
    const Case cases[] = {
        { "plain text",          text ("just some words"),                                          " is not a wavetable set" },
        { "a WAV file",          wav,                                                               " is not a wavetable set" },
        { "no manifest",         makeArchive ({ { "slots/B1_W0.flac", text ("x") } }),              " is not a wavetable set" },
        { "manifest misnamed",   makeArchive ({ { "Manifest.json", text (manifest ("")) } }),       " is not a wavetable set" },
        { "manifest in folder",  makeArchive ({ { "set/manifest.json", text (manifest ("")) } }),   " is not a wavetable set" },
        { "manifest not JSON",   makeArchive ({ { "manifest.json", text ("{ format: 1") } }),       " is not a wavetable set" },
        { "no format",           makeArchive ({ { "manifest.json", text ("{ \"version\": 2 }") } }), " is not a wavetable set" },
        { "format in capitals",  makeArchive ({ { "manifest.json", text ("{ \"format\": \"VTM-wavetable-set\" }") } }), " is not a wavetable set" },
        { "nested too deep",     makeArchive ({ { "manifest.json", text (deep), 9 } }),             " is not a wavetable set" },
        { "manifest too large",  makeArchive ({ { "manifest.json", text (huge), 9 } }),             " is not a wavetable set" },
        { "version 3",           makeArchive ({ { "manifest.json", text (manifest ("", "\"version\": 3")) } }), " needs a newer Tool" },
        { "version beyond a double", makeArchive ({ { "manifest.json", text (manifest ("", "\"version\": 1e400")) } }), " needs a newer Tool" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WavetableSet set;
        // Marker values that a refused read must leave in place.
        set.bankCount = 3;
        set.slots[1][1].samples = { 0.5f };
        EXPECT_EQ (readFromMemory (c.archive, set), juce::String ("test.vtmwt") + c.error);
        EXPECT_EQ (set.bankCount, 3);
        EXPECT_EQ (set.slots[1][1].samples.size(), 1u);
    }

    TempFolder temp;
    auto notASet = temp.folder.getChildFile ("notes.vtmwt");
    notASet.replaceWithText ("hello");
    WavetableSet set;
    EXPECT_EQ (readWavetableSetFile (notASet, set), "notes.vtmwt is not a wavetable set");
}

// Values out of range do not refuse a set: each is brought to the nearest allowed value or its
// slot object is skipped, and the rest is still read.
TEST (WavetableSetFile, ReaderClampsAndSkipsOutOfRangeValues)
{
    auto flac = encodeSlotAudio (ramp (64), 48000.0);

    struct Case
    {
        const char* name;
        juce::String json;
        // Runs on the set after a successful read; each case checks only the fields its manifest
        // is about.
        std::function<void (const WavetableSet&)> check;
    };

    // The bank count is held between 1 and 4, also when the number is too large for an int or a
    // double, and is 1 when missing. Wave counts are held to the same range one by one, and those
    // missing at the end are 4: [0, 7] gives 1, 4, 4, 4.
    const Case cases[] = {
        { "bank count 0", manifest ("", "\"version\": 2, \"bankCount\": 0"), [] (auto& s) { EXPECT_EQ (s.bankCount, 1); } },
        { "bank count 9", manifest ("", "\"version\": 2, \"bankCount\": 9"), [] (auto& s) { EXPECT_EQ (s.bankCount, 4); } },
        { "bank count huge", manifest ("", "\"version\": 2, \"bankCount\": 1e300"), [] (auto& s) { EXPECT_EQ (s.bankCount, 4); } },
        { "bank count beyond a double", manifest ("", "\"version\": 2, \"bankCount\": 1e400"), [] (auto& s) { EXPECT_EQ (s.bankCount, 4); } },
        { "bank count missing", manifest ("", "\"version\": 2"), [] (auto& s) { EXPECT_EQ (s.bankCount, 1); } },
        { "two wave counts", manifest ("", "\"version\": 2, \"waveCounts\": [0, 7]"),
          [] (auto& s) { EXPECT_EQ (s.waveCounts, (std::array<int, 4> { 1, 4, 4, 4 })); } },
        { "three wave counts", manifest ("", "\"version\": 2, \"waveCounts\": [2, 3, 1]"),
          [] (auto& s) { EXPECT_EQ (s.waveCounts, (std::array<int, 4> { 2, 3, 1, 4 })); } },
        { "windows",
          manifest ("{ \"bank\": 1, \"wave\": 2, \"windowStart\": -0.5, \"windowEnd\": 1.7 },"
                    "{ \"bank\": 2, \"wave\": 3, \"windowStart\": 0.3, \"windowEnd\": 0.2 },"
                    "{ \"bank\": 3, \"wave\": 0, \"windowStart\": 1e300, \"windowEnd\": -1e300 }"),
          [] (auto& s)
          {
              // The start is held between 0 and 1 first, then the end between that start and 1. So
              // 0.3 and 0.2 become 0.3 and 0.3, and 1e300 and -1e300 become 1 and 1: a window may
              // be empty but not reversed.
              EXPECT_EQ (s.slots[1][2].windowStart, 0.0f);
              EXPECT_EQ (s.slots[1][2].windowEnd, 1.0f);
              EXPECT_EQ (s.slots[2][3].windowStart, 0.3f);
              EXPECT_EQ (s.slots[2][3].windowEnd, 0.3f);
              EXPECT_EQ (s.slots[3][0].windowStart, 1.0f);
              EXPECT_EQ (s.slots[3][0].windowEnd, 1.0f);
          } },
        { "slots outside the set",
          manifest ("{ \"bank\": 4, \"wave\": 0, \"source\": \"four\" }, { \"bank\": -1, \"wave\": 1, \"source\": \"minus\" },"
                    "{ \"bank\": 0, \"wave\": 4, \"source\": \"wave four\" }"),
          [] (auto& s)
          {
              // An index outside the set must not wrap round or be clamped into it, so each slot
              // is searched for a source that strayed in.
              for (auto& bank : s.slots)
                  for (auto& slot : bank)
                      EXPECT_TRUE (slot.source.isEmpty());
          } },
        { "audio entry missing",
          manifest ("{ \"bank\": 0, \"wave\": 1, \"sampleRate\": 44100.0, \"source\": \"kept\", \"touched\": true, \"audio\": \"slots/none.flac\" }"),
          [] (auto& s)
          {
              // An audio name that the archive does not hold is no error, unlike an entry that is
              // there but does not decode; the slot's other values are still taken.
              EXPECT_TRUE (s.slots[0][1].samples.empty());
              EXPECT_EQ (s.slots[0][1].sampleRate, 44100.0);
              EXPECT_EQ (s.slots[0][1].source, "kept");
              EXPECT_TRUE (s.slots[0][1].touched);
          } },
        { "later object overwrites, samples only from an existing entry",
          manifest ("{ \"bank\": 0, \"wave\": 0, \"source\": \"first\", \"audio\": \"a.flac\" },"
                    "{ \"bank\": 0, \"wave\": 0, \"source\": \"second\", \"audio\": \"gone.flac\" },"
                    "{ \"bank\": 0, \"wave\": 1, \"audio\": \"a.flac\" }, { \"bank\": 1, \"wave\": 1, \"audio\": \"a.flac\" },"
                    "{ \"bank\": 0, \"wave\": 2, \"audio\": \"a.flac\" }, { \"bank\": 0, \"wave\": 2, \"audio\": \"gone.flac\" }"),
          [] (auto& s)
          {
              // The later object for the same slot replaces the source, but its audio entry does
              // not exist, so the samples the first object brought stay.
              EXPECT_EQ (s.slots[0][0].source, "second");
              EXPECT_EQ (s.slots[0][0].samples.size(), 64u);
              EXPECT_EQ (s.slots[0][1].samples.size(), 64u);
              // Several slots may name one entry, and each gets the samples.
              EXPECT_EQ (s.slots[1][1].samples, s.slots[0][1].samples);
              EXPECT_EQ (s.slots[0][2].samples.size(), 64u);
          } },
        { "legacy without version",
          "{ \"format\": \"vtm-wavetable-set\", \"bankCount\": 2, \"waveCounts\": [4, 4, 4, 4], \"slots\": ["
          "{ \"bank\": 0, \"wave\": 1, \"source\": \"one\" }, { \"bank\": 0, \"wave\": 2, \"source\": \"two\" } ] }",
          [] (auto& s)
          {
              // A set without a version, or of version 1, has two waves in each bank. The count
              // becomes 2 whatever the manifest says, here 4, and objects for waves 2 and 3 are
              // skipped.
              EXPECT_TRUE (s.legacyTwoWaves);
              EXPECT_EQ (s.bankCount, 2);
              EXPECT_EQ (s.waveCounts, (std::array<int, 4> { 2, 2, 2, 2 }));
              EXPECT_EQ (s.slots[0][1].source, "one");
              EXPECT_TRUE (s.slots[0][2].source.isEmpty());
          } },
        { "legacy version 1", manifest ("{ \"bank\": 1, \"wave\": 3, \"source\": \"three\" }", "\"version\": 1"),
          [] (auto& s)
          {
              EXPECT_TRUE (s.legacyTwoWaves);
              EXPECT_EQ (s.waveCounts, (std::array<int, 4> { 2, 2, 2, 2 }));
              EXPECT_TRUE (s.slots[1][3].source.isEmpty());
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The same archive layout serves each case; only those whose manifest names a.flac make
        // use of its 64 samples.
        auto archive = makeArchive ({ { "a.flac", flac }, { "manifest.json", text (c.json), 9 } });
        WavetableSet set;
        ASSERT_EQ (readFromMemory (archive, set), "");
        c.check (set);
    }
}

// Covers the line between what must be read and what must be refused: a valid entry that is
// unusually large, an entry that is present but undecodable, and an archive with bytes after its
// end.
TEST (WavetableSetFile, ValidSetsReadWhateverTheirEntriesHoldAndAnUnreadableSlotIsReported)
{
    // Noise in 24-bit stereo hardly compresses: well under the slot limit in samples, but more
    // bytes than a mono slot of the limit could take.
    const int frames = 2900000;
    juce::Random random (7);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);

    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i] = random.nextFloat() * 1.8f - 0.9f;
        right[(size_t) i] = random.nextFloat() * 1.8f - 0.9f;
    }

    juce::MemoryBlock stereo;
    {
        // The writer's end of scope completes the FLAC stream and its header, so the size checked
        // below is the final one.
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (stereo, false), 48000.0, 2, 24, {}, 0));
        const float* channels[] = { left.data(), right.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, frames));
    }
    // Makes sure of the test's own premise: 2,900,000 stereo frames are 17.4 million bytes before
    // packing, and if the noise packed too well, a limit on bytes would pass here unnoticed.
    ASSERT_GT (stereo.getSize(), (size_t) WavetableSetFile::maxSamplesPerSlot * 4);

    auto slot = [] (int bank, int wave, const char* audio)
    {
        return juce::String::formatted ("{ \"bank\": %d, \"wave\": %d, \"audio\": \"%s\" }", bank, wave, audio);
    };

    auto archive = makeArchive ({ { "stereo.flac", stereo }, { "manifest.json", text (manifest (slot (1, 2, "stereo.flac"))), 9 } });
    WavetableSet set;
    ASSERT_EQ (readFromMemory (archive, set), "");
    ASSERT_EQ (set.slots[1][2].samples.size(), (size_t) frames);
    // Left and right are separate noise, so one sample in the middle is enough to show that the
    // left channel was taken.
    EXPECT_NEAR (set.slots[1][2].samples[12345], left[12345], flacStep);

    // A named entry that is there but does not decode refuses the set and names the slot.
    auto damaged = makeArchive ({ { "a.flac", encodeSlotAudio (ramp (64), 48000.0) }, { "bad.flac", text ("not flac") },
                                  { "manifest.json", text (manifest (slot (0, 0, "a.flac") + ", " + slot (2, 3, "bad.flac"))), 9 } });
    // B1 W0 decodes without trouble and comes first, yet its samples must not reach the set once a
    // later slot fails. The reader therefore has to finish decoding before it changes what the
    // caller holds.
    set.slots[0][0].samples = { 0.25f };
    EXPECT_EQ (readFromMemory (damaged, set), juce::String::fromUTF8 ("test.vtmwt: B3 \xc2\xb7 W3 could not be read"));
    EXPECT_EQ (set.slots[0][0].samples, std::vector<float> { 0.25f });

    // Bytes after the archive, as far back as JUCE looks for its directory, still read as a set.
    TempFolder temp;
    WavetableSet small;
    small.slots[0][1].samples = ramp (32);

    // 70,000 bytes are already more than the 65,535 a zip comment can have. A million still read
    // and 1,100,000 do not, so the limit of the search lies between them.
    for (auto extra : { 70000, 1000000, 1100000 })
    {
        auto file = temp.folder.getChildFile ("trailing" + juce::String (extra) + ".vtmwt");
        ASSERT_EQ (writeWavetableSet (small, file), "");
        // JUCE opens an existing file for writing at its end, so the zeros are appended to the
        // archive.
        juce::FileOutputStream out (file);
        juce::MemoryBlock zeros ((size_t) extra, true);
        out.write (zeros.getData(), zeros.getSize());
        out.flush();

        WavetableSet read;
        const auto result = readWavetableSetFile (file, read);

        if (extra <= 1000000)
        {
            EXPECT_EQ (result, "") << extra;
            EXPECT_EQ (read.slots[0][1].samples.size(), 32u) << extra;
        }
        else
        {
            EXPECT_EQ (result, file.getFileName() + " is not a wavetable set") << extra;
        }
    }
}

// Damages a good set in different places and checks that each kind is noticed, by the archive's
// checksum or, where that agrees, by what the FLAC stream says of itself. Streams that merely
// leave out such statements must still be read.
TEST (WavetableSetFile, ASetThatDoesNotReadBackAsWrittenIsRefused)
{
    WavetableSet saved;
    juce::Random random (3);

    for (auto [bank, wave] : { std::pair (0, 0), std::pair (1, 1), std::pair (3, 2) })
        for (int i = 0; i < 60000; ++i)
            saved.slots[(size_t) bank][(size_t) wave].samples.push_back (random.nextFloat() * 1.6f - 0.8f);

    TempFolder temp;
    const auto file = temp.folder.getChildFile ("damaged.vtmwt");
    ASSERT_EQ (writeWavetableSet (saved, file), "");
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));

    // Finds an entry by name. A missing one is reported as a failure and answered with an empty
    // entry, because ASSERT cannot be used in a function that returns a value.
    const auto entryOf = [] (const juce::MemoryBlock& archive, const juce::String& name)
    {
        for (auto& e : localHeaders (archive))
            if (e.name == name)
                return e;

        ADD_FAILURE() << name;
        return LocalEntry { name, 0, 0, 0 };
    };

    const auto scramble = [] (juce::MemoryBlock& bytes, size_t start, size_t count)
    {
        juce::Random noise (5);

        // The value combined with each byte is 1 to 255 and never 0, so each byte in the range
        // really changes. The fixed seed gives the same damage on each run.
        for (size_t i = start; i < start + count && i < bytes.getSize(); ++i)
            static_cast<uint8_t*> (bytes.getData())[i] ^= (uint8_t) (1 + noise.nextInt (255));
    };

    // The B2 W1 FLAC stream alone, to damage inside an archive whose own checks then agree.
    const auto flacEntry = entryOf (written, "slots/B2_W1.flac");
    // Slot entries are stored without compression, so the bytes of the entry are the FLAC stream
    // itself.
    const juce::MemoryBlock flac (static_cast<const char*> (written.getData()) + flacEntry.start, flacEntry.size);
    // The builder works out the checksum from the audio it is given, damaged or not, so only
    // checks on the FLAC stream can notice the damage.
    const auto inConsistentArchive = [&saved] (const juce::MemoryBlock& audio)
    {
        return makeArchive ({ { "slots/B2_W1.flac", audio },
                              { "manifest.json", text (manifest ("{ \"bank\": 1, \"wave\": 1, \"audio\": \"slots/B2_W1.flac\" }")), 9 } });
    };

    const auto couldNotRead = juce::String::fromUTF8 ("damaged.vtmwt: B2 \xc2\xb7 W1 could not be read");

    // An encoder that streams can go back to write neither the signature nor always the length.
    const auto withoutSignature = [] (juce::MemoryBlock f) { std::fill_n (static_cast<uint8_t*> (f.getData()) + 26, 16, 0); return f; };
    // STREAMINFO starts at byte 8. Its 36-bit sample total takes the low half of byte 21 and bytes
    // 22 to 25, and the MD5 signature the 16 bytes from 26 on. Zero in either means "not known".
    // The high half of byte 21 belongs to the bit depth and is kept.
    const auto withoutLength = [] (juce::MemoryBlock f)
    {
        auto* bytes = static_cast<uint8_t*> (f.getData());
        bytes[21] &= 0xf0;
        std::fill_n (bytes + 22, 4, 0);
        return f;
    };

    // Where the first frame from the given byte on begins. Frames of one block size begin with the
    // same four bytes as the stream's first frame, which follows the last metadata block.
    const auto frameFrom = [] (const juce::MemoryBlock& f, size_t from)
    {
        auto* bytes = static_cast<const uint8_t*> (f.getData());
        size_t first = 4;

        // Byte 0 of a block header marks the last block with its top bit, and bytes 1 to 3 give
        // the length. The step also runs after the last block, which leaves the position on the
        // first frame. STREAMINFO alone moves it from 4 to 4 + 4 + 34 = 42.
        for (bool last = false; ! last; first += 4 + (size_t) ((bytes[first + 1] << 16) | (bytes[first + 2] << 8) | bytes[first + 3]))
            last = (bytes[first] & 0x80) != 0;

        for (auto at = from; at + 4 <= f.getSize(); ++at)
            if (std::memcmp (bytes + at, bytes + first, 4) == 0)
                return at;

        ADD_FAILURE() << "no frame from byte " << from;
        return f.getSize();
    };

    struct Case { const char* name; std::function<juce::MemoryBlock()> make; juce::String error; };
    // The place of the damage decides the message: a slot's audio names the slot, a spoilt
    // manifest makes the set damaged, and a file that has lost the directory at its end is no set
    // at all. Each maker changes a copy, so the cases do not affect one another.
    const Case cases[] = {
        { "400 bytes of a slot's audio scrambled",
          [&] { auto b = written; scramble (b, flacEntry.start + flacEntry.size / 2, 400); return b; }, couldNotRead },
        { "a byte of a slot's FLAC metadata changed, its audio intact",
          [&]
          {
              auto b = written;
              auto* bytes = static_cast<uint8_t*> (b.getData()) + flacEntry.start;
              EXPECT_EQ (bytes[42] & 0x7f, 4) << "a comment block follows STREAMINFO";
              // The block's header takes bytes 42 to 45 and the vendor text's length 46 to 49, so
              // byte 52 is a letter of that text. FLAC keeps no checksum over it, which leaves the
              // archive's own checksum to notice the change.
              bytes[52] ^= 0x20;
              return b;
          }, couldNotRead },
        { "the manifest scrambled",
          [&] { auto b = written; auto m = entryOf (b, "manifest.json"); scramble (b, m.start + m.size / 2, 40); return b; },
          "damaged.vtmwt is damaged" },
        { "the file cut off", [&] { auto b = written; b.setSize (b.getSize() * 2 / 3); return b; },
          "damaged.vtmwt is not a wavetable set" },
        { "audio frames scrambled, the archive's checksum made to agree",
          [&] { auto f = flac; scramble (f, f.getSize() / 2, 400); return inConsistentArchive (f); }, couldNotRead },
        { "audio cut short, the archive's checksum made to agree",
          [&] { auto f = flac; f.setSize (f.getSize() / 2); return inConsistentArchive (f); }, couldNotRead },
        { "audio of another signature, the archive's checksum made to agree",
          [&] { auto f = flac; static_cast<uint8_t*> (f.getData())[30] ^= 1; return inConsistentArchive (f); }, couldNotRead },
        { "audio without a signature cut short of its stated length after a whole frame",
          [&] { auto f = withoutSignature (flac); f.setSize (frameFrom (f, f.getSize() / 2)); return inConsistentArchive (f); },
          couldNotRead },
        // Steady audio: no byte pair in its frames looks like a sync, so the decoder that lost it
        // finds it again only at the next frame, with nothing else to show for the frame it skipped.
        { "steady audio without a signature or a length, a frame's sync lost in the middle",
          [&]
          {
              auto f = withoutLength (withoutSignature (encodeSlotAudio (std::vector<float> (60000, 0.25f), 48000.0)));
              // A frame starts with the byte 0xff of its sync code; with 0 there the decoder
              // passes over that one frame and all the others stay intact.
              static_cast<uint8_t*> (f.getData())[frameFrom (f, f.getSize() / 2)] = 0;
              return inConsistentArchive (f);
          }, couldNotRead },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = c.make();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // Filled with markers again: neither the bank count nor the very slot that is damaged may
        // change when the file is refused.
        WavetableSet set;
        set.bankCount = 3;
        set.slots[1][1].samples = { 0.25f };
        EXPECT_EQ (readWavetableSetFile (file, set), c.error);
        EXPECT_EQ (set.bankCount, 3);
        EXPECT_EQ (set.slots[1][1].samples, std::vector<float> { 0.25f });
    }

    // What the stream does not state cannot be checked, and what earlier versions wrote through
    // JUCE's own float conversion reads as JUCE reads it.
    juce::MemoryBlock earlier;
    {
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (earlier, false), 48000.0, 1, 24, {}, 0));
        const float* channels[] = { saved.slots[1][1].samples.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, 60000));
    }

    // The expected values come from JUCE's reader and not from the saved samples, because JUCE's
    // conversion to 24 bits and back need not return them exactly.
    std::vector<float> asJuceReadsIt (60000);
    {
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (earlier, false), true));
        float* channels[] = { asJuceReadsIt.data() };
        ASSERT_TRUE (reader->read (channels, 1, 0, 60000));
    }

    // The undamaged set as read is the reference: taking the signature or the length out of the
    // header must not change a single sample.
    WavetableSet asWritten;
    ASSERT_EQ (readFromMemory (written, asWritten), "");

    for (auto& [name, audio, expected] : { std::tuple ("no signature", withoutSignature (flac), asWritten.slots[1][1].samples),
                                           std::tuple ("no length", withoutLength (flac), asWritten.slots[1][1].samples),
                                           std::tuple ("written by an earlier version", earlier, asJuceReadsIt) })
    {
        SCOPED_TRACE (name);
        WavetableSet set;
        ASSERT_EQ (readFromMemory (inConsistentArchive (audio), set), "");
        EXPECT_EQ (set.slots[1][1].samples, expected);
    }
}

TEST (WavetableSetFile, DecodingTakesTheFirstChannelAndRefusesOversizedSlots)
{
    // A stereo FLAC contributes its left channel.
    juce::MemoryBlock stereo;
    {
        juce::FlacAudioFormat format;
        auto* out = new juce::MemoryOutputStream (stereo, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 48000.0, 2, 24, {}, 0));
        // The right channel runs the other way and further out, so a mix of the two or the wrong
        // one would miss both end values.
        auto left = ramp (500, -0.5f, 0.5f), right = ramp (500, 0.9f, -0.9f);
        const float* channels[] = { left.data(), right.data() };
        writer->writeFromFloatArrays (channels, 2, 500);
    }

    auto left = decodeSlotAudio (new juce::MemoryInputStream (stereo, false));
    ASSERT_EQ (left.size(), 500u);
    EXPECT_NEAR (left[0], -0.5f, flacStep);
    EXPECT_NEAR (left[499], 0.5f, flacStep);

    // A header that claims more samples than a slot may hold gives an empty slot. The count sits
    // in the low 32 bits of STREAMINFO's 36-bit sample total (bytes 22 to 25, big-endian).
    auto oversized = encodeSlotAudio (ramp (100), 48000.0);
    // The true total is 100, so the four highest bits of the count, in byte 21, are zero already
    // and only the lower 32 need writing. The stream still holds just 100 samples; the claim alone
    // must be enough.
    auto* header = static_cast<uint8_t*> (oversized.getData());
    const uint32_t claimed = WavetableSetFile::maxSamplesPerSlot + 1;
    header[22] = (uint8_t) (claimed >> 24);
    header[23] = (uint8_t) (claimed >> 16);
    header[24] = (uint8_t) (claimed >> 8);
    header[25] = (uint8_t) claimed;
    EXPECT_TRUE (decodeSlotAudio (new juce::MemoryInputStream (oversized, false)).empty());

    // No stream and a stream that is not FLAC give the same empty result, so that is how callers
    // learn that nothing was decoded.
    EXPECT_TRUE (decodeSlotAudio (nullptr).empty());
    EXPECT_TRUE (decodeSlotAudio (new juce::MemoryInputStream (text ("no flac here"), true)).empty());

    // A slot longer than the import limit still reads back.
    auto longSlot = encodeSlotAudio (ramp (600000), 48000.0);
    EXPECT_EQ (decodeSlotAudio (new juce::MemoryInputStream (longSlot, false)).size(), 600000u);
}

// Shows that saving over an existing file goes through a temporary one: when the write fails, the
// old file keeps its bytes and nothing else stays in the folder.
TEST (WavetableSetFile, FailedWriteLeavesTheTargetUntouched)
{
    TempFolder temp;
    auto file = temp.folder.getChildFile ("keep.vtmwt");

    WavetableSet small;
    small.slots[0][0].samples = ramp (100);
    ASSERT_EQ (writeWavetableSet (small, file), "");
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // A file-size limit makes the temporary file's writes fail part-way, as a full disk would.
    WavetableSet large;
    juce::Random random (7);

    // 640,000 samples of noise come to about 1.9 million bytes at 24 bits, far beyond the limit of
    // 200,000 set below, so the write is certain to hit it.
    for (auto& bank : large.slots)
        for (auto& slot : bank)
            for (int i = 0; i < 40000; ++i)
                slot.samples.push_back (random.nextFloat() - 0.5f);

    rlimit saved {};
    getrlimit (RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it makes
    // the write call return an error that the code under test can handle.
    auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard one stays, since a process without privileges could
    // not raise it again afterwards.
    limited.rlim_cur = 200000;
    setrlimit (RLIMIT_FSIZE, &limited);

    auto result = writeWavetableSet (large, file);

    // The limit holds for the whole process, so it is lifted before anything is checked or
    // reported. The signal handler follows, once no write can run into the limit any more.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (result, "Couldn't write keep.vtmwt");
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    // The one file is keep.vtmwt itself; the temporary file must be gone.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A folder that does not exist cannot take the temporary file.
    EXPECT_EQ (writeWavetableSet (small, temp.folder.getChildFile ("missing/set.vtmwt")), "Couldn't write set.vtmwt");
}

// The directory promises more bytes than there are and the FLAC stream breaks off half-way.
// Reading must come to an end and refuse the slot, not wait for bytes that do not arrive.
TEST (WavetableSetFile, EntryClaimingMoreBytesThanTheArchiveHoldsStillEnds)
{
    auto flac = encodeSlotAudio (ramp (3000), 48000.0);
    flac.setSize (flac.getSize() / 2);   // the last frames are cut off
    auto archive = makeArchive ({ { "slots/B1_W0.flac", flac },
                                  { "manifest.json", text (manifest ("{ \"bank\": 0, \"wave\": 0, \"audio\": \"slots/B1_W0.flac\" }")) } });

    // Make the central directory claim a far larger FLAC entry than the archive holds.
    auto* bytes = static_cast<uint8_t*> (archive.getData());

    for (size_t pos = 0; pos + 4 <= archive.getSize(); ++pos)
    {
        // The signature of a central directory header. The first one belongs to the first entry,
        // the FLAC, so the search stops there.
        if (bytes[pos] == 0x50 && bytes[pos + 1] == 0x4b && bytes[pos + 2] == 0x01 && bytes[pos + 3] == 0x02)
        {
            // Bytes 20 to 23 are the stored size, lowest byte first: this makes it 0x00ffffff, or
            // 16,777,215 bytes. The local header keeps the true size.
            bytes[pos + 20] = bytes[pos + 21] = bytes[pos + 22] = 0xff;
            bytes[pos + 23] = 0x00;
            break;
        }
    }

    WavetableSet set;
    EXPECT_EQ (readFromMemory (archive, set), juce::String::fromUTF8 ("test.vtmwt: B1 \xc2\xb7 W0 could not be read"));
    // The frames before the cut may decode, but they must not be handed over as a shorter slot.
    EXPECT_TRUE (set.slots[0][0].samples.empty());
}
