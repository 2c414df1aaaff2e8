/*
 * Drives a wavetable page through its work with files (saving and opening sets, saving a cycle as
 * WAV, importing audio) and checks the files on disk, the slots and the status line. Each test has
 * its own temporary folder and page, and reads the page's inner state through a probe. Answers
 * from dialogs and file choosers arrive by way of the message loop, so a test starts an action,
 * pumps until its effect shows and only then checks. Several tests first put "earlier text" on the
 * status line, so that a new message can be told from silence.
 */
#include "support/ComponentTesting.h"
#include "look/SettingsFile.h"
#include "support/ControllerFixture.h"
#include "support/FileChooserTesting.h"
#include "support/LongFileNames.h"
#include "support/ShownText.h"
#include "wavetable/ImportFixtures.h"
#include "wavetable/WavetablePageProbe.h"
#include "wavetable/codecs/WavetableSetFile.h"

#include <csignal>
#include <sys/resource.h>

namespace
{
    // An em dash with a space on either side, given as UTF-8 bytes. It has to go through fromUTF8,
    // because juce::String's plain char constructor expects ASCII.
    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    /** A zip archive of (name, text) entries written to a file. */
    void writeArchive (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        // The builder owns the streams it is given and reads them only in writeToStream. Each
        // stream therefore keeps its own copy of the text (the true), and compression level 0
        // stores the entries as they are.
        juce::ZipFile::Builder builder;

        for (const auto& [name, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content.toRawUTF8(), content.getNumBytesAsUTF8(), true),
                              0, name, juce::Time::getCurrentTime());

        // FileOutputStream appends to a file that exists, so an older archive has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        builder.writeToStream (out, nullptr);
    }

    /** Runs a write under a file-size limit, so that it fails as on a full disk (root ignores permissions). */
    template <typename Function>
    void withFileSizeLimit (rlim_t bytes, Function&& function)
    {
        // The limit holds for the whole process, so whatever else writes a file while the function
        // runs is limited too. Only the soft limit is lowered, which lets the saved value be put
        // back without special rights.
        rlimit saved {};
        getrlimit (RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with an error
        // that the code under test can handle.
        auto previous = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
        // A failed ASSERT inside the function merely returns from it, so the limit and the signal
        // handler are still restored below.
        function();
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previous);
    }

    /** What the user sees of the slots: their sources, cycles and marks, the counts and the selection. */
    struct PageSnapshot
    {
        // Values are copied out of the probe, so a snapshot stays as it was while the page
        // changes. All 16 slots are taken, including those beyond the bank count or a bank's wave
        // count.
        explicit PageSnapshot (WavetablePageProbe& probe)
            : bankCount (probe.slots().getBankCount()), waveCounts (probe.slots().getWaveCounts()),
              selected (probe.slots().getSelectedBank(), probe.slots().getSelectedWave())
        {
            for (int b = 0; b < 4; ++b)
                for (int w = 0; w < 4; ++w)
                    slots.emplace_back (probe.slot (b, w).source, probe.slot (b, w).cycle, probe.slot (b, w).touched);
        }

        // Compares member by member, and the cycles float by float without tolerance. Samples,
        // windows and on-unit marks are not recorded, so a change in those alone goes unseen.
        bool operator== (const PageSnapshot&) const = default;

        int bankCount;
        std::array<int, 4> waveCounts;
        std::pair<int, int> selected;
        std::vector<std::tuple<juce::String, std::vector<float>, bool>> slots;
    };
}

struct WavetablePageFilesTest : public ControllerFixture
{
    WavetablePageFilesTest()
    {
        folder.createDirectory();
        page->setBounds (0, 0, 1180, 648);
    }

    ~WavetablePageFilesTest() override
    {
        // The page was built on the controller, which belongs to the base class and is destroyed
        // after this body, so the page goes while the controller still lives. The probe refers to
        // the page and must not be used from here on.
        page.reset();
        folder.deleteRecursively();
    }

    /** Confirms or cancels the open OPEN SET dialog and lets its answer arrive. */
    void answerOpenSet (bool confirm)
    {
        // A failed ASSERT leaves only this helper, and the calling test carries on after it.
        ASSERT_NE (probe.openSetDialog(), nullptr);
        probe.openSetDialog()->dismiss (confirm ? VTMDialog::confirm : VTMDialog::cancel);
        pumpUntil ([this] { return probe.openSetDialog() == nullptr; });
    }

