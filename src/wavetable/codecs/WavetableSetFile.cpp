#include "wavetable/codecs/WavetableSetFile.h"
#include "filesystem/TemporaryFileBeside.h"
#include "wavetable/codecs/FlacDecoding.h"
#include "wavetable/codecs/JsonLayout.h"
#include "wavetable/codecs/ZipEntryRecords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace
{
    constexpr double fallbackFlacRate = 48000.0;

    // FLAC cannot carry every rate a manifest may hold, and JUCE's writer turns the rate into an
    // integer unchecked, so only rates inside FLAC's range reach it.
    constexpr double highestFlacRate = 655350.0;

    // FLAC's fast level: a full set of long slots saves in well under a second, for about 5 %
    // more bytes than the default level.
    constexpr int fastFlacLevel = 1;

    // The bytes a FLAC entry of the longest slot may take: every sample of every channel stored
    // verbatim, two bytes a sample for the frame and subframe headers of the smallest blocks, and
    // room for metadata. A stream that does not begin with STREAMINFO is allowed a mono slot.
    juce::int64 maxEntryBytes (const juce::MemoryBlock& start)
    {
        int channels = 1, bytesPerSample = 3;
        auto* b = static_cast<const uint8_t*> (start.getData());

        if (start.getSize() >= 42 && std::memcmp (b, "fLaC", 4) == 0 && (b[4] & 0x7f) == 0)
        {
            channels = ((b[20] >> 1) & 7) + 1;
            bytesPerSample = ((((b[20] & 1) << 4) | (b[21] >> 4)) + 1 + 7) / 8;
        }

        return (juce::int64) WavetableSetFile::maxSamplesPerSlot * (channels * bytesPerSample + 2) + (1 << 20);
    }

    // A sample as the 24-bit step nearest to it (values beyond -1 to 1 clipped), left-aligned in
    // 32 bits as JUCE's writers take integers. Reading turns step n back into exactly n / 2^23.
    int toLeftAlignedStep (float sample)
    {
        constexpr double steps = 1 << 23;
        const auto step = std::isnan (sample) ? 0.0 : std::clamp (std::round ((double) sample * steps), -steps, steps - 1.0);
        return (int) step * 256;
    }

    //==========================================================================
    // Manifest values arrive as any JSON type; these read them without letting an out-of-range
    // double reach an integer or float conversion.
    int intValue (const juce::var& v)
    {
        if (v.isInt() || v.isBool())
            return (int) v;

        double d = 0.0;

        if (v.isInt64())
            d = (double) (juce::int64) v;
        else if (v.isDouble())
            d = (double) v;
        else if (v.isString())
            d = v.toString().getDoubleValue();

        // A number too large for a double parses as infinite and still counts as large.
        if (std::isnan (d))
            return 0;

        return (int) std::clamp (d, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    }

    // Only used for fractions that are clamped to 0 ... 1 afterwards, so wider values can be
    // narrowed to a float-safe range first.
    float fractionValue (const juce::var& v)
    {
        auto d = (double) v;
        return std::isnan (d) ? std::numeric_limits<float>::quiet_NaN() : (float) std::clamp (d, -2.0, 2.0);
    }

    //==========================================================================
    // JUCE's JSON parser recurses once per nesting level; a manifest never nests deeper than
    // three levels, so deeper text is refused before it can exhaust the stack.
    bool nestsWithin (const juce::String& text, int limit)
    {
        int depth = 0;
        bool inString = false, escaped = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();

            if (inString)
            {
                if (escaped)             escaped = false;
                else if (c == '\\')      escaped = true;
                else if (c == '"')       inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > limit)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return true;
    }

    // The entry's bytes when they are the bytes that were written: as many as the archive's
    // directory states, of the CRC-32 it records.
    bool readAsWritten (juce::ZipFile& archive, const std::vector<ZipEntryRecord>& records, int index,
                        const juce::MemoryBlock& bytes)
    {
        auto* entry = archive.getEntry (index);

        return entry != nullptr && (size_t) index < records.size() && records[(size_t) index].name == entry->filename
            && (juce::int64) bytes.getSize() == entry->uncompressedSize && zipCrc (bytes) == records[(size_t) index].crc;
    }

    enum class ManifestReading { ok, notASet, damaged };

    ManifestReading readManifest (juce::ZipFile& archive, const std::vector<ZipEntryRecord>& records, juce::var& manifest)
    {
        auto index = archive.getIndexOfFileName ("manifest.json");

        if (index < 0)
            return ManifestReading::notASet;

        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));

        if (stream == nullptr)
            return ManifestReading::notASet;

        juce::MemoryBlock bytes;

        if (stream->readIntoMemoryBlock (bytes, WavetableSetFile::maxManifestBytes + 1)
              > (size_t) WavetableSetFile::maxManifestBytes)
            return ManifestReading::notASet;

        if (! readAsWritten (archive, records, index, bytes))
            return ManifestReading::damaged;

        auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

        return nestsWithin (text, 16)
            && juce::JSON::parse (text, manifest).wasOk()
            && manifest["format"].toString() == WavetableSetFile::formatName ? ManifestReading::ok : ManifestReading::notASet;
    }

    // A slot's FLAC entry read whole into memory, so that the decoder gets a stream that ends
    // where the data ends: the FLAC decoder waits for more data for as long as its stream does not
    // report its end, and an archive entry whose header claims more bytes than the archive holds
    // never does. Nothing when the entry holds more than a slot may take.
    std::optional<juce::MemoryBlock> readSlotEntry (juce::InputStream& entry)
    {
        juce::MemoryBlock bytes;
        entry.readIntoMemoryBlock (bytes, 42);
        const auto limit = maxEntryBytes (bytes);

        if (bytes.getSize() == 42
             && entry.readIntoMemoryBlock (bytes, (ssize_t) (limit + 1 - 42)) > (size_t) (limit - 42))
            return std::nullopt;

        return bytes;
    }

    std::vector<float> decodeSlotBytes (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream stream (bytes, false);
        return decodeExactFlacFirstChannel (stream, WavetableSetFile::maxSamplesPerSlot);
    }

}

