#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "wavetable/CycleFinder.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/SlotAudio.h"
#include "look/SettingsFile.h"

namespace
{
}

//==============================================================================
void WavetablePage::chooseAudioToImport()
{
    audioChooser = std::make_unique<juce::FileChooser> ("Load audio into slot", getLastFolder ("audio"),
                                                        SlotAudio::audioFilePatterns (formatManager));

    audioChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [safeThis = SafePointer<WavetablePage> (this)] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        if (safeThis == nullptr || ! file.existsAsFile())
            return;

        rememberLastFolder ("audio", file);
        safeThis->requestImport (file);
    });
}

void WavetablePage::requestImport (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isNotEmpty() && ! askOnImport)
    {
        importAudio (file);
        return;
    }

    importDialog = std::make_unique<ImportOptionsDialog> (look, phaseCorrection, normalise, ! askOnImport, file.getFileName());
    importDialog->onResult = [safeThis = SafePointer<WavetablePage> (this), file] (bool confirmed)
    {
        if (safeThis != nullptr)
            safeThis->handleImportOptions (confirmed, file);
    };
    importDialog->showIn (*this);
}

void WavetablePage::handleImportOptions (bool confirmed, const juce::File& file)
{
    if (importDialog == nullptr)
        return;

    const auto phase = importDialog->phaseCorrection;
    const auto norm = importDialog->normalise;
    const auto dontAsk = importDialog->dontAskAgain;
    importDialog.reset();

    if (! confirmed)
        return;

    phaseCorrection = phase;
    normalise = norm;
    askOnImport = ! dontAsk;

    if (file.getFullPathName().isNotEmpty())
        importAudio (file);
}

void WavetablePage::importAudio (const juce::File& file)
{
    const auto b = (size_t) selectedBank, w = (size_t) selectedWave;
    auto source = SlotAudio::readSource (formatManager, file);

    if (! source.has_value())
    {
        if (! busy)
            setStatus (false, statusProgress, "Can't decode " + file.getFileName(), Palette::red);

        return;
    }

    if (phaseCorrection)
        SlotAudio::correctPhase (source->samples);

    if (normalise)
        SlotAudio::normalise (source->samples);

    samples[b][w] = std::move (source->samples);
    sources[b][w] = file.getFullPathName();
    sampleRates[b][w] = source->sampleRate;

    findSlotCycle ((int) b, (int) w);
}

void WavetablePage::findSlotCycle (int bank, int wave)
{
    const auto b = (size_t) bank, w = (size_t) wave;
    const auto& source = samples[b][w];

    if (source.empty())
        return;

    const auto n = (double) source.size();
    const auto rate = sampleRates[b][w] > 0.0 ? sampleRates[b][w] : 48000.0;
    const auto result = findCycle (source.data(), (int) source.size(), rate);

    if (result.status == CycleSearchStatus::found)
    {
        windowStarts[b][w] = (float) (result.start / n);
        windowEnds[b][w] = (float) ((result.start + result.length) / n);
    }
    else
    {
        windowStarts[b][w] = 0.0f;
        windowEnds[b][w] = 1.0f;
    }

    extractCycle (bank, wave);
    updateMorph();
    refreshPreview();

    if (bank == selectedBank && wave == selectedWave)
        fitViewToWindow();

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

    repaint();
}

void WavetablePage::extractCycle (int bank, int wave)
{
    const auto b = (size_t) bank, w = (size_t) wave;
    onUnit[b][w] = false;
    touched[b][w] = true;
    cycles[b][w] = SlotAudio::extractCycle (samples[b][w], windowStarts[b][w], windowEnds[b][w]);
}

void WavetablePage::applySet (WavetableSet& set)
{
    for (size_t b = 0; b < 4; ++b)
    {
        for (size_t w = 0; w < 4; ++w)
        {
            auto& slot = set.slots[b][w];
            samples[b][w] = std::move (slot.samples);
            sampleRates[b][w] = slot.sampleRate;
            windowStarts[b][w] = slot.windowStart;
            windowEnds[b][w] = slot.windowEnd;
            sources[b][w] = slot.source;
            extractCycle ((int) b, (int) w);
            touched[b][w] = slot.touched;
        }
    }
}

void WavetablePage::setBankCount (int count)
{
    bankCount = juce::jlimit (1, 4, count);

    if (selectedBank >= bankCount)
    {
        selectedBank = bankCount - 1;
        selectedWave = juce::jmin (selectedWave, waveCounts[(size_t) selectedBank] - 1);
        fitViewToWindow();
    }

    yFader.setEnabled (bankCount > 1);
    updateMorph();
    applyUnitControls();
    refreshPreview();
    repaint();
}

void WavetablePage::setWaveCount (int bank, int requested)
{
    const auto b = (size_t) juce::jlimit (0, 3, bank);
    const auto count = juce::jlimit (1, 4, requested);
    const auto old = waveCounts[b];

    if (count == old)
        return;

    // A new wave with nothing in it starts as a copy of its neighbour, so X still morphs smoothly.
    for (auto i = (size_t) old; i < (size_t) count; ++i)
    {
        if (! samples[b][i].empty())
            continue;

        samples[b][i] = samples[b][i - 1];
        sources[b][i] = sources[b][i - 1];
        windowStarts[b][i] = windowStarts[b][i - 1];
        windowEnds[b][i] = windowEnds[b][i - 1];
        sampleRates[b][i] = sampleRates[b][i - 1];
        extractCycle ((int) b, (int) i);
    }

    waveCounts[b] = count;

    if (count > old || ((int) b == selectedBank && selectedWave >= count))
    {
        selectedBank = (int) b;
        selectedWave = count - 1;
        fitViewToWindow();
    }

    updateMorph();
    refreshPreview();
    repaint();
}

void WavetablePage::applyWaveCounts (int count0, int count1, int count2, int count3)
{
    waveCounts = { juce::jlimit (1, 4, count0), juce::jlimit (1, 4, count1),
                   juce::jlimit (1, 4, count2), juce::jlimit (1, 4, count3) };

    if (selectedWave >= waveCounts[(size_t) selectedBank])
    {
        selectedWave = waveCounts[(size_t) selectedBank] - 1;
        fitViewToWindow();
    }

    updateMorph();
    refreshPreview();
    repaint();
}
