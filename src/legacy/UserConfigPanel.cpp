/*
 * Shows a CV mode box and a pitch slope slider on two cards above a strip of buttons and a status
 * text. The button handlers and setConnected all report through setStatus, so the latest call
 * decides what the label says. resized and paint compute the card geometry separately with the
 * same margins, so a changed offset has to be changed in both.
 */
#include "legacy/UserConfigPanel.h"
#include "legacy/LegacyPalette.h"

namespace
{
    constexpr int defaultModeId = 1;
    constexpr double defaultSlope = 1.0;
}

UserConfigPanel::UserConfigPanel()
{
    modeBox.addItem ("1V / Oct", 1);
    modeBox.addItem ("1.2V / Oct", 2);
    modeBox.addItem ("Hz / V", 3);
    // The box and slider start on the same constants that resetDefaults restores, but silently.
    modeBox.setSelectedId (defaultModeId, juce::dontSendNotification);

    slopeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    slopeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 24);
    slopeSlider.setRange (0.9, 1.1, 0.0001);
    slopeSlider.setValue (defaultSlope, juce::dontSendNotification);

    for (auto* caption : { &modeCaption, &slopeCaption })
    {
        caption->setColour (juce::Label::textColourId, LegacyPalette::lightText);
        addAndMakeVisible (caption);
    }

    addAndMakeVisible (modeBox);
    addAndMakeVisible (slopeSlider);

    for (auto* button : { &readButton, &writeButton, &resetButton })
        addAndMakeVisible (button);

    addAndMakeVisible (statusLabel);

    readButton.onClick  = [this] { readFromDevice(); };
    writeButton.onClick = [this] { writeToDevice(); };
    resetButton.onClick = [this] { resetDefaults(); };

    // Gives the read and write buttons and the status text their first state; the reset button
    // stays enabled, as it touches only the panel's own controls.
    setConnected (false);
}

UserConfigPanel::~UserConfigPanel() = default;

void UserConfigPanel::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void UserConfigPanel::setConnected (bool isConnected)
{
    connected = isConnected;
    readButton.setEnabled (connected);
    writeButton.setEnabled (connected);
    setStatus (connected ? "Device ready" : "No device connected", connected ? LegacyPalette::green : LegacyPalette::dimText);
}

void UserConfigPanel::readFromDevice()
{
    setStatus ("Reading from device...", LegacyPalette::blue);
}

void UserConfigPanel::writeToDevice()
{
    setStatus ("Writing to device...", LegacyPalette::blue);
}

void UserConfigPanel::resetDefaults()
{
    modeBox.setSelectedId (defaultModeId, juce::sendNotification);
    slopeSlider.setValue (defaultSlope, juce::sendNotification);
    setStatus ("Defaults restored", LegacyPalette::amber);
}

//==============================================================================
juce::Rectangle<int> UserConfigPanel::buttonRow() const
{
    const auto area = getLocalBounds().withTrimmedLeft (80).withTrimmedRight (80).withTrimmedTop (14).withTrimmedBottom (14);
    // Takes the lowest 52 pixels of the inset area and trims 9 above and below, leaving a row 34
    // high. In a panel 400 high the area spans 14 to 386, the strip starts at 334 and the buttons
    // at 343.
    return area.withTrimmedTop (juce::jmax (0, area.getHeight() - 52)).reduced (0, 9);
}

void UserConfigPanel::resized()
{
    auto row = buttonRow();
    readButton.setBounds (row.removeFromLeft (150));
    row.removeFromLeft (8);
    writeButton.setBounds (row.removeFromLeft (150));
    row.removeFromLeft (8);
    resetButton.setBounds (row.removeFromLeft (130));
    row.removeFromLeft (8);
    statusLabel.setBounds (row);

    // 160 is the 80 pixel margin on both sides and 28 the 14 pixel padding inside a card on both
    // sides, which is also why the rows start at x = 94.
    const auto contentWidth = juce::jmax (0, getWidth() - 160 - 28);

    juce::Rectangle<int> mode (94, 48, contentWidth, 34);
    modeCaption.setBounds (mode.removeFromLeft (130));
    modeBox.setBounds (mode.removeFromLeft (240));

    juce::Rectangle<int> slope (94, 142, contentWidth, 34);
    slopeCaption.setBounds (slope.removeFromLeft (130));
    slopeSlider.setBounds (slope);
}

void UserConfigPanel::paint (juce::Graphics& g)
{
    g.fillAll (LegacyPalette::panel);

    // The cards give way to the button strip when the panel is short.
    const auto room = juce::jmax (0, getHeight() - 14 - 52 - 14);
    const auto width = juce::jmax (0, getWidth() - 160);
    const juce::Rectangle<int> mode { 80, 14, width, juce::jmin (82, room) };
    // The second card starts at 108, which is 94 below the top margin, so it gets what is left of
    // room after 94. A height of 200 leaves room 120 and a card 26 high; a height of 170 leaves
    // room 90, and the card is not drawn.
    const juce::Rectangle<int> pitch { 80, 108, width, juce::jlimit (0, 82, room - 94) };

    if (! mode.isEmpty())
        drawPanelCard (g, mode, "CV Mode");

    if (! pitch.isEmpty())
        drawPanelCard (g, pitch, "Pitch Calibration");
}
