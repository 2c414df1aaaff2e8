#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/** What a zip archive's central directory records of one entry: its name and the CRC-32 of its
    uncompressed bytes. juce::ZipFile keeps no CRC, so a damaged entry would read as good. */
struct ZipEntryRecord
{
    juce::String name;
    juce::uint32 crc = 0;
};

/** The records of the archive's central directory, walked as juce::ZipFile walks it, so that
    record i stands for its entry i (a reader still compares the names, as an archive with more than
    one end-of-directory record could lead the two to different directories). Nothing when no
    end-of-directory record lies where juce::ZipFile looks for one, in the archive's last mebibyte. */
std::optional<std::vector<ZipEntryRecord>> readZipEntryRecords (juce::InputStream& archive);

/** The CRC-32 of a block, as zip archives record it. */
juce::uint32 zipCrc (const juce::MemoryBlock& block);
