/*
 * Exercises the settings functions against the real file that getSettingsFile names, so the
 * fixture removes that file around each test and two runs sharing one config folder would disturb
 * each other. readSetting and writeSetting work on single keys, and rememberLastFolder and
 * getLastFolder keep folders under keys made by lastFolderKey. Several tests put text into the
 * file directly, call these functions, then compare what is left on disk. That shows when the file
 * must be rewritten and when its bytes must stay as they were.
 */
#include <gtest/gtest.h>
#include "look/SettingsFile.h"
#include <sys/stat.h>

#if JUCE_LINUX
 #include <linux/capability.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace
{
    /** Each test starts without a settings file and gets a scratch folder of its own. */
    struct SettingsFileTest : ::testing::Test
    {
        void SetUp() override
        {
            getSettingsFile().deleteFile();
            scratch.createDirectory();
        }

        void TearDown() override
        {
            // Windows refuses to delete a read-only file, so write access is restored before the
            // deletion. Both calls do no harm when the test left no file.
            getSettingsFile().setReadOnly (false);
            getSettingsFile().deleteFile();
            scratch.deleteRecursively();
        }

        // getNonexistentChildFile only picks a free name; the folder itself is made in SetUp.
        juce::File scratch { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("settings-scratch", {}) };
    };

   #if JUCE_LINUX
    /** While it lives, this thread checks file permissions like an ordinary user even when it runs
        as root (as it does in CI), so a file can be made unreadable to it. Capabilities belong to
        the thread, so nothing else in the process is affected, and they come back afterwards.
    */
    class FilePermissionsApply
    {
    public:
        // If the capabilities can't be read, changed stays false and the destructor restores
        // nothing, so saved is never applied while it holds only zeros.
        FilePermissionsApply()
        {
            if (syscall (SYS_capget, &header, saved) != 0)
                return;

            // Version 3 of the interface passes the capability bits as two 32-bit words. Both
            // capabilities cleared here have numbers below 32, so they sit in the first word. Only
            // the effective set is reduced; the permitted set keeps them, which is what lets the
            // destructor raise them again.
            __user_cap_data_struct reduced[2] { saved[0], saved[1] };
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            changed = syscall (SYS_capset, &header, reduced) == 0;
        }

        ~FilePermissionsApply()
        {
            if (changed)
                syscall (SYS_capset, &header, saved);
        }

    private:
        // A pid of 0 means the calling thread, so the object must be destroyed on the thread that
        // made it.
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct saved[2] {};
        bool changed = false;
    };
   #else
    // Lets the test name the type on every platform; without Linux capabilities nothing is
    // dropped, and a root run ends in the skip.
    struct FilePermissionsApply {};
   #endif
}

TEST_F (SettingsFileTest, FileSitsInTheConfigFolderAsXml)
{
    auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                        .getChildFile ("Voltamire").getChildFile ("Voltamire_Config_Tool.settings");
    EXPECT_EQ (getSettingsFile(), expected);

    // The test main points the config folder into a private home, never the user's own.
    EXPECT_TRUE (expected.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));

    auto options = getSettingsOptions();
    // A negative delay turns off JUCE's timed saving, so a PropertiesFile with these options
    // writes when it is saved explicitly or destroyed.
    EXPECT_EQ (options.millisecondsBeforeSaving, -1);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);

    EXPECT_TRUE (writeSetting ("lastFolder.audio", "/tmp"));
    // Parses the file without readSetting, so a mistake shared by reading and writing can't hide.
    // The first VALUE is the one just written, because the test began with no file.
    auto xml = juce::parseXML (expected);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    auto* value = xml->getChildByName ("VALUE");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("name"), "lastFolder.audio");
    EXPECT_EQ (value->getStringAttribute ("val"), "/tmp");
}

