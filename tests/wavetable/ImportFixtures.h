#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <vector>

/** Audio files for import tests, written into a temporary folder that goes with the object. */
struct ImportFixtures
{
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    ImportFixtures()    { folder.createDirectory(); }
    ~ImportFixtures()   { folder.deleteRecursively(); }

    /** Writes the channels (each the same length) as a 16-bit WAV, AIFF or FLAC file or an Ogg Vorbis
        file, by the name's extension, with the metadata JUCE's writer of that format keeps. A WAV of
        32 bits holds the floats as they are, whatever their values.
    */
    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate,
                      const juce::StringPairArray& metadata = {}, int bits = 16)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;

        if (file.hasFileExtension ("flac"))
            format = std::make_unique<juce::FlacAudioFormat>();
        else if (file.hasFileExtension ("aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else if (file.hasFileExtension ("ogg"))
            format = std::make_unique<juce::OggVorbisAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = file.createOutputStream();
        const auto quality = file.hasFileExtension ("ogg") ? 8 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, metadata, quality));

        if (writer == nullptr)
            return {};

        stream.release();
        std::vector<const float*> pointers;

        for (auto& c : channels)
            pointers.push_back (c.data());

        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
        return file;
    }

    juce::File writeMono (const juce::String& name, const std::vector<float>& samples, double rate, int bits = 16)
    {
        return write (name, { samples }, rate, {}, bits);
    }

    /** Writes bytes as they are, for files whose headers say what a test wants them to. */
    juce::File writeBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** A PCM WAV file made by hand: its format chunk claims the channels, bits per sample and byte
        rate, its data chunk the data size, whatever the data that follows.
    */
    static juce::MemoryBlock wavBytes (int channels, int bits, juce::uint32 byteRate, juce::uint32 dataSize, const juce::MemoryBlock& data)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + data.getSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt ((int) byteRate);
        out.writeShort ((short) (channels * bits / 8));
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) dataSize);
        out << data;
        return out.getMemoryBlock();
    }

    /** An AIFF file made by hand at 48 kHz: the common chunk claims the channels, frames and bits per
        sample, the sound chunk holds the data; with soundFirst the sound chunk comes first.
    */
    static juce::MemoryBlock aiffBytes (int channels, int frames, int bits, const juce::MemoryBlock& data, bool soundFirst = false)
    {
        juce::MemoryOutputStream common, sound, out;
        common.write ("COMM", 4);
        common.writeIntBigEndian (18);
        common.writeShortBigEndian ((short) channels);
        common.writeIntBigEndian (frames);
        common.writeShortBigEndian ((short) bits);
        const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        common.write (rate48k, 10);

        sound.write ("SSND", 4);
        sound.writeIntBigEndian ((int) (8 + data.getSize()));
        sound.writeIntBigEndian (0);
        sound.writeIntBigEndian (0);
        sound << data;

        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + common.getDataSize() + sound.getDataSize()));
        out.write ("AIFF", 4);
        out << (soundFirst ? sound : common).getMemoryBlock() << (soundFirst ? common : sound).getMemoryBlock();
        return out.getMemoryBlock();
    }

    /** A steady tone with a few harmonics at a frequency. */
    static std::vector<float> tone (double frequency, double rate, int count, float level = 0.5f)
    {
        std::vector<float> v ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
            v[(size_t) i] = level * (float) (0.7 * std::sin (phase) + 0.2 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase));
        }

        return v;
    }
};
