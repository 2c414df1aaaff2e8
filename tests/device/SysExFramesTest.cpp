/*
 * Pins down the byte layout exchanged with a unit: how a command and its payload become a framed
 * message, how a received body is decoded, and how checksums and version texts are read. Expected
 * bytes are written out in full rather than computed, so a change that breaks encoder and decoder
 * alike still shows.
 */
#include <gtest/gtest.h>
#include "device/SysExFrames.h"

using Bytes = std::vector<std::uint8_t>;

static Bytes rawBytes (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

TEST (SysExFrames, CommandMessagesAreFramedAndNibbleCoded)
{
    EXPECT_EQ (rawBytes (makeCommandMessage ('u', { 1 })),
               (Bytes { 0xF0, 0x56, 0x54, 0x4D, 0x00, 0x02, 0x75, 0x00, 0x00, 0x01, 0xF7 }));
    EXPECT_EQ (rawBytes (makeCommandMessage ('w')),
               (Bytes { 0xF0, 0x56, 0x54, 0x4D, 0x00, 0x02, 0x77, 0x00, 0xF7 }));
    // A command wider than a byte goes low byte first, 0x17E as 0x7E then 0x01, while a payload
    // byte goes high nibble first.
    EXPECT_EQ (rawBytes (makeCommandMessage (0x17E, { 0xFF })),
               (Bytes { 0xF0, 0x56, 0x54, 0x4D, 0x00, 0x02, 0x7E, 0x01, 0x0F, 0x0F, 0xF7 }));
}

TEST (SysExFrames, NibbleCodec)
{
    EXPECT_EQ (encodeNibbles ({ 0x12, 0xAB }), (Bytes { 0x01, 0x02, 0x0A, 0x0B }));

    struct Case { Bytes body; bool ok; Bytes decoded; };
    const Case cases[] = {
        { { 'w', 0, 0x01, 0x02, 0x0A, 0x0B }, true, { 0x12, 0xAB } },
        { { 'w', 0 }, true, {} },
        { { 'w', 0, 0x31, 0x42 }, true, { 0x12 } },         // only the low nibbles count
        { { 'w', 0, 1, 2, 3 }, false, {} },
        { { 'w' }, false, {} },
        { {}, false, {} },
    };

    for (auto& c : cases)
    {
        // The leftover 0x99 shows that decoding replaces the output: a body with no nibbles must
        // leave it empty.
        Bytes out { 0x99 };
        EXPECT_EQ (decodeNibbles (c.body, out), c.ok);

        if (c.ok)
        {
            EXPECT_EQ (out, c.decoded);
        }
    }
}

TEST (SysExFrames, Crc32OverWholeWords)
{
    auto crcOf = [] (const char* text) { return crc32Words ((const std::uint8_t*) text, strlen (text)); };

    EXPECT_EQ (crcOf ("abcd"), 0x612BC14Du);
    EXPECT_EQ (crcOf ("abcdefgh"), 0x71C03EC5u);
    // Bytes after the last whole word of four don't count: the 'e' changes nothing, and 2047 bytes
    // below give the same sum as 2044.
    EXPECT_EQ (crcOf ("abcde"), 0x612BC14Du);
    EXPECT_EQ (crc32Words (nullptr, 0), 0u);

    Bytes table (2048);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (std::uint8_t) (i * 7 + 3);

    auto full = crc32Words (table.data(), 2048);
    auto shorter = crc32Words (table.data(), 2047);
    EXPECT_NE (full, shorter);
    EXPECT_EQ (shorter, crc32Words (table.data(), 2044));

    Bytes withCrc;
    appendCrc (withCrc, 0x612BC14D);
    EXPECT_EQ (withCrc, (Bytes { 0x61, 0x2B, 0xC1, 0x4D }));
    EXPECT_EQ (readCrc (withCrc.data()), 0x612BC14Du);
}

TEST (SysExFrames, VersionText)
{
    auto payload = [] (std::initializer_list<std::uint8_t> text)
    {
        // The leading byte isn't part of the text; 16 bytes of text follow, filled up with zeros.
        Bytes p { 1 };
        p.insert (p.end(), text);
        p.resize (17, 0);
        return p;
    };

    EXPECT_EQ (decodeVersionText (payload ({ '1', '.', '2', '.', '3' })), "1.2.3");
    EXPECT_EQ (decodeVersionText (payload ({ 'v', '1', '.', '2', 0, 'x', 'y' })), "v1.2");
    EXPECT_EQ (decodeVersionText (payload ({ 'a', '\t', 'b', 0x7F, 'c', 0xC3 })), "abc");

    Bytes long_ (1, 1);
    for (int i = 0; i < 20; ++i)
        long_.push_back ('a' + (std::uint8_t) i);
    EXPECT_EQ (decodeVersionText (long_).length(), 16);
}
