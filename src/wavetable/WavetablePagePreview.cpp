/*
 * Plays the selected slot's cycle or the morphed table, either through previewSource or, for a
 * slot only, on the connected unit. previewMode says what is being previewed and unitPreviewActive
 * says whether the unit is doing it. Starting or stopping goes through endUnitPreview, while
 * refreshPreview passes later edits to whichever output is in use. The unit's own reports come
 * back through handlePreviewStatus, which can also end the preview.
 */
#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/dsp/DeviceTables.h"

void WavetablePage::updateMorph()
{
    const auto x = (float) morphPad.getXFader().getValue(), y = (float) morphPad.getYFader().getValue();
    // In morph mode startPreview and refreshPreview hand this table to previewSource, so it must
    // be current before either runs.
    morphTable = slots.morph (x, y);
    morphPad.setMorphTable (morphTable);
    slotGrid.setMorphPosition (x, y);
}

void WavetablePage::startPreview (PreviewMode mode)
{
    endUnitPreview();
    previewMode = mode;

    if (mode == PreviewMode::slot && previewTarget.getSelectedIndex() == 1)
    {
        previewSource.setPlaying (false);
        unitPreviewActive = true;
        // Without this, previewing an unchanged slot a second time would match the last cycle sent
        // and send nothing.
        lastSentCycle.clear();
        setStatus (busy, statusProgress, "Sending preview to Veloria...", Palette::amber);
        updatePreviewButtons();
        sendPreviewToUnit();
        return;
    }

    previewSource.setTable (mode == PreviewMode::morph ? morphTable
                                                       : slots.getSelected().cycle,
                            true);
    previewSource.setPlaying (true);
    updatePreviewButtons();
}

void WavetablePage::stopPreview()
{
    previewSource.setPlaying (false);
    endUnitPreview();
    previewMode = PreviewMode::off;
    updatePreviewButtons();
}

void WavetablePage::refreshPreview()
{
    if (previewMode == PreviewMode::off)
        return;

    // The flag decides here, not previewTarget, so a new target choice takes effect only at the
    // next start.
    if (previewMode == PreviewMode::slot && unitPreviewActive)
    {
        sendPreviewToUnit();
        return;
    }

    // The phase runs on, so a changed table is heard without a click from a restart.
    previewSource.setTable (previewMode == PreviewMode::morph ? morphTable
                                                              : slots.getSelected().cycle,
                            false);
}

void WavetablePage::updatePreviewButtons()
{
    const auto slotPlaying = previewMode == PreviewMode::slot;
    const auto morphPlaying = previewMode == PreviewMode::morph;

    previewButton.setButtonText (slotPlaying ? "STOP" : "PREVIEW");
    previewButton.setIcon (slotPlaying ? VTMButton::Icon::stop : VTMButton::Icon::play);
    morphPad.setMorphPlaying (morphPlaying);
}

void WavetablePage::endUnitPreview()
{
    if (! unitPreviewActive)
        return;

    // Cleared before the stop, so handlePreviewStatus ignores a report that the stop itself brings
    // about.
    unitPreviewActive = false;
    deviceController.stopPreview();

    if (! showsFailure())
        setStatus (busy, statusProgress, {}, statusColour);
}

//==============================================================================
void WavetablePage::sendPreviewToUnit()
{
    const auto& cycle = slots.getSelected().cycle;

    // Edits that leave the selected cycle identical cost no new transfer.
    if (lastSentCycle == cycle)
        return;

    lastSentCycle = cycle;
    const auto tables = makeBandLimitedTables (cycle);
    std::vector<std::vector<std::uint8_t>> packed;

    for (const auto& table : tables)
        packed.push_back (packTable (table));

    deviceController.previewTables (std::move (packed));
}

void WavetablePage::handlePreviewStatus (DeviceController::PreviewStatus status, DeviceController::WavetableResult result)
{
    // A late report must not switch off a morph preview started since.
    if (! unitPreviewActive)
        return;

    if (status == DeviceController::PreviewStatus::playing)
    {
        // A preview that waited for a failed transfer must not talk over its failure.
        if (! showsFailure())
            setStatus (busy, statusProgress, "Previewing on Veloria", Palette::green);

        return;
    }

    unitPreviewActive = false;
    previewMode = PreviewMode::off;
    updatePreviewButtons();

    if (result != DeviceController::WavetableResult::success)
        setStatus (busy, statusProgress, joinStatus ("Preview stopped", wavetableResultText (result)), Palette::red);
}
