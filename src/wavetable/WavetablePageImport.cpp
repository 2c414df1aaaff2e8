/*
 * Brings audio into a slot, frames one cycle of it, and changes how many banks and waves are in
 * use. The chooser, the drop code and the options dialog all end in importInto, which decodes the
 * file, shapes the samples, stores them and leaves the window to findSlotCycle. Bank and wave
 * travel as arguments through every step that waits on the user, because the selection can move
 * meanwhile. For the same reason the slot is checked again just before it is filled.
 */
#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "look/SettingsFile.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/dsp/CycleFinder.h"

//==============================================================================
void WavetablePage::chooseAudioToImport()
{
    audioChooser = std::make_unique<juce::FileChooser> ("Load audio into slot", getLastFolder ("audio"),
                                                        SlotAudio::audioFilePatterns (formatManager));

    // The file goes where the button was pressed for, even if a read moves the selection meanwhile.
    audioChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [safeThis = SafePointer<WavetablePage> (this),
                                bank = slots.getSelectedBank(), wave = slots.getSelectedWave()] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        if (safeThis == nullptr || ! safeThis->isStillThere (file))
            return;

        rememberLastFolder ("audio", file);
        safeThis->requestImportInto (file, bank, wave);
    });
}

void WavetablePage::requestImport (const juce::File& file)
{
    requestImportInto (file, slots.getSelectedBank(), slots.getSelectedWave());
}

void WavetablePage::requestImportInto (const juce::File& file, int bank, int wave)
{
    // An empty path means there is no file to import: the checks are skipped and the dialog opens
    // just to edit the options, which handleImportOptions then stores without importing.
    const auto path = file.getFullPathName();

    if (path.isNotEmpty() && ! isStillThere (file))
        return;

    // No use asking how to import into a slot that can no longer take it.
    if (path.isNotEmpty() && ! slots.isInUse (bank, wave))
    {
        showSlotOutOfUse ("Nothing imported", bank, wave);
        return;
    }

    if (path.isNotEmpty() && ! importOptions.askOnImport)
    {
        importInto (file, bank, wave);
        return;
    }

    importDialog = std::make_unique<ImportOptionsDialog> (look, importOptions.phaseCorrection, importOptions.normalise,
                                                          ! importOptions.askOnImport, file.getFileName());
    // The callback runs after this method has returned, so it holds the page weakly and carries
    // its own copies of the file and the slot.
    importDialog->onResult = [safeThis = SafePointer<WavetablePage> (this), file, bank, wave] (bool confirmed)
    {
        if (safeThis != nullptr)
            safeThis->handleImportOptions (confirmed, file, bank, wave);
    };
    importDialog->showIn (*this);
}

void WavetablePage::handleImportOptions (bool confirmed, const juce::File& file, int bank, int wave)
{
    if (importDialog == nullptr)
        return;

    // The choices live in the dialog, so they are copied out before the reset destroys it.
    const auto phase = importDialog->phaseCorrection;
    const auto norm = importDialog->normalise;
    const auto dontAsk = importDialog->dontAskAgain;
    importDialog.reset();

    if (! confirmed)
        return;

    // Reached on confirmation alone: cancelling also discards a ticked "don't ask again". The
    // dialog's flag is the inverse of askOnImport, hence the negation here and in
    // requestImportInto.
    importOptions = { ! dontAsk, phase, norm };

    if (file.getFullPathName().isNotEmpty())
        importInto (file, bank, wave);
}

void WavetablePage::importAudio (const juce::File& file)
{
    importInto (file, slots.getSelectedBank(), slots.getSelectedWave());
}

