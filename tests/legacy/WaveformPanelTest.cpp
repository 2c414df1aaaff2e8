/*
 * Takes a WaveformPanel from a list of files to an exported header, without a unit. Loading a row
 * reads its samples, proposes a window of one cycle and cuts band-limited tables from it; the
 * preview source and the export both use those tables. Tests call the panel's methods directly
 * where the result matters, and go through a TestWindow where the mouse handling does. Expected
 * cuts are computed here from the samples and the window fractions. Outcomes that are posted, such
 * as the export's status text or a question box, are waited for with pumpUntil().
 */
#include "legacy/CycleWindowFinder.h"
#include "legacy/LegacyPalette.h"
#include "legacy/TableHeaderExport.h"
#include "legacy/WaveformPanel.h"
#include "legacy/LegacyTestFiles.h"
#include "wavetable/ImportFixtures.h"
#include "support/ComponentTesting.h"

// The scratch folder is declared before the panel, so the panel is destroyed while its files still
// exist.
class WaveformPanelTest : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    WaveformPanel panel;

    void SetUp() override
    {
        panel.setSize (960, 600);
    }

    /** Lists the files and loads the first. */
    void load (std::initializer_list<juce::File> files)
    {
        // Row 0 is the first file in the list, which is the first one given here only if the panel
        // listed nothing before. Selecting a row loads nothing, hence the explicit loadFile().
        panel.addChosenFiles (juce::Array<juce::File> (files));
        panel.fileList.selectRow (0);
        panel.loadFile (0);
    }

    // With the defaults this is 200 ms at 48 kHz: 20 cycles of 480 samples.
    juce::File tone (const juce::String& name = "tone.wav", int numSamples = 9600)
    {
        return writeSineWav (scratch.file (name), numSamples, 100.0);
    }

    // True if all five controls are enabled, so a false result says that at least one is not.
    bool previewControlsEnabled() const
    {
        return panel.previewButton.isEnabled() && panel.lockButton.isEnabled() && panel.autoZeroButton.isEnabled()
            && panel.exportButton.isEnabled() && panel.levelBox.isEnabled();
    }

    bool tablesEmpty() const
    {
        for (auto& t : panel.getTables())
            if (! t.empty())
                return false;
        return true;
    }

    /** What the preview plays next, for as many samples as asked. */
    std::vector<float> renderPreview (int numSamples)
    {
        // A new AudioBuffer is not cleared, so silence in the result was written by the source.
        // The second channel is returned, which also shows that the source fills more than the
        // first. Each call moves the playing position on.
        juce::AudioBuffer<float> out (2, numSamples);
        panel.getPreviewSource().getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        return { out.getReadPointer (1), out.getReadPointer (1) + numSamples };
    }

    static juce::Colour colourOf (juce::Label& l)         { return l.findColour (juce::Label::textColourId); }
    static juce::Colour colourOf (juce::TextButton& b)    { return b.findColour (juce::TextButton::buttonColourId); }
};

TEST_F (WaveformPanelTest, AddingListsEachExistingFileOnce)
{
    auto a = tone ("a.wav"), upper = tone ("A.WAV"), b = tone ("b.wav");
    auto folder = scratch.file ("sub");
    folder.createDirectory();
    auto elsewhere = writeSineWav (folder.getChildFile ("c.wav"), 100, 100.0);

    // Six entries, two of which stay: the folder, the missing file, the repeated a.wav and the
    // name differing only in capitals are dropped. The order of choosing is kept.
    panel.addChosenFiles ({ a, folder, scratch.file ("gone.wav"), a, upper, b });
    EXPECT_EQ (panel.getNames(), juce::StringArray ("a.wav", "b.wav"));
    EXPECT_EQ (panel.getPaths(), juce::StringArray (a.getFullPathName(), b.getFullPathName()));
    EXPECT_EQ (panel.getLastFolder(), scratch.folder);
    EXPECT_EQ (panel.getNumRows(), 2);
    EXPECT_FALSE (panel.view.hasData());   // adding loads nothing

    // The last folder becomes that of c.wav, the file newly added, though b.wav comes later in the
    // choice and lies elsewhere.
    panel.addChosenFiles ({ elsewhere, b });
    EXPECT_EQ (panel.getNames(), juce::StringArray ("a.wav", "b.wav", "c.wav"));
    EXPECT_EQ (panel.getLastFolder(), folder);

    // An empty choice must not forget the folder.
    panel.addChosenFiles ({});
    EXPECT_EQ (panel.getLastFolder(), folder);
}

