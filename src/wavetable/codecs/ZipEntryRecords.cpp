/*
 * Lists the name and stored CRC-32 of each entry in a zip's central directory, and computes the
 * CRC-32 of bytes in memory, so that the set reader can compare an unpacked entry with what the
 * directory states. The end-of-directory record is found first; it gives the start and the entry
 * count for the walk. Records keep directory order, because the set reader looks them up by the
 * archive's entry index and then compares names. Reading moves the caller's stream position.
 */
#include "wavetable/codecs/ZipEntryRecords.h"

#include <zlib.h>
#include <algorithm>

namespace
{
    constexpr juce::uint32 directoryEndSignature = 0x06054b50;
    constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
    constexpr int directoryEndBytes = 22, directoryEntryBytes = 46;

    // How far back from the end juce::ZipFile looks for the end-of-directory record.
    constexpr juce::int64 directorySearchLength = 1 << 20;

    // A short read counts as failure, so a caller never parses a partly filled buffer.
    bool readAt (juce::InputStream& in, juce::int64 position, uint8_t* buffer, int count)
    {
        return in.setPosition (position) && in.read (buffer, count) == count;
    }

    // The start of the central directory and its entry count, from the last end-of-directory
    // record in the archive's tail; -1 when there is none.
    juce::int64 findDirectory (juce::InputStream& in, int& numEntries)
    {
        const auto total = in.getTotalLength();
        const auto tailStart = std::max ((juce::int64) 0, total - directorySearchLength - directoryEndBytes);
        juce::MemoryBlock tail;

        if (! in.setPosition (tailStart) || in.readIntoMemoryBlock (tail, (ssize_t) (total - tailStart)) != (size_t) (total - tailStart))
            return -1;

        auto* bytes = static_cast<const uint8_t*> (tail.getData());

        // Runs backwards so that the last record wins. A tail shorter than 22 bytes starts i below
        // 0 and finds nothing.
        for (auto i = (juce::int64) tail.getSize() - directoryEndBytes; i >= 0; --i)
        {
            if (juce::ByteOrder::littleEndianInt (bytes + i) != directoryEndSignature)
                continue;

            numEntries = (int) juce::ByteOrder::littleEndianShort (bytes + i + 10);
            auto offset = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + i + 16);

            // Some archivers record the position just after the directory's first signature.
            uint8_t signature[4];

            if (offset >= 4 && ! (readAt (in, offset, signature, 4) && juce::ByteOrder::littleEndianInt (signature) == directoryEntrySignature)
                 && readAt (in, offset - 4, signature, 4) && juce::ByteOrder::littleEndianInt (signature) == directoryEntrySignature)
                offset -= 4;

            return offset;
        }

        return -1;
    }
}

// Nothing means no end-of-directory record was found. A directory cut short still gives the
// entries read before the cut, and the set reader treats an index past them as damage.
std::optional<std::vector<ZipEntryRecord>> readZipEntryRecords (juce::InputStream& archive)
{
    int numEntries = 0;
    const auto start = findDirectory (archive, numEntries);

    if (start < 0)
        return std::nullopt;

    std::vector<ZipEntryRecord> records;

    if (start >= archive.getTotalLength())
        return records;

    juce::BufferedInputStream in (archive, 8192);
    auto position = start;

    for (int i = 0; i < numEntries; ++i)
    {
        uint8_t header[directoryEntryBytes];

        if (! readAt (in, position, header, directoryEntryBytes))
            break;

        const auto nameLength = (int) juce::ByteOrder::littleEndianShort (header + 28);
        juce::HeapBlock<char> name ((size_t) nameLength + 1, true);

        if (in.read (name.get(), nameLength) != nameLength)
            break;

        records.push_back ({ juce::String::fromUTF8 (name.get(), nameLength), juce::ByteOrder::littleEndianInt (header + 16) });
        // Name, extra field and comment vary in length: "manifest.json" with neither of the other
        // two moves on by 46 + 13 = 59 bytes.
        position += directoryEntryBytes + nameLength + (juce::int64) juce::ByteOrder::littleEndianShort (header + 30)
                  + (juce::int64) juce::ByteOrder::littleEndianShort (header + 32);
    }

    return records;
}

juce::uint32 zipCrc (const juce::MemoryBlock& block)
{
    auto crc = crc32 (0L, nullptr, 0);
    auto* bytes = static_cast<const Bytef*> (block.getData());

    for (size_t done = 0; done < block.getSize();)
    {
        // zlib takes the length as a uInt, which can be narrower than size_t, so large blocks go
        // through in pieces of at most 2^30 bytes, each continuing the running CRC.
        const auto count = (uInt) std::min<size_t> (block.getSize() - done, 1u << 30);
        crc = crc32 (crc, bytes + done, count);
        done += count;
    }

    return (juce::uint32) crc;
}
