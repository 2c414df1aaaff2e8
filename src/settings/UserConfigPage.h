#pragma once

#include "look/DropdownPill.h"
#include "look/GlowSlider.h"
#include "look/SegmentedControl.h"
#include "settings/SettingsPage.h"
#include "settings/UserConfigParams.h"

/** The CONFIG page of the Veloria and Ithrane models.

    The Veloria layout shows the pitch slope and the V/Oct standard; the Ithrane layout the V/Oct
    standard and the MIDI OUT channel. A write is confirmed by reading the values back; a rejected
    write is followed by a read, which tells whether the unit was calibrating.
*/
class UserConfigPage : public SettingsPage
{
public:
    explicit UserConfigPage (DeviceController&);
    ~UserConfigPage() override;

    /** Tells the page which model is open (a model key such as "veloria"). Switching between the
        two layouts forgets the unit's values.
    */
    void setModel (const juce::String& modelKey);

    UserConfigParams gatherParams() const;
    void applyParams (const UserConfigParams&);
    bool isInSync() const override;

    GlowSlider& getSlopeSlider() noexcept                { return slopeSlider; }
    SegmentedControl& getModeControl() noexcept          { return modeControl; }
    DropdownPill& getChannelDropdown() noexcept          { return channelDropdown; }
    juce::String getSlopeText() const                    { return slopeValueLabel.getText(); }

private:
    void showDefaults() override;
    void startRead() override;
    void startWrite() override;
    juce::String getConnectText() const override;
    juce::String getInSyncNote() const override;
    void layoutControls() override;

    /** Runs the model's read; the completion gets the page, unless the page has gone or has
        taken up another unit's values.
    */
    void readModel (std::function<void (UserConfigPage&, const Transfer&, DeviceController::WavetableResult, UserConfigParams, bool)>);
    void showSlope (double);
    void showSlopeText (double);

    /** Settles a read or write; `shown` is what the controls held when it began. */
    void onTransferDone (const Transfer&, DeviceController::WavetableResult, const UserConfigParams&,
                         bool unitCalibrating, bool isWrite, const UserConfigParams& shown);
    void onWriteRejected();

    /** The unit's values, but for the controls the user has moved away from `shown` since. */
    UserConfigParams withEditsSince (const UserConfigParams& shown, const UserConfigParams& fromUnit) const;

    juce::Label slopeLabel;
    GlowSlider slopeSlider;
    juce::Label slopeValueLabel;
    SegmentedControl modeControl;
    juce::Label channelLabel;
    DropdownPill channelDropdown;

    UserConfigParams savedParams;
    bool calibrating = false;
    bool isIthrane = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserConfigPage)
};
