#include "support/ComponentTesting.h"
#include "support/ControllerFixture.h"
#include "support/FileChooserTesting.h"
#include "look/SettingsFile.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetablePageProbe.h"

namespace
{
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** The folder the program was started from, for as long as the object lives. */
    struct WorkingFolder
    {
        explicit WorkingFolder (const juce::File& folder)   { folder.setAsCurrentWorkingDirectory(); }
        ~WorkingFolder()                                     { previous.setAsCurrentWorkingDirectory(); }

        const juce::File previous = juce::File::getCurrentWorkingDirectory();
    };
}

struct FilePoolTest : public ::testing::Test
{
    FilePoolTest()
    {
        formats.registerBasicFormats();
        writeSetting (FilePoolPanel::settingKey, {});
    }

    ~FilePoolTest() override
    {
        writeSetting (FilePoolPanel::settingKey, {});
    }

    std::unique_ptr<FilePoolPanel> makePanel()
    {
        auto panel = std::make_unique<FilePoolPanel> (look, formats);
        panel->setBounds (0, 0, 250, 308);
        return panel;
    }

    juce::File wav (const juce::String& name)
    {
        return files.writeMono (name, ImportFixtures::tone (220.0, 48000.0, 480), 48000.0);
    }

    /** A sample library's paths: empty files (the pool looks only at the name and whether the file
        is there), in a folder whose name the settings file has to escape.
    */
    juce::StringArray library (int count)
    {
        const auto folder = files.folder.getChildFile (juce::String::fromUTF8 ("Drums & Bass/\"Caf\xc3\xa9\" <Live>"));
        juce::StringArray paths;

        for (int i = 0; i < count; ++i)
        {
            const auto file = folder.getChildFile ("hit " + juce::String (i) + ".wav");
            file.create();
            paths.add (file.getFullPathName());
        }

        return paths;
    }

    /** The selected rows, ascending. */
    static std::vector<int> selectedRows (FilePoolPanel& panel)
    {
        const auto selected = panel.getList().getSelectedRows();
        std::vector<int> rows;

        for (const auto& range : selected.getRanges())
            for (auto row = range.getStart(); row < range.getEnd(); ++row)
                rows.push_back (row);

        return rows;
    }

    VTMLookAndFeel look;
    juce::AudioFormatManager formats;
    ImportFixtures files;
};

TEST_F (FilePoolTest, TheListLivesInTheSettingsFileAcrossARestart)
{
    const auto a = wav ("a.wav"), b = wav ("b.flac");

    {
        auto panel = makePanel();
        panel->addFiles ({ a.getFullPathName(), b.getFullPathName() });
    }

    EXPECT_EQ (readSetting (FilePoolPanel::settingKey), a.getFullPathName() + "\n" + b.getFullPathName());
    EXPECT_EQ (makePanel()->getPaths(), juce::StringArray (a.getFullPathName(), b.getFullPathName()));

    // Blank lines and any line ending; files are not checked when the list is read.
    writeSetting (FilePoolPanel::settingKey, "/gone/one.wav\r\n\r\n   \n/gone/two.wav\r/gone/three.wav\n");
    EXPECT_EQ (makePanel()->getPaths(), juce::StringArray ({ "/gone/one.wav", "/gone/two.wav", "/gone/three.wav" }));
}

TEST_F (FilePoolTest, AddsOnlyNewReadableAudioFiles)
{
    auto panel = makePanel();
    const auto sound = wav ("take.wav");
    const auto text = files.folder.getChildFile ("notes.txt");
    text.replaceWithText ("words");
    const auto noExtension = files.folder.getChildFile ("noextension");
    sound.copyFileTo (noExtension);
    auto subfolder = files.folder.getChildFile ("sub");
    subfolder.createDirectory();

    ASSERT_TRUE (panel->isInterestedInFileDrag ({ subfolder.getFullPathName(), sound.getFullPathName() }));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ subfolder.getFullPathName(), text.getFullPathName() }));

    panel->filesDropped ({ subfolder.getFullPathName(), text.getFullPathName(), noExtension.getFullPathName(),
                           sound.getFullPathName(), sound.getFullPathName(), "", "   " }, 10, 10);
    EXPECT_EQ (panel->getPaths(), juce::StringArray ({ sound.getFullPathName() }));
    EXPECT_EQ (getLastFolder ("audio"), subfolder);

    // A path that is listed already changes nothing, not even the settings file.
    const auto settings = getSettingsFile();
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settings.setLastModificationTime (longAgo));
    panel->addFiles ({ sound.getFullPathName() });
    EXPECT_EQ (settings.getLastModificationTime(), longAgo);
    EXPECT_EQ (panel->getPaths().size(), 1);
}