    // The random name keeps tests that run side by side out of each other's files.
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sets-" + juce::Uuid().toString()) };
    // Declared before the probe, which is bound to this very object. A test that puts another page
    // here needs a probe of its own.
    std::unique_ptr<WavetablePage> page = std::make_unique<WavetablePage> (*controller);
    WavetablePageProbe probe { *page };
};

TEST_F (WavetablePageFilesTest, SavedSetOpensBackIntoThePage)
{
    probe.setSource (2, 3, std::vector<float> (5000, 0.25f), 44100.0, "/audio/loop.wav");
    probe.setWindow (2, 3, 0.125f, 0.375f);
    page->extractCycle (2, 3);
    page->setBankCount (3);
    // Bank 2 is left with one wave, so slot (2, 3) lies beyond its count. Its audio, window and
    // cycle must survive saving and opening all the same.
    page->applyWaveCounts (2, 4, 1, 3);

    struct Case { const char* typed; const char* saved; };
    // A missing extension is added, a foreign one gives way to .vtmwt, and the set's own extension
    // stays as typed, capitals included.
    const Case cases[] { { "my set", "my set.vtmwt" }, { "my set.txt", "my set.vtmwt" }, { "other.vtmwt", "other.vtmwt" },
                         { "Bass.VTMWT", "Bass.VTMWT" } };

    for (const auto& c : cases)
    {
        page->saveSetTo (folder.getChildFile (c.typed));
        EXPECT_TRUE (folder.getChildFile (c.saved).existsAsFile()) << c.typed;
        EXPECT_EQ (probe.statusText(), juce::String ("Saved the set as ") + c.saved);
        EXPECT_EQ (probe.statusColour(), Palette::green);
    }

    // Saving also remembers the folder, under a key separate from the "audio" one that the WAV
    // chooser uses.
    EXPECT_EQ (getLastFolder ("wavetable-set"), folder);
    // A copy, since the slot's own cycle is extracted anew from other samples below.
    const auto cycle = probe.slot (2, 3).cycle;

    // Change everything, then open the saved set: a cancel keeps the change, REPLACE undoes it.
    probe.setSamples (2, 3, std::vector<float> (100, -0.5f));
    page->extractCycle (2, 3);
    page->setBankCount (1);
    page->applyWaveCounts (4, 4, 4, 4);
    // The mark is set only to be lost: slots that come from a file are not on the unit, as the
    // check of slot (0, 0) shows after opening.
    probe.markOnUnit (0, 0);

    const auto path = folder.getChildFile ("my set.vtmwt").getFullPathName();
    page->confirmOpenSet (path);
    ASSERT_NE (probe.openSetDialog(), nullptr);
    EXPECT_EQ (probe.openSetDialog()->getTitle(), "OPEN SET");
    EXPECT_EQ (probe.openSetDialog()->getMessage(), "Replace all slots, BANK COUNT and each bank's waves with my set.vtmwt?");
    answerOpenSet (false);
    // 100 samples are those of the change, so the cancelled dialog has not brought back the 5000
    // that were saved.
    EXPECT_EQ (probe.slot (2, 3).samples.size(), 100u);

    page->confirmOpenSet (path);
    answerOpenSet (true);
    EXPECT_EQ (probe.statusText(), "Opened my set.vtmwt");
    EXPECT_EQ (probe.statusColour(), Palette::green);
    EXPECT_EQ (probe.slots().getBankCount(), 3);
    EXPECT_EQ (probe.slots().getWaveCounts(), (std::array<int, 4> { 2, 4, 1, 3 }));
    EXPECT_EQ (probe.slot (2, 3).samples.size(), 5000u);
    EXPECT_EQ (probe.slot (2, 3).source, "/audio/loop.wav");
    EXPECT_FLOAT_EQ (probe.slot (2, 3).windowStart, 0.125f);
    EXPECT_FLOAT_EQ (probe.slot (2, 3).windowEnd, 0.375f);
    EXPECT_EQ (probe.slot (2, 3).sampleRate, 44100.0);
    // The touched mark travels with the set in both directions: slot (2, 3) was given audio before
    // saving, while slot (1, 1) never was and must not come back as touched.
    EXPECT_TRUE (probe.slot (2, 3).touched);
    EXPECT_FALSE (probe.slot (1, 1).touched);
    EXPECT_FALSE (probe.slot (0, 0).onUnit);

    for (size_t i = 0; i < cycle.size(); i += 97)
        EXPECT_NEAR (probe.slot (2, 3).cycle[i], cycle[i], 1.0e-6f);
}

