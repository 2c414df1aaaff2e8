/*
 * Holds readPropertiesFileText to the behaviour of juce::PropertiesFile. The same text goes
 * through both readers, and the results are compared as ordered keys and values. The reader may
 * decline a text by returning no value, but when it does accept one, it has to agree with JUCE.
 * One test feeds it files that JUCE wrote itself, the other hand-written variants and damaged
 * text.
 */
#include <gtest/gtest.h>
#include "look/PropertiesFileText.h"
#include "look/SettingsFile.h"

namespace
{
    using Values = std::pair<juce::StringArray, juce::StringArray>;

    /** Keys and values in their order, which a rewritten file keeps. */
    Values inOrder (const juce::StringPairArray& values)
    {
        return { values.getAllKeys(), values.getAllValues() };
    }

    // No value means the text was declined, whereas a pair of empty arrays means it was accepted
    // and held nothing. The tests depend on that difference.
    std::optional<Values> readHere (const juce::String& text)
    {
        const auto values = readPropertiesFileText (text);
        return values.has_value() ? std::optional (inOrder (*values)) : std::nullopt;
    }

    /** What juce::PropertiesFile makes of text: its values, or nothing when it refuses it. */
    std::optional<Values> juceReads (const juce::String& text)
    {
        juce::TemporaryFile file (".settings");
        // Writes the raw UTF-8 bytes, so JUCE parses exactly this text with its line breaks
        // untouched.
        file.getFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        juce::PropertiesFile properties (file.getFile(), getSettingsOptions());

        if (! properties.isValidFile())
            return {};

        return inOrder (properties.getAllProperties());
    }

    /** The text juce::PropertiesFile writes for values. */
    juce::String juceWrites (const juce::StringPairArray& values)
    {
        juce::TemporaryFile file (".settings");
        juce::PropertiesFile properties (file.getFile(), getSettingsOptions());
        // Adding to the array directly does not mark the file as changed, so the explicit save()
        // below is what gets it written.
        properties.getAllProperties().addArray (values);
        properties.save();
        return file.getFile().loadFileAsString();
    }
}

TEST (PropertiesFileText, ReadsWhatJuceWritesAsJuceReadsIt)
{
    juce::StringArray longList;

    // 3000 paths in 30 kits of 100 make one very long value with many escaped line breaks.
    for (int i = 0; i < 3000; ++i)
        longList.add ("/Samples/Kit " + juce::String (i / 100) + "/Hit " + juce::String (i) + ".wav");

    // The writer escapes all but printable ASCII, and moves an attribute to a line of its own
    // once the element's line has grown long.
    const juce::String values[] = {
        {},
        "/a/one.wav\n/b/two.wav",
        "C:\\Drums & Bass\\\"Live\" <take>.wav\r\n'quoted'\ttab\x01",
        juce::String::fromUTF8 ("Caf\xc3\xa9 / \xe6\x97\xa5\xe6\x9c\xac / \xf0\x9f\x8e\xb9"),
        longList.joinIntoString ("\n"),
    };

    for (const auto& value : values)
    {
        SCOPED_TRACE (value.substring (0, 40));
        // false makes keys case-sensitive. Otherwise "lastFolder.audio" and "lastFolder.Audio"
        // below would collapse into one entry.
        juce::StringPairArray stored (false);
        stored.set ("wavetable.filePool", value);
        stored.set ("lastFolder.audio", "/home/someone/Samples & Loops");
        stored.set ("lastFolder.Audio", value.substring (0, 30));
        stored.set ("lastFolder.firmware.a-name-long-enough-to-move-its-value-to-the-next-line", value);

        const auto text = juceWrites (stored);
        // JUCE has to get its own values back first; without that, the comparison on the next line
        // would have no sound reference.
        ASSERT_EQ (juceReads (text), inOrder (stored));
        EXPECT_EQ (readHere (text), inOrder (stored));
    }

    // A file without values must be accepted as empty, not declined.
    EXPECT_EQ (readHere (juceWrites (juce::StringPairArray (false))), Values());
}

TEST (PropertiesFileText, ReadsOtherTextAsJuceDoesOrLeavesItToJuce)
{
    struct Case { const char* text; bool readHere; };
    // The second field says whether the reader has to take the text itself. It declines comments,
    // nested elements, extra attributes, entities or character references outside what it handles,
    // raw non-ASCII or line breaks inside a value, and text that is cut short, continues after the
    // root or has another root. 55296 is 0xD800, a surrogate and so not a character on its own. In
    // the second case k ends as "2" and K as an empty string.
    const Case cases[] = {
        { "<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES>", true },
        // A nameless value is skipped, a later one wins, a missing val is empty, keys keep their case.
        { "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE val=\"1\" name=\"k\"/>\n  <VALUE name=\"\" val=\"x\"/>\n"
          "  <VALUE name=\"k\" val=\"2\"/>\n  <VALUE name=\"K\"/>\n</PROPERTIES>\n", true },
        { "<PROPERTIES><VALUE name='k' val='say \"&apos;hi&apos;\"'/></PROPERTIES>", true },
        { "<PROPERTIES/>", true },

        { "<PROPERTIES><!-- edited --><VALUE name=\"k\" val=\"v\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\"><WINDOW w=\"3\"/></VALUE></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"v\" extra=\"1\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"a &AMP; b\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"&#x41;\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"&#0;\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"&#55296;\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"&nbsp;\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"Caf\xc3\xa9\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"two\nlines\"/></PROPERTIES>", false },
        { "<PROPERTIES><VALUE name=\"k\" val=\"v\"/></PROPERTIES> and more", false },
        { "<PROPERTIES><VALUE name=\"wavetable.filePool\" val=\"/a.wav\"", false },
        { "<SOMETHING><VALUE name=\"k\" val=\"v\"/></SOMETHING>", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto text = juce::String::fromUTF8 (c.text);
        const auto here = readHere (text);
        EXPECT_EQ (here.has_value(), c.readHere);

        // Declined texts are not compared, since JUCE may still read some of them or refuse them
        // as well.
        if (here.has_value())
        {
            EXPECT_EQ (here, juceReads (text));
        }
    }
}