TEST_F (WaveformPanelTest, LoadingProposesACycleAndBuildsItsTables)
{
    // 20 s of 100 Hz: only the first 524288 samples are read, but the info line gives the whole length.
    load ({ writeSineWav (scratch.file ("long.wav"), 960000, 100.0) });

    ASSERT_EQ (panel.getSamples().size(), 524288u);
    EXPECT_EQ (panel.getSampleRate(), 48000.0);
    EXPECT_EQ (panel.fileLabel.getText(), "long.wav   48.0 kHz   20000.0 ms");
    EXPECT_EQ (panel.view.getPoints().size(), 512u);

    // Runs the finder on the samples the panel holds, so the proposed window has to match it
    // exactly.
    const auto window = findCycleWindow (panel.getSamples(), 48000.0);
    EXPECT_EQ (panel.view.getWindowStart(), window.start);
    EXPECT_EQ (panel.view.getWindowEnd(), window.end);

    const auto n = 524288.0f;
    // Window ends are fractions of the file. Each is scaled in float and truncated to an index
    // before subtracting, which can put the length one off the ideal 48000 / 100 = 480.
    const auto cycleLength = (size_t) (int) (n * window.end) - (size_t) (int) (n * window.start);
    EXPECT_NEAR ((double) cycleLength, 480.0, 1.0);

    // Tables keep the length of the cycle; the 1024 values of a table in the header come from the
    // export.
    for (auto& table : panel.getTables())
        EXPECT_EQ (table.size(), cycleLength);

    EXPECT_TRUE (panel.view.isLocked());
    EXPECT_EQ (panel.lockButton.getButtonText(), "Unlock Window");
    EXPECT_EQ (colourOf (panel.lockButton), LegacyPalette::card);
    EXPECT_TRUE (previewControlsEnabled());
    EXPECT_EQ (panel.levelBox.getSelectedId(), 1);
    EXPECT_EQ (panel.getPreviewSource().getLength(), (int) cycleLength);
}

TEST_F (WaveformPanelTest, FilesWithoutSamplesLeaveThePanelEmpty)
{
    auto empty = writeSineWav (scratch.file ("empty.wav"), 0, 100.0);
    auto garbage = scratch.file ("garbage.wav");
    garbage.replaceWithText ("this is not audio");

    // Frames too large for JUCE's reader, which would copy them zero bytes at a time, for ever.
    const auto wideBytes = ImportFixtures::wavBytes (3000, 16, 48000 * 6000, 12000, juce::MemoryBlock (12000, true));
    auto wide = scratch.file ("wide.wav");
    wide.replaceWithData (wideBytes.getData(), wideBytes.getSize());

    // The good file is row 0 and the unreadable ones are rows 1 to 3.
    panel.addChosenFiles ({ tone(), empty, garbage, wide });

    for (int row : { 1, 2, 3 })
    {
        // Loaded again in each round, so that the bad file has to clear a filled panel and not one
        // that is empty already.
        panel.loadFile (0);
        ASSERT_TRUE (previewControlsEnabled());

        panel.loadFile (row);
        EXPECT_EQ (panel.fileLabel.getText(), "Cannot read: " + panel.getNames()[row]);
        EXPECT_FALSE (panel.view.hasData());
        EXPECT_TRUE (panel.getSamples().empty());
        EXPECT_TRUE (tablesEmpty());
        EXPECT_FALSE (previewControlsEnabled());
        EXPECT_EQ (panel.getPreviewSource().getLength(), 0);
    }

    // Four files end at row 3. The label still names the last file that failed.
    panel.loadFile (4);   // beyond the list: nothing happens
    EXPECT_EQ (panel.fileLabel.getText(), "Cannot read: wide.wav");
}

