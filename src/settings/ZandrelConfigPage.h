#pragma once

#include "look/DropdownPill.h"
#include "look/SegmentedControl.h"
#include "settings/SettingsPage.h"
#include "settings/ZandrelConfigParams.h"

/** The name of a MIDI control-change number as the CONTROLLER list shows it; empty for numbers
    without a common name.
*/
juce::String ccName (int number);

/** The CONFIG page of the Zandrel model: the envelope's control change, its channel, and whether
    it follows the level. A rejected write is reported like any other failed write.
*/
class ZandrelConfigPage : public SettingsPage
{
public:
    explicit ZandrelConfigPage (DeviceController&);
    ~ZandrelConfigPage() override;

    ZandrelConfigParams gatherParams() const;
    void applyParams (const ZandrelConfigParams&);
    bool isInSync() const override;

    void onTransferDone (DeviceController::WavetableResult, const ZandrelConfigParams&, bool isWrite);

    SegmentedControl& getEnvelopeControl() noexcept      { return envelopeControl; }
    DropdownPill& getControllerDropdown() noexcept       { return controllerDropdown; }
    DropdownPill& getChannelDropdown() noexcept          { return channelDropdown; }
    SegmentedControl& getLevelControl() noexcept         { return levelControl; }

private:
    void showDefaults() override;
    void startRead() override;
    void startWrite() override;
    juce::String getConnectText() const override;
    void layoutControls() override;

    /** A completion that hands the result to onTransferDone, unless the page or its unit has gone. */
    DeviceController::ZandrelConfigDone finishWith (bool isWrite);

    juce::Label envelopeLabel, controllerLabel, channelLabel, levelLabel;
    SegmentedControl envelopeControl;
    DropdownPill controllerDropdown;
    DropdownPill channelDropdown;
    SegmentedControl levelControl;

    ZandrelConfigParams savedParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZandrelConfigPage)
};
