#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

/** The extremes of a source in a fixed number of equal columns, and the largest of them: enough
    to draw the whole source at a glance without reading its samples again.
*/
struct SourcePeaks
{
    /** Columns in every summary: one per pixel of the page's overview. */
    static constexpr int columnCount = 409;

    /** Lowest and highest sample of each column; empty for a source without samples. */
    std::vector<std::pair<float, float>> columns;

    /** The largest absolute value of all columns, never below 1e-4. */
    float peak = 1.0e-4f;

    static SourcePeaks of (const std::vector<float>& samples);
};

/** One slot of the wavetable page: a source recording, the window that frames one cycle of it,
    the cycle cut from that window and whether the unit holds it. A plain value; the rules that
    tie its fields together are kept by WavetableSlots, its only writer.
*/
struct SlotState
{
    juce::String source;            // "@factory", "@device", a full file path, or empty
    std::vector<float> samples;
    double sampleRate = 0.0;        // 0: the source gave none, 48000 is assumed
    float windowStart = 0.0f;       // fractions 0 ... 1 of the sample count
    float windowEnd = 1.0f;
    std::vector<float> cycle;       // 1024 samples once extracted
    bool onUnit = false;            // the unit holds this very cycle
    bool touched = false;           // the cycle was changed on this page
    std::uint64_t cycleId = 0;      // names the extraction that made the cycle; never reused
    std::uint64_t sourceId = 0;     // names the samples as they came in; never reused
    SourcePeaks peaks;              // of samples

    /** The source is a file on this computer, not a factory wave, a read or a synthesized one. */
    bool hasSourceFile() const      { return source.isNotEmpty() && source != "@device" && source != "@factory"; }
};