TEST_F (WaveformPanelTest, WindowChangesRebuildTheTablesUnlessNarrowerThanASample)
{
    load ({ tone() });
    // A copy of the tables cut from the proposed window, needed for both comparisons below.
    const auto before = panel.getTables();

    // Half a sample wide: 4800 to 4800.5, and both ends truncate to 4800. A cut without samples
    // must leave the old tables in place.
    panel.view.setWindow (0.5f, 0.5f + 0.5f / 9600.0f);
    panel.view.onWindowChanged (panel.view.getWindowStart(), panel.view.getWindowEnd());
    EXPECT_EQ (panel.getTables(), before);

    // 0.25 and 0.5 of 9600 samples are 2400 and 4800, so the table has 2400 values and begins with
    // sample 2400. The callback is called by hand with the same fractions as the view was given.
    panel.view.setWindow (0.25f, 0.5f);
    panel.view.onWindowChanged (0.25f, 0.5f);
    EXPECT_EQ (panel.getTables()[0].size(), 2400u);
    EXPECT_EQ (panel.getTables()[0].front(), panel.getSamples()[2400]);

    // Goes back to the window proposed on loading, so the tables equal the first ones again.
    panel.autoZeroCross();
    EXPECT_EQ (panel.getTables(), before);
}

TEST_F (WaveformPanelTest, DraggingTheStartOfAWindowAtTheFilesStartCutsFromItsFirstSample)
{
    // Recordings of more than about a thousand periods: the proposed window ends before 0.001 of
    // the file, closer to its start than the least width of a window.
    const juce::File recordings[] = {
        writeSineWav (scratch.file ("a440.wav"), 3 * 48000, 440.0),
        juce::File ("/usr/share/lmms/samples/instruments/flute01.ogg"),
        juce::File ("/usr/share/lmms/samples/instruments/church_organ01.ogg"),
    };

    TestWindow window (panel, 960, 600);
    juce::StringArray missing;

    for (auto& recording : recordings)
    {
        // A missing recording is noted and passed over; the generated one still runs before the
        // test is reported as skipped at the end.
        if (! recording.existsAsFile())
        {
            missing.add (recording.getFileName());
            continue;
        }

        // Empties the list, so that row 0 in load() is this recording.
        panel.clearAll();
        load ({ recording });
        ASSERT_TRUE (panel.view.hasData()) << recording.getFileName();
        // For the generated file: 144000 samples at 440 Hz are 1320 periods of about 109 samples,
        // and 109 / 144000 is roughly 0.00076.
        ASSERT_LT (panel.view.getWindowEnd(), 0.001f) << recording.getFileName();
        // Loading leaves the window locked, and a drag would then zoom instead of moving its
        // start.
        panel.toggleLock();

        const auto& samples = panel.getSamples();
        // Taken before dragging. With the start at 0 this index is also the length the table must
        // have, so a moved end would show too.
        const auto end = (size_t) (int) ((float) samples.size() * panel.view.getWindowEnd());
        // A point 8 pixels in and 60 down in the view, at the start of the window.
        const auto left = panel.view.getBounds().getTopLeft() + juce::Point<int> (8, 60);

        // One drag goes out to the view's left edge, the other far past the window's end. The end
        // less the least width is below zero, so in both cases the start has to stay at 0.
        for (auto to : { left.translated (-8, 0), left.translated (300, 0) })
        {
            window.drag (left, to);
            EXPECT_EQ (panel.view.getWindowStart(), 0.0f) << recording.getFileName();
            ASSERT_EQ (panel.getTables()[0].size(), end) << recording.getFileName();
            EXPECT_TRUE (std::equal (samples.begin(), samples.begin() + (long) end, panel.getTables()[0].begin()));
        }
    }

    if (! missing.isEmpty())
        GTEST_SKIP() << "lmms-common is not installed: " << missing.joinIntoString (", ");
}