TEST_F (FilePoolTest, TwoCopiesOfTheProgramKeepEachOthersChanges)
{
    // Two copies running side by side each build their pool at start, then change it in turn.
    const auto shared = wav ("shared.wav").getFullPathName(), old = wav ("old.wav").getFullPathName();
    const auto a = wav ("A.wav").getFullPathName(), b = wav ("B.wav").getFullPathName();

    struct Change { bool add; juce::String path; };
    struct Case { const char* name; Change first, second; juce::StringArray expected; };
    const Case cases[] = {
        { "add and add",       { true, a },       { true, b },      { shared, old, a, b } },
        { "add and remove",    { true, a },       { false, old },   { shared, a } },
        { "remove and add",    { false, old },    { true, b },      { shared, b } },
        { "remove and remove", { false, shared }, { false, old },   {} },
    };

    auto make = [] (FilePoolPanel& pool, const Change& change)
    {
        if (change.add)
        {
            pool.addFiles ({ change.path });
        }
        else
        {
            pool.getList().selectRow (pool.getPaths().indexOf (change.path));
            pool.getList().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        }
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSetting (FilePoolPanel::settingKey, shared + "\n" + old);
        auto first = makePanel(), second = makePanel();

        make (*first, c.first);
        make (*second, c.second);

        EXPECT_EQ (second->getPaths(), c.expected);
        EXPECT_EQ (makePanel()->getPaths(), c.expected);
    }
}

TEST_F (FilePoolTest, TheSelectionStaysWithItsFileWhenAnotherCopyMovesTheRows)
{
    const auto shared = wav ("shared.wav").getFullPathName(), old = wav ("old.wav").getFullPathName();
    const auto added = wav ("added.wav").getFullPathName();
    writeSetting (FilePoolPanel::settingKey, shared + "\n" + old);
    auto first = makePanel(), second = makePanel();

    second->getList().selectRow (1);
    first->getList().selectRow (0);
    first->removeSelectedFiles();

    // The second copy's next change shows the first one's: old.wav moves up a row, still selected.
    second->addFiles ({ added });
    ASSERT_EQ (second->getPaths(), juce::StringArray (old, added));
    EXPECT_TRUE (second->getRemoveButton().isEnabled());

    second->removeSelectedFiles();
    EXPECT_EQ (makePanel()->getPaths(), juce::StringArray (added));
}

TEST_F (FilePoolTest, ADamagedSettingsFileIsLeftAloneWhileThePoolChangesForThisRun)
{
    auto panel = makePanel();
    const auto one = wav ("one.wav").getFullPathName(), two = wav ("two.wav").getFullPathName();
    const auto settings = getSettingsFile();
    const juce::String damaged ("<PROPERTIES><VALUE name=\"wavetable.filePool\" val=\"/a.wav\"");
    ASSERT_TRUE (settings.replaceWithText (damaged));

    panel->addFiles ({ one, two });
    EXPECT_EQ (panel->getPaths(), juce::StringArray (one, two));

    panel->getList().selectRow (0);
    panel->removeSelectedFiles();
    EXPECT_EQ (panel->getPaths(), juce::StringArray (two));

    EXPECT_EQ (settings.loadFileAsString(), damaged);
    settings.deleteFile();
}

