/*
 * Saves and opens wavetable sets and exports a slot's cycle as a WAV file. A save goes from an
 * asynchronous chooser through the name's extension to writeOnceAgreed, which runs the write at
 * once or after a dialog. An open goes from the chooser, or from a drop, through confirmOpenSet to
 * handleOpenSetChoice, which reads the file and fills the slots. Successes are reported only while
 * no transfer is busy, failures at any time. The choosers and dialogs are members because they
 * must outlive the calls that launch them.
 */
#include "wavetable/WavetablePage.h"
#include "filesystem/FileStillThere.h"
#include "filesystem/FileToSaveAs.h"
#include "filesystem/TemporaryFileBeside.h"
#include "look/DrawingHelpers.h"
#include "look/SettingsFile.h"
#include "wavetable/codecs/WavetableSetFile.h"

namespace
{
    const juce::String setFolderName ("wavetable-set");
    const juce::String setPattern (juce::String ("*") + WavetableSetFile::fileExtension);

    constexpr auto saveFlags = juce::FileBrowserComponent::saveMode
                             | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting;
}

void WavetablePage::showSetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, juce::String::fromUTF8 ("Save set\xe2\x80\xa6"));
    menu.addItem (2, juce::String::fromUTF8 ("Open set\xe2\x80\xa6"));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&setButton),
                        [safeThis = SafePointer<WavetablePage> (this)] (int choice)
    {
        if (safeThis == nullptr)
            return;

        if (choice == 1)
            safeThis->browseSaveSet();
        else if (choice == 2)
            safeThis->browseOpenSet();
    });
}

//==============================================================================
void WavetablePage::browseSaveSet()
{
    const auto initial = getLastFolder (setFolderName).getChildFile (juce::String ("Wavetable set") + WavetableSetFile::fileExtension);

    // Saving and opening share this one chooser. Resetting first destroys the old one before its
    // successor is built; the assignment alone would have both exist for a moment.
    setChooser.reset();
    setChooser = std::make_unique<juce::FileChooser> ("Save wavetable set", initial, setPattern);
    setChooser->launchAsync (saveFlags, [safeThis = SafePointer<WavetablePage> (this)] (const juce::FileChooser& chooser)
    {
        if (safeThis != nullptr)
            safeThis->saveSetTo (chooser.getResult());
    });
}

void WavetablePage::saveSetTo (const juce::File& chosen)
{
    // A cancelled chooser gives an empty file.
    if (chosen.getFullPathName().isEmpty())
        return;

    const auto file = fileToSaveAs (chosen, WavetableSetFile::fileExtension);
    rememberLastFolder (setFolderName, file);

    // Capturing plain this is enough, as writeOnceAgreed calls the function either before it
    // returns or after checking its own SafePointer. The slots are gathered when the write runs,
    // so a set saved after the replace question holds them as they are at the answer.
    writeOnceAgreed (chosen, file, [this, file]
    {
        const auto error = writeWavetableSet (slots.toSet(), file);

        if (error.isNotEmpty())
            showFileFailure (joinStatus ("Not saved", error), file);
        else if (! busy)
            setStatus (false, statusProgress, withFittedName ("Saved the set as " + file.getFileName(), file), Palette::green);
    });
}

void WavetablePage::writeOnceAgreed (const juce::File& chosen, const juce::File& file, std::function<void()> write)
{
    // The chooser asks about the name as the user typed it; the extension comes after that.
    if (file == chosen || ! file.existsAsFile())
    {
        write();
        return;
    }

    replaceDialog.reset();
    replaceDialog = std::make_unique<VTMDialog> (&look, "REPLACE FILE", "REPLACE", VTMButton::Style::caution, 440, 220);
    replaceDialog->setMessage ("A file named " + file.getFileName() + " is already in "
                                   + file.getParentDirectory().getFileName() + ". Replace it?",
                               "What it holds now is lost. CANCEL saves nothing.");
    replaceDialog->onResult = [safeThis = SafePointer<WavetablePage> (this), write = std::move (write)] (bool confirmed)
    {
        if (safeThis == nullptr)
            return;

        safeThis->replaceDialog.reset();

        if (confirmed)
            write();
    };
    replaceDialog->showIn (*this);
}

