#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "wavetable/DeviceTables.h"
#include "wavetable/SlotAudio.h"

using Result = DeviceController::WavetableResult;

juce::String wavetableResultText (Result result)
{
    switch (result)
    {
        case Result::notConnected:  return "Device not connected";
        case Result::inUpdateMode:  return joinStatus ("Device is in update mode", "flash its firmware first");
        case Result::busy:          return joinStatus ("Device busy", "another transfer is running");
        case Result::outputFailed:  return "Couldn't open MIDI output";
        case Result::inputFailed:   return "Couldn't open device for replies";
        case Result::noValidReply:  return joinStatus ("No valid reply", "the unit's firmware may not match this tool; update it");
        case Result::rejected:      return "Device rejected the data";
        case Result::success:
        default:                    return {};
    }
}

namespace
{
    juce::String countOf (int n, const char* singular, const char* plural)
    {
        return juce::String (n) + (n == 1 ? singular : plural);
    }
}

//==============================================================================
void WavetablePage::uploadAllSlots()
{
    SlotList slots;

    for (int bank = 0; bank < bankCount; ++bank)
        for (int wave = 0; wave < waveCounts[(size_t) bank]; ++wave)
            slots.emplace_back (bank, wave);

    uploadSlots (slots);
}

void WavetablePage::uploadSelectedSlot()
{
    uploadSlots ({ { selectedBank, selectedWave } });
}

void WavetablePage::uploadSlots (const SlotList& slots)
{
    std::vector<DeviceController::TableUpload> uploads;
    uploads.reserve (slots.size() * 8);
    SlotCycles sent;
    sent.reserve (slots.size());

    for (const auto& [bank, wave] : slots)
    {
        sent.push_back (cycles[(size_t) bank][(size_t) wave]);
        const auto tables = makeBandLimitedTables (sent.back());

        for (int t = 0; t < 8; ++t)
            uploads.push_back ({ bank * 32 + wave * 8 + t, packTable (tables[(size_t) t]) });
    }

    const auto label = slots.size() == 1 ? juce::String ("slot") : juce::String ((int) slots.size()) + " slots";
    setStatus (true, 0.0f, "Uploading " + label + "...", Palette::amber);

    const int counts[4] { waveCounts[0], waveCounts[1], waveCounts[2], waveCounts[3] };
    SafePointer<WavetablePage> safeThis (this);

    deviceController.uploadWavetables (std::move (uploads), bankCount, counts,
        [safeThis] (float fraction)
        {
            if (safeThis != nullptr)
                safeThis->handleUploadProgress (fraction);
        },
        [safeThis, label, slots, sent = std::move (sent)] (Result result, DeviceController::WavetableInfo info)
        {
            if (safeThis != nullptr)
                safeThis->handleUploadResult (result, info, label, slots, sent);
        });
}

// The colour stays with the text: a file failure shown during the transfer keeps its red.
void WavetablePage::handleUploadProgress (float fraction)
{
    setStatus (true, fraction, statusText, statusColour);
}

void WavetablePage::handleReadProgress (float fraction)
{
    setStatus (true, fraction, statusText, statusColour);
}

void WavetablePage::handleUploadResult (Result result, DeviceController::WavetableInfo info,
                                        const juce::String& label, const SlotList& slots, const SlotCycles& sent)
{
    if (result != Result::success)
    {
        setStatus (false, 0.0f, joinStatus ("Upload failed", wavetableResultText (result)), Palette::red);
        return;
    }

    // The slots stay editable while the tables travel: a slot changed meanwhile still differs from the unit.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto b = (size_t) slots[i].first, w = (size_t) slots[i].second;

        if (cycles[b][w] == sent[i])
            onUnit[b][w] = true;
    }

    syncedUnitId = deviceController.getState().getInputIdentifier();

    if (info.complete)
        setStatus (false, 1.0f, joinStatus ("Uploaded " + label, "the unit plays " + countOf (info.bankCount, " bank", " banks")),
                   Palette::green);
    else
        setStatus (false, 1.0f, joinStatus ("Uploaded " + label, "device set incomplete, upload all banks"), Palette::amber);
}

//==============================================================================
void WavetablePage::readAllFromUnit()
{
    setStatus (true, 0.0f, "Reading from device...", Palette::amber);
    SafePointer<WavetablePage> safeThis (this);

    deviceController.readWavetables (
        [safeThis] (float fraction)
        {
            if (safeThis != nullptr)
                safeThis->handleReadProgress (fraction);
        },
        [safeThis] (Result result, DeviceController::WavetableInfo info, DeviceController::TablesRead tables)
        {
            if (safeThis != nullptr)
                safeThis->handleReadResult (result, info, tables);
        });
}

