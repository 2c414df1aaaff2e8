#include <gtest/gtest.h>
#include "wavetable/codecs/OggVorbisDecoding.h"
#include "wavetable/codecs/SlotAudio.h"

TEST (OggVorbisDecoding, ImportReadsEverySampleOfAStreamWhoseAudioStartsOnTheHeadersPage)
{
    // An early encoder's file: its first 2624 samples share a page with the headers. JUCE's reader
    // reports all 85,045 samples but returns them 2624 late until sample 20,480, then 1600 late,
    // and only from sample 24,576 on in place; oggdec and sox leave out the first 2624.
    const auto file = juce::File ("/usr/share/lmms/samples/instruments/cello01.ogg");

    if (! file.existsAsFile())
        GTEST_SKIP() << "needs Debian's lmms-common";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 85045);
    juce::AudioBuffer<float> juceSamples (1, 85045);
    reader->read (&juceSamples, 0, 85045, 0, true, false);
    auto* shifted = juceSamples.getReadPointer (0);

    auto source = SlotAudio::readSource (formats, file);
    ASSERT_TRUE (source.has_value());
    ASSERT_EQ (source->samples.size(), 85045u);
    EXPECT_EQ (source->sampleRate, 44100.0);

    const auto& s = source->samples;
    float onset = 0.0f;

    for (int i = 0; i < 2624; ++i)
        onset = std::max (onset, std::abs (s[(size_t) i]));

    EXPECT_GT (onset, 0.01f);   // the start of the note, not silence

    for (int i = 0; i < 20480; i += 97)
        ASSERT_EQ (s[(size_t) (i + 2624)], shifted[i]) << i;

    for (int i = 24576; i < 85045; i += 97)
        ASSERT_EQ (s[(size_t) i], shifted[i]) << i;

    // The import limit holds for Ogg Vorbis too.
    EXPECT_EQ (SlotAudio::readSource (formats, file, 1000)->samples.size(), 1000u);
}

TEST (OggVorbisDecoding, AnythingElseGivesNoSamples)
{
    juce::MemoryInputStream notOgg ("OggS but nothing more", 21, false);
    EXPECT_TRUE (decodeOggVorbisFirstChannel (notOgg, 1000).empty());

    juce::MemoryInputStream empty (nullptr, 0, false);
    EXPECT_TRUE (decodeOggVorbisFirstChannel (empty, 1000).empty());
}
