#pragma once

#include "wavetable/model/WavetableSet.h"

#include <juce_core/juce_core.h>
#include <vector>

/** The ".vtmwt" wavetable-set file: a zip archive of one mono 24-bit FLAC entry per slot with
    samples, then "manifest.json". The reader and writer return an empty string on success and the
    user-facing error otherwise. */
namespace WavetableSetFile
{
    inline constexpr const char* fileExtension = ".vtmwt";
    inline constexpr const char* formatName = "vtm-wavetable-set";
    inline constexpr int currentVersion = 2;

    /** A set file is outside input: a manifest or a slot beyond these is not read. The slot limit
        lies well above the longest import so that any set this program writes reads back. */
    inline constexpr int maxManifestBytes = 1 << 20;
    inline constexpr int maxSamplesPerSlot = 1 << 22;
}

/** Writes the set to target through a temporary file beside it, so that target is always either
    the old file or the whole new one. */
juce::String writeWavetableSet (const WavetableSet& set, const juce::File& target);

/** Reads a set from the archive the stream holds; on success the set is replaced whole, else left
    as it was. A set whose entries do not read back as they were written is refused. */
juce::String readWavetableSet (juce::InputStream& archive, const juce::String& displayName, WavetableSet& set);

/** Opens the file as an archive and reads it, naming it by its file name in messages. */
juce::String readWavetableSetFile (const juce::File& file, WavetableSet& set);

/** A default set into which the embedded factory archive is read; a failed read leaves the default. */
WavetableSet loadFactoryWavetableSet();

/** "slots/B1_W0.flac" for bank 0, wave 0: banks counted from 1, waves from 0. */
juce::String slotEntryName (int bank, int wave);

/** The time to hand JUCE's zip builder for an entry stamped t. The builder writes whole seconds
    into the zip time field, which counts in two-second steps, so seconds from 30 on would spill
    into the minutes; given half the seconds, it writes a valid field. */
juce::Time zipEntryTime (juce::Time t);

/** The samples as a mono 24-bit FLAC stream at the given rate; empty when no FLAC writer could be
    created for that rate. */
juce::MemoryBlock encodeSlotAudio (const std::vector<float>& samples, double sampleRate);

/** All samples of the first channel of a FLAC stream (the stream is owned and deleted); empty when
    the stream is missing, is no FLAC, holds no samples or more than maxSamplesPerSlot, or does not
    decode exactly as it was written. */
std::vector<float> decodeSlotAudio (juce::InputStream* entryStream);
