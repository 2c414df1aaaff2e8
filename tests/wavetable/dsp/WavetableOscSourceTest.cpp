/*
 * Checks WavetableOscSource, an audio source that loops a table at a fixed pitch, by rendering it
 * into buffers without an audio device. The usual order is prepareToPlay, setTable, setPlaying and
 * then blocks through render. The second argument of setTable decides whether reading restarts at
 * the top of the table or carries on from where it was, and several tests turn on that state
 * surviving from one call to the next.
 */
#include <gtest/gtest.h>
#include "wavetable/dsp/WavetableOscSource.h"

#include <cmath>

namespace
{
    std::vector<float> sineCycle (size_t size)
    {
        std::vector<float> v (size);

        for (size_t n = 0; n < size; ++n)
            v[n] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) n / (double) size);

        return v;
    }

    // Asks for the sound in blocks, as a device would, each written at its own offset. The last
    // block is cut to what is left: 1000 samples in blocks of 64 end with one of 40.
    juce::AudioBuffer<float> render (WavetableOscSource& source, int channels, int samples, int blockSize = 480)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();

        for (int start = 0; start < samples; start += blockSize)
        {
            source.getNextAudioBlock ({ &buffer, start, juce::jmin (blockSize, samples - start) });
        }

        return buffer;
    }

    // Counts a step from below zero to zero or above. The first sample has none before it, so a
    // sine that begins at zero is not counted there, which is one reason the expected count has a
    // tolerance of one.
    int risingZeroCrossings (const juce::AudioBuffer<float>& buffer)
    {
        int count = 0;
        const auto* data = buffer.getReadPointer (0);

        for (int i = 1; i < buffer.getNumSamples(); ++i)
            if (data[i - 1] < 0.0f && data[i] >= 0.0f)
                ++count;

        return count;
    }
}

TEST (WavetableOscSource, PlaysOneTableLengthPerPeriodAtTheFixedPitchOnEveryChannel)
{
    WavetableOscSource source;
    source.prepareToPlay (480, 48000.0);
    source.setTable (sineCycle (1024), true);
    source.setPlaying (true);

    const auto out = render (source, 2, 48000 * 10);

    // 130.8128 Hz over ten seconds: 1308 whole periods start inside the buffer.
    EXPECT_NEAR (risingZeroCrossings (out), 1308, 1);
    // The table peaks at 1, so the loudest output sample equals the gain.
    EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), WavetableOscSource::gain, 1.0e-3f);

    // The stride of 997 is no multiple of the period of about 367 samples, so the compared samples
    // fall on many different phases.
    for (int i = 0; i < out.getNumSamples(); i += 997)
        EXPECT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST (WavetableOscSource, IsSilentWhenItCannotPlay)
{
    struct Case { const char* name; std::vector<float> table; double rate; bool playing; };

    const Case cases[] = {
        { "stopped",         sineCycle (1024), 48000.0, false },
        { "empty table",     {},               48000.0, true },
        { "one sample",      { 1.0f },         48000.0, true },
        { "never prepared",  sineCycle (1024), 0.0,     true },
    };

    for (const auto& c : cases)
    {
        WavetableOscSource source;

        // A rate of 0 stands for a source that was never prepared, so prepareToPlay is left out
        // rather than called with 0.
        if (c.rate > 0.0)
            source.prepareToPlay (480, c.rate);

        source.setTable (c.table, true);
        source.setPlaying (c.playing);

        juce::AudioBuffer<float> buffer (2, 512);

        // The buffer starts out filled with 0.7, so a source that merely returned without writing
        // would fail; it has to clear the block itself.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 512);

        source.getNextAudioBlock ({ &buffer, 0, 512 });
        EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f) << c.name;
    }
}

TEST (WavetableOscSource, KeepsItsReadPositionInsideAShorterTableSwappedInWhilePlaying)
{
    WavetableOscSource source;
    source.prepareToPlay (64, 48000.0);
    source.setPlaying (true);

    // Sizes that shrink below the read position, one that the step overshoots, and back.
    const size_t sizes[] = { 1024, 3, 4096, 2, 1024, 17 };

    for (auto size : sizes)
    {
        std::vector<float> table (size);

        for (size_t i = 0; i < size; ++i)
            table[i] = (float) i / (float) size;   // every value in [0, 1)

        // With false the read position carries over from the previous table, which may have been
        // far longer.
        source.setTable (std::move (table), false);

        const auto out = render (source, 1, 1000, 64);

        // Every table value lies in [0, 1), and so does any blend of two of them. A sample outside
        // [0, gain) therefore can't have come from the table.
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_GE (out.getSample (0, i), 0.0f) << size;
            ASSERT_LT (out.getSample (0, i), WavetableOscSource::gain) << size;
        }
    }
}

TEST (WavetableOscSource, ReleasingResourcesStopsPlaying)
{
    WavetableOscSource source;
    source.prepareToPlay (480, 44100.0);
    source.setTable (sineCycle (1024), true);
    source.setPlaying (true);
    // The source has a table and is playing at this point, so the stopped state below can only
    // come from the release.
    source.releaseResources();

    EXPECT_FALSE (source.isPlaying());
}

TEST (WavetableOscSource, ARestartNotYetPlayedSurvivesATableHandedOverAfterIt)
{
    WavetableOscSource source;
    source.prepareToPlay (64, 48000.0);
    source.setTable (sineCycle (1024), true);
    source.setPlaying (true);
    // At about 2.79 table samples per output sample, reading stands near sample 743 of the third
    // pass.
    render (source, 1, 1000, 64);   // the read position is well inside the cycle now

    // PLAY MORPH starts from the top, and a fader moves before the audio thread asks for a block.
    std::vector<float> ramp (1024);

    // The ramp tells the read position by its value: 1.0 at the top, about 1.73 where reading
    // stood before.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1.0f + (float) i / 1024.0f;

    source.setTable (ramp, true);
    // The second call passes false, which must not cancel the restart still waiting from the
    // first.
    source.setTable (ramp, false);

    EXPECT_FLOAT_EQ (render (source, 1, 64, 64).getSample (0, 0), WavetableOscSource::gain);
}
