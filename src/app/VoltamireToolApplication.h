#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
class VoltamireToolApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Voltamire_Tool"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};
