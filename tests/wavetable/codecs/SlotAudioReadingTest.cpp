#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "wavetable/ImportFixtures.h"
#include "wavetable/codecs/SlotAudio.h"

namespace
{
    /** A file made byte by byte; a readable one holds two 16-bit frames whose first channel is 1000
        and 2000.
    */
    struct HandMadeFile { const char* name; juce::MemoryBlock bytes; bool readable; };

    struct SlotAudioReading : public ::testing::Test
    {
        SlotAudioReading()  { formats.registerBasicFormats(); }

        juce::AudioFormatManager formats;
        ImportFixtures files;

        void expectTwoFramesOrRefusal (const HandMadeFile& c)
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

    /** An AIFF or WAV file with one more chunk at its end, which claims a length whatever its body
        holds; the form or RIFF chunk grows to take it in.
    */
    juce::MemoryBlock withChunk (const juce::MemoryBlock& file, const char* type, juce::uint32 claimedLength,
                                 const juce::MemoryBlock& body)
    {
        const auto bigEndian = std::memcmp (file.getData(), "FORM", 4) == 0;
        juce::MemoryOutputStream out;
        out << file;
        out.write (type, 4);

        if (bigEndian)
            out.writeIntBigEndian ((int) claimedLength);
        else
            out.writeInt ((int) claimedLength);

        out << body;

        auto bytes = out.getMemoryBlock();
        const auto size = (juce::uint32) bytes.getSize() - 8;
        const auto formLength = bigEndian ? juce::ByteOrder::swapIfLittleEndian (size) : juce::ByteOrder::swapIfBigEndian (size);
        bytes.copyFrom (&formLength, 4, 4);
        return bytes;
    }

    /** A marker or comment list that counts entries and holds only some, each of the fewest bytes
        either kind can take: eight zeros are a marker with an empty name or a comment with no text.
    */
    juce::MemoryBlock list (int counted, int held)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) counted);
        out.writeRepeatedByte (0, (size_t) held * 8);
        return out.getMemoryBlock();
    }
}