TEST_F (WavetablePageFilesTest, OpeningSaysWhatWentWrongOrWhatIsMissing)
{
    // The bank count is always 2 because a new page has 4, so the count alone shows whether a set
    // was taken over.
    const auto manifest = [] (int version, const juce::String& slots)
    {
        return "{ \"format\": \"vtm-wavetable-set\", \"version\": " + juce::String (version)
             + ", \"bankCount\": 2, \"slots\": [ " + slots + " ] }";
    };

    const auto slot = [] (int bank, int wave, const juce::String& audio)
    {
        return "{ \"bank\": " + juce::String (bank) + ", \"wave\": " + juce::String (wave) + ", \"audio\": \"" + audio + "\" }";
    };

    struct Case { const char* name; std::vector<std::pair<juce::String, juce::String>> entries; juce::String text; juce::Colour colour; bool changes; };
    // Versions 1 and 2 open, and 3 is refused. Audio that is in the archive but does not decode
    // refuses the whole set, whereas audio missing from the archive leaves its slot silent and is
    // only counted: partial.vtmwt lists three entries and holds none of them, hence "3 slots".
    // Bank 0, wave 0 is shown as B1 W0, with banks counted from one and waves from zero.
    const Case cases[] {
        { "damaged.vtmwt", { { "readme.txt", "no set here" } }, "Not opened" + dash + "damaged.vtmwt is not a wavetable set", Palette::red, false },
        { "newer.vtmwt", { { "manifest.json", manifest (3, {}) } }, "Not opened" + dash + "newer.vtmwt needs a newer Tool", Palette::red, false },
        { "broken.vtmwt", { { "slots/B1_W0.flac", "not audio" },
                            { "manifest.json", manifest (2, slot (0, 0, "slots/B1_W0.flac")) } },
          "Not opened" + dash + "broken.vtmwt: B1" + juce::String::fromUTF8 (" \xc2\xb7 W") + "0 could not be read", Palette::red, false },
        { "partial.vtmwt", { { "manifest.json", manifest (2, slot (0, 0, "slots/B1_W0.flac") + ", " + slot (0, 1, "slots/B1_W1.flac")
                                                              + ", " + slot (1, 0, "slots/missing.flac")) } },
          "Opened partial.vtmwt" + dash + "3 slots without their audio, now silent", Palette::amber, true },
        { "old.vtmwt", { { "manifest.json", manifest (1, {}) } },
          "Opened old.vtmwt" + dash + juce::String::fromUTF8 ("a 4\xc3\x97" "2 set: two waves in each bank"), Palette::green, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from a new page, so one case's slots cannot pass for the next one's.
        // This destroys the page that the fixture's probe is bound to, hence the local probe.
        page = std::make_unique<WavetablePage> (*controller);
        WavetablePageProbe p { *page };
        const auto file = folder.getChildFile (c.name);
        writeArchive (file, c.entries);
        // No manifest here lists slot (1, 1). If its cycle changes, opening has replaced the slots
        // the set leaves out as well.
        const auto before = p.slot (1, 1).cycle;

        page->confirmOpenSet (file.getFullPathName());
        p.openSetDialog()->dismiss (VTMDialog::confirm);
        pumpUntil ([&p] { return p.openSetDialog() == nullptr; });

        EXPECT_EQ (p.statusText(), c.text);
        EXPECT_EQ (p.statusColour(), c.colour);
        EXPECT_EQ (p.slots().getBankCount(), c.changes ? 2 : 4);
        EXPECT_EQ (p.slot (1, 1).cycle == before, ! c.changes);
    }
}

TEST_F (WavetablePageFilesTest, ARunningTransferKeepsItsStatusLine)
{
    // No transfer really runs: the busy flag and the progress value are what make the page behave
    // as if one did.
    page->setStatus (true, 0.4f, "Uploading 16 slots...", Palette::amber);
    page->saveSetTo (folder.getChildFile ("during"));
    EXPECT_TRUE (folder.getChildFile ("during.vtmwt").existsAsFile());

    page->confirmOpenSet (folder.getChildFile ("during.vtmwt").getFullPathName());
    answerOpenSet (true);

    // Both the save and the open succeeded, and neither message may push the transfer's text
    // aside.
    EXPECT_EQ (probe.statusText(), "Uploading 16 slots...");
    EXPECT_TRUE (probe.busy());
    EXPECT_FLOAT_EQ (probe.statusProgress(), 0.4f);

    // A failure cannot wait for the transfer to end: it is told at once, and the transfer goes on.
    const auto damaged = folder.getChildFile ("damaged.vtmwt");
    damaged.replaceWithText ("no set here");
    page->confirmOpenSet (damaged.getFullPathName());
    answerOpenSet (true);

    EXPECT_EQ (probe.statusText(), "Not opened" + dash + "damaged.vtmwt is not a wavetable set");
    EXPECT_EQ (probe.statusColour(), Palette::red);
    EXPECT_TRUE (probe.busy());
    EXPECT_FLOAT_EQ (probe.statusProgress(), 0.4f);
}

TEST_F (WavetablePageFilesTest, SaveWavWritesTheCycleAndAFailedWriteKeepsTheOldFile)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers open a native dialog here";

    // The chooser starts in the folder remembered for audio, so this decides the path it offers.
    rememberLastFolder ("audio", folder);
    // The name comes from the selected slot, bank 1 and wave 1 counted from zero, which is why the
    // samples are compared with slot (1, 1) further down.
    const auto target = folder.getChildFile ("B2_W1.wav");

    const auto saveThroughChooser = [this, target] (const juce::File& file)
    {
        page->saveSlotWav();
        ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
        EXPECT_EQ (findOpenFileBrowser()->getSelectedFile (0), target) << "offered in the last audio folder";
        answerFileChooser (file);
        pumpUntil ([] { return findOpenFileBrowser() == nullptr; });
        // The chooser's closing does not prove that the page has finished its work, and a failed
        // write leaves no new file to wait for, so the loop runs a little longer.
        pumpFor (50);
    };

    saveThroughChooser (target);
    ASSERT_TRUE (target.existsAsFile());

    juce::WavAudioFormat wav;
    {
        // The format takes ownership of the released stream, and the true has it deleted even when
        // no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        ASSERT_EQ (reader->lengthInSamples, 1024);

        juce::AudioBuffer<float> buffer (1, 1024);
        reader->read (&buffer, 0, 1024, 0, true, false);

        // One step of 16-bit audio is 1/32768, so a sample may differ by that much from the float
        // it was written from, with a little room for float error.
        for (int i = 0; i < 1024; i += 53)
            EXPECT_NEAR (buffer.getSample (0, i), probe.slot (1, 1).cycle[(size_t) i], 1.0 / 32768.0 + 1.0e-6);
    }

    // A successful WAV save is silent, unlike that of a set.
    EXPECT_TRUE (probe.statusText().isEmpty());

    // A disk that fills up half way leaves the file that was there, and says so.
    target.replaceWithText ("keep me");
    // 1024 samples of 2 bytes make 2048 bytes before the header is counted, so a limit of 1000
    // stops the write part way.
    withFileSizeLimit (1000, [&] { saveThroughChooser (target); });
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_EQ (probe.statusText(), "WAV not saved" + dash + "couldn't write B2_W1.wav");
    EXPECT_EQ (probe.statusColour(), Palette::red);
    // The one entry is the old file itself. A temporary file left by the failed write would make
    // it two.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // During a transfer too, which goes on with its progress.
    page->setStatus (true, 0.4f, "Uploading 16 slots...", Palette::amber);
    withFileSizeLimit (1000, [&] { saveThroughChooser (target); });
    EXPECT_EQ (probe.statusText(), "WAV not saved" + dash + "couldn't write B2_W1.wav");
    EXPECT_EQ (probe.statusColour(), Palette::red);
    EXPECT_TRUE (probe.busy());
    EXPECT_FLOAT_EQ (probe.statusProgress(), 0.4f);
}

