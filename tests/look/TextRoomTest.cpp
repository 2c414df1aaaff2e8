/*
 * Checks how a file name inside a message gives way so that the words around it stay readable.
 * shortenName cuts a name in its middle, holds tells whether a text fits the room's area and line
 * count, and fitName returns the text with the name shortened as needed. ShownText then measures
 * the fitted text separately, so the tests don't rest on the room's own answer alone.
 */
#include <gtest/gtest.h>
#include "look/TextRoom.h"
#include "look/VTMLookAndFeel.h"
#include "support/ShownText.h"

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
}

TEST (TextRoom, ShortensANameInItsMiddleAndKeepsItsExtension)
{
    struct Case { const char* name; int keep; juce::String expected; };
    // keep counts the characters left of the name without its extension, and the front half gets
    // the odd one: 7 gives VELO and ned, 4 before the ellipsis and 3 after. A name of exactly keep
    // characters is left alone, as short is with 5. The leading dot of .hidden starts no
    // extension.
    const Case cases[] {
        { "VELORIA_FW_2.1.0-rc3_signed.vtmfw", 10, "VELOR" + ellipsis + "igned.vtmfw" },
        { "VELORIA_FW_2.1.0-rc3_signed.vtmfw", 7, "VELO" + ellipsis + "ned.vtmfw" },
        { "VELORIA_FW_2.1.0-rc3_signed.vtmfw", 0, ellipsis + ".vtmfw" },
        { "no extension at all", 6, "no " + ellipsis + "all" },
        { "short.wav", 5, "short.wav" },
        { "short.wav", 99, "short.wav" },
        // A dot far from the end is no extension: the name gives way like any other.
        { "take.three of the evening session", 4, "ta" + ellipsis + "on" },
        { ".hidden", 2, "." + ellipsis + "n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TextRoom::shortenName (c.name, c.keep), c.expected) << c.name << " keeping " << c.keep;
}

TEST (TextRoom, ANameOfAnyLengthLeavesTheWordsAroundItWhole)
{
    VTMLookAndFeel look;

    struct Room { const char* kind; TextRoom room; float minimumScale; };
    const Room rooms[] {
        { "two lines", { look.getFont (VTMLookAndFeel::body, 12.0f), { 750, 578, 415, 34 }, 2 }, 1.0f },
        { "one line", { look.getFont (VTMLookAndFeel::body, 13.0f), { 5, 1, 652, 18 }, 1 }, 0.7f },
    };

    for (const auto& r : rooms)
    {
        for (const auto& n : outsideNames)
        {
            SCOPED_TRACE (juce::String (r.kind) + ", " + n.kind);
            const auto name = n.stem + ".vtmwt";

            // The name stands in the middle, in the middle again, and at the very start, where
            // there are no words before it.
            const std::pair<juce::String, juce::String> texts[] {
                { "Opened ", dash + "2 slots without their audio, now silent" },
                { "Not opened" + dash, " needs a newer Tool" },
                { {}, " is no longer there" },
            };

            for (const auto& [before, after] : texts)
            {
                const auto text = before + name + after;
                const auto fitted = r.room.fitName (text, name);
                const auto shown = ShownText::of (fitted, r.room.getFont(), r.room.getArea(), r.room.getMaximumLines(), r.minimumScale);

                EXPECT_TRUE (r.room.holds (fitted)) << fitted;
                EXPECT_TRUE (shown.liesWithin (r.room.getArea())) << fitted;
                EXPECT_TRUE (shown.shows (before)) << fitted;
                EXPECT_TRUE (shown.shows (after)) << fitted;
                // The extension and the following words are looked up as one piece, so nothing may
                // come between them.
                EXPECT_TRUE (shown.shows (".vtmwt" + after)) << "the extension goes on showing: " << fitted;

                EXPECT_FALSE (fitted.containsAnyOf ("\r\n\t")) << "a name from outside is shown on one line";

                // A name that leaves room for the words is shown as it is.
                const auto oneLine = text.replaceCharacters ("\r\n\t", "   ");

                // Each line break or tab became one space, so oneLine is the full text on a single
                // line. It decides which result is due: that exact text when it fits, an ellipsis
                // when it doesn't.
                if (r.room.holds (oneLine))
                    EXPECT_EQ (fitted, oneLine);
                else
                    EXPECT_TRUE (fitted.contains (ellipsis)) << fitted;
            }
        }
    }
}

TEST (TextRoom, HoldsOnlyWhatIsDrawnWholeInsideIt)
{
    VTMLookAndFeel look;
    const TextRoom room (look.getFont (VTMLookAndFeel::body, 12.0f), { 10, 10, 200, 34 }, 2);

    EXPECT_TRUE (room.holds ({}));
    EXPECT_TRUE (room.holds ("Opened pads.vtmwt"));
    EXPECT_TRUE (room.holds ("Opened a set whose name takes two lines of this narrow room"));
    EXPECT_FALSE (room.holds ("Opened a set whose name takes more than the two lines that this narrow room has for it"));
    // Without a space there is nowhere to wrap.
    EXPECT_FALSE (room.holds (juce::String::repeatedString ("W", 60))) << "one word wider than both lines";
    EXPECT_FALSE (room.holds ("one\ntwo\nthree")) << "lines of its own that run out of the room";

    // Not laid out yet: nothing to fit to, so the name stays whole.
    const TextRoom unplaced (look.getFont (VTMLookAndFeel::body, 12.0f), {}, 1);
    // An empty area would otherwise shorten every name down to its extension.
    EXPECT_EQ (unplaced.fitName ("a long name.wav is no longer there", "a long name.wav"), "a long name.wav is no longer there");
    EXPECT_EQ (room.fitName ("Opened pads.vtmwt", "other.vtmwt"), "Opened pads.vtmwt") << "a text that does not name the file";
}
