/*
 * Shows four MIDI OUT settings of the Zandrel, two as two-way switches and two as dropdowns, and
 * reads and writes them through the device controller. Both directions share the completion built
 * by finishWith, which records the transfer and a snapshot of the controls at the start. On
 * success onTransferDone keeps the unit's answer in savedParams and fills the controls the user
 * has not moved since. isInSync compares the controls with savedParams, so a setting has to appear
 * in gatherParams, applyParams, isInSync and withEditsSince alike.
 */
#include "settings/ZandrelConfigPage.h"

namespace
{
    using Result = DeviceController::WavetableResult;

    /** The numbers the unit takes as its envelope's controller: the data-entry and bank-select
        pairs and the parameter-number controllers are left out.
    */
    bool isOfferedController (int number)
    {
        // The lower bound drops 0, the other half of the bank-select pair, and the upper one drops
        // 120 to 127, which MIDI reserves for channel mode messages. Of the 119 numbers between,
        // nine more are left out, so 110 pass.
        return number >= 1 && number <= 119 && number != 6 && number != 32 && number != 38
            && ! (number >= 96 && number <= 101);
    }
}

juce::String ccName (int number)
{
    switch (number)
    {
        case 1:  return "Mod Wheel";
        case 2:  return "Breath";
        case 4:  return "Foot";
        case 5:  return "Portamento Time";
        case 7:  return "Volume";
        case 8:  return "Balance";
        case 10: return "Pan";
        case 11: return "Expression";
        case 12: return "Effect 1";
        case 13: return "Effect 2";
        case 16: return "General 1";
        case 17: return "General 2";
        case 18: return "General 3";
        case 19: return "General 4";
        case 64: return "Sustain";
        case 65: return "Portamento";
        case 71: return "Resonance";
        case 72: return "Release";
        case 73: return "Attack";
        case 74: return "Brightness";
        case 75: return "Decay";
        case 76: return "Vibrato Rate";
        case 77: return "Vibrato Depth";
        case 84: return "Portamento Ctrl";
        case 91: return "Reverb";
        case 93: return "Chorus";
        // A number without a name here can still be offered: 3 is listed as "CC 3" with an empty
        // name.
        default: return {};
    }
}

//==============================================================================
ZandrelConfigPage::ZandrelConfigPage (DeviceController& controller)
    : SettingsPage (controller)
{
    // The first entry spells out std::pair to fix the list's type; the plain braces after it
    // convert to that.
    for (auto [label, text] : { std::pair { &envelopeLabel, "ENVELOPE CC" }, { &controllerLabel, "CONTROLLER" },
                                { &channelLabel, "CHANNEL" }, { &levelLabel, "LEVEL" } })
    {
        styleLabel (*label, VTMLookAndFeel::body, 13.0f, Palette::dimText, juce::Justification::centredLeft);
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (label);
    }

    // The order matters: gatherParams and applyParams take index 0 as on, and likewise index 0 of
    // levelControl as following the level.
    envelopeControl.setItems ({ "ON", "OFF" });

    std::vector<DropdownPill::Item> controllers;

    // The controller number doubles as the item's id, so gatherParams can use the selected id as
    // it is. Number 74 becomes the item 74, "CC 74", "Brightness".
    for (int number = 1; number <= 119; ++number)
        if (isOfferedController (number))
            controllers.push_back ({ number, "CC " + juce::String (number), ccName (number) });

    controllerDropdown.setItems (std::move (controllers), 6);
    channelDropdown.setItems (makeChannelItems(), 2);
    levelControl.setItems ({ "FOLLOWS LEVEL", "IGNORES LEVEL" });

    for (auto* c : std::initializer_list<juce::Component*> { &envelopeControl, &controllerDropdown, &channelDropdown, &levelControl })
    {
        addAndMakeVisible (c);
        editors.add (c);
    }

    // Comes after the items are set, since applyParams selects among them, and before the handlers
    // are attached, so that filling in the defaults cannot run them.
    showDefaults();
    setBusy (false);

    envelopeControl.onChange    = [this] (int) { updateStatus(); };
    levelControl.onChange       = [this] (int) { updateStatus(); };
    controllerDropdown.onChange = [this] (int) { updateStatus(); };
    channelDropdown.onChange    = [this] (int) { updateStatus(); };
}

ZandrelConfigPage::~ZandrelConfigPage() = default;

