#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>
#include <cmath>

/** A fresh folder for one test, removed with it. */
struct ScratchFolder
{
    ScratchFolder()     { folder.createDirectory(); }
    ~ScratchFolder()    { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const    { return folder.getChildFile (name); }

    juce::File folder = juce::File::createTempFile ("legacy-panels");
};

/** A mono 16-bit WAV file of a sine (amplitude 0.5) or, with frequency 0, of silence. */
inline juce::File writeSineWav (const juce::File& file, int numSamples, double frequency, double rate = 48000.0)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    EXPECT_NE (writer, nullptr);

    juce::AudioBuffer<float> buffer (1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

    if (writer != nullptr && numSamples > 0)
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);

    return file;
}