void WavetablePage::handleReadResult (Result result, DeviceController::WavetableInfo info,
                                      const DeviceController::TablesRead& tables)
{
    if (result != Result::success)
    {
        setStatus (false, 0.0f, joinStatus ("Read failed", wavetableResultText (result)), Palette::red);
        return;
    }

    // The unit's answer picks slots: a key or a table that no slot can hold is not used.
    constexpr size_t tableBytes = 2 * SlotAudio::cycleLength;
    int slotsRead = 0;

    for (const auto& [key, bytes] : tables)
        if (key >= 0 && key < 16 && bytes.size() == tableBytes)
            ++slotsRead;

    if (info.bankCount <= 0 || slotsRead == 0)
    {
        setStatus (false, 0.0f, "No wavetables on the device", Palette::dimText);
        return;
    }

    setBankCount (info.bankCount);
    applyWaveCounts (info.waveCounts[0], info.waveCounts[1], info.waveCounts[2], info.waveCounts[3]);

    for (const auto& [key, bytes] : tables)
    {
        if (key < 0 || key >= 16 || bytes.size() != tableBytes)
            continue;

        const auto bank = key / 4, wave = key % 4;
        const auto b = (size_t) bank, w = (size_t) wave;
        auto& slotSamples = samples[b][w];
        slotSamples.resize ((size_t) SlotAudio::cycleLength);

        for (size_t i = 0; i < slotSamples.size(); ++i)
        {
            const auto value = (unsigned) bytes[2 * i] | ((unsigned) bytes[2 * i + 1] << 8);
            slotSamples[i] = (float) value / 32767.5f - 1.0f;
        }

        windowStarts[b][w] = 0.0f;
        windowEnds[b][w] = 1.0f;
        sources[b][w] = "@device";
        sampleRates[b][w] = 0.0;
        extractCycle (bank, wave);
        onUnit[b][w] = true;
    }

    syncedUnitId = deviceController.getState().getInputIdentifier();
    showWholeSource();
    updateMorph();
    refreshPreview();

    const auto label = countOf (slotsRead, " slot", " slots");

    if (info.complete)
        setStatus (false, 1.0f, "Read " + label + " from device", Palette::green);
    else
        setStatus (false, 1.0f, joinStatus ("Read " + label, "device set incomplete"), Palette::amber);
}

//==============================================================================
void WavetablePage::updateFollowing()
{
    const auto wanted = followUnit && isUnitUsable() && isVisible();

    if (wanted != following)
    {
        following = wanted;
        deviceController.setFollowing (wanted);

        if (! following)
        {
            hasUnitControls = false;
            unitText.clear();
        }
    }

    xFader.setDriven (following);
    yFader.setDriven (following);
    repaint();
}

void WavetablePage::handleUnitControls (DeviceController::UnitControls controls)
{
    unitControls = controls;
    hasUnitControls = true;
    applyUnitControls();
}

void WavetablePage::applyUnitControls()
{
    if (! following || ! hasUnitControls)
        return;

    // Knobs and CVs can report past full scale; the faders only know 0 ... 1.
    auto x = juce::jlimit (0.0f, 1.0f, (float) unitControls.x * (1.0f / 4096.0f));
    auto y = juce::jlimit (0.0f, 1.0f, (float) unitControls.y * (1.0f / 4096.0f));
    const auto unitBanks = unitControls.bankCount;

    if (unitControls.hasWavetables && unitBanks >= 1)
    {
        if (bankCount < 2)
            y = 0.0f;
        else
            y = juce::jlimit (0.0f, 1.0f, ((float) (unitBanks - 1) * y) / (float) (bankCount - 1));
    }

    for (auto [fader, value] : { std::pair<GlowSlider*, float> { &xFader, x }, { &yFader, y } })
        if (std::abs (value - (float) fader->getValue()) > 1.0f / 512.0f)
            fader->setValue (value, juce::sendNotificationSync);

    juce::String note;

    if (! unitControls.hasWavetables)
        note = "UNIT HAS NO WAVETABLES";
    else if (unitBanks != bankCount)
        note = "UNIT HOLDS " + countOf (unitBanks, " BANK", " BANKS");

    if (note != unitText)
    {
        unitText = note;
        repaint();
    }
}
