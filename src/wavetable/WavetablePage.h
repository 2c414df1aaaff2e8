#pragma once

#include "device/DeviceController.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The Veloria model's wavetable editor. */
class WavetablePage : public juce::Component
{
public:
    explicit WavetablePage (DeviceController&);
    ~WavetablePage() override;

private:
    DeviceController& deviceController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetablePage)
};
