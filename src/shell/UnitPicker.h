#pragma once

#include "device/DeviceState.h"
#include "look/LedIndicator.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The header's view of the open model's selected unit: lamp, slot, state word and firmware
    version. With two or more units it is a pill that opens the list of units to switch to.
    It holds no device logic: the shell feeds it and decides what a choice does.
*/
class UnitPicker : public juce::Component,
                   public juce::TooltipClient
{
public:
    UnitPicker();
    ~UnitPicker() override;

    /** Called with the chosen unit's input identifier. */
    std::function<void (const juce::String& inputIdentifier)> onUnitChosen;

    /** Asked whether switching units is locked by a running transfer. */
    std::function<bool()> isTransferRunning;

    void setUnits (const std::vector<UnitInfo>& units, const juce::String& selectedInputIdentifier,
                   bool connected, const juce::String& modelName);
    void setFirmware (int status, const juce::String& version);

    /** The selected unit, or null when none is selected or it has gone. */
    const UnitInfo* getSelectedUnit() const;

    /** "CONNECTED", "UPDATE MODE", "DISCONNECTED" or "NO DEVICE". */
    juce::String getStateWord() const;
    juce::Colour getStateColour() const;

    /** The firmware version as shown beside the state word; empty when there is nothing to show. */
    juce::String getFirmwareText() const;

    /** The width the firmware text and its separator take right of the state word or the pill. */
    float getExtraWidth() const;

    /** The pill's rectangle (only drawn and clickable with two or more units). */
    juce::Rectangle<float> getPillBounds() const;

    const std::vector<UnitInfo>& getUnits() const noexcept     { return units; }
    int getLampState() const noexcept                           { return led.getState(); }

    /** The list of units as the pill opens it; with running, every unit but the selected one is disabled. */
    juce::PopupMenu makeUnitMenu (bool running) const;

    /** True when a unit's port name marks it as being in update mode. */
    static bool isInUpdateMode (const UnitInfo&);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

private:
    bool transferRunning() const;

    std::vector<UnitInfo> units;
    juce::String selectedId;
    bool connected = false;
    juce::String modelName;
    int firmwareStatus = 0;
    juce::String firmwareVersion;
    LedIndicator led;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPicker)
};
