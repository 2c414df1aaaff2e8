#include <gtest/gtest.h>
#include <algorithm>
#include "wavetable/ImportFixtures.h"
#include "wavetable/SlotAudio.h"

namespace
{
    struct SlotAudioReading : public ::testing::Test
    {
        SlotAudioReading()  { formats.registerBasicFormats(); }

        juce::AudioFormatManager formats;
        ImportFixtures files;

        /** Writes a file and keeps only its first bytes. */
        juce::File cut (const juce::File& file, size_t keep)
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            data.setSize (keep);
            return files.writeBytes (file.getFileName(), data);
        }

        static float rms (const std::vector<float>& v, size_t from)
        {
            double sum = 0.0;

            for (auto i = from; i < v.size(); ++i)
                sum += (double) v[i] * v[i];

            return (float) std::sqrt (sum / (double) std::max<size_t> (1, v.size() - from));
        }
    };

    /** 16-bit frames whose first channel counts up in steps of 1000 and whose others hold -1. */
    juce::MemoryBlock frames16 (int channels, int count, bool bigEndian = false)
    {
        juce::MemoryOutputStream out;

        for (int f = 0; f < count; ++f)
        {
            for (int c = 0; c < channels; ++c)
            {
                const auto value = (short) (c == 0 ? 1000 * (f + 1) : -1);

                if (bigEndian)
                    out.writeShortBigEndian (value);
                else
                    out.writeShort (value);
            }
        }

        return out.getMemoryBlock();
    }
}

TEST_F (SlotAudioReading, FramesJucesReadersCannotTakeAreRefusedUnread)
{
    // JUCE's WAV and AIFF readers copy whole frames through a 5760-byte buffer: a larger frame is
    // copied zero at a time, for ever, and a frame of no bytes divides by zero. A frame it takes
    // whole still reads.
    struct Case { const char* name; juce::MemoryBlock bytes; bool readable; };
    const Case cases[] {
        { "3000 channels of 16 bits.wav", ImportFixtures::wavBytes (3000, 16, 48000 * 6000, 12000, frames16 (3000, 2)), false },
        { "1921 channels of 24 bits.wav", ImportFixtures::wavBytes (1921, 24, 48000 * 5763, 11526, juce::MemoryBlock (11526, true)), false },
        // Past 64 bits a sample, JUCE sizes the frame by the byte rate (5800) and calls the samples
        // 16-bit: the channels and bits it reports make only 5600 bytes.
        { "byte rate of 5800-byte frames.wav", ImportFixtures::wavBytes (2800, 72, 48000 * 5800, 11600, juce::MemoryBlock (11600, true)), false },
        { "3000 channels of 16 bits.aiff", ImportFixtures::aiffBytes (3000, 2, 16, frames16 (3000, 2, true)), false },
        // With the sound chunk first, JUCE takes the length from the common chunk, and divides by
        // the frame size of zero when it reads.
        { "samples of no bits.aiff", ImportFixtures::aiffBytes (1, 10, 0, juce::MemoryBlock (20, true), true), false },
        { "2880 channels of 16 bits.wav", ImportFixtures::wavBytes (2880, 16, 48000 * 5760, 11520, frames16 (2880, 2)), true },
        { "2880 channels of 16 bits.aiff", ImportFixtures::aiffBytes (2880, 2, 16, frames16 (2880, 2, true)), true },
    };

    for (const auto& c : cases)
    {
        const auto source = SlotAudio::readSource (formats, files.writeBytes (c.name, c.bytes));
        ASSERT_EQ (source.has_value(), c.readable) << c.name;

        if (c.readable)
        {
            ASSERT_EQ (source->samples.size(), 2u) << c.name;
            EXPECT_NEAR (source->samples[0], 1000.0f / 32768.0f, 1.0e-6f) << c.name;
            EXPECT_NEAR (source->samples[1], 2000.0f / 32768.0f, 1.0e-6f) << c.name;
        }
    }
}

