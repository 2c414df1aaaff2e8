/*
 * Follows the text and colour of the panel's status line through connecting, the read and write
 * buttons, disconnecting and a reset. The panel is told of a connection through setConnected(), so
 * no unit is involved. Mode and slope are moved off their defaults first, which shows both that
 * the buttons leave them alone and that a reset really changes them.
 */
#include <gtest/gtest.h>
#include "legacy/LegacyPalette.h"
#include "legacy/UserConfigPanel.h"
#include "support/MessagePump.h"

namespace
{
    juce::Colour statusColour (UserConfigPanel& p)   { return p.statusLabel.findColour (juce::Label::textColourId); }
}

TEST (UserConfigPanel, ButtonsChangeOnlyTheStatusLineAndReset)
{
    UserConfigPanel panel;
    EXPECT_EQ (panel.statusLabel.getText(), "No device connected");
    EXPECT_FALSE (panel.readButton.isEnabled() || panel.writeButton.isEnabled());
    EXPECT_TRUE (panel.resetButton.isEnabled());

    panel.setConnected (true);
    EXPECT_EQ (panel.statusLabel.getText(), "Device ready");
    EXPECT_EQ (statusColour (panel), LegacyPalette::green);
    EXPECT_TRUE (panel.readButton.isEnabled() && panel.writeButton.isEnabled());

    // Values other than the defaults, 1 and 1.0; with the defaults, an unwanted reset would go
    // unnoticed.
    panel.modeBox.setSelectedId (3, juce::dontSendNotification);
    panel.slopeSlider.setValue (1.05, juce::dontSendNotification);

    for (auto [button, text] : { std::pair { &panel.readButton, "Reading from device..." },
                                 std::pair { &panel.writeButton, "Writing to device..." } })
    {
        // triggerClick() posts the click as a message, so it takes effect during the pump.
        button->triggerClick();
        pumpFor (10);
        EXPECT_EQ (panel.statusLabel.getText(), text);
        EXPECT_EQ (statusColour (panel), LegacyPalette::blue);
        EXPECT_EQ (panel.modeBox.getSelectedId(), 3);
        EXPECT_DOUBLE_EQ (panel.slopeSlider.getValue(), 1.05);
    }

    // Disconnecting after a read replaces its text.
    panel.setConnected (false);
    EXPECT_EQ (panel.statusLabel.getText(), "No device connected");
    EXPECT_EQ (statusColour (panel), LegacyPalette::dimText);

    // Reset works without a unit, and tells the controls' listeners.
    int modeChanges = 0, slopeChanges = 0;
    // Attached just before the reset, so the earlier changes are not counted.
    panel.modeBox.onChange = [&] { ++modeChanges; };
    panel.slopeSlider.onValueChange = [&] { ++slopeChanges; };
    panel.resetDefaults();
    EXPECT_EQ (panel.modeBox.getSelectedId(), 1);
    EXPECT_EQ (panel.modeBox.getText(), "1V / Oct");
    EXPECT_DOUBLE_EQ (panel.slopeSlider.getValue(), 1.0);
    EXPECT_EQ (panel.statusLabel.getText(), "Defaults restored");
    EXPECT_EQ (statusColour (panel), LegacyPalette::amber);
    // Change notifications can arrive as messages; after pumping, each control must have reported
    // exactly once.
    pumpFor (10);
    EXPECT_EQ (modeChanges, 1);
    EXPECT_EQ (slopeChanges, 1);
}
