#include "wavetable/WavetablePage.h"
#include "wavetable/ImportOptionsDialog.h"
#include "wavetable/SlotAudio.h"
#include "wavetable/WavetableLayout.h"
#include "wavetable/WavetableSetFile.h"
#include "look/SettingsFile.h"

namespace
{
    const juce::String noUnitReason (" Connect a Veloria first.");
    const juce::String updateModeReason (" The unit is in update mode: flash its firmware first.");
}

WavetablePage::WavetablePage (DeviceController& controller)
    : deviceController (controller)
{
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);

    formatManager.registerBasicFormats();

    filePool = std::make_unique<FilePoolPanel> (look, formatManager);
    filePool->onClose = [this] { filePool->setVisible (false); };
    filePool->onFileChosen = [this] (const juce::File& file)
    {
        rememberLastFolder ("audio", file);
        requestImport (file);
    };
    addChildComponent (*filePool);

    filesButton.setTooltip ("Show the file pool: drop or add several files, then drag them onto slots");
    filesButton.onClick = [this]
    {
        filePool->setVisible (! filePool->isVisible());

        if (filePool->isVisible())
            filePool->toFront (false);
    };
    addAndMakeVisible (filesButton);

    importOptionsButton.setTooltip ("Import options: PHASE CORRECTION, NORMALIZE, and whether to ask on every import");
    importOptionsButton.onClick = [this] { requestImport (juce::File()); };
    addAndMakeVisible (importOptionsButton);

    setButton.setTooltip ("Save every slot and BANK COUNT as one file, or open one");
    setButton.onClick = [this] { showSetMenu(); };
    addAndMakeVisible (setButton);

    auto factory = loadFactoryWavetableSet();

    for (auto& bank : factory.slots)
    {
        for (auto& slot : bank)
        {
            slot.source = slot.samples.empty() ? juce::String() : juce::String ("@factory");
            slot.touched = false;
        }
    }

    slots.setBankCount (factory.bankCount);
    slots.setWaveCounts (factory.waveCounts);
    applySet (factory);

    for (auto* fader : { &xFader, &yFader })
    {
        fader->onValueChange = [this]
        {
            updateMorph();

            if (previewMode == PreviewMode::morph)
                refreshPreview();

            repaint (0, 0, WavetableLayout::leftColumnsWidth, getHeight());
        };

        addAndMakeVisible (*fader);
    }

    yFader.setEnabled (slots.getBankCount() > 1);
    updateMorph();

    for (auto* button : { &playMorphButton, &uploadAllButton, &readAllButton, &loadAudioButton,
                          &saveWavButton, &previewButton, &uploadSlotButton })
        addAndMakeVisible (*button);

    progressBar.setTextToDisplay ({});
    addAndMakeVisible (progressBar);

    playMorphButton.setTooltip ("Play the X/Y morph on this computer");
    loadAudioButton.setTooltip ("Load an audio file into the selected slot");
    saveWavButton.setTooltip ("Save the selected slot's cycle as a WAV file");
    previewButton.setTooltip ("Play the selected slot, on this computer or on the Veloria");

    uploadAllButton.onClick = [this] { uploadAllSlots(); };
    uploadSlotButton.onClick = [this] { uploadSelectedSlot(); };
    readAllButton.onClick = [this] { readAllFromUnit(); };
    loadAudioButton.onClick = [this] { chooseAudioToImport(); };
    saveWavButton.onClick = [this] { saveSlotWav(); };
    previewButton.onClick = [this]
    {
        if (previewMode == PreviewMode::slot)
            stopPreview();
        else
            startPreview (PreviewMode::slot);
    };
    playMorphButton.onClick = [this]
    {
        if (previewMode == PreviewMode::morph)
            stopPreview();
        else
            startPreview (PreviewMode::morph);
    };

    previewTarget.setItems ({ "PC", "VELORIA" });
    previewTarget.onChange = [this] (int)
    {
        if (previewMode == PreviewMode::slot)
            stopPreview();
    };
    addAndMakeVisible (previewTarget);

    deviceController.onPreviewStatus = [this] (DeviceController::PreviewStatus status, DeviceController::WavetableResult result)
    {
        handlePreviewStatus (status, result);
    };
    deviceController.getState().addListener (this);
    deviceController.onUnitControls = [this] (DeviceController::UnitControls controls) { handleUnitControls (controls); };

    updatePreviewTarget();
    updateTransferButtons();

    // No sound card is no fault: the page works the same and the preview stays silent.
    deviceManager.initialise (0, 2, nullptr, true);
    deviceManager.addAudioCallback (&player);
    player.setSource (&previewSource);
}