//==============================================================================
juce::String slotEntryName (int bank, int wave)
{
    return "slots/B" + juce::String (bank + 1) + "_W" + juce::String (wave) + ".flac";
}

juce::Time zipEntryTime (juce::Time t)
{
    return { t.getYear(), t.getMonth(), t.getDayOfMonth(), t.getHours(), t.getMinutes(), t.getSeconds() / 2, 0, true };
}

juce::MemoryBlock encodeSlotAudio (const std::vector<float>& samples, double sampleRate)
{
    juce::MemoryBlock block;

    if (! (sampleRate >= 1.0 && sampleRate <= highestFlacRate))
        return block;

    auto stream = std::make_unique<juce::MemoryOutputStream> (block, false);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), sampleRate, 1, 24, {}, fastFlacLevel));

    if (writer == nullptr)
        return block;

    stream.release();   // the writer owns it now

    // JUCE's own float conversion scales by the largest integer, while reading scales back by a
    // power of two, so every sample from half scale up would come back one step lower on each
    // save. The samples are stored as the steps the reader turns back into the same floats.
    constexpr size_t blockSize = 16384;
    std::vector<int> steps (std::min (blockSize, samples.size()));
    bool ok = true;

    for (size_t done = 0; ok && done < samples.size(); done += steps.size())
    {
        const auto count = std::min (steps.size(), samples.size() - done);

        for (size_t i = 0; i < count; ++i)
            steps[i] = toLeftAlignedStep (samples[done + i]);

        const int* channels[] = { steps.data() };
        ok = writer->write (channels, (int) count);
    }

    writer.reset();

    if (! ok)
        block.reset();

    return block;
}

std::vector<float> decodeSlotAudio (juce::InputStream* entryStream)
{
    std::unique_ptr<juce::InputStream> entry (entryStream);

    if (entry == nullptr)
        return {};

    const auto bytes = readSlotEntry (*entry);
    return bytes.has_value() ? decodeSlotBytes (*bytes) : std::vector<float>();
}

