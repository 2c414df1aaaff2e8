/*
 * Sets up a rotary slider running continuously from 0 to 1.
 */
#include "look/BrassKnob.h"

BrassKnob::BrassKnob()
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.0);
    setValue (0.5, juce::dontSendNotification);
}