WavetablePage::~WavetablePage()
{
    deviceController.getState().removeListener (this);
    deviceController.onPreviewStatus = nullptr;
    deviceController.onUnitControls = nullptr;

    if (following)
        deviceController.setFollowing (false);

    if (unitPreviewActive)
        deviceController.stopPreview();

    previewSource.setPlaying (false);
    player.setSource (nullptr);
    deviceManager.removeAudioCallback (&player);

    setLookAndFeel (nullptr);
}

//==============================================================================
juce::String WavetablePage::slotLabel (int bank, int wave)
{
    return "B" + juce::String (bank + 1) + juce::String::fromUTF8 (" \xc2\xb7 W") + juce::String (wave);
}

bool WavetablePage::isUnitUsable() const
{
    const auto& state = deviceController.getState();
    return state.isConnected() && ! state.isInUpdateMode();
}

namespace
{
    juce::String unusableReason (const DeviceState& state)
    {
        if (! state.isConnected())
            return noUnitReason;

        return state.isInUpdateMode() ? updateModeReason : juce::String();
    }
}

void WavetablePage::updateTransferButtons()
{
    const auto enabled = isUnitUsable() && ! busy;
    const auto reason = unusableReason (deviceController.getState());

    uploadAllButton.setEnabled (enabled);
    readAllButton.setEnabled (enabled);
    uploadSlotButton.setEnabled (enabled);

    uploadAllButton.setTooltip ("Send every slot in use, up to BANK COUNT, to the unit." + reason);
    readAllButton.setTooltip ("Read the unit's wavetables into the slots." + reason);
    uploadSlotButton.setTooltip ("Send the selected slot to the unit." + reason);
}

void WavetablePage::updatePreviewTarget()
{
    const auto usable = isUnitUsable();
    previewTarget.setEnabled (usable);
    previewTarget.setTooltip (usable ? juce::String ("Where PREVIEW plays")
                                     : "Where PREVIEW plays: this computer." + unusableReason (deviceController.getState()));

    if (! usable && previewTarget.getSelectedIndex() != 0)
    {
        if (unitPreviewActive)
            stopPreview();

        previewTarget.setSelectedIndex (0, false);
        previewTarget.repaint();
    }
}

void WavetablePage::setStatus (bool isBusy, float progressFraction, const juce::String& text, juce::Colour colour)
{
    busy = isBusy;
    statusProgress = juce::jlimit (0.0f, 1.0f, progressFraction);
    statusText = text;
    statusColour = colour;

    progress = statusProgress;
    progressBar.setColour (juce::ProgressBar::foregroundColourId, colour);

    updateTransferButtons();
    repaint();
}

//==============================================================================
void WavetablePage::visibilityChanged()
{
    if (! isVisible() && unitPreviewActive)
        stopPreview();

    updateFollowing();
}

void WavetablePage::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    const auto& state = deviceController.getState();
    const auto unitId = state.getInputIdentifier();

    // The tree changes one property at a time: a unit going away empties its identifier before it
    // clears "connected", and that passing state is no other unit.
    if (state.isConnected() && unitId.isNotEmpty() && syncedUnitId.isNotEmpty() && unitId != syncedUnitId)
    {
        slots.clearUnitMarks();
        syncedUnitId.clear();
        repaint();
    }

    updatePreviewTarget();
    updateFollowing();
    updateTransferButtons();
}
