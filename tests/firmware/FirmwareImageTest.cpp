/*
 * Checks how firmware image bytes become a status, two text fields and a list of SysEx messages.
 * FirmwareImageBuilder makes the input, parse() hands it to parseFirmwareImage, and the raw
 * message bytes are compared with what went in; later tests call the splitter and the file loader
 * directly. The expected statuses fix an order of checks: magic first, then format version, then
 * secret, tag and layout, which share one status. A refused image must carry nothing but its
 * status.
 */
#include <gtest/gtest.h>
#include "firmware/FirmwareImage.h"
#include "support/FirmwareImageBuilder.h"
#include <functional>

using Status = FirmwareImage::Status;
using Bytes = std::vector<uint8_t>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FirmwareImage and not move into the anonymous one. The names are indexed by the enum's numeric
// value: their order must follow the enum, and a new status needs an entry here or the lookup runs
// past the array.
void PrintTo (Status status, std::ostream* os)
{
    static const char* const names[] = { "ok", "unreadable", "notFirmware", "newerFormat", "damaged" };
    *os << names[(int) status];
}

namespace
{
    const Bytes firstMessage { 0xf0, 0x01, 0x02, 0xf7 };

    std::optional<FirmwareImageSecret> testSecret()    { return FirmwareImageBuilder::testSecret(); }

    FirmwareImage parse (const juce::MemoryBlock& bytes, const std::optional<FirmwareImageSecret>& secret = testSecret())
    {
        return parseFirmwareImage (bytes.getData(), bytes.getSize(), secret);
    }

    // JUCE messages have no equality operator, so the tests compare raw bytes, F0 and F7 included.
    Bytes bytesOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    std::vector<Bytes> bytesOf (const std::vector<juce::MidiMessage>& messages)
    {
        std::vector<Bytes> result;
        for (auto& m : messages)
            result.push_back (bytesOf (m));
        return result;
    }

    FirmwareImageBuilder smallImage()
    {
        FirmwareImageBuilder b;
        b.withMessages ({ firstMessage });
        return b;
    }

    void expectEmptyApartFromStatus (const FirmwareImage& image)
    {
        EXPECT_TRUE (image.modelKey.isEmpty());
        EXPECT_TRUE (image.version.isEmpty());
        EXPECT_TRUE (image.messages.empty());
    }

    // The image is taken by value, so the caller's copy stays intact for the next change.
    juce::MemoryBlock withByte (juce::MemoryBlock bytes, size_t offset, uint8_t value)
    {
        bytes[offset] = (char) value;
        return bytes;
    }
}

TEST (FirmwareImage, ValidImagesComeBackWithExactlyTheirMessages)
{
    // Payload sizes around the 32-byte keystream stretches, and one long enough that the stretch
    // counter needs more than its lowest byte.
    std::vector<Bytes> longRun;
    // 700 messages of 12 bytes are 8400 bytes, or 262 and a half stretches, which is past the 256
    // where a one-byte counter would start over. The mask keeps the running number below 0x80, so
    // it can't be taken for F0 or F7.
    for (int i = 0; i < 700; ++i)
        longRun.push_back ({ 0xf0, 'V', 'T', 'M', 0x00, 0x02, 0x7e, (uint8_t) (i & 0x7f), 0x11, 0x22, 0x33, 0xf7 });

    auto message = [] (size_t size)
    {
        // The 0x40 filler can't be mistaken for either marker. The size must be at least 2, or the
        // start and end would land on the same byte.
        Bytes m (size, 0x40);
        m.front() = 0xf0;
        m.back() = 0xf7;
        return m;
    };

    struct Row { const char* name; std::vector<Bytes> messages; };
    const Row rows[] = {
        { "one short message", { firstMessage } },
        { "exactly one stretch", { message (32) } },
        { "a stretch and one byte", { firstMessage, Bytes (28, 0x55), { 0xf0, 0xf7 }, { 0x00 } } },
        { "about nine kilobytes", longRun },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FirmwareImageBuilder builder;
        builder.withMessages (row.messages);

        auto image = parse (builder.build());
        ASSERT_EQ (image.status, Status::ok);
        EXPECT_EQ (image.modelKey, "veloria");
        EXPECT_EQ (image.version, "2.4.1");

        // Pieces that don't start with F0 are filler between messages, here the 28 bytes of 0x55
        // and the lone zero, and must not come back.
        std::vector<Bytes> expected;
        for (auto& m : row.messages)
            if (! m.empty() && m.front() == 0xf0)
                expected.push_back (m);

        EXPECT_EQ (bytesOf (image.messages), expected);

        for (auto& m : image.messages)
            EXPECT_EQ (m.getTimeStamp(), 0.0);
    }
}

