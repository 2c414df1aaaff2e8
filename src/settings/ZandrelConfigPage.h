#pragma once

#include "device/DeviceController.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The CONFIG page of the Zandrel model. */
class ZandrelConfigPage : public juce::Component
{
public:
    explicit ZandrelConfigPage (DeviceController&);
    ~ZandrelConfigPage() override;

    /** The model's hero art, written by the shell. */
    juce::String heroArtName;

private:
    DeviceController& deviceController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZandrelConfigPage)
};