TEST_F (WavetablePageFilesTest, ANameTheFolderTakesIsSavedUnderItAndALongerOneLeavesNothing)
{
    const auto saveWav = [this] (const juce::File& file)
    {
        page->saveSlotWav();
        ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
        answerFileChooser (file);
    };

    // Existing is not enough, as a write cut short leaves a file too. A WAV must hold the full
    // 1024 samples, and a set must parse without an error text and give slot (1, 1) as many
    // samples as the page has.
    const auto readsBack = [this] (const juce::File& file)
    {
        if (! file.existsAsFile())
            return false;

        if (file.hasFileExtension ("wav"))
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
            return reader != nullptr && reader->lengthInSamples == 1024;
        }

        WavetableSet set;
        return readWavetableSetFile (file, set).isEmpty() && set.slots[1][1].samples.size() == probe.slot (1, 1).samples.size();
    };

    int caseNumber = 0;

    for (const auto* extension : { ".vtmwt", ".wav" })
    {
        const auto isWav = juce::String (extension) == ".wav";

        if (isWav && ! canAnswerFileChoosers())
            continue;   // file choosers open a native dialog here

        for (const auto& name : longFileNames)
        {
            SCOPED_TRACE (juce::String (extension) + ", " + name.describe());
            // A new folder for each name, so that the count of files at the end speaks of this one
            // save.
            const auto where = folder.getChildFile ("case" + juce::String (++caseNumber));
            ASSERT_TRUE (where.createDirectory());
            const auto target = where.getChildFile (name.withExtension (extension));
            // Measured in UTF-8 bytes rather than characters, because common Linux file systems
            // limit a name by its bytes. This guards the test's own data: a name of another length
            // would try the wrong side of the limit.
            ASSERT_EQ ((int) target.getFileName().getNumBytesAsUTF8(), name.bytes);
            page->setStatus (false, 0.0f, "earlier text", Palette::dimText);

            if (isWav)
                saveWav (target);
            else
                page->saveSetTo (target);

            // A saved WAV says nothing; a set, or a failure, replaces the earlier text.
            ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile() || probe.statusText() != "earlier text"; }));

            // The status line names the file as far as it has room for it.
            const auto named = [&] (const juce::String& text)
            {
                // Uses the page's own fitting, so a long name is expected in the same shortened
                // form that the status line gives it.
                return page->getStatusRoom().fitName (text + target.getFileName(), target.getFileName());
            };

            if (name.fits())
            {
                EXPECT_TRUE (readsBack (target));
                EXPECT_EQ (probe.statusText(), isWav ? juce::String ("earlier text") : named ("Saved the set as "));
            }
            else
            {
                EXPECT_EQ (probe.statusText(), named (isWav ? "WAV not saved" + dash + "couldn't write "
                                                            : "Not saved" + dash + "Couldn't write "));
                EXPECT_EQ (probe.statusColour(), Palette::red);
            }

            // Only the file itself, if anything: no temporary file, hidden or not, is left behind.
            EXPECT_EQ (where.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), name.fits() ? 1 : 0);
        }
    }
}

