#pragma once

#include "device/DeviceController.h"
#include <juce_gui_basics/juce_gui_basics.h>

/** The CONFIG page of the Veloria and Ithrane models. */
class UserConfigPage : public juce::Component
{
public:
    explicit UserConfigPage (DeviceController&);
    ~UserConfigPage() override;

    /** Tells the page which model is open (a model key such as "veloria"). */
    void setModel (const juce::String& modelKey);

    /** The model's hero art, written by the shell. */
    juce::String heroArtName;

private:
    DeviceController& deviceController;
    juce::String modelKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserConfigPage)
};
