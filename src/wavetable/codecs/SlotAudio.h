#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <array>
#include <optional>
#include <vector>

/*  What happens to a slot's audio between the file and the cycle the unit plays: reading the
    source, turning it to start on its fundamental's rising edge, normalising it, cutting one cycle
    out of its window, and weighing the slots for the X/Y morph. Pure functions, no page state.
*/
namespace SlotAudio
{
    /** Samples in every slot's cycle. */
    inline constexpr int cycleLength = 1024;

    /** An import reads no more than this from the start of a file. */
    inline constexpr int longestImport = 524288;

    /** A file that exists, is no folder, and has an extension that one of the formats reads. */
    bool isReadableAudioFile (juce::AudioFormatManager&, const juce::File&);

    /** The wildcard patterns of every format the manager reads, joined by ";" for a file chooser. */
    juce::String audioFilePatterns (juce::AudioFormatManager&);

    /** The first channel of a source, as read for a slot. */
    struct Source
    {
        std::vector<float> samples;
        double sampleRate = 0.0;

        /** The frames the file holds, past the samples read when it is longer than they are. Beyond
            the samples read, a compressed file's count is its header's.
        */
        juce::int64 fileLength = 0;
    };

    /** Reads the first min (length, maxSamples) samples of the file's first channel, or fewer when
        the file's audio ends before its header says: only frames the file really holds, never a
        silent tail in place of missing ones. A sample that is no finite number reads as 0. Nothing
        when no reader understands the file, it holds no samples, or its reader could not read them.
        Every part of the program that opens an audio file does it through this.
    */
    std::optional<Source> readSource (juce::AudioFormatManager&, const juce::File&, int maxSamples = longestImport);

    /** Rotates the samples so that they begin where their fundamental rises through zero; nothing
        for fewer than 4 samples or when a higher harmonic (up to the 16th) is stronger.
    */
    void correctPhase (std::vector<float>& samples);

    /** Scales the samples to a peak of 1, unless they are quieter than 1e-6. */
    void normalise (std::vector<float>& samples);

    /** The window [start, end) of the samples (fractions of their count) resampled to one cycle.
        A window that runs past the end of the samples continues one window length earlier, so a
        window ending with the source reads no invented samples. Silence for no samples.
    */
    std::vector<float> extractCycle (const std::vector<float>& samples, float windowStart, float windowEnd);

    /** How much each slot [bank][wave] contributes to the morph at X and Y (0 ... 1): two banks
        around Y, and in each the two waves around X. Slots outside the counts weigh nothing.
    */
    using SlotWeights = std::array<std::array<float, 4>, 4>;
    SlotWeights morphWeights (float x, float y, int bankCount, const std::array<int, 4>& waveCounts);
}