//==============================================================================
ZandrelConfigParams ZandrelConfigPage::gatherParams() const
{
    // The braces fill the fields in the order envelope, level, channel, controller, which is not
    // the order of the rows on the page. Swapping the two switches or the two dropdowns would
    // still compile.
    return { envelopeControl.getSelectedIndex() == 0, levelControl.getSelectedIndex() == 0,
             channelDropdown.getSelectedId(), controllerDropdown.getSelectedId() };
}

void ZandrelConfigPage::applyParams (const ZandrelConfigParams& params)
{
    envelopeControl.setSelectedIndex (params.envelopeCcOn ? 0 : 1, false);
    levelControl.setSelectedIndex (params.followsLevel ? 0 : 1, false);
    channelDropdown.setSelectedId (params.channel);
    controllerDropdown.setSelectedId (params.controller);
}

bool ZandrelConfigPage::isInSync() const
{
    const auto current = gatherParams();

    // The controller, channel and level count even while the envelope is off, so changing one of
    // them then is still an unsaved edit.
    return hasData
        && current.envelopeCcOn == savedParams.envelopeCcOn
        && current.followsLevel == savedParams.followsLevel
        && current.channel == savedParams.channel
        && current.controller == savedParams.controller;
}

void ZandrelConfigPage::showDefaults()
{
    applyParams ({});
}

juce::String ZandrelConfigPage::getConnectText() const
{
    return "Connect a Zandrel via USB to read its settings";
}

//==============================================================================
DeviceController::ZandrelConfigDone ZandrelConfigPage::finishWith (bool isWrite)
{
    // The captures are evaluated when finishWith is called, before the transfer begins, so `shown`
    // is what the controls held at the start. The SafePointer is tested first because the page may
    // be gone by the time the answer comes.
    return [safeThis = SafePointer<ZandrelConfigPage> (this), transfer = currentTransfer(), shown = gatherParams(), isWrite]
           (Result result, ZandrelConfigParams params)
    {
        if (safeThis != nullptr && ! safeThis->dropIfStale (transfer))
            safeThis->onTransferDone (transfer, result, params, isWrite, shown);
    };
}

void ZandrelConfigPage::startRead()
{
    deviceController.readZandrelSettings (finishWith (false));
}

void ZandrelConfigPage::startWrite()
{
    // Both arguments are built from the same untouched controls, so the values sent and the
    // completion's `shown` agree, whichever is evaluated first.
    deviceController.writeZandrelSettings (gatherParams(), finishWith (true));
}

void ZandrelConfigPage::onTransferDone (const Transfer& transfer, Result result, const ZandrelConfigParams& params,
                                        bool isWrite, const ZandrelConfigParams& shown)
{
    finishTransfer (transfer, result, isWrite, [&]
    {
        // Takes the unit's answer without the user's edits. If CC 1 was shown, the user picked 74
        // meanwhile and the unit reports 11, this holds 11 while the dropdown stays at 74, and
        // isInSync is false.
        savedParams = params;
        applyParams (withEditsSince (shown, params));
    });
}

ZandrelConfigParams ZandrelConfigPage::withEditsSince (const ZandrelConfigParams& shown, const ZandrelConfigParams& fromUnit) const
{
    // Has to be gathered before applyParams changes the controls, or edits made during the
    // transfer could no longer be told apart.
    const auto now = gatherParams();

    return { unlessEdited (fromUnit.envelopeCcOn, shown.envelopeCcOn, now.envelopeCcOn),
             unlessEdited (fromUnit.followsLevel, shown.followsLevel, now.followsLevel),
             unlessEdited (fromUnit.channel, shown.channel, now.channel),
             unlessEdited (fromUnit.controller, shown.controller, now.controller) };
}

//==============================================================================
void ZandrelConfigPage::layoutControls()
{
    const std::initializer_list<std::tuple<juce::Label*, juce::Component*, int>> rows {
        { &envelopeLabel, &envelopeControl, 240 }, { &controllerLabel, &controllerDropdown, 240 },
        { &channelLabel, &channelDropdown, 120 }, { &levelLabel, &levelControl, 320 } };

    // The rows start at 100, 156, 212 and 268, 40 high with gaps of 16.
    auto y = 100;

    for (auto [label, control, width] : rows)
    {
        label->setBounds (80, y, 120, 40);
        control->setBounds (210, y, width, 40);
        y += 56;
    }

    // The last row ends at 308 and the card at 36 + 296 = 332, which leaves a margin of 24. A
    // further row needs the card 56 higher.
    cards = { { { 56, 36, 800, 296 }, { 80, 60, 752, 28 }, "MIDI OUT" } };
}