TEST_F (WaveformPanelTest, UnlockingChangesOnlyTheButtonAndTheView)
{
    load ({ tone() });
    // A copy, as changing the lock must not cut the tables again.
    const auto tables = panel.getTables();

    panel.toggleLock();
    EXPECT_FALSE (panel.view.isLocked());
    EXPECT_EQ (panel.lockButton.getButtonText(), "Lock Window");
    EXPECT_EQ (colourOf (panel.lockButton), LegacyPalette::activeButton);
    EXPECT_EQ (panel.getTables(), tables);

    panel.toggleLock();
    EXPECT_TRUE (panel.view.isLocked());
    EXPECT_EQ (panel.lockButton.getButtonText(), "Unlock Window");
    EXPECT_EQ (colourOf (panel.lockButton), LegacyPalette::card);
}

TEST_F (WaveformPanelTest, PreviewPlaysTheChosenLevelAndStopsWhenTheFileGoes)
{
    panel.togglePreview();   // nothing loaded: nothing to play
    EXPECT_FALSE (panel.getPreviewSource().isPlaying());
    EXPECT_EQ (panel.previewButton.getButtonText(), "Preview");

    // Set silently, so that selectLevel() is what takes the choice over. Box ids count from 1 and
    // tables from 0: id 5 is table 4.
    panel.levelBox.setSelectedId (5, juce::dontSendNotification);
    panel.selectLevel();     // no tables yet: only the choice changes
    EXPECT_EQ (panel.getSelectedTable(), 4);
    EXPECT_EQ (panel.getPreviewSource().getLength(), 0);

    load ({ tone() });
    // Loading puts the choice back to the original table, whatever was picked before.
    EXPECT_EQ (panel.getSelectedTable(), 0);
    panel.togglePreview();
    EXPECT_TRUE (panel.getPreviewSource().isPlaying());
    EXPECT_EQ (panel.previewButton.getButtonText(), "Pause");
    EXPECT_EQ (colourOf (panel.previewButton), LegacyPalette::activeButton);

    // The notification runs the box's own handler at once, which has to switch the table while the
    // preview is playing.
    panel.levelBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (panel.getSelectedTable(), 7);
    const auto& table = panel.getTables()[7];
    // Three samples more than the table holds, so the render runs over its end. The first ones
    // must equal the table exactly, with no gain or fade.
    const auto played = renderPreview ((int) table.size() + 3);
    EXPECT_EQ (std::vector<float> (played.begin(), played.begin() + (long) table.size()), table);
    EXPECT_EQ (played[table.size()], table[0]);   // it loops

    panel.togglePreview();
    EXPECT_FALSE (panel.getPreviewSource().isPlaying());
    // A stopped source still has to fill the block, with zeros.
    EXPECT_EQ (renderPreview (4), std::vector<float> (4, 0.0f));

    // Playing again, so that removing the file, the row selected in load(), has to stop the
    // preview.
    panel.togglePreview();
    panel.removeSelected();
    EXPECT_FALSE (panel.getPreviewSource().isPlaying());
    EXPECT_EQ (panel.previewButton.getButtonText(), "Preview");
    EXPECT_EQ (colourOf (panel.previewButton), LegacyPalette::card);
    EXPECT_FALSE (previewControlsEnabled());
    EXPECT_EQ (panel.getNumRows(), 0);
    EXPECT_EQ (panel.fileLabel.getText(), "Select a file to preview");
    EXPECT_FALSE (panel.view.hasData());
}