void WavetablePage::importInto (const juce::File& file, int bank, int wave)
{
    if (! isStillThere (file))
        return;

    // A read that ended while the user was choosing may have taken the slot out of use, and moved
    // the selection onto a slot that now holds what the unit holds: neither is the user's to fill.
    if (! slots.isInUse (bank, wave))
    {
        showSlotOutOfUse ("Nothing imported", bank, wave);
        return;
    }

    // Decoding comes before any change to the slot, so a file that can't be read leaves the old
    // samples and window in place.
    auto source = SlotAudio::readSource (formatManager, file);

    if (! source.has_value())
    {
        if (! busy)
            setStatus (false, statusProgress, withFittedName ("Can't decode " + file.getFileName(), file), Palette::red);

        return;
    }

    if (importOptions.phaseCorrection)
        SlotAudio::correctPhase (source->samples);

    if (importOptions.normalise)
        SlotAudio::normalise (source->samples);

    slots.setSource (bank, wave, std::move (source->samples), source->sampleRate, file.getFullPathName());
    findSlotCycle (bank, wave);
}

void WavetablePage::showSlotOutOfUse (const juce::String& nothingDone, int bank, int wave)
{
    if (! busy)
        setStatus (false, statusProgress, joinStatus (nothingDone, WavetableSlots::slotLabel (bank, wave) + " is no longer in use"),
                   Palette::amber);
}

void WavetablePage::findSlotCycle (int bank, int wave)
{
    const auto& slot = slots.get (bank, wave);
    const auto& source = slot.samples;

    if (source.empty())
        return;

    // The search answers in samples while the window is kept as fractions of the source. With
    // 48000 samples, a cycle at 1200 that is 600 long gives 0.025 to 0.0375.
    const auto n = (double) source.size();
    const auto rate = slot.sampleRate > 0.0 ? slot.sampleRate : 48000.0;
    const auto result = findCycle (source.data(), (int) source.size(), rate);

    if (result.status == CycleSearchStatus::found)
        slots.setWindow (bank, wave, (float) (result.start / n), (float) ((result.start + result.length) / n));
    else
        slots.setWindow (bank, wave, 0.0f, 1.0f);

    // The cycle is cut from the window, so this has to follow setWindow and precede the refresh in
    // slotsChanged.
    extractCycle (bank, wave);
    slotsChanged();

    // The editor shows the selected slot, so its view is left alone when another slot was filled.
    if (slots.isSelected (bank, wave))
        cycleEditor.fitViewToWindow();

    if (! busy)
    {
        switch (result.status)
        {
            case CycleSearchStatus::found:
                if (result.irregularity > 0.01)
                    setStatus (false, statusProgress, joinStatus ("The sound changes from cycle to cycle", "check the loop"), Palette::amber);
                else
                    setStatus (false, statusProgress, {}, Palette::green);
                break;

            case CycleSearchStatus::noRepeatingCycle:
                setStatus (false, statusProgress, joinStatus ("No repeating cycle", "the whole source is one cycle"), Palette::dimText);
                break;

            case CycleSearchStatus::noSteadyPitch:
                setStatus (false, statusProgress, joinStatus ("No steady pitch found", "set START/END by hand"), Palette::amber);
                break;

            case CycleSearchStatus::silent:
                setStatus (false, statusProgress, "The source is silent", Palette::amber);
                break;
        }
    }
}

void WavetablePage::extractCycle (int bank, int wave)
{
    slots.extractCycle (bank, wave);
}

void WavetablePage::applySet (WavetableSet& set)
{
    slots.replaceSlots (set);
}

void WavetablePage::setBankCount (int count)
{
    if (slots.setBankCount (count))
        showSelectedSlot();

    // With a single bank there is nothing for Y to morph across.
    morphPad.setYEnabled (slots.getBankCount() > 1);
    applyUnitControls();
    slotsChanged();
}

void WavetablePage::setWaveCount (int bank, int count)
{
    // The counts are copied first and compared afterwards, so a request that changes nothing
    // returns without refreshing the page.
    const auto before = slots.getWaveCounts();
    const auto selectionMoved = slots.setWaveCount (bank, count);

    if (slots.getWaveCounts() == before)
        return;

    if (selectionMoved)
        showSelectedSlot();

    slotsChanged();
}

void WavetablePage::applyWaveCounts (int count0, int count1, int count2, int count3)
{
    if (slots.setWaveCounts ({ count0, count1, count2, count3 }))
        showSelectedSlot();

    slotsChanged();
}