//==============================================================================
juce::String writeWavetableSet (const WavetableSet& set, const juce::File& target)
{
    const auto now = zipEntryTime (juce::Time::getCurrentTime());
    juce::ZipFile::Builder builder;
    std::vector<juce::MemoryBlock> audio;
    audio.reserve (16);
    juce::Array<juce::var> slotObjects;

    for (int bank = 0; bank < 4; ++bank)
    {
        for (int wave = 0; wave < 4; ++wave)
        {
            auto& slot = set.slots[(size_t) bank][(size_t) wave];
            auto* object = new juce::DynamicObject();
            juce::var slotObject (object);
            object->setProperty ("bank", bank);
            object->setProperty ("wave", wave);
            object->setProperty ("sampleRate", slot.sampleRate);
            object->setProperty ("windowStart", (double) slot.windowStart);
            object->setProperty ("windowEnd", (double) slot.windowEnd);
            object->setProperty ("source", slot.source);
            object->setProperty ("touched", slot.touched);

            if (! slot.samples.empty())
            {
                auto rate = slot.sampleRate > 0.0 ? slot.sampleRate : fallbackFlacRate;
                auto block = encodeSlotAudio (slot.samples, rate);

                // The FLAC stream's own rate is never read back (the manifest keeps the slot's
                // rate), so a rate FLAC cannot carry must not keep the samples from being saved.
                if (block.isEmpty() && rate != fallbackFlacRate)
                    block = encodeSlotAudio (slot.samples, fallbackFlacRate);

                if (block.isEmpty())
                    return "Couldn't encode B" + juce::String (bank + 1) + " W" + juce::String (wave);

                object->setProperty ("audio", slotEntryName (bank, wave));
                audio.push_back (std::move (block));
                builder.addEntry (new juce::MemoryInputStream (audio.back(), false), 0, slotEntryName (bank, wave), now);
            }

            slotObjects.add (slotObject);
        }
    }

    auto* manifestObject = new juce::DynamicObject();
    juce::var manifest (manifestObject);
    manifestObject->setProperty ("format", WavetableSetFile::formatName);
    manifestObject->setProperty ("version", WavetableSetFile::currentVersion);
    manifestObject->setProperty ("bankCount", set.bankCount);
    manifestObject->setProperty ("waveCounts", juce::Array<juce::var> { set.waveCounts[0], set.waveCounts[1],
                                                                         set.waveCounts[2], set.waveCounts[3] });
    manifestObject->setProperty ("slots", slotObjects);

    const auto manifestString = JsonLayout::render (manifest);
    juce::MemoryBlock manifestText (manifestString.toRawUTF8(), manifestString.getNumBytesAsUTF8());
    builder.addEntry (new juce::MemoryInputStream (manifestText, false), 9, "manifest.json", now);

    const auto failure = "Couldn't write " + target.getFileName();
    juce::TemporaryFile temporary (target, temporaryFileBeside (target));

    {
        // JUCE's zip builder ignores a failing target, so the stream's status and the bytes that
        // reached the disk are checked here.
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk())
            return failure;

        const auto written = builder.writeToStream (stream, nullptr);
        stream.flush();

        if (! written || stream.getStatus().failed() || temporary.getFile().getSize() != stream.getPosition())
            return failure;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure;

    return {};
}