TEST_F (WaveformPanelTest, OnlyAClickOnARowLoadsIt)
{
    panel.addChosenFiles ({ tone ("a.wav"), tone ("b.wav") });
    TestWindow window (panel, 960, 600);

    panel.fileList.selectRow (1);   // as the arrow keys do
    EXPECT_FALSE (panel.view.hasData());

    // The row's position is relative to the list, so the list's own corner is added to get panel
    // coordinates. Row 0 is clicked while row 1 is selected, so the label shows which of the two
    // was loaded.
    const auto row = panel.fileList.getRowPosition (0, false);
    window.click (panel.fileList.getBounds().getTopLeft() + row.getCentre());
    EXPECT_TRUE (panel.view.hasData());
    EXPECT_TRUE (panel.fileLabel.getText().startsWith ("a.wav"));
}

TEST_F (WaveformPanelTest, TheOverviewFollowsTheVisibleRange)
{
    load ({ tone() });
    TestWindow window (panel, 960, 600);

    const auto centre = panel.view.getBounds().getCentre();
    window.drag (centre, centre - juce::Point<int> (0, 150));   // locked: a press anywhere zooms
    ASSERT_LT (panel.view.getViewEnd() - panel.view.getViewStart(), 0.5f);

    const auto& samples = panel.getSamples();
    // The visible start is a fraction of the file and is truncated to a sample index like the ends
    // of the window.
    const auto start = (int) ((float) samples.size() * panel.view.getViewStart());
    EXPECT_EQ (panel.view.getPoints().front(), samples[(size_t) start]);
    // Over the whole file, point 5 would be sample 5 * 9599 / 512 = 93. A different value shows
    // that the points were taken again for the zoomed range.
    EXPECT_NE (panel.view.getPoints()[5], samples[5 * (samples.size() - 1) / 512]);
}

TEST_F (WaveformPanelTest, UploadButtonsOnlyTellWhatTheyWouldSend)
{
    EXPECT_EQ (panel.statusLabel.getText(), "No device connected");
    EXPECT_EQ (colourOf (panel.statusLabel), LegacyPalette::dimText);
    EXPECT_FALSE (panel.uploadSelectedButton.isEnabled() || panel.uploadAllButton.isEnabled());

    panel.setConnected (true);
    EXPECT_EQ (panel.statusLabel.getText(), "Ready to upload");
    EXPECT_EQ (colourOf (panel.statusLabel), LegacyPalette::green);
    EXPECT_TRUE (panel.uploadSelectedButton.isEnabled() && panel.uploadAllButton.isEnabled());

    // Without files both calls return with the status line as it was.
    panel.uploadSelected();   // nothing listed
    panel.uploadAll();
    EXPECT_EQ (panel.statusLabel.getText(), "Ready to upload");

    panel.addChosenFiles ({ tone ("a.wav"), tone ("b.wav"), tone ("c.wav") });
    panel.uploadAll();
    EXPECT_EQ (panel.statusLabel.getText(), "Uploading all 3 files...");
    EXPECT_EQ (colourOf (panel.statusLabel), LegacyPalette::blue);

    // Row 1 is b.wav and bank id 3 is shown as C. The expected text holds an arrow in UTF-8, hence
    // fromUTF8().
    panel.fileList.selectRow (1);
    panel.bankBox.setSelectedId (3, juce::dontSendNotification);
    panel.uploadSelected();
    EXPECT_EQ (panel.statusLabel.getText(), juce::String::fromUTF8 ("Uploading: b.wav  \xe2\x86\x92  Bank C  Slot 1"));
}