TEST_F (FilePoolTest, RemovesTheSelectedRowsAndLeavesTheFiles)
{
    auto panel = makePanel();
    juce::StringArray paths;

    for (int i = 0; i < 5; ++i)
        paths.add (wav ("f" + juce::String (i) + ".wav").getFullPathName());

    panel->addFiles (paths);
    EXPECT_FALSE (panel->getRemoveButton().isEnabled());

    panel->getList().selectRow (1);
    panel->getList().selectRow (3, false, false);
    EXPECT_TRUE (panel->getRemoveButton().isEnabled());
    EXPECT_TRUE (panel->getList().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    EXPECT_EQ (panel->getPaths(), juce::StringArray (paths[0], paths[2], paths[4]));
    EXPECT_EQ (readSetting (FilePoolPanel::settingKey), juce::StringArray (paths[0], paths[2], paths[4]).joinIntoString ("\n"));
    EXPECT_FALSE (panel->getRemoveButton().isEnabled());
    EXPECT_TRUE (juce::File (paths[1]).existsAsFile());
}

TEST_F (FilePoolTest, ALargeDropAddsEachNewPathOnceInItsOrderAndTheSelectionFollowsItsFiles)
{
    const auto paths = library (901);

    // Listed: a file the drop does not hold, then 300 that it does, last first. Every other row
    // is selected.
    juce::StringArray listed (paths[900]), selected;

    for (int i = 299; i >= 0; --i)
        listed.add (paths[i]);

    for (int i = 0; i < listed.size(); i += 2)
        selected.add (listed[i]);

    writeSetting (FilePoolPanel::settingKey, listed.joinIntoString ("\n"));
    auto panel = makePanel();
    panel->selectPaths (selected);

    // Meanwhile another copy takes out the first row, so every row moves up one.
    listed.remove (0);
    writeSetting (FilePoolPanel::settingKey, listed.joinIntoString ("\n"));

    // The drop holds the later half of the library, then all of it: listed paths, new ones, and
    // the later half a second time.
    juce::StringArray dropped (paths.begin() + 450, 450);
    dropped.addArray (paths, 0, 900);
    dropped.add ("   ");

    juce::StringArray expected (listed);
    expected.addArray (paths, 450, 450);
    expected.addArray (paths, 300, 150);

    panel->filesDropped (dropped, 10, 10);
    EXPECT_EQ (panel->getPaths(), expected);
    EXPECT_EQ (readSetting (FilePoolPanel::settingKey), expected.joinIntoString ("\n"));
    EXPECT_EQ (makePanel()->getPaths(), expected);

    // The selected files but the one taken out, each a row up.
    std::vector<int> rows;

    for (int row = 1; row < 300; row += 2)
        rows.push_back (row);

    EXPECT_EQ (selectedRows (*panel), rows);

    // Dropped again, it adds nothing and leaves the settings file alone.
    const auto settings = getSettingsFile();
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settings.setLastModificationTime (longAgo));
    panel->filesDropped (dropped, 10, 10);
    EXPECT_EQ (panel->getPaths(), expected);
    EXPECT_EQ (settings.getLastModificationTime(), longAgo);
}

