#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The earlier settings panel: a CV mode and a pitch slope with read, write and reset buttons.
    It exchanges nothing with a unit; read and write only say what they would do, and reset puts
    its own controls back to their defaults.
*/
class UserConfigPanel : public juce::Component
{
public:
    UserConfigPanel();
    ~UserConfigPanel() override;

    void setConnected (bool isConnected);

    void readFromDevice();
    void writeToDevice();
    void resetDefaults();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label modeCaption { {}, "CV Mode" };
    juce::ComboBox modeBox;
    juce::Label slopeCaption { {}, "Pitch Slope" };
    juce::Slider slopeSlider;
    juce::TextButton readButton { "Read from Device" }, writeButton { "Write to Device" }, resetButton { "Reset Defaults" };
    juce::Label statusLabel;

private:
    void setStatus (const juce::String& text, juce::Colour colour);
    juce::Rectangle<int> buttonRow() const;

    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserConfigPanel)
};
