#pragma once

#include "device/DeviceController.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's content: owns the device link and polls the MIDI ports. */
class VTMShell : public juce::Component
{
public:
    VTMShell();
    ~VTMShell() override;

    void paint (juce::Graphics&) override;

    DeviceController& getDeviceController() noexcept { return deviceController; }

private:
    DeviceController deviceController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMShell)
};
