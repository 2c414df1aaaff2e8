#pragma once

#include "device/DeviceController.h"
#include "device/UnitDefinitions.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The FIRMWARE page: one chosen image per model, confirmation, phases, progress and result. */
class FirmwarePage : public juce::Component
{
public:
    explicit FirmwarePage (DeviceController&);
    ~FirmwarePage() override;

    /** Tells the page which model is open; keeps the chosen file per model. */
    void setModel (const DeviceDefinition&);

    void validateFirmwareFile();
    void resetProgress();
    void updateStatus();

    /** Repaints the card that shows the unit's name and state. */
    void repaintDeviceCard();

    /** Written by the shell before it calls updateStatus. */
    juce::String unitName;
    bool connected = false;

    /** Called with true when flashing starts and false when its result arrives. */
    std::function<void (bool)> onBusyChanged;

private:
    DeviceController& deviceController;
    juce::String modelKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwarePage)
};