TEST_F (SlotAudioReading, ACutFileGivesTheFramesItHoldsAndNoSilentTail)
{
    // Four seconds, so that half of the Ogg Vorbis file reaches well past its headers.
    constexpr int length = 192000;
    const auto tone = ImportFixtures::tone (441.0, 48000.0, length);

    struct Case { const char* extension; float tolerance; };
    const Case cases[] { { "wav", 1.0e-4f }, { "aiff", 1.0e-4f }, { "flac", 1.0e-4f }, { "ogg", 0.0f } };

    for (const auto& c : cases)
    {
        const auto whole = files.writeMono (juce::String ("tone.") + c.extension, tone, 48000.0);
        const auto size = (size_t) whole.getSize();
        const auto file = cut (whole, size / 2);

        const auto source = SlotAudio::readSource (formats, file);
        ASSERT_TRUE (source.has_value()) << c.extension;
        const auto& s = source->samples;
        EXPECT_EQ (source->fileLength, (juce::int64) s.size()) << c.extension;

        // Frames of 16-bit PCM are all there up to the cut; a codec loses at most its last block.
        if (juce::String (c.extension) == "wav" || juce::String (c.extension) == "aiff")
            EXPECT_EQ (s.size(), (size / 2 - (size - 2 * length)) / 2) << c.extension;
        else
            EXPECT_GT (s.size(), (size_t) length / 4) << c.extension;

        EXPECT_LT (s.size(), (size_t) length / 2 + 4096) << c.extension;
        EXPECT_GT (rms (s, s.size() - 480), 0.2f) << c.extension << ": the last samples read are silent";

        if (c.tolerance > 0.0f)
            for (size_t i = 0; i < s.size(); i += 7)
                ASSERT_NEAR (s[i], tone[i], c.tolerance) << c.extension << " at " << i;
    }

    // What a recorder that crashed leaves: all the audio, and a data size never filled in.
    auto unfinished = files.writeMono ("unfinished.wav", tone, 48000.0);
    {
        juce::MemoryBlock data;
        unfinished.loadFileAsData (data);
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto chunk = std::search (bytes, bytes + data.getSize(), "data", "data" + 4) - bytes;
        ASSERT_LT ((size_t) chunk, data.getSize());
        data.copyFrom ("\xff\xff\xff\xff", (int) chunk + 4, 4);
        unfinished = files.writeBytes ("unfinished.wav", data);
    }

    const auto source = SlotAudio::readSource (formats, unfinished);
    ASSERT_TRUE (source.has_value());
    ASSERT_EQ (source->samples.size(), (size_t) length);
    EXPECT_EQ (source->fileLength, length);

    for (size_t i = 0; i < (size_t) length; i += 7)
        ASSERT_NEAR (source->samples[i], tone[i], 1.0e-4f) << i;
}

TEST_F (SlotAudioReading, AWholeFileKeepsItsSilentTailAndCountsPastTheLimit)
{
    auto samples = ImportFixtures::tone (441.0, 48000.0, 24000);
    samples.resize (48000, 0.0f);

    for (const auto* extension : { "wav", "aiff", "flac", "ogg" })
    {
        const auto file = files.writeMono (juce::String ("tail.") + extension, samples, 48000.0);

        const auto source = SlotAudio::readSource (formats, file);
        ASSERT_TRUE (source.has_value()) << extension;
        EXPECT_EQ (source->samples.size(), 48000u) << extension;
        EXPECT_EQ (source->fileLength, 48000) << extension;
        EXPECT_EQ (source->sampleRate, 48000.0) << extension;

        const auto first = SlotAudio::readSource (formats, file, 1000);
        ASSERT_TRUE (first.has_value()) << extension;
        EXPECT_EQ (first->samples.size(), 1000u) << extension;
        EXPECT_EQ (first->fileLength, 48000) << extension;
    }
}

TEST_F (SlotAudioReading, WholeFilesReadAsJucesReadersReadThem)
{
    const juce::File samples ("/usr/share/lmms/samples");

    if (! samples.isDirectory())
        GTEST_SKIP() << "needs Debian's lmms-common";

    // Whole files: the import's own FLAC decoding gives JUCE's samples, to the bit.
    for (const auto* name : { "waveforms/fmsine2.flac", "waveforms/w2_noisy.flac", "waveforms/impulse.flac",
                              "shapes/additive.wav", "shapes/vowel_a.wav" })
    {
        const auto file = samples.getChildFile (name);

        if (! file.existsAsFile())
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << name;
        const auto length = (int) reader->lengthInSamples;
        juce::AudioBuffer<float> expected (1, length);
        ASSERT_TRUE (reader->read (&expected, 0, length, 0, true, false)) << name;

        const auto source = SlotAudio::readSource (formats, file);
        ASSERT_TRUE (source.has_value()) << name;
        ASSERT_EQ (source->samples.size(), (size_t) length) << name;
        EXPECT_EQ (source->sampleRate, reader->sampleRate) << name;

        for (int i = 0; i < length; ++i)
            ASSERT_EQ (source->samples[(size_t) i], expected.getSample (0, i)) << name << " at " << i;
    }
}

TEST_F (SlotAudioReading, AnMp3ReadsAsFarAsItsDecoderDelivers)
{
    // 2304 samples of a 1 kHz tone, encoded at 8 kHz in frames of 576 samples. JUCE's reader
    // counts 1152 samples a frame, so it reports more than there are and fails a read of them all.
    const auto file = juce::File (__FILE__).getParentDirectory().getSiblingFile ("fuzz/seeds/read_audio_file/tone.mp3");
    ASSERT_TRUE (file.existsAsFile());

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    const auto source = SlotAudio::readSource (formats, file);
    ASSERT_TRUE (source.has_value());
    const auto& s = source->samples;
    EXPECT_LT ((juce::int64) s.size(), reader->lengthInSamples);
    EXPECT_GE (s.size(), 2304u);
    EXPECT_EQ (s.size() % 576, 0u);
    EXPECT_EQ (source->fileLength, (juce::int64) s.size());
    EXPECT_EQ (source->sampleRate, 8000.0);
    EXPECT_GT (rms (s, 0), 0.1f);

    // What it delivers is what a read of just that much gives.
    juce::AudioBuffer<float> expected (1, (int) s.size());
    ASSERT_TRUE (reader->read (&expected, 0, (int) s.size(), 0, true, false));

    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ (s[i], expected.getSample (0, (int) i)) << i;
}
