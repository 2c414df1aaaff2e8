/*
 * Ties one device link to three panels and a status strip. Changes in the link's state arrive
 * through the listener, and refreshFromDevice() then reads the state afresh and passes it on, so
 * nothing depends on which property changed. Tab clicks come in through the bar's callback and
 * lead to showPanel(). The constructor sets up the looks and children before the link starts, and
 * the destructor detaches from the link before its members go.
 */
#include "legacy/MainComponent.h"
#include "legacy/LegacyPalette.h"

namespace
{
    constexpr int stripHeight = 30;
    constexpr int tabHeight = 48;

    juce::LookAndFeel_V4::ColourScheme earlierColourScheme()
    {
        // The scheme goes by position: window, widget and menu backgrounds, outline, default text
        // and fill, highlighted text and fill, menu text.
        return { LegacyPalette::panel,   LegacyPalette::card,      LegacyPalette::card,
                 LegacyPalette::outline, LegacyPalette::lightText, LegacyPalette::green,
                 LegacyPalette::lightText, LegacyPalette::selectedRow, LegacyPalette::lightText };
    }
}

MainComponent::MainComponent (MidiBackend& backend, Clock& clock)
    : lookAndFeel (earlierColourScheme()),
      controller (backend, clock),
      firmwarePanel (controller, backend)
{
    lookAndFeel.setColour (juce::TextButton::buttonColourId, LegacyPalette::card);
    lookAndFeel.setColour (juce::ComboBox::outlineColourId, LegacyPalette::outline);
    lookAndFeel.setColour (juce::ProgressBar::backgroundColourId, LegacyPalette::outline);
    lookAndFeel.setColour (juce::ProgressBar::foregroundColourId, LegacyPalette::green);
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (tabBar);
    // Added hidden; showPanel() below makes the first one visible.
    addChildComponent (firmwarePanel);
    addChildComponent (userConfigPanel);
    addChildComponent (waveformPanel);

    for (auto* label : { &statusLabel, &deviceLabel, &titleLabel })
    {
        label->setFont (juce::Font (12.0f));
        addAndMakeVisible (label);
    }

    statusLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    deviceLabel.setColour (juce::Label::textColourId, LegacyPalette::lightText);
    titleLabel.setColour (juce::Label::textColourId, LegacyPalette::dimText);
    titleLabel.setJustificationType (juce::Justification::centredRight);

    tabBar.onTabChanged = [this] (int index) { showPanel (index); };
    showPanel (0);

    // The earlier view served the Veloria alone; without a model open the link selects no unit.
    controller.getState().addListener (this);
    // The listener is already in place, so changes made by these calls reach the view.
    controller.scanPorts();
    controller.setDefinition ("veloria");
    controller.startTicking();

    // Shows the present state even if no property has changed so far.
    refreshFromDevice();
    // Comes last because it triggers resized(), which lays out all the children.
    setSize (960, 680);
}

MainComponent::~MainComponent()
{
    controller.getState().removeListener (this);
    controller.stopTicking();
    // The component base outlives the lookAndFeel member, so it must let go of it here.
    setLookAndFeel (nullptr);
}

void MainComponent::showPanel (int index)
{
    firmwarePanel.setVisible (index == 0);
    userConfigPanel.setVisible (index == 1);
    waveformPanel.setVisible (index == 2);

    // Setting the bar's tab does not call onTabChanged, so a click does not go round in circles.
    // An index out of range leaves the highlight where it was.
    if (juce::isPositiveAndBelow (index, tabBar.tabNames.size()))
        tabBar.setCurrentTab (index);
}

void MainComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshFromDevice();
}

void MainComponent::refreshFromDevice()
{
    auto& state = controller.getState();
    connected = state.isConnected();

    statusLabel.setText (connected ? "  CONNECTED" : "  NO DEVICE", juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, connected ? LegacyPalette::green : LegacyPalette::red);
    deviceLabel.setText (connected ? state.getDeviceName() : juce::String(), juce::dontSendNotification);

    firmwarePanel.setConnected (connected, {});
    userConfigPanel.setConnected (connected);
    waveformPanel.setConnected (connected);
    // The connection dot is drawn by paint(), not by a child, so it needs this.
    repaint();
}

void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto strip = juce::jmin (h, stripHeight);
    // The strip has priority over the tabs when height is short: at 680 the tabs get 48 and the
    // panels 602, at 60 the tabs get 30 and the panels nothing.
    const auto tabs = juce::jlimit (0, tabHeight, h - stripHeight);

    tabBar.setBounds (0, 0, w, tabs);

    for (auto* panel : { (juce::Component*) &firmwarePanel, (juce::Component*) &userConfigPanel, (juce::Component*) &waveformPanel })
        panel->setBounds (0, tabs, w, juce::jmax (0, h - stripHeight - tabs));

    juce::Rectangle<int> row (0, h - strip, w, strip);
    row.removeFromLeft (24);
    statusLabel.setBounds (row.removeFromLeft (130));
    deviceLabel.setBounds (row.removeFromLeft (240));
    // The parts to the left take 24 + 130 + 240 = 394 pixels; 402 leaves 8 free at the right edge.
    titleLabel.setBounds (row.removeFromLeft (juce::jmax (0, w - 402)));
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.fillAll (LegacyPalette::background);

    const auto stripTop = juce::jmax (0, h - 38);
    g.setColour (LegacyPalette::card);
    g.fillRect (0, stripTop, w, h - stripTop);
    g.setColour (LegacyPalette::outline);
    g.fillRect (0, stripTop, w, 1);

    g.setColour (connected ? LegacyPalette::green : LegacyPalette::red);
    // The dot spans 12 to 22 across, within the 24 pixels that resized() keeps clear of labels.
    g.fillEllipse (12.0f, (float) h - 24.0f, 10.0f, 10.0f);
}
