#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <vector>

/** One slot's source audio and the window that frames one cycle of it. */
struct WavetableSlot
{
    std::vector<float> samples;
    double sampleRate = 0.0;    // 0: the source gave none, 48000 is assumed
    float windowStart = 0.0f;   // fractions 0 ... 1 of the sample count
    float windowEnd = 1.0f;
    juce::String source;        // "@factory", "@device", a file path or empty
    bool touched = false;
};

/** A whole set of sixteen slots as it travels between the page, set files and the factory set.
    The counts only say which slots the unit plays; every slot keeps its data. */
struct WavetableSet
{
    int bankCount = 1;
    std::array<int, 4> waveCounts { 4, 4, 4, 4 };
    std::array<std::array<WavetableSlot, 4>, 4> slots;   // [bank][wave]
    bool legacyTwoWaves = false;                          // read from a manifest of two waves per bank
    int undecodedSlots = 0;                               // slots whose audio the file names but lacks
};