TEST (FirmwareImage, EveryFaultGivesItsStatusAndNothingElse)
{
    auto valid = smallImage();
    // The change is made on a copy before build(), so the tag is made over the altered fields and
    // a refusal comes from the field itself, not from a tag that no longer fits.
    auto tweaked = [&valid] (std::function<void (FirmwareImageBuilder&)> change)
    {
        auto b = valid;
        change (b);
        return b.build();
    };

    auto rawBytes = [] (Bytes bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); };
    auto wrongSecret = FirmwareImageBuilder::testSecret();
    // A single bit in the last byte shows that the secret counts right to its end.
    wrongSecret[31] ^= 1;

    auto longerByOne = valid.build();
    longerByOne.append ("\0", 1);
    auto shorterByOne = valid.build();
    shorterByOne.setSize (shorterByOne.getSize() - 1);

    // With the 96-byte header, a total worked out in 32 bits would wrap: 96 + 0xffffffff gives 95.
    // The length must be refused even so.
    auto headerOnlyWithHugeLength = tweaked ([] (auto& b) { b.payload.clear(); b.payloadLength = 0xffffffffu; });

    struct Row { const char* name; juce::MemoryBlock bytes; std::optional<FirmwareImageSecret> secret; Status expected; };
    // The short rows show when an answer becomes possible. Eight bytes settle the magic, but the
    // two-byte version needs ten, so nine bytes are damaged while 02 00 at offset 8 already means
    // a newer format, even with the rest of the header absent. A version above 1 also wins over an
    // absent secret; version 0 is damaged, not newer.
    const Row rows[] = {
        { "empty", {}, testSecret(), Status::notFirmware },
        { "seven bytes", rawBytes ({ 'V', 'T', 'M', 'F', 'W', 0, 0 }), testSecret(), Status::notFirmware },
        { "magic with a non-zero tail", rawBytes ({ 'V', 'T', 'M', 'F', 'W', 0, 0, 1 }), testSecret(), Status::notFirmware },
        { "other magic, valid tag", tweaked ([] (auto& b) { b.magic[4] = 'X'; }), testSecret(), Status::notFirmware },
        { "just the magic", rawBytes ({ 'V', 'T', 'M', 'F', 'W', 0, 0, 0 }), testSecret(), Status::damaged },
        { "nine bytes", rawBytes ({ 'V', 'T', 'M', 'F', 'W', 0, 0, 0, 1 }), testSecret(), Status::damaged },
        { "ten bytes of format 2", rawBytes ({ 'V', 'T', 'M', 'F', 'W', 0, 0, 0, 2, 0 }), testSecret(), Status::newerFormat },
        { "format 2", tweaked ([] (auto& b) { b.formatVersion = 2; }), testSecret(), Status::newerFormat },
        { "format 0xffff without a secret", tweaked ([] (auto& b) { b.formatVersion = 0xffff; }), std::nullopt, Status::newerFormat },
        { "format 0", tweaked ([] (auto& b) { b.formatVersion = 0; }), testSecret(), Status::damaged },
        { "header size 95", tweaked ([] (auto& b) { b.headerSize = 95; }), testSecret(), Status::damaged },
        { "header size 97", tweaked ([] (auto& b) { b.headerSize = 97; }), testSecret(), Status::damaged },
        { "one byte longer", longerByOne, testSecret(), Status::damaged },
        { "one byte shorter", shorterByOne, testSecret(), Status::damaged },
        { "length field near 4 GiB", headerOnlyWithHugeLength, testSecret(), Status::damaged },
        { "no payload", tweaked ([] (auto& b) { b.payload.clear(); }), testSecret(), Status::damaged },
        { "payload without a whole message", tweaked ([] (auto& b) { b.payload = { 0x01, 0xf7, 0xf0, 0x02 }; }), testSecret(), Status::damaged },
        { "made with another secret", valid.build(), wrongSecret, Status::damaged },
        { "no secret", valid.build(), std::nullopt, Status::damaged },
        { "valid", valid.build(), testSecret(), Status::ok },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto image = parse (row.bytes, row.secret);
        EXPECT_EQ (image.status, row.expected);

        if (row.expected != Status::ok)
            expectEmptyApartFromStatus (image);
    }
}

