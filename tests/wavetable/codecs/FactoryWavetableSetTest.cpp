/*
 * Checks the built-in factory set twice: first as a bare zip archive read with JUCE's ZipFile and
 * FLAC reader, then through loadFactoryWavetableSet. The first pass pins the entry order and the
 * audio format, and the second pins what ends up in the slots. Both expect the same sixteen slots
 * in bank-then-wave order, so a change to the stored set or to the loader shows up here.
 */
#include <gtest/gtest.h>
#include "wavetable/codecs/WavetableSetFile.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

TEST (FactoryWavetableSet, HoldsTenCyclesAndSixRecordings)
{
    int size = 0;
    auto* data = BinaryData::getNamedResource ("VeloriaFactorySet_vtmwt", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data, BinaryData::VeloriaFactorySet_vtmwt);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("VeloriaFactorySet_vtmwt"), juce::String ("VeloriaFactorySet.vtmwt"));

    // Entry order: the sixteen slots in the writer's order, then the manifest.
    juce::MemoryInputStream stream (data, (size_t) size, false);
    // The archive reads through the stream and the stream reads the resource in place, so both
    // must outlive every entry opened below.
    juce::ZipFile archive (stream);
    ASSERT_EQ (archive.getNumEntries(), 17);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (archive.getEntry (i)->filename, slotEntryName (i / 4, i % 4));

    EXPECT_EQ (archive.getEntry (16)->filename, "manifest.json");

    juce::FlacAudioFormat flac;

    for (int i = 0; i < 16; ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (archive.createStreamForEntry (i), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
    }

    auto set = loadFactoryWavetableSet();
    EXPECT_EQ (set.bankCount, 4);
    EXPECT_EQ (set.waveCounts, (std::array<int, 4> { 4, 4, 4, 4 }));
    EXPECT_FALSE (set.legacyTwoWaves);

    // Rows are banks and columns are waves; the six true values are the recordings.
    const bool recording[4][4] = { { false, false, false, false }, { false, false, true, true },
                                   { false, true, true, false },   { true, true, false, false } };

    for (int b = 0; b < 4; ++b)
    {
        for (int w = 0; w < 4; ++w)
        {
            SCOPED_TRACE ("B" + std::to_string (b + 1) + " W" + std::to_string (w));
            auto& slot = set.slots[(size_t) b][(size_t) w];
            EXPECT_EQ (slot.source, "@factory");
            EXPECT_FALSE (slot.touched);

            if (recording[b][w])
            {
                EXPECT_EQ (slot.sampleRate, 48000.0);
                EXPECT_GE (slot.samples.size(), 101632u);
                EXPECT_LE (slot.samples.size(), 172800u);
                // The window is a fraction of the samples, so multiplying by their count gives one
                // cycle's length: 48000 / 65.6 is about 731.7 samples, give or take 5.
                auto cycle = (slot.windowEnd - slot.windowStart) * (double) slot.samples.size();
                EXPECT_NEAR (cycle, 48000.0 / 65.6, 5.0);
                EXPECT_GT (slot.windowStart, 0.0f);
            }
            else
            {
                // The FLAC entry itself says 48000 Hz, as checked above; the 0 is the slot's own
                // rate.
                EXPECT_EQ (slot.sampleRate, 0.0);
                EXPECT_EQ (slot.samples.size(), 1024u);
                EXPECT_EQ (slot.windowStart, 0.0f);
                EXPECT_EQ (slot.windowEnd, 1.0f);
            }
        }
    }
}