TEST_F (WavetablePageFilesTest, AFileOfTheNameWrittenIsReplacedOnlyOnceTheUserAgrees)
{
    if (! canAnswerFileChoosers())
        GTEST_SKIP() << "file choosers open a native dialog here";

    // The chooser warns about the name as typed; the extension is added after it.
    const auto saveWavAs = [this] (const juce::File& typed)
    {
        page->saveSlotWav();
        ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
        answerFileChooser (typed);
    };

    // The answer counts only where asks is true; elsewhere no dialog is expected and it is just a
    // filler.
    struct Case { const char* typed; const char* written; bool asks; VTMDialog::Choice answer; };
    // The page asks when the name it writes differs from the name typed, since the chooser then
    // warned about another file. Typing "mine" writes mine.vtmwt and asks, while typing mine.vtmwt
    // does not ask a second time.
    const Case cases[] {
        { "mine", "mine.vtmwt", true, VTMDialog::confirm },
        { "mine", "mine.vtmwt", true, VTMDialog::cancel },
        { "mine.txt", "mine.vtmwt", true, VTMDialog::cancel },
        { "mine.vtmwt", "mine.vtmwt", false, VTMDialog::cancel },   // warned about by the chooser
        { "B2_W1", "B2_W1.wav", true, VTMDialog::confirm },
        { "B2_W1", "B2_W1.wav", true, VTMDialog::cancel },
        { "B2_W1.wav", "B2_W1.wav", false, VTMDialog::cancel },
        // An extension in other capitals is the same extension: the file chosen is the one replaced.
        { "Bass.VTMWT", "Bass.VTMWT", false, VTMDialog::cancel },
        { "Cycle.WAV", "Cycle.WAV", false, VTMDialog::cancel },
    };

    const juce::String oldContent ("the file that was here");
    int caseNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (! c.asks ? "" : c.answer == VTMDialog::confirm ? ", REPLACE" : ", CANCEL"));
        const auto where = folder.getChildFile ("case" + juce::String (++caseNumber));
        where.createDirectory();
        const auto target = where.getChildFile (c.written);
        // The file to be replaced exists before every save, with text that is neither a set nor a
        // WAV, so reading it back later proves it was really overwritten.
        target.replaceWithText (oldContent);
        const auto isWav = target.hasFileExtension ("wav");
        page->setStatus (false, 0.0f, "earlier text", Palette::dimText);

        if (isWav)
            saveWavAs (where.getChildFile (c.typed));
        else
            page->saveSetTo (where.getChildFile (c.typed));

        const auto untouched = [&] { return target.loadFileAsString() == oldContent; };
        const auto filesInFolder = [&] { return where.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); };
        // Ends on any of three outcomes: the question appears, the old file changes, or a second
        // file turns up beside it. A wrong result is thus reported by the checks below instead of
        // by a timeout.
        ASSERT_TRUE (pumpUntil ([&] { return probe.replaceDialog() != nullptr || ! untouched() || filesInFolder() > 1; }));

        if (c.asks)
        {
            auto* dialog = probe.replaceDialog();
            EXPECT_NE (dialog, nullptr) << "replaced without asking";

            // Moves on to the next case where an ASSERT would end the whole test.
            if (dialog == nullptr)
                continue;

            EXPECT_TRUE (untouched());
            EXPECT_EQ (dialog->getTitle(), "REPLACE FILE");
            EXPECT_TRUE (dialog->getMessage().contains (c.written)) << dialog->getMessage();
            EXPECT_EQ (dialog->getConfirmButton().getButtonText(), "REPLACE");
            dialog->dismiss (c.answer);
            ASSERT_TRUE (pumpUntil ([this] { return probe.replaceDialog() == nullptr; }));
        }
        else
        {
            EXPECT_EQ (probe.replaceDialog(), nullptr) << "asked twice";
        }

        if (c.asks && c.answer == VTMDialog::cancel)
        {
            EXPECT_TRUE (untouched());
            // Characters can be compared with bytes here because the old text is plain ASCII.
            EXPECT_EQ (target.getSize(), (juce::int64) oldContent.length());
            EXPECT_EQ (filesInFolder(), 1) << "nothing else written";
            EXPECT_EQ (probe.statusText(), "earlier text");
            continue;
        }

        // On a file system that tells capitals apart, writing Bass.vtmwt for a chosen Bass.VTMWT
        // would leave two files.
        EXPECT_EQ (filesInFolder(), 1) << "written beside the file instead of over it";

        if (isWav)
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, 1024);
        }
        else
        {
            WavetableSet set;
            EXPECT_EQ (readWavetableSetFile (target, set), juce::String());
            EXPECT_EQ (probe.statusText(), juce::String ("Saved the set as ") + c.written);
        }
    }
}