TEST_F (SettingsFileTest, ReadsWritesAndKeepsKeysCaseSensitive)
{
    EXPECT_EQ (readSetting ("wavetable.filePool", "none"), "none");

    // An XML parser may turn a raw line break in an attribute into a space, so this list survives
    // only if its breaks are escaped on writing.
    const juce::String pool ("/a/one.wav\n/b/two.wav\n/c/three.flac");
    EXPECT_TRUE (writeSetting ("wavetable.filePool", pool));
    EXPECT_EQ (readSetting ("wavetable.filePool"), pool);

    writeSetting ("lastFolder.audio", "/x");
    writeSetting ("lastFolder.Audio", "/y");
    EXPECT_EQ (readSetting ("lastFolder.audio"), "/x");
    EXPECT_EQ (readSetting ("lastFolder.Audio"), "/y");
    // This third spelling was never written, so getting the default shows that lookup ignores
    // neither case nor near matches.
    EXPECT_EQ (readSetting ("lastfolder.audio", "absent"), "absent");

    EXPECT_FALSE (writeSetting ({}, "ignored"));
    EXPECT_EQ (readSetting ({}, "default"), "default");
}

TEST_F (SettingsFileTest, UnchangedValueLeavesTheFileUntouched)
{
    writeSetting ("lastFolder.audio", "/one");
    auto file = getSettingsFile();
    // Months count from 0 in juce::Time, so this is 1 January 2001. A time so far back makes any
    // rewrite visible, even on a file system with coarse timestamps.
    auto old = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (old));

    writeSetting ("lastFolder.audio", "/one");
    EXPECT_EQ (file.getLastModificationTime(), old);

    writeSetting ("lastFolder.audio", "/two");
    EXPECT_NE (file.getLastModificationTime(), old);
}

TEST_F (SettingsFileTest, DamagedFileIsNeverOverwritten)
{
    auto file = getSettingsFile();
    file.getParentDirectory().createDirectory();

    const char* damaged[] = { "<PROPERTIES><VALUE name=\"wavetable.filePool\" val=\"/a.wav\"",  // cut short
                              "<SOMETHING><VALUE name=\"k\" val=\"v\"/></SOMETHING>",            // wrong root
                              "\x01\x02 not a settings file" };

    for (auto* content : damaged)
    {
        ASSERT_TRUE (file.replaceWithText (content));
        // The first text does contain a value for this key, yet the default comes back: nothing is
        // salvaged from a file that doesn't parse.
        EXPECT_EQ (readSetting ("wavetable.filePool", "default"), "default") << content;
        EXPECT_FALSE (writeSetting ("lastFolder.audio", "/tmp")) << content;
        rememberLastFolder ("audio", scratch);
        // rememberLastFolder is called without looking at a result, so the unchanged text is the
        // evidence that it wrote nothing either.
        EXPECT_EQ (file.loadFileAsString(), juce::String (content));
    }

    // An empty file holds nothing to lose, so it is simply replaced.
    ASSERT_TRUE (file.replaceWithText ({}));
    EXPECT_TRUE (writeSetting ("lastFolder.audio", "/tmp"));
    EXPECT_EQ (readSetting ("lastFolder.audio"), "/tmp");
}