TEST_F (SlotAudioReading, FramesJucesReadersCannotTakeAreRefusedUnread)
{
    // JUCE's WAV and AIFF readers copy whole frames through a 5760-byte buffer: a larger frame is
    // copied zero at a time, for ever, and a frame of no bytes divides by zero. A frame it takes
    // whole still reads.
    const HandMadeFile cases[] {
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
        expectTwoFramesOrRefusal (c);
}

TEST_F (SlotAudioReading, AHeaderClaimingMoreThanItsBytesHoldIsRefusedUnread)
{
    // JUCE's AIFF reader reads as many markers and comments as a chunk counts, on past its end and
    // the file's: 22 bytes that count 65,535 of them held the window for seconds. The chunk's own
    // length is no measure either, only the bytes the file really holds after it. Some chunks of
    // both formats JUCE allocates at their claimed length before it reads them.
    const auto tone = ImportFixtures::aiffBytes (1, 2, 16, frames16 (1, 2, true));
    const auto formOnly = juce::MemoryBlock (tone.getData(), 12);
    const auto wav = ImportFixtures::wavBytes (1, 16, 96000, 4, frames16 (1, 2));

    const HandMadeFile cases[] {
        { "22 bytes counting 65535 comments.aiff", withChunk (formOnly, "COMT", 2, list (65535, 0)), false },
        { "22 bytes counting 65535 markers.aiff", withChunk (formOnly, "MARK", 2, list (65535, 0)), false },
        { "a tone, then 1 of 65535 comments.aiff", withChunk (tone, "COMT", 10, list (65535, 1)), false },
        { "a tone, then 1 of 65535 markers.aiff", withChunk (tone, "MARK", 10, list (65535, 1)), false },
        { "a tone, then 1 of 100 comments in a chunk of 4 GB.aiff", withChunk (tone, "COMT", 0xfffffff0, list (100, 1)), false },
        { "a tone, then 2 of 2 markers.aiff", withChunk (tone, "MARK", 18, list (2, 2)), true },
        { "a tone, then 2 of 2 comments.aiff", withChunk (tone, "COMT", 18, list (2, 2)), true },
        { "a tone, then an instrument of 4 GB.aiff", withChunk (tone, "INST", 0xfffffff0, juce::MemoryBlock (20, true)), false },
        { "a tone, then an instrument.aiff", withChunk (tone, "INST", 20, juce::MemoryBlock (20, true)), true },
        { "a tone, then an instrument cut short.aiff", withChunk (tone, "INST", 20, juce::MemoryBlock (12, true)), true },
        { "a tone, then a broadcast chunk of 4 GB.wav", withChunk (wav, "bext", 0xfffffff0, juce::MemoryBlock (602, true)), false },
        { "a tone, then a sampler chunk of 1.5 GB.wav", withChunk (wav, "smpl", 0x60000000, juce::MemoryBlock (60, true)), false },
        { "a tone, then an instrument of 4 GB.wav", withChunk (wav, "inst", 0xfffffff0, juce::MemoryBlock (7, true)), false },
        { "a tone, then cue points of 4 GB.wav", withChunk (wav, "cue ", 0xfffffff0, juce::MemoryBlock (28, true)), false },
        { "a tone, then a broadcast chunk cut short.wav", withChunk (wav, "bext", 602, juce::MemoryBlock (300, true)), true },
    };

    for (const auto& c : cases)
        expectTwoFramesOrRefusal (c);

    // What JUCE itself writes: named markers, a comment with text, an instrument or sampler chunk,
    // and a broadcast chunk in a WAV.
    juce::StringPairArray metadata;
    metadata.set ("MidiUnityNote", "60");
    metadata.set ("LowNote", "40");
    metadata.set ("NumCuePoints", "2");
    metadata.set ("NumCueLabels", "2");
    metadata.set ("NumCueNotes", "1");
    metadata.set ("CueNote0Text", "the loop starts at the second marker");
    metadata.set (juce::WavAudioFormat::bwavDescription, "a tone");

    for (int i = 0; i < 2; ++i)
    {
        metadata.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        metadata.set ("Cue" + juce::String (i) + "Offset", juce::String (1000 * i));
        metadata.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        metadata.set ("CueLabel" + juce::String (i) + "Text", "marker " + juce::String (i));
    }

    const auto samples = ImportFixtures::tone (441.0, 48000.0, 4800);

    for (const auto* name : { "marked.aiff", "marked.wav" })
    {
        const auto marked = files.write (name, { samples }, 48000.0, metadata);
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (marked));
            ASSERT_NE (reader, nullptr) << name;
            ASSERT_EQ (reader->metadataValues["CueLabel1Text"], "marker 1") << name << " holds no markers to read";
            ASSERT_EQ (reader->metadataValues["MidiUnityNote"], "60") << name << " holds no instrument to read";
        }

        const auto source = SlotAudio::readSource (formats, marked);
        ASSERT_TRUE (source.has_value()) << name;
        ASSERT_EQ (source->samples.size(), samples.size()) << name;

        for (size_t i = 0; i < samples.size(); i += 7)
            ASSERT_NEAR (source->samples[i], samples[i], 1.0e-4f) << name << " at " << i;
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
    static const unsigned char mp3[] {
        0xff, 0xe3, 0x18, 0xc4, 0x00, 0x0c, 0xd9, 0x2e, 0xce, 0x59, 0x41, 0x38, 0x00, 0x92, 0x4b, 0x6d,
        0x41, 0x52, 0x22, 0x18, 0xc6, 0x31, 0x8c, 0x7e, 0x00, 0x00, 0x1f, 0x31, 0x8d, 0x8f, 0xc0, 0x00,
        0x01, 0x79, 0x8c, 0x63, 0xfc, 0x00, 0xff, 0xf9, 0xff, 0x3c, 0x7c, 0x47, 0x01, 0x80, 0xf0, 0x48,
        0x39, 0x9c, 0xfe, 0x90, 0xc7, 0xff, 0xff, 0x07, 0xc3, 0xff, 0xff, 0xbb, 0xff, 0xff, 0x89, 0xc3,
        0xea, 0xcb, 0xff, 0x3f, 0xfc, 0x58, 0x7f, 0xd4, 0xff, 0xe3, 0x18, 0xc4, 0x07, 0x0e, 0xbb, 0xa2,
        0xd8, 0x01, 0x81, 0x88, 0x00, 0x92, 0x4b, 0x45, 0x1f, 0xff, 0x52, 0x46, 0x46, 0x24, 0xc8, 0xca,
        0x82, 0xe4, 0x9d, 0xfc, 0x19, 0x3f, 0x83, 0x24, 0xba, 0xa4, 0x92, 0xff, 0xff, 0xff, 0xff, 0xf5,
        0x93, 0x1f, 0xfc, 0x7e, 0xff, 0xe3, 0xf0, 0xf2, 0x8f, 0xff, 0x90, 0x9f, 0xff, 0x21, 0x3f, 0xff,
        0xff, 0x28, 0x7f, 0xff, 0xc9, 0x4f, 0xff, 0xf9, 0x29, 0x00, 0xc5, 0x00, 0x7f, 0xff, 0x58, 0x64,
        0xff, 0xe3, 0x18, 0xc4, 0x07, 0x0e, 0xfb, 0x6a, 0xa0, 0x59, 0xc0, 0xa8, 0x00, 0x10, 0x30, 0x01,
        0x9c, 0x0d, 0x48, 0x13, 0x03, 0x0a, 0x00, 0xc5, 0xb5, 0x02, 0x2c, 0xf4, 0x5a, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0x74, 0x4c, 0x4d, 0x12, 0x26, 0x8a, 0xe1, 0xe8, 0x01, 0x23, 0x08, 0x8f,
        0x4d, 0x69, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x48, 0xc8, 0x9e, 0x08, 0x01, 0x01,
        0xa6, 0x22, 0x00, 0xc5, 0x00, 0x7f, 0xff, 0x59, 0xff, 0xe3, 0x18, 0xc4, 0x06, 0x0d, 0xeb, 0x6a,
        0xa4, 0x59, 0x40, 0xa0, 0x00, 0x17, 0x04, 0x11, 0xc0, 0x6f, 0x48, 0x5d, 0x01, 0x1e, 0x11, 0x43,
        0x13, 0x74, 0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfd, 0x0a, 0xc8, 0xbc, 0xe0, 0xb3, 0x00,
        0x80, 0x00, 0x74, 0x81, 0xcc, 0x2a, 0x21, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfd, 0x75,
        0x0e, 0x40, 0x20, 0x14, 0x1a, 0x01, 0xa5, 0xff, 0x00, 0x23, 0xff, 0x1c, 0x81, 0xff, 0xbf, 0xff,
        0xff, 0xe3, 0x18, 0xc4, 0x09, 0x0f, 0x7b, 0xa2, 0xc4, 0x01, 0x81, 0xa0, 0x00, 0xff, 0xf8, 0x31,
        0x17, 0xf0, 0x62, 0x2f, 0x41, 0x03, 0x40, 0x1a, 0x52, 0x56, 0xff, 0xff, 0xfa, 0x7b, 0x6f, 0xff,
        0xf1, 0x14, 0xff, 0xe2, 0x29, 0xff, 0x40, 0xc0, 0x3f, 0x82, 0x2d, 0xff, 0xf1, 0x16, 0xff, 0xf8,
        0x9a, 0x20, 0xc9, 0xa6, 0xe8, 0x21, 0x4f, 0x6f, 0xfc, 0x5d, 0x7f, 0xff, 0xc5, 0xd7, 0xff, 0xfa,
        0x02, 0x98, 0x16, 0xdb, 0x24, 0x05, 0xd8, 0x83, 0xff, 0xe3, 0x18, 0xc4, 0x06, 0x0c, 0x18, 0x03,
        0x06, 0x59, 0xc0, 0x18, 0x02, 0xe0, 0xa8, 0x2c, 0x0d, 0x03, 0x40, 0xd0, 0x34, 0x0a, 0x82, 0xa0,
        0xa8, 0x2a, 0x0b, 0x03, 0x5a, 0xb8, 0x2a, 0x12, 0x06, 0x81, 0xa0, 0x68, 0x1a, 0xfe, 0x58, 0x1a,
        0xa7, 0x3d, 0xfc, 0x1a, 0x3d, 0xff, 0xff, 0xd4, 0xa0, 0x6b, 0xff, 0xff, 0xff, 0xff, 0x83, 0x55,
        0x4c, 0x41, 0x4d, 0x45, 0x33, 0x2e, 0x31, 0x30, 0x30, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
    };

    // The same with a tail no frame starts in, from which JUCE guesses a length past the longest
    // import: what the source holds is what the decoder delivered, not the guess.
    juce::MemoryOutputStream tailed;
    tailed.write (mp3, sizeof (mp3));
    tailed.writeRepeatedByte (0x55, 65536);

    for (const auto& [name, bytes] : { std::pair { "tone.mp3", juce::MemoryBlock (mp3, sizeof (mp3)) },
                                       std::pair { "tone with a tail.mp3", tailed.getMemoryBlock() } })
    {
        const auto file = files.writeBytes (name, bytes);

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << name;

        const auto source = SlotAudio::readSource (formats, file);
        ASSERT_TRUE (source.has_value()) << name;
        const auto& s = source->samples;
        EXPECT_LT ((juce::int64) s.size(), reader->lengthInSamples) << name;
        EXPECT_GE (s.size(), 2304u) << name;
        EXPECT_EQ (s.size() % 576, 0u) << name;
        EXPECT_LE (s.capacity(), 2 * s.size()) << name;
        EXPECT_EQ (source->fileLength, (juce::int64) s.size()) << name;
        EXPECT_EQ (source->sampleRate, 8000.0) << name;
        EXPECT_GT (rms (s, 0), 0.1f) << name;

        // What it delivers is what a read of just that much gives.
        juce::AudioBuffer<float> expected (1, (int) s.size());
        ASSERT_TRUE (reader->read (&expected, 0, (int) s.size(), 0, true, false)) << name;

        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ (s[i], expected.getSample (0, (int) i)) << name << " at " << i;
    }
}
