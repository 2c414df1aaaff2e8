#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pages' vertical fader, drawn by VTMLookAndFeel. While the unit drives it, it shows a
    hollow thumb and ignores the mouse.
*/
class GlowSlider : public juce::Slider
{
public:
    GlowSlider();

    void setDriven (bool shouldBeDriven);
    bool isDriven() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowSlider)
};