TEST_F (WavetablePageFilesTest, AFileGoneBeforeItIsReadIsNamedAndNothingChanges)
{
    TestWindow window (*page, 1180, 648);   // for the SET menu
    ImportFixtures audio;
    // With three waves in the bank, its fourth cell, wave 3, is the add cell. The snapshot
    // compares wave counts, so a wave added for a file that is gone would be noticed.
    page->setWaveCount (1, 3);              // B2 shows its add cell, where drops would add a wave
    const auto addCell = slotCellOnPage (1, 3).getCentre();
    auto& loadAudio = page->getButton (WavetablePage::Button::loadAudio);

    // The deletion is handed to the pick itself, so the file is there when the chooser opens and
    // gone when the page comes to read it.
    const auto chooseInChooser = [] (const juce::File& file)
    {
        ASSERT_TRUE (pumpUntil ([] { return findOpenFileBrowser() != nullptr; }));
        ASSERT_TRUE (pickInFileChooser (file, [&file] { file.deleteFile(); }));
    };

    const auto openSetThroughMenu = [&] (const juce::File& file)
    {
        // A menu closes at once in a program that has no focus, as when the user went elsewhere.
        window.getHost().grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return window.getHost().hasKeyboardFocus (true); }));
        window.click (page->getButton (WavetablePage::Button::set).getBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        // The open menu is the modal component, so keys can be sent to it directly. Two downs and
        // a return take its second entry.
        auto* menu = juce::Component::getCurrentlyModalComponent();

        for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
            menu->keyPressed (juce::KeyPress (key));

        chooseInChooser (file);
    };

    const auto confirm = [] (VTMDialog* dialog)
    {
        ASSERT_NE (dialog, nullptr);
        dialog->dismiss (VTMDialog::confirm);
    };

    // Each act has to leave no file under the name it was given. The loop checks that before it
    // looks at the page's message.
    struct Case { const char* name; const char* file; bool chooser; std::function<void (const juce::File&)> act; };
    const Case cases[] {
        { "Open set chooser", "going.vtmwt", true, openSetThroughMenu },
        { "set dropped", "going.vtmwt", false, [&] (const juce::File& f)
            {
                // Interest is asked for while the file exists, and the drop comes after it has
                // gone, as when a file vanishes in mid-drag.
                ASSERT_TRUE (page->isInterestedInFileDrag ({ f.getFullPathName() }));
                f.deleteFile();
                page->filesDropped ({ f.getFullPathName() }, addCell.x, addCell.y);
            } },
        { "OPEN SET confirmed", "going.vtmwt", false, [&] (const juce::File& f)
            {
                // The file goes while the question is open, so a check made before asking is not
                // enough: the page has to look again once the answer comes.
                page->confirmOpenSet (f.getFullPathName());
                f.deleteFile();
                confirm (probe.openSetDialog());
            } },
        { "LOAD AUDIO chooser", "going.wav", true, [&] (const juce::File& f)
            {
                // triggerClick posts the click to the message loop, so the chooser is not open yet
                // on return. chooseInChooser waits for it.
                loadAudio.triggerClick();
                chooseInChooser (f);
            } },
        { "audio dropped on an add cell", "going.wav", false, [&] (const juce::File& f)
            {
                ASSERT_TRUE (page->isInterestedInFileDrag ({ f.getFullPathName() }));
                f.deleteFile();
                page->filesDropped ({ f.getFullPathName() }, addCell.x, addCell.y);
            } },
        { "IMPORT OPTIONS confirmed", "going.wav", false, [&] (const juce::File& f)
            {
                page->requestImport (f);
                f.deleteFile();
                confirm (probe.importDialog());
            } },
        { "pool item dropped on an add cell", "going.wav", false, [&] (const juce::File& f)
            {
                // Laid out as a drag from the file pool is: the prefix followed by the full path,
                // with no source component.
                const juce::DragAndDropTarget::SourceDetails item (FilePoolPanel::dragPrefix + f.getFullPathName(), nullptr, addCell);
                ASSERT_TRUE (page->isInterestedInDragSource (item));
                page->itemDropped (item);
                f.deleteFile();   // the import comes one message-loop turn after the drop
            } },
        { "pool row whose file was deleted", "going.wav", false, [&] (const juce::File& f)
            {
                auto& pool = probe.filePool();
                pool.addFiles ({ f.getFullPathName() });
                f.deleteFile();
                // The row is found by its path, because the pool may still list files from earlier
                // cases.
                pool.chooseRow (pool.getPaths().indexOf (f.getFullPathName()));
            } },
        { "pool row whose file became a folder", "going.wav", false, [&] (const juce::File& f)
            {
                // A folder of the same name still exists as a path, so a test for mere existence
                // would let it through. It has to count as a file that is gone.
                auto& pool = probe.filePool();
                pool.addFiles ({ f.getFullPathName() });
                f.deleteFile();
                ASSERT_TRUE (f.createDirectory());
                pool.chooseRow (pool.getPaths().indexOf (f.getFullPathName()));
            } },
        { "pool item dropped, its file became a folder", "gone.wav", false, [&] (const juce::File& f)
            {
                // Needs its own file name: the case before leaves a folder called going.wav where
                // this case's audio would otherwise be written. For the same reason, a new case
                // that uses going.wav belongs above that one.
                const juce::DragAndDropTarget::SourceDetails item (FilePoolPanel::dragPrefix + f.getFullPathName(), nullptr, addCell);
                ASSERT_TRUE (page->isInterestedInDragSource (item));
                page->itemDropped (item);
                f.deleteFile();
                ASSERT_TRUE (f.createDirectory());
            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.chooser && ! canAnswerFileChoosers())
            continue;   // file choosers open a native dialog here

        auto file = folder.getChildFile (c.file);

        if (file.hasFileExtension (WavetableSetFile::fileExtension))
            ASSERT_EQ (writeWavetableSet (WavetableSet(), file), juce::String());
        else
            file = audio.writeMono (c.file, ImportFixtures::tone (220.0, 48000.0, 4800), 48000.0);

        page->setStatus (false, 0.0f, "earlier text", Palette::dimText);
        // Taken after the file is written and before the act, so any difference found later comes
        // from the act.
        const PageSnapshot before (probe);

        c.act (file);
        EXPECT_FALSE (file.existsAsFile());
        // The message gives the file name alone, without its folder.
        const auto expected = juce::String (c.file) + " is no longer there";
        EXPECT_TRUE (pumpUntil ([&] { return probe.statusText() != "earlier text"; })) << "nothing said";
        EXPECT_EQ (probe.statusText(), expected);
        EXPECT_EQ (probe.statusColour(), Palette::red);
        // A failed import or open must change no slot, count or selection, not even by adding the
        // wave that the add cell stands for.
        EXPECT_TRUE (PageSnapshot (probe) == before);
        EXPECT_EQ (probe.openSetDialog(), nullptr);
        EXPECT_EQ (probe.importDialog(), nullptr);
    }
}