TEST_F (FilePoolTest, RemovingALargeSelectionKeepsTheRestInOrder)
{
    juce::StringArray pool;

    for (int i = 0; i < 900; ++i)
        pool.add ("/library/kit " + juce::String (i / 100) + "/hit " + juce::String (i) + ".wav");

    struct Case { const char* name; std::function<bool (int)> selected; };
    const Case cases[] = {
        { "every third row",          [] (int row) { return row % 3 == 0; } },
        { "two rows in three",        [] (int row) { return row % 3 != 2; } },
        { "a block in the middle",    [] (int row) { return row >= 200 && row < 700; } },
        { "all but the first and last", [] (int row) { return row > 0 && row < 899; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSetting (FilePoolPanel::settingKey, pool.joinIntoString ("\n"));
        auto panel = makePanel();
        juce::StringArray selected, kept;

        for (int row = 0; row < pool.size(); ++row)
            (c.selected (row) ? selected : kept).add (pool[row]);

        panel->selectPaths (selected);
        ASSERT_EQ (panel->getList().getNumSelectedRows(), selected.size());
        EXPECT_TRUE (panel->getList().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

        EXPECT_EQ (panel->getPaths(), kept);
        EXPECT_EQ (readSetting (FilePoolPanel::settingKey), kept.joinIntoString ("\n"));
        EXPECT_EQ (panel->getList().getNumSelectedRows(), 0);
        EXPECT_FALSE (panel->getRemoveButton().isEnabled());
    }

    // Select all, then REMOVE.
    writeSetting (FilePoolPanel::settingKey, pool.joinIntoString ("\n"));
    auto panel = makePanel();
    EXPECT_TRUE (panel->getList().keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (panel->getList().getNumSelectedRows(), pool.size());
    panel->getRemoveButton().onClick();

    EXPECT_TRUE (panel->getPaths().isEmpty());
    EXPECT_EQ (readSetting (FilePoolPanel::settingKey, "absent"), "");
    EXPECT_TRUE (makePanel()->getPaths().isEmpty());
}

TEST_F (FilePoolTest, AMissingFileStaysListedAndIsHandedOnWhenChosenButCannotBeDragged)
{
    auto panel = makePanel();
    const auto there = wav ("there.wav"), gone = wav ("gone.wav");
    panel->addFiles ({ gone.getFullPathName(), there.getFullPathName() });
    gone.deleteFile();

    std::vector<juce::File> chosen;
    panel->onFileChosen = [&] (const juce::File& f) { chosen.push_back (f); };

    EXPECT_EQ (panel->getTooltipForRow (0), gone.getFullPathName() + "\n(missing)");
    EXPECT_EQ (panel->getTooltipForRow (1), there.getFullPathName());

    // Chosen, it goes to the page, which says that it has gone; a row beyond the list is nothing.
    panel->chooseRow (0);
    panel->chooseRow (7);
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], gone);

    panel->getList().selectRow (0);
    EXPECT_TRUE (panel->getDragSourceDescription (panel->getList().getSelectedRows()).isVoid());

    // With both selected, the drag names the first one that is there.
    panel->getList().selectRow (1, false, false);
    EXPECT_EQ (panel->getDragSourceDescription (panel->getList().getSelectedRows()).toString(),
               "vtm-pool:" + there.getFullPathName());

    panel->returnKeyPressed (1);
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[1], there);

    // The missing row is drawn dim, the other in the unselected colour.
    juce::Image row (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (row);
        panel->paintListBoxItem (0, g, 200, 24, false);
    }
    bool dimText = false;

    for (int x = 8; x < 60 && ! dimText; ++x)
        for (int y = 4; y < 20 && ! dimText; ++y)
            dimText = pixelIs (row, x, y, juce::Colour (0xff8e957f), 8);

    EXPECT_TRUE (dimText);
}

TEST_F (FilePoolTest, TheHintShowsOnlyWhileTheListIsEmpty)
{
    auto panel = makePanel();
    // Below the first row, where only the hint can be.
    const auto listArea = panel->getList().getBounds().reduced (8).withTrimmedTop (40);

    auto hasDimText = [&]
    {
        const auto image = renderComponent (*panel);

        for (int y = listArea.getY(); y < listArea.getBottom(); ++y)
            for (int x = listArea.getX(); x < listArea.getRight(); ++x)
                if (pixelIs (image, x, y, Palette::dimText, 10))
                    return true;

        return false;
    };

    EXPECT_TRUE (hasDimText());
    panel->addFiles ({ wav ("one.wav").getFullPathName() });
    EXPECT_FALSE (hasDimText());
}

TEST_F (FilePoolTest, AStoredRowThatIsNoFullPathIsLeftOutAndNeverTakenForAFileInTheCurrentFolder)
{
    // Rows a hand edited in, or that an earlier version left of a name with a line break. Taken
    // for files, they would be looked for in the folder the program was started from.
    ImportFixtures startFolder;

    for (const auto* name : { "break.wav", "~break.wav", "sub/break.wav" })
    {
        startFolder.folder.getChildFile (name).getParentDirectory().createDirectory();
        ASSERT_TRUE (startFolder.writeMono (name, ImportFixtures::tone (110.0, 48000.0, 480), 48000.0).existsAsFile());
    }

    const WorkingFolder startedIn (startFolder.folder);
    ASSERT_EQ (juce::File::getCurrentWorkingDirectory(), startFolder.folder);
    const auto split = files.folder.getChildFile ("line").getFullPathName();   // the other half: a full path, of no file
    const auto kept = wav ("kept.wav").getFullPathName(), added = wav ("added.wav").getFullPathName();
    const juce::StringArray stored { split, "break.wav", "~break.wav", "./break.wav", "sub/break.wav", kept };
    writeSetting (FilePoolPanel::settingKey, stored.joinIntoString ("\n"));

    auto panel = makePanel();
    EXPECT_EQ (panel->getPaths(), juce::StringArray (split, kept));

    // Chosen or dragged out, no row hands on a file of the start folder.
    juce::StringArray chosen;
    panel->onFileChosen = [&] (const juce::File& f) { chosen.add (f.getFullPathName()); };

    for (int row = 0; row < 6; ++row)
        panel->chooseRow (row);

    EXPECT_EQ (chosen, juce::StringArray (split, kept));

    panel->getList().selectRangeOfRows (0, 5);
    EXPECT_EQ (panel->getDragSourceDescription (panel->getList().getSelectedRows()).toString(),
               FilePoolPanel::dragPrefix + kept);

    // They leave the stored list with its next change; the full paths stay, the missing one too.
    panel->addFiles ({ added });
    EXPECT_EQ (readSetting (FilePoolPanel::settingKey), juce::StringArray (split, kept, added).joinIntoString ("\n"));
}

//==============================================================================
struct FilePoolOnThePage : public ControllerFixture
{
    ImportFixtures files;
    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };

    ~FilePoolOnThePage() override
    {
        writeSetting (FilePoolPanel::settingKey, {});
    }

    /** The list a pool built now reads from the settings file, as after a restart. */
    static juce::StringArray listedAtAFreshStart()
    {
        VTMLookAndFeel look;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return FilePoolPanel (look, formats).getPaths();
    }

    juce::File wav (const juce::String& name)
    {
        return files.writeMono (name, ImportFixtures::tone (220.0, 48000.0, 4800), 48000.0);
    }

    void clearStatus()
    {
        page->setStatus (false, 0.0f, {}, Palette::transparent);
    }
};