//==============================================================================
juce::String readWavetableSet (juce::InputStream& archiveStream, const juce::String& displayName, WavetableSet& set)
{
    // JUCE reads a stream without a zip directory whole while looking for one, so anything of
    // another kind is turned away first, by the end-of-directory record that JUCE looks for.
    const auto records = readZipEntryRecords (archiveStream);

    if (! records.has_value())
        return displayName + " is not a wavetable set";

    juce::ZipFile archive (archiveStream);
    juce::var manifest;

    switch (readManifest (archive, *records, manifest))
    {
        case ManifestReading::ok:        break;
        case ManifestReading::notASet:   return displayName + " is not a wavetable set";
        case ManifestReading::damaged:   return displayName + " is damaged";
    }

    const auto version = intValue (manifest["version"]);

    if (version > WavetableSetFile::currentVersion)
        return displayName + " needs a newer Tool";

    WavetableSet result;
    result.legacyTwoWaves = version < 2;
    result.bankCount = std::clamp (intValue (manifest["bankCount"]), 1, 4);

    auto* waveCounts = manifest["waveCounts"].getArray();

    for (int i = 0; i < 4; ++i)
    {
        if (result.legacyTwoWaves)
            result.waveCounts[(size_t) i] = 2;
        else if (waveCounts != nullptr && waveCounts->size() > i)
            result.waveCounts[(size_t) i] = std::clamp (intValue (waveCounts->getReference (i)), 1, 4);
        else
            result.waveCounts[(size_t) i] = 4;
    }

    // Later objects for a slot overwrite earlier ones, so only the last audio entry named for each
    // slot is decoded, and an entry named by several slots only once.
    std::array<std::array<int, 4>, 4> audioEntry;
    std::array<std::array<bool, 4>, 4> namesAudio {};

    for (auto& row : audioEntry)
        row.fill (-1);

    const auto highestWave = result.legacyTwoWaves ? 1 : 3;

    if (auto* slotObjects = manifest["slots"].getArray())
    {
        for (auto& object : *slotObjects)
        {
            auto bank = intValue (object["bank"]);
            auto wave = intValue (object["wave"]);

            if (bank < 0 || bank > 3 || wave < 0 || wave > highestWave)
                continue;

            auto& slot = result.slots[(size_t) bank][(size_t) wave];
            slot.sampleRate = (double) object["sampleRate"];

            auto start = fractionValue (object["windowStart"]);
            slot.windowStart = start > 0.0f ? std::min (start, 1.0f) : 0.0f;

            auto end = fractionValue (object["windowEnd"]);
            slot.windowEnd = end >= slot.windowStart ? std::min (end, 1.0f) : slot.windowStart;

            slot.source = object["source"].toString();
            slot.touched = (bool) object["touched"];

            auto audio = object["audio"];
            namesAudio[(size_t) bank][(size_t) wave] = audio.isString() && audio.toString().isNotEmpty();

            if (namesAudio[(size_t) bank][(size_t) wave])
            {
                auto index = archive.getIndexOfFileName (audio.toString());

                if (index >= 0)
                    audioEntry[(size_t) bank][(size_t) wave] = index;
            }
        }
    }

    // Each entry is decoded into the first slot that names it; later slots copy from there.
    std::map<int, const std::vector<float>*> decodedInto;

    for (int bank = 0; bank < 4; ++bank)
    {
        for (int wave = 0; wave < 4; ++wave)
        {
            auto index = audioEntry[(size_t) bank][(size_t) wave];

            if (index < 0)
                continue;

            auto& samples = result.slots[(size_t) bank][(size_t) wave].samples;

            if (auto found = decodedInto.find (index); found != decodedInto.end())
            {
                samples = *found->second;
            }
            else
            {
                std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (index));
                const auto bytes = entry != nullptr ? readSlotEntry (*entry) : std::nullopt;

                if (bytes.has_value() && readAsWritten (archive, *records, index, *bytes))
                    samples = decodeSlotBytes (*bytes);

                decodedInto.emplace (index, &samples);
            }

            // The file names audio it holds but that does not decode as it was written: opened
            // anyway, the slot would come up silent or changed without a word, so the set is
            // refused and the page keeps its own.
            if (samples.empty())
                return displayName + ": B" + juce::String (bank + 1) + juce::String::fromUTF8 (" \xc2\xb7 W")
                         + juce::String (wave) + " could not be read";
        }
    }

    for (size_t bank = 0; bank < 4; ++bank)
        for (size_t wave = 0; wave < 4; ++wave)
            if (namesAudio[bank][wave] && result.slots[bank][wave].samples.empty())
                ++result.undecodedSlots;

    set = std::move (result);
    return {};
}

juce::String readWavetableSetFile (const juce::File& file, WavetableSet& set)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return file.getFileName() + " is not a wavetable set";

    return readWavetableSet (stream, file.getFileName(), set);
}