TEST_F (SettingsFileTest, AChangeRewritesTheFileAsJuceWould)
{
    // One file as the program writes it, with a long list and every kind of escaped character;
    // one edited by hand, which JUCE reads on its own.
    juce::StringArray pool;

    // Entry 0 reads /Samples/Drums & Bass/"Café" <0>.wav, which brings in an ampersand, quotes,
    // angle brackets and a non-ASCII letter; joining the entries adds 1999 line breaks.
    for (int i = 0; i < 2000; ++i)
        pool.add (juce::String::fromUTF8 ("/Samples/Drums & Bass/\"Caf\xc3\xa9\" <") + juce::String (i) + ">.wav");

    auto file = getSettingsFile();
    {
        // The inner scope destroys this PropertiesFile before writeSetting touches the same file,
        // so no second object is still holding its own copy of the values.
        juce::PropertiesFile juceFile (file, getSettingsOptions());
        juceFile.setValue ("wavetable.filePool", pool.joinIntoString ("\n"));
        juceFile.setValue ("lastFolder.audio", "/x");
        ASSERT_TRUE (juceFile.save());
    }

    const auto written = file.loadFileAsString();
    const juce::String edited ("<?xml version=\"1.0\"?>\n<!-- edited by hand -->\n<PROPERTIES>\n"
                               "  <VALUE name=\"lastFolder.audio\" val=\"/x\"/>\n"
                               "  <VALUE name=\"layout\"><WINDOW w=\"3\"/></VALUE>\n</PROPERTIES>\n");
    const auto copy = scratch.getChildFile ("copy.settings");

    for (const auto& text : { written, edited })
    {
        SCOPED_TRACE (text.substring (0, 120));
        ASSERT_TRUE (file.replaceWithText (text));
        // The copy is taken before the change, so writeSetting and JUCE start from identical
        // bytes.
        ASSERT_TRUE (file.copyFileTo (copy));

        EXPECT_EQ (readSetting ("lastFolder.audio"), "/x");
        EXPECT_TRUE (writeSetting ("lastFolder.wavetable-set", "/y"));

        // JUCE makes the same change to the copy. Comparing the whole texts also pins down the
        // order of the keys, the escaping and the layout, not just the values.
        juce::PropertiesFile juceFile (copy, getSettingsOptions());
        juceFile.setValue ("lastFolder.wavetable-set", "/y");
        ASSERT_TRUE (juceFile.save());
        EXPECT_EQ (file.loadFileAsString(), copy.loadFileAsString());
    }

    // The loop ended with the edited text, whose layout value is a nested element instead of a val
    // attribute; it has to survive the rewrite and read back as text.
    EXPECT_EQ (readSetting ("layout"), "<WINDOW w=\"3\"/>");
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
TEST_F (SettingsFileTest, UnreadableFileIsLeftAlone)
{
    writeSetting ("wavetable.filePool", "/a.wav");
    auto file = getSettingsFile();
    auto before = file.loadFileAsString();

    // Mode 0200 leaves the owner able to write but not read. A write that skipped reading first
    // would succeed here and lose the stored pool.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0200), 0);
    FilePermissionsApply permissionsApply;

    if (juce::FileInputStream (file).openedOk())
        GTEST_SKIP() << "running with rights that read any file";

    EXPECT_EQ (readSetting ("wavetable.filePool", "default"), "default");
    EXPECT_FALSE (writeSetting ("lastFolder.audio", "/tmp"));

    // The owner may change the mode without any capability, so this works while permissionsApply
    // is still alive.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (file.loadFileAsString(), before);
}
#endif

TEST_F (SettingsFileTest, RememberLastFolderStoresTheFolder)
{
    auto audio = scratch.getChildFile ("take.wav");
    ASSERT_TRUE (audio.replaceWithText ("x"));

    rememberLastFolder ("audio", audio);
    EXPECT_EQ (readSetting ("lastFolder.audio"), scratch.getFullPathName());
    EXPECT_EQ (getLastFolder ("audio"), scratch);

    auto sub = scratch.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    rememberLastFolder ("audio", sub);
    EXPECT_EQ (getLastFolder ("audio"), sub);

    // A path that does not exist gives its parent; an empty path stores nothing.
    rememberLastFolder ("wavetable-set", scratch.getChildFile ("gone/set.vtmwt"));
    // Neither gone nor the file in it exists, and the parent is stored all the same, so a
    // remembered folder need not exist.
    EXPECT_EQ (readSetting (lastFolderKey ("wavetable-set")), scratch.getChildFile ("gone").getFullPathName());
    rememberLastFolder ("audio", juce::File());
    EXPECT_EQ (readSetting ("lastFolder.audio"), sub.getFullPathName());

    EXPECT_EQ (lastFolderKey ("firmware.veloria"), "lastFolder.firmware.veloria");
}

TEST_F (SettingsFileTest, GetLastFolderFallsBackToHome)
{
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (getLastFolder ("audio"), home);

    auto sub = scratch.getChildFile ("kept");
    ASSERT_TRUE (sub.createDirectory());
    rememberLastFolder ("audio", sub);
    ASSERT_TRUE (sub.deleteRecursively());

    EXPECT_EQ (getLastFolder ("audio"), home);
    EXPECT_EQ (readSetting ("lastFolder.audio"), sub.getFullPathName());   // stale until overwritten

    // A relative path would depend on the working directory. The "." entry matters most, since it
    // names a folder that does exist and a check for existence alone would accept it.
    const char* unusable[] = { "", "relative/folder", "." };

    for (auto* value : unusable)
    {
        writeSetting ("lastFolder.audio", value);
        EXPECT_EQ (getLastFolder ("audio"), home) << value;
    }

    // A file where a folder was remembered is not a folder.
    auto plain = scratch.getChildFile ("plain.txt");
    ASSERT_TRUE (plain.replaceWithText ("x"));
    writeSetting ("lastFolder.audio", plain.getFullPathName());
    EXPECT_EQ (getLastFolder ("audio"), home);
}
