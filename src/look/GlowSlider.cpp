/*
 * Keeps the driven flag in the component's property set, under a key VTMLookAndFeel names, so no
 * member mirrors it; setDriven switches mouse handling and repaints only when the flag changes.
 */
#include "look/GlowSlider.h"
#include "look/VTMLookAndFeel.h"

GlowSlider::GlowSlider()
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.0);
    setValue (0.5, juce::dontSendNotification);
}

void GlowSlider::setDriven (bool shouldBeDriven)
{
    if (isDriven() == shouldBeDriven)
        return;

    getProperties().set (VTMLookAndFeel::vtmDriven, shouldBeDriven);
    setInterceptsMouseClicks (! shouldBeDriven, false);
    repaint();
}

bool GlowSlider::isDriven() const
{
    return (bool) getProperties().getWithDefault (VTMLookAndFeel::vtmDriven, false);
}