TEST (FirmwareImage, EverySingleBitChangeIsRefused)
{
    auto original = smallImage().build();
    // If the unchanged image were refused, the flips below would prove nothing.
    ASSERT_EQ (parse (original).status, Status::ok);

    for (size_t offset = 0; offset < original.getSize(); ++offset)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            auto changed = withByte (original, offset, (uint8_t) (original[offset] ^ (1 << bit)));
            auto image = parse (changed);

            // The magic and the format version are looked at before the tag, so a change there is
            // named for what it makes the file look like; everything else fails authentication.
            auto expected = Status::damaged;
            // The version is 1, stored low byte first at offsets 8 and 9. Flipping bit 0 of byte 8
            // gives 0, which is damaged; bit 1 of that byte gives 3 and bit 0 of byte 9 gives 257,
            // both newer formats.
            if (offset < 8)
                expected = Status::notFirmware;
            else if (offset == 9 || (offset == 8 && bit != 0))
                expected = Status::newerFormat;

            EXPECT_EQ (image.status, expected) << "byte " << offset << " bit " << bit;
            expectEmptyApartFromStatus (image);
        }
    }
}

TEST (FirmwareImage, TextFieldsStopAtTheFirstZeroAndMapBytesToLatin1)
{
    using Field = FirmwareImageBuilder::Field16;

    struct Row { const char* name; Field field; juce::String expected; };
    // The sixteen-letter row has no terminator, so reading must stop at the end of the field. In
    // the last row a byte becomes the code point of the same value: 0xe9 is U+00E9, or c3 a9 in
    // UTF-8, and 0x80 is U+0080, or c2 80.
    const Row rows[] = {
        { "padded", FirmwareImageBuilder::textField ("zandrel"), "zandrel" },
        { "all sixteen bytes", FirmwareImageBuilder::textField ("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP" },
        { "starts with zero", Field { 0, 'a', 'b' }, "" },
        { "bytes after the first zero", Field { 'a', 'b', 0, 'c', 'd' }, "ab" },
        { "high bytes", Field { 'v', 0xe9, 0x80, 0xff }, juce::String (juce::CharPointer_UTF8 ("v\xc3\xa9\xc2\x80\xc3\xbf")) },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto b = smallImage();
        b.modelKey = row.field;
        b.version = row.field;

        auto image = parse (b.build());
        ASSERT_EQ (image.status, Status::ok);
        EXPECT_EQ (image.modelKey, row.expected);
        EXPECT_EQ (image.version, row.expected);
    }
}

TEST (FirmwareImage, SplitTakesEachF0ToTheNextF7)
{
    struct Row { const char* name; Bytes input; std::vector<Bytes> expected; };
    // Outside a message, bytes are skipped up to the next F0, a stray F7 included; inside one,
    // only F7 ends it. So F0 01 F0 02 F7 is one message of five bytes, while F7 F0 F7 F0 05 F7
    // yields F0 F7 and F0 05 F7. A start without an end gives nothing.
    const Row rows[] = {
        { "empty", {}, {} },
        { "no start byte", { 0x01, 0xf7, 0x02 }, {} },
        { "junk around one message, then an unended one",
          { 0x11, 0x22, 0xf0, 0x01, 0x02, 0xf7, 0x33, 0xf7, 0xf0, 0x03 }, { { 0xf0, 0x01, 0x02, 0xf7 } } },
        { "an inner F0 is data", { 0xf0, 0xf0, 0x01, 0xf7 }, { { 0xf0, 0xf0, 0x01, 0xf7 } } },
        { "unended start joins the next message", { 0xf0, 0x01, 0xf0, 0x02, 0xf7 }, { { 0xf0, 0x01, 0xf0, 0x02, 0xf7 } } },
        { "back to back, shortest message", { 0xf7, 0xf0, 0xf7, 0xf0, 0x05, 0xf7 }, { { 0xf0, 0xf7 }, { 0xf0, 0x05, 0xf7 } } },
        { "trailing start byte", { 0xf0, 0x01, 0xf7, 0xf0 }, { { 0xf0, 0x01, 0xf7 } } },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto messages = splitSysExMessages (row.input.data(), row.input.size());
        EXPECT_EQ (bytesOf (messages), row.expected);

        for (auto& m : messages)
            EXPECT_EQ (m.getTimeStamp(), 0.0);
    }
}

TEST (FirmwareImage, LoadingReadsTheWholeFile)
{
    // createTempFile only picks an unused name, so the directory has to be created before files
    // can go into it.
    auto folder = juce::File::createTempFile ("fwimage");
    ASSERT_TRUE (folder.createDirectory());

    auto imageFile = folder.getChildFile ("unit.vtmfw");
    ASSERT_TRUE (smallImage().writeTo (imageFile));

    auto emptyFile = folder.getChildFile ("empty.vtmfw");
    ASSERT_TRUE (emptyFile.create());

    auto secret = parseFirmwareImageSecret (FirmwareImageBuilder::testSecretHex());
    auto loaded = loadFirmwareImage (imageFile, secret);
    ASSERT_EQ (loaded.status, Status::ok);
    EXPECT_EQ (bytesOf (loaded.messages), std::vector<Bytes> { firstMessage });

    EXPECT_EQ (loadFirmwareImage (imageFile, parseFirmwareImageSecret ({})).status, Status::damaged);
    // An empty file can be read, so it fails for want of the magic and doesn't count as
    // unreadable.
    EXPECT_EQ (loadFirmwareImage (emptyFile, secret).status, Status::notFirmware);

    // A file object without a path, a directory and a missing file must all end in the same
    // status.
    for (auto& unreadable : { juce::File(), folder, folder.getChildFile ("missing.vtmfw") })
    {
        auto image = loadFirmwareImage (unreadable, secret);
        EXPECT_EQ (image.status, Status::unreadable) << unreadable.getFullPathName();
        expectEmptyApartFromStatus (image);
    }

    folder.deleteRecursively();
}

TEST (FirmwareImage, FilesLargerThanAnyImageAreNotRead)
{
    auto folder = juce::File::createTempFile ("fwlimit");
    ASSERT_TRUE (folder.createDirectory());
    const auto secret = parseFirmwareImageSecret (FirmwareImageBuilder::testSecretHex());

    // Sparse files of zeros: read up to the limit, refused one byte past it.
    auto zerosOf = [&] (juce::int64 size)
    {
        auto file = folder.getChildFile (juce::String (size));
        juce::FileOutputStream out (file);
        // One byte written at size - 1 makes the file exactly size bytes long. The stream is
        // destroyed, and so flushed and closed, when the lambda returns, before the loader opens
        // the file.
        out.setPosition (size - 1);
        out.writeByte (0);
        return file;
    };

    // Getting notFirmware shows that the file was read and its zeros failed the magic check, so a
    // file of exactly the limit is still allowed.
    EXPECT_EQ (loadFirmwareImage (zerosOf (maxFirmwareImageBytes), secret).status, Status::notFirmware);
    EXPECT_EQ (loadFirmwareImage (zerosOf (maxFirmwareImageBytes + 1), secret).status, Status::unreadable);

    // A device that never runs dry reports no size; it must not be read for ever.
    if (juce::File ("/dev/zero").exists())
    {
        // The reported size can't stop this read, so the limit has to hold for the bytes actually
        // read.
        EXPECT_EQ (loadFirmwareImage (juce::File ("/dev/zero"), secret).status, Status::unreadable);
    }

    folder.deleteRecursively();
}