TEST_F (WavetablePageFilesTest, ANameOfAnyLengthLeavesTheVerdictOnTheStatusLine)
{
    // The manifest names one audio entry that the archive does not hold, so opening succeeds with
    // one silent slot and gives the longer "without their audio" message.
    const auto partialSet = [] (const juce::File& file)
    {
        writeArchive (file, { { "manifest.json", "{ \"format\": \"vtm-wavetable-set\", \"version\": 2, \"bankCount\": 2, \"slots\": [ "
                                                 "{ \"bank\": 0, \"wave\": 0, \"audio\": \"slots/B1_W0.flac\" } ] }" } });
    };

    // whileAsked runs between the question and its answer, which is where a test can take the file
    // away. An empty function is skipped.
    const auto openConfirmed = [this] (const juce::File& file, const std::function<void()>& whileAsked)
    {
        page->confirmOpenSet (file.getFullPathName());
        ASSERT_NE (probe.openSetDialog(), nullptr);

        // The question names the file whole, inside its card.
        auto& dialog = *probe.openSetDialog();
        // The text's bounds are floats and the body's are whole pixels, so half a pixel of
        // rounding is allowed.
        EXPECT_TRUE (dialog.getBodyBounds().toFloat().expanded (0.5f).contains (dialog.getMessageBounds()));
        EXPECT_LE (dialog.getBodyBounds().getBottom(), dialog.getConfirmButton().getY());

        if (whileAsked)
            whileAsked();

        answerOpenSet (true);
    };

    // The verdicts are the parts of the message on either side of the name. The name may be
    // shortened, but these parts must stay readable.
    struct Place { const char* name; const char* extension; std::function<void (const juce::File&)> act; juce::StringArray verdicts; };
    const Place places[] {
        { "a set opened without some audio", ".vtmwt",
          [&] (const juce::File& f) { partialSet (f); openConfirmed (f, {}); },
          { "Opened", ".vtmwt" + dash + "1 slot without their audio, now silent" } },
        { "a damaged set", ".vtmwt",
          [&] (const juce::File& f) { f.replaceWithText ("no set here"); openConfirmed (f, {}); },
          { "Not opened" + dash, ".vtmwt is not a wavetable set" } },
        { "a set gone before it was opened", ".vtmwt",
          [&] (const juce::File& f) { partialSet (f); openConfirmed (f, [f] { f.deleteFile(); }); },
          { ".vtmwt is no longer there" } },
        { "a set saved", ".vtmwt",
          [&] (const juce::File& f) { page->saveSetTo (f); },
          { "Saved the set as", ".vtmwt" } },
        { "audio that does not decode", ".wav",
          [&] (const juce::File& f) { f.replaceWithText ("these are words, not samples"); page->importAudio (f); },
          { "Can't decode", ".wav" } },
    };

    const auto font = VTMLookAndFeel().getFont (VTMLookAndFeel::body, 12.0f);

    for (const auto& n : outsideNames)
    {
        for (const auto& p : places)
        {
            SCOPED_TRACE (juce::String (n.kind) + ", " + p.name);
            const auto file = folder.getChildFile (n.stem + p.extension);
            page->setStatus (false, 0.0f, "earlier text", Palette::dimText);

            p.act (file);
            // There is no pumping here: saveSetTo and importAudio must have set the status line by
            // the time they return. The opened sets have already been pumped for in answerOpenSet.
            ASSERT_NE (probe.statusText(), "earlier text");

            // Judged by the characters that appear in the status area, since statusText() would
            // still hold a verdict that had been cut off on screen.
            const auto shown = ShownText::of (probe.statusText(), font, WavetableLayout::statusText, 2, 1.0f);
            EXPECT_TRUE (shown.liesWithin (WavetableLayout::statusText)) << probe.statusText();
            EXPECT_FALSE (probe.statusText().containsAnyOf ("\r\n\t")) << "a name from outside is shown on one line";

            for (const auto& verdict : p.verdicts)
                EXPECT_TRUE (shown.shows (verdict)) << verdict << " is not among " << shown.characters;

            // The places that work on sets share one file name for each stem, so this lets each of
            // them start with nothing left by the one before.
            file.deleteFile();
        }
    }
}
