#pragma once

#include "device/DeviceController.h"
#include "legacy/FirmwarePanel.h"
#include "legacy/PanelTabBar.h"
#include "legacy/UserConfigPanel.h"
#include "legacy/WaveformPanel.h"

/** The earlier main view: tabs for the firmware, settings and waveform panels, one visible at a
    time, over a status strip that tells whether a unit is connected.

    It has a device link of its own, opens the Veloria model on it, and hands the connection state
    to the panels whenever the link's DeviceState changes.
*/
class MainComponent : public juce::Component,
                      private juce::ValueTree::Listener
{
public:
    explicit MainComponent (MidiBackend& backend = systemMidiBackend(), Clock& clock = systemClock());
    ~MainComponent() override;

    /** Shows the panel of a tab: 0 firmware, 1 settings, 2 waveform; any other index hides all three. */
    void showPanel (int index);

    DeviceController& getController() noexcept      { return controller; }
    bool isConnected() const noexcept               { return connected; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void refreshFromDevice();

    juce::LookAndFeel_V4 lookAndFeel;
    DeviceController controller;

public:
    PanelTabBar tabBar { { "FIRMWARE UPDATE", "USER CONFIG", "WAVEFORM UPLOADER" } };
    FirmwarePanel firmwarePanel;
    UserConfigPanel userConfigPanel;
    WaveformPanel waveformPanel;
    juce::Label statusLabel, deviceLabel, titleLabel { {}, "Veloria Tool  v0.1.0" };

private:
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