TEST_F (FilePoolOnThePage, FilesButtonClosingCornerAndChoosingARow)
{
    page->setBounds (0, 0, 1180, 648);
    auto& pool = probe.filePool();
    EXPECT_FALSE (pool.isVisible());
    EXPECT_EQ (pool.getBounds(), juce::Rectangle<int> (915, 146, 250, 308));

    probe.filesButton().triggerClick();
    pumpFor (20);
    EXPECT_TRUE (pool.isVisible());

    TestWindow window (*page, 1180, 648);
    window.click (pool.getBounds().getTopLeft() + pool.closeButtonBounds().getCentre());
    EXPECT_FALSE (pool.isVisible());

    // A chosen row goes into the selected slot (asking first, as the page does by default).
    const auto file = files.writeMono ("pool.wav", ImportFixtures::tone (440.0, 48000.0, 4800), 48000.0);
    pool.addFiles ({ file.getFullPathName() });
    pool.chooseRow (0);
    ASSERT_NE (probe.importDialog(), nullptr);
    probe.importDialog()->dismiss (VTMDialog::confirm);
    pumpFor (20);

    EXPECT_EQ (probe.slot (1, 1).source, file.getFullPathName());
    EXPECT_EQ (probe.slot (1, 1).samples.size(), 4800u);
    EXPECT_EQ (getLastFolder ("audio"), files.folder);
}