//==============================================================================
void WavetablePage::browseOpenSet()
{
    setChooser.reset();
    setChooser = std::make_unique<juce::FileChooser> ("Open wavetable set", getLastFolder (setFolderName), setPattern);
    setChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safeThis = SafePointer<WavetablePage> (this)] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        if (safeThis == nullptr || ! safeThis->isStillThere (file))
            return;

        rememberLastFolder (setFolderName, file);
        safeThis->confirmOpenSet (file.getFullPathName());
    });
}

void WavetablePage::confirmOpenSet (const juce::String& path)
{
    // Checked before asking, so that nobody is asked about a file that has gone.
    // handleOpenSetChoice checks again, since the file can vanish while the dialog is open.
    if (! isStillThere (juce::File (path)))
        return;

    openSetDialog.reset();
    openSetDialog = std::make_unique<VTMDialog> (&look, "OPEN SET", "REPLACE", VTMButton::Style::caution, 440, 220);
    openSetDialog->setMessage ("Replace all slots, BANK COUNT and each bank's waves with " + juce::File (path).getFileName() + "?",
                               "The slots' current waveforms are lost unless saved as a set first. "
                               "The unit keeps what it holds until the next upload.");
    openSetDialog->onResult = [safeThis = SafePointer<WavetablePage> (this), path] (bool confirmed)
    {
        if (safeThis != nullptr)
            safeThis->handleOpenSetChoice (confirmed, path);
    };
    openSetDialog->showIn (*this);
}

void WavetablePage::handleOpenSetChoice (bool confirmed, const juce::String& path)
{
    openSetDialog.reset();

    if (! confirmed)
        return;

    const juce::File file (path);

    if (! isStillThere (file))
        return;

    // Read into a local set first: if reading fails, the slots have not been touched.
    WavetableSet set;
    const auto error = readWavetableSetFile (file, set);

    if (error.isNotEmpty())
    {
        showFileFailure (joinStatus ("Not opened", error), file);
        return;
    }

    // applySet takes the sample vectors out of the set and leaves the page's counts alone, so the
    // counts follow from the set's own fields, which are still valid. The views are refreshed
    // last, when slots and counts belong together.
    applySet (set);
    setBankCount (set.bankCount);
    applyWaveCounts (set.waveCounts[0], set.waveCounts[1], set.waveCounts[2], set.waveCounts[3]);
    showSelectedSlot();
    slotsChanged();

    if (! busy)
    {
        auto text = "Opened " + file.getFileName();
        auto colour = Palette::green;

        // Lost audio comes before the note on the older layout: a set with both shows only the
        // amber warning.
        if (set.undecodedSlots > 0)
        {
            text = joinStatus (text, juce::String (set.undecodedSlots) + (set.undecodedSlots == 1 ? " slot" : " slots")
                                         + " without their audio, now silent");
            colour = Palette::amber;
        }
        else if (set.legacyTwoWaves)
        {
            // The literal is split before the 2 because a hex escape takes in every hex digit that
            // follows; unsplit, the 2 would become part of \x97.
            text = joinStatus (text, juce::String::fromUTF8 ("a 4\xc3\x97" "2 set: two waves in each bank"));
        }

        setStatus (false, statusProgress, withFittedName (text, file), colour);
    }
}

void WavetablePage::showFileFailure (const juce::String& text, const juce::File& named)
{
    // Unlike a success, a failure may not wait for a transfer to end: the user would believe the
    // file written. The transfer keeps its busy flag and progress, and its result comes after.
    setStatus (busy, statusProgress, withFittedName (text, named), Palette::red);
}

