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

    /** Writes the channels (each the same length) as a 16-bit WAV or FLAC file, by the name's extension. */
    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;

        if (file.hasFileExtension ("flac"))
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 16, {}, 0));

        if (writer == nullptr)
            return {};

        stream.release();
        std::vector<const float*> pointers;

        for (auto& c : channels)
            pointers.push_back (c.data());

        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
        return file;
    }

    juce::File writeMono (const juce::String& name, const std::vector<float>& samples, double rate)
    {
        return write (name, { samples }, rate);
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
