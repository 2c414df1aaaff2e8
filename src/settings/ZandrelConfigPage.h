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

    /** A completion that hands the result to onTransferDone, unless the page has gone or has
        taken up another unit's values.
    */
    DeviceController::ZandrelConfigDone finishWith (bool isWrite);

    /** Settles a read or write; `shown` is what the controls held when it began. */
    void onTransferDone (const Transfer&, DeviceController::WavetableResult, const ZandrelConfigParams&,
                         bool isWrite, const ZandrelConfigParams& shown);

    /** The unit's values, but for the controls the user has moved away from `shown` since. */
    ZandrelConfigParams withEditsSince (const ZandrelConfigParams& shown, const ZandrelConfigParams& fromUnit) const;

    juce::Label envelopeLabel, controllerLabel, channelLabel, levelLabel;
    SegmentedControl envelopeControl;
    DropdownPill controllerDropdown;
    DropdownPill channelDropdown;
    SegmentedControl levelControl;

    ZandrelConfigParams savedParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZandrelConfigPage)
};