TEST_F (WaveformPanelTest, ExportWritesTheHeaderAndReportsTheOutcome)
{
    // Makes sure no box is open beforehand, so that the same check after the call says something
    // about exportHeader().
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    panel.exportHeader();   // nothing loaded: no chooser
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    load ({ tone() });
    auto target = scratch.file ("out.h");

    panel.writeHeader (target, "tone", "tone");
    EXPECT_NE (panel.statusLabel.getText(), "Exported: out.h");   // posted, not set at once
    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Exported: out.h"; }));
    EXPECT_EQ (colourOf (panel.statusLabel), LegacyPalette::green);

    // The same tables written straight to memory; the file must match them to the character.
    juce::MemoryOutputStream expected;
    writeTableHeader (expected, panel.getTables(), "tone", "tone");
    EXPECT_EQ (target.loadFileAsString(), expected.toString());

    // The folder does not exist, so the write fails, and the failure is posted to the status line
    // in the same way.
    panel.writeHeader (scratch.file ("missing/out.h"), "tone", "tone");
    ASSERT_TRUE (pumpUntil ([&] { return panel.statusLabel.getText() == "Export failed: cannot write file"; }));
    EXPECT_EQ (colourOf (panel.statusLabel), LegacyPalette::amber);
}

TEST_F (WaveformPanelTest, ExportAsksBeforeReplacingAFileOnlyTheForcedExtensionReaches)
{
    load ({ tone() });
    TestWindow window (panel, 960, 600);

    // A new name gets the extension and is written at once; so is a name the chooser has warned
    // about, whose extension differs from ".h" only in capitals: that file, and no other, is replaced.
    scratch.file ("Caps.H").replaceWithText ("keep me");
    // The name chosen, the file that must then hold the header, and a name that must not exist
    // afterwards. The second case needs a file system that tells capitals apart.
    struct Case { const char* chosen; const char* written; const char* absent; };

    for (const auto& c : { Case { "fresh.txt", "fresh.h", "fresh.txt" }, Case { "Caps.H", "Caps.H", "Caps.h" } })
    {
        // Nothing is pumped before the file is read, so without a question the header is written
        // within the call.
        panel.saveHeaderAs (scratch.file (c.chosen), "tone", "tone");
        EXPECT_TRUE (scratch.file (c.written).loadFileAsString().startsWith ("#pragma once")) << c.chosen;
        EXPECT_FALSE (scratch.file (c.absent).exists()) << c.chosen;
    }

    panel.saveHeaderAs ({}, "tone", "tone");   // cancelled
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The chooser would have asked about out.txt, not about out.h, which the changed extension
    // leads to; that is why the panel has to ask itself.
    auto existing = scratch.file ("out.h");
    existing.replaceWithText ("keep me");

    // Cancel comes first because it must leave the old text, which the second round checks again
    // before replacing it.
    for (auto [button, replaced] : { std::pair { "Cancel", false }, std::pair { "Replace", true } })
    {
        panel.saveHeaderAs (scratch.file ("out.txt"), "tone", "tone");
        // The box may open only after messages have run, so it is waited for before being used.
        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_EQ (box->getName(), "Replace File?");
        // While the question is open the file must be untouched.
        EXPECT_EQ (existing.loadFileAsString(), "keep me");

        box->triggerButtonClick (button);
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        // Gives the code that acts on the answer time to run after the box has gone.
        pumpFor (20);
        EXPECT_EQ (existing.loadFileAsString().startsWith ("#pragma once"), replaced) << button;
    }
}

TEST_F (WaveformPanelTest, ARealRecordingGivesAPlausibleCycle)
{
    const juce::File recording ("/usr/share/lmms/samples/basses/bass01.ogg");

    if (! recording.existsAsFile())
        GTEST_SKIP() << "lmms-common is not installed";

    load ({ recording });
    ASSERT_TRUE (panel.view.hasData());

    // The first table is as long as the cycle, so the sample rate divided by it is a frequency in
    // Hz: 480 samples at 48 kHz would give 100.
    const auto cycle = panel.getTables()[0].size();
    const auto period = panel.getSampleRate() / (double) cycle;
    EXPECT_GT (period, 20.0);       // a bass note: between the lowest and highest pitch looked for
    EXPECT_LT (period, 2000.0);

    // A real recording must not bring NaN or infinities into the tables at any level.
    for (auto& table : panel.getTables())
    {
        ASSERT_EQ (table.size(), cycle);
        for (auto v : table)
            ASSERT_TRUE (std::isfinite (v));
    }
}
