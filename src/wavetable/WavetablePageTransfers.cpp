#include "wavetable/WavetablePage.h"
#include "look/DrawingHelpers.h"
#include "wavetable/codecs/SlotAudio.h"
#include "wavetable/dsp/DeviceTables.h"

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

    /** "A", "A and B", "A, B and C". */
    juce::String listOf (const juce::StringArray& items)
    {
        if (items.size() < 2)
            return items.joinIntoString ({});

        return items.joinIntoString (", ", 0, items.size() - 1) + " and " + items[items.size() - 1];
    }
}

//==============================================================================
void WavetablePage::uploadAllSlots()
{

    SlotList inUse;

    for (int bank = 0; bank < slots.getBankCount(); ++bank)
        for (int wave = 0; wave < slots.getWaveCounts()[(size_t) bank]; ++wave)
            inUse.emplace_back (bank, wave);

    uploadSlots (inUse);
}

void WavetablePage::uploadSelectedSlot()
{
    uploadSlots ({ { slots.getSelectedBank(), slots.getSelectedWave() } });
}

void WavetablePage::uploadSlots (const SlotList& toSend)
{
    std::vector<DeviceController::TableUpload> uploads;
    std::vector<SentSlot> sent;
    uploads.reserve (toSend.size() * 8);

    for (const auto& [bank, wave] : toSend)
    {
        const auto& slot = slots.get (bank, wave);
        const auto tables = makeBandLimitedTables (slot.cycle);
        sent.push_back ({ bank, wave, slot.cycleId });

        for (int t = 0; t < 8; ++t)
            uploads.push_back ({ bank * 32 + wave * 8 + t, packTable (tables[(size_t) t]) });
    }

    const auto label = toSend.size() == 1 ? juce::String ("slot") : juce::String ((int) toSend.size()) + " slots";
    setStatus (true, 0.0f, "Uploading " + label + "...", Palette::amber);

    const auto& waveCounts = slots.getWaveCounts();
    const int counts[4] { waveCounts[0], waveCounts[1], waveCounts[2], waveCounts[3] };
    const auto unitId = deviceController.getState().getSelectedInput();
    SafePointer<WavetablePage> safeThis (this);

    deviceController.uploadWavetables (std::move (uploads), slots.getBankCount(), counts,
        [safeThis] (float fraction)
        {
            if (safeThis != nullptr)
                safeThis->handleUploadProgress (fraction);
        },
        [safeThis, label, sent, unitId] (Result result, DeviceController::WavetableInfo info)
        {
            if (safeThis != nullptr)
                safeThis->handleUploadResult (result, info, label, sent, unitId);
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
                                        const juce::String& label, const std::vector<SentSlot>& sent,
                                        const juce::String& unitId)
{
    if (result != Result::success)
    {
        showTransferResult (unitId, 0.0f, joinStatus ("Upload failed", transferFailureText (result, unitId)), Palette::red);
        return;
    }

    // A slot changed while it travelled is not what the unit now holds. Nor is any slot that its
    // directory leaves out, whatever went to it before: its memory may have been changed meanwhile.
    for (const auto& [bank, wave, cycleId] : sent)
        slots.markOnUnit (bank, wave, cycleId);

    slots.clearUnitMarksExcept (info.slotMask);
    slotGrid.repaint();

    // The marks are the unit's that took the tables, whichever is selected by now: the user may
    // have gone BACK meanwhile.
    syncedUnitId = unitId;

    if (info.complete)
        showTransferResult (unitId, 1.0f, joinStatus ("Uploaded " + label, "the unit plays " + countOf (info.bankCount, " bank", " banks")),
                            Palette::green);
    else
        showTransferResult (unitId, 1.0f, joinStatus ("Uploaded " + label, "device set incomplete, upload all banks"), Palette::amber);
}

//==============================================================================
void WavetablePage::readAllFromUnit()
{
    setStatus (true, 0.0f, "Reading from device...", Palette::amber);
    const auto unitId = deviceController.getState().getSelectedInput();
    const auto readStart = slots.snapshot();
    SafePointer<WavetablePage> safeThis (this);

    deviceController.readWavetables (
        [safeThis] (float fraction)
        {
            if (safeThis != nullptr)
                safeThis->handleReadProgress (fraction);
        },
        [safeThis, unitId, readStart] (Result result, DeviceController::WavetableInfo info, DeviceController::TablesRead tables)
        {
            if (safeThis != nullptr)
                safeThis->handleReadResult (result, info, tables, readStart, unitId);
        });
}

void WavetablePage::handleReadResult (Result result, DeviceController::WavetableInfo info,
                                      const DeviceController::TablesRead& tables, const WavetableSlots::Snapshot& readStart,
                                      const juce::String& unitId)
{
    if (result != Result::success)
    {
        showTransferResult (unitId, 0.0f, joinStatus ("Read failed", transferFailureText (result, unitId)), Palette::red);
        return;
    }

    // What the unit's directory leaves out is not on the unit, whatever the page last sent or read.
    slots.clearUnitMarksExcept (info.slotMask);
    slotGrid.repaint();

    // The unit's answer picks slots: a key or a table that no slot can hold is not used.
    constexpr size_t tableBytes = 2 * SlotAudio::cycleLength;
    int slotsRead = 0;

    for (const auto& [key, bytes] : tables)
        if (key >= 0 && key < 16 && bytes.size() == tableBytes)
            ++slotsRead;

    if (info.bankCount <= 0 || slotsRead == 0)
    {
        showTransferResult (unitId, 0.0f, "No wavetables on the device", Palette::dimText);
        return;
    }

    // What the user put into a slot while the read ran stays, and is not on the unit.
    juce::StringArray kept;
    std::array<bool, 16> replacedKeys {};

    for (const auto& [key, bytes] : tables)
    {
        if (key < 0 || key >= 16 || bytes.size() != tableBytes)
            continue;

        std::vector<float> table ((size_t) SlotAudio::cycleLength);

        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto value = (unsigned) bytes[2 * i] | ((unsigned) bytes[2 * i + 1] << 8);
            table[i] = (float) value / 32767.5f - 1.0f;
        }

        if (slots.storeUnitTable (key / 4, key % 4, std::move (table), readStart))
            replacedKeys[(size_t) key] = true;
        else
            kept.add (WavetableSlots::slotLabel (key / 4, key % 4));
    }

    // The unit's counts come with its tables: a read that replaced none leaves them, and so does
    // one after the user chose counts meanwhile, which stay whole as they belong together.
    const auto replaced = slotsRead - kept.size();
    const auto countsKept = replaced > 0 && slots.countsChangedSince (readStart);

    if (replaced > 0 && ! countsKept)
    {
        setBankCount (info.bankCount);
        applyWaveCounts (info.waveCounts[0], info.waveCounts[1], info.waveCounts[2], info.waveCounts[3]);
    }

    syncedUnitId = unitId;

    // A kept slot may be the one whose window the user is working on: its view stays.
    if (replacedKeys[(size_t) (slots.getSelectedBank() * 4 + slots.getSelectedWave())])
        cycleEditor.showWholeSource();

    slotsChanged();

    auto text = replaced > 0 ? "Read " + countOf (replaced, " slot", " slots") : juce::String ("Nothing read");

    if (! info.complete)
        text = joinStatus (text, "device set incomplete");

    if (kept.isEmpty() && ! countsKept)
    {
        showTransferResult (unitId, 1.0f, info.complete ? text + " from device" : text, info.complete ? Palette::green : Palette::amber);
        return;
    }

    // Two names read better than "all 2 slots"; more than a few names would not fit the status
    // line, and the grid marks which slots are changed here.
    if (replaced == 0 && slotsRead > 2)
        kept = juce::StringArray ("all " + countOf (slotsRead, " slot", " slots"));
    else if (kept.size() > 3)
        kept = juce::StringArray (countOf (kept.size(), " slot", " slots"));

    if (countsKept)
        kept.addArray (juce::StringArray ("BANK COUNT", "each bank's waves"));

    showTransferResult (unitId, 1.0f, joinStatus (text, "kept " + listOf (kept) + ", changed while reading"), Palette::amber);
}

void WavetablePage::showTransferResult (const juce::String& unitId, float progressFraction, const juce::String& text, juce::Colour colour)
{
    setStatus (false, progressFraction, text, colour);
    resultUnitId = unitId;
    resultText = text;
}

void WavetablePage::forgetResultOfAnotherUnit()
{
    // The same Veloria plugged back in, or come back to from another model's pages, finds its
    // result still there.
    if (! resultUnitId.has_value() || busy || ! isAnotherVeloriaOnShow (*resultUnitId))
        return;

    resultUnitId.reset();

    // The page's own words about its slots may have replaced the result's since; those stay. The
    // bar's fill is the transfer's either way.
    if (statusText == resultText)
        setStatus (false, 0.0f, {}, Palette::transparent);
    else
        setStatus (false, 0.0f, statusText, statusColour);
}

juce::String WavetablePage::transferFailureText (Result result, const juce::String& unitId) const
{
    // A unit pulled out mid-transfer falls silent, which is no fault of its firmware.
    return unitId.isNotEmpty() && ! deviceController.getState().getUnit (unitId).has_value() ? unitUnpluggedStatus()
                                                                                              : wavetableResultText (result);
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
            morphPad.setUnitNote ({});
        }
    }

    morphPad.getXFader().setDriven (following);
    morphPad.getYFader().setDriven (following);
    morphPad.setFollowSwitch (followUnit && isUnitUsable(), isUnitUsable());
}

void WavetablePage::handleUnitControls (DeviceController::UnitControls controls)
{
    unitControls = controls;
    hasUnitControls = true;

    // Only a fresh report says so: the last one is applied again later, after uploads it predates.
    if (following && ! controls.hasWavetables)
    {
        slots.clearUnitMarks();
        slotGrid.repaint();
    }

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
        const auto bankCount = slots.getBankCount();

        if (bankCount < 2)
            y = 0.0f;
        else
            y = juce::jlimit (0.0f, 1.0f, ((float) (unitBanks - 1) * y) / (float) (bankCount - 1));
    }

    for (auto [fader, value] : { std::pair<GlowSlider*, float> { &morphPad.getXFader(), x }, { &morphPad.getYFader(), y } })
        if (std::abs (value - (float) fader->getValue()) > 1.0f / 512.0f)
            fader->setValue (value, juce::sendNotificationSync);

    juce::String note;

    if (! unitControls.hasWavetables)
        note = "UNIT HAS NO WAVETABLES";
    else if (unitBanks != slots.getBankCount())
        note = "UNIT HOLDS " + countOf (unitBanks, " BANK", " BANKS");

    morphPad.setUnitNote (note);
}