TEST_F (FilePoolOnThePage, ANameWithALineBreakIsRefusedOnTheStatusLineAndTheRestOfTheDropIsKept)
{
    // The list is stored one path a line: a name with a line break in it would come back from
    // the settings file as pieces, each taken for a file of its own.
    struct Case { const char* name; juce::String refused, shownAs; };
    const auto longStem = juce::String::repeatedString ("field recording ", 7);   // 229 bytes in all
    const Case cases[] = {
        { "line feed",       "line\nbreak.wav",   "line break.wav" },
        { "carriage return", "line\rbreak.wav",   "line break.wav" },
        { "CR LF",           "line\r\nbreak.wav", "line  break.wav" },
        { "long name",       longStem + "\n" + longStem + ".wav", {} },   // shortened to fit
    };

    page->setBounds (0, 0, 1180, 648);
    TestWindow window (*page, 1180, 648);
    auto& pool = probe.filePool();
    pool.setVisible (true);
    const auto onPool = pool.getBounds().getCentre();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSetting (FilePoolPanel::settingKey, {});
        clearStatus();

        const auto refused = wav (c.refused), tabbed = wav ("tab\tname.wav"), plain = wav ("plain.wav"), later = wav ("later.wav");
        ASSERT_TRUE (refused.existsAsFile());
        const juce::StringArray kept (tabbed.getFullPathName(), plain.getFullPathName());

        ASSERT_TRUE (window.dropFiles ({ refused.getFullPathName(), tabbed.getFullPathName(), plain.getFullPathName() }, onPool));
        ASSERT_TRUE (pumpUntil ([&] { return pool.getPaths() == kept; }));

        const auto status = probe.statusText();
        EXPECT_EQ (probe.statusColour(), Palette::red);
        EXPECT_TRUE (page->getStatusRoom().holds (status)) << status;
        EXPECT_FALSE (status.containsAnyOf ("\r\n"));

        if (c.shownAs.isNotEmpty())
        {
            EXPECT_EQ (status, "Not added to FILES" + dash + c.shownAs + " has a line break in its path");
        }
        else
        {
            EXPECT_TRUE (status.startsWith ("Not added to FILES" + dash + "field recording")) << status;
            EXPECT_TRUE (status.endsWith (".wav has a line break in its path")) << status;
        }

        // Dropped alone, it is still the pool's to refuse: the page behind would take it in silence.
        clearStatus();
        ASSERT_TRUE (window.dropFiles ({ refused.getFullPathName() }, onPool));
        ASSERT_TRUE (pumpUntil ([&] { return probe.statusText() == status; }));
        EXPECT_EQ (pool.getPaths(), kept);

        // The next drop, and a fresh start, read back exactly the files that were kept.
        ASSERT_TRUE (window.dropFiles ({ later.getFullPathName() }, onPool));
        ASSERT_TRUE (pumpUntil ([&] { return pool.getPaths().size() == 3; }));

        const juce::StringArray expected (tabbed.getFullPathName(), plain.getFullPathName(), later.getFullPathName());
        EXPECT_EQ (pool.getPaths(), expected);
        EXPECT_EQ (readSetting (FilePoolPanel::settingKey), expected.joinIntoString ("\n"));
        EXPECT_EQ (listedAtAFreshStart(), expected);
    }
}

TEST_F (FilePoolOnThePage, ADDRefusesTheChosenNamesWithALineBreakAndAddsTheOthers)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers open a native dialog here";

    const auto first = wav ("first\nline.wav"), second = wav ("second\r\nline.wav"), plain = wav ("plain.wav");
    const auto later = wav ("later.wav");
    auto& pool = probe.filePool();

    pool.getAddButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
    ASSERT_TRUE (pickAllInFileChooser ({ first, second, plain }));
    ASSERT_TRUE (pumpUntil ([&] { return ! pool.getPaths().isEmpty(); }));

    EXPECT_EQ (pool.getPaths(), juce::StringArray (plain.getFullPathName()));
    EXPECT_EQ (probe.statusText(), "Not added to FILES" + dash + "first line.wav and 1 more have line breaks in their paths");
    EXPECT_EQ (probe.statusColour(), Palette::red);

    pool.filesDropped ({ later.getFullPathName() }, 10, 10);
    const juce::StringArray expected (plain.getFullPathName(), later.getFullPathName());
    EXPECT_EQ (pool.getPaths(), expected);
    EXPECT_EQ (listedAtAFreshStart(), expected);
}