// Goes through showFileFailure, so a missing file is reported even while a transfer runs.
bool WavetablePage::isStillThere (const juce::File& file, bool wasAFile)
{
    return isFileStillThere (file, wasAFile, [this, &file] (const juce::String& text) { showFileFailure (text, file); });
}

//==============================================================================
void WavetablePage::saveSlotWav()
{
    const auto bank = slots.getSelectedBank(), wave = slots.getSelectedWave();
    // Banks are counted from 1 in the name and waves from 0: the first slot of all is B1_W0.wav,
    // and wave 3 of the second bank is B2_W3.wav.
    const auto name = "B" + juce::String (bank + 1) + "_W" + juce::String (wave) + ".wav";

    // The file holds the slot it is named after, even if a read moves the selection meanwhile, or
    // takes that slot out of use: it keeps its cycle all the same.
    audioChooser.reset();
    audioChooser = std::make_unique<juce::FileChooser> ("Save slot as WAV", getLastFolder ("audio").getChildFile (name), "*.wav");
    audioChooser->launchAsync (saveFlags, [safeThis = SafePointer<WavetablePage> (this), bank, wave] (const juce::FileChooser& chooser)
    {
        const auto chosen = chooser.getResult();

        if (safeThis == nullptr || chosen.getFullPathName().isEmpty())
            return;

        const auto file = fileToSaveAs (chosen, ".wav");
        rememberLastFolder ("audio", file);

        // The raw page pointer relies on the same guarantee as in saveSetTo: the function runs at
        // once or after writeOnceAgreed has found the page still there.
        safeThis->writeOnceAgreed (chosen, file, [page = safeThis.getComponent(), file, bank, wave]
        {
            if (! page->writeSlotWav (file, bank, wave))
                page->showFileFailure (joinStatus ("WAV not saved", "couldn't write " + file.getFileName()), file);
        });
    });
}

// Works in three stages: encode to memory, write to a temporary file, then put that in the
// target's place. The target is touched only in the last statement, so a failure in an earlier
// stage leaves an existing file as it was.
bool WavetablePage::writeSlotWav (const juce::File& file, int bank, int wave)
{
    const auto& cycle = slots.get (bank, wave).cycle;

    if (cycle.empty())
        return true;

    // The WAV is built in memory, so that what reaches the disk can be checked byte for byte
    // before it replaces the old file.
    juce::MemoryBlock wavData;
    {
        // The block ends the writer's life before wavData is used. The writer completes the WAV
        // header, and the memory stream trims the block to its final size, only when they are
        // destroyed.
        juce::WavAudioFormat wav;
        auto memory = std::make_unique<juce::MemoryOutputStream> (wavData, false);
        // Mono, 16 bits at 48 kHz: a cycle of 1024 samples makes 2048 bytes of audio and lasts
        // about 21 ms.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (memory.get(), 48000.0, 1, 16, {}, 0));

        if (writer == nullptr)
            return false;

        memory.release();   // the writer owns it from here
        const float* channels[] { cycle.data() };

        if (! writer->writeFromFloatArrays (channels, 1, (int) cycle.size()))
            return false;
    }

    // Deletes its file when it goes out of scope, so the early returns below leave no partial copy
    // behind.
    juce::TemporaryFile temporary (file, temporaryFileBeside (file, juce::TemporaryFile::useHiddenFile));
    {
        // The block closes the stream before the size is read and the file is moved; Windows can
        // refuse to move a file that is still open.
        juce::FileOutputStream stream (temporary.getFile(), 32768);

        if (! stream.openedOk() || ! stream.write (wavData.getData(), wavData.getSize()))
            return false;

        // A 1024-sample WAV is far smaller than the 32768-byte buffer, so the write above only
        // fills memory and the disk is first reached here. A full disk therefore shows in the
        // status after the flush, not in the result of write.
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    if (temporary.getFile().getSize() != (juce::int64) wavData.getSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
